#pragma once

#include "packages/manifest/ManifestPackage.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IPrompter;
class IProgressSink;
class TOpenStructure;

// Receiving an information-set distribution: for each table of the package in order, a metadata
// table loses the rows its condition selects (the condition parsed and bound, see
// ArchitectConditions.h) and a code table is emptied when it exists or created with the code-table
// layout when it does not; then the package's rows go in, a received "OTSELF" becoming "otSuper"
// unless the package comes from this organisation. Sets the package defines whose tables this
// database lacks get their tables through the structure manager. All of it in one transaction;
// the in-memory model learns the new owner types only after the commit.
// TfrmImportArchitect and `ledgerhall-cli receive-infosets` drive it.
class TImportArchitect
{
public:
    TImportArchitect(const QSqlDatabase &db, IPrompter &prompter, IProgressSink *progress = nullptr);

    void SetArchiver(const TManifestArchiver &archiver) { m_archiver = archiver; }

    // Reads the manifest of a chosen package: false with "无效的数据包！", a missing file, or
    // "选择的不是信息体系结构信息包，请重新选择" (all through the prompter).
    bool Choose(const QString &packagePath);
    const TPackageInfo &Info() const { return m_package.Info(); }

    // Unpacks and receives the chosen package for the logged-in organisation. model (may be
    // null) is the run's model, changed only after the commit. With checkOnly every step runs and
    // is then rolled back. Says "接收成功,请您重新启动本系统！" or "接收失败！" through the prompter;
    // ErrorText() tells why it failed.
    bool Receive(const QString &loginOrgCode, TOpenStructure *model, bool checkOnly = false);

    // The tables received by the last successful Receive, and the sets whose tables it created.
    const QStringList &ReceivedTables() const { return m_received; }
    const QStringList &CreatedTables() const { return m_created; }
    QString ErrorText() const { return m_error; }

private:
    bool fail(const QString &reason);

    QSqlDatabase m_db;
    IPrompter &m_prompter;
    IProgressSink *m_progress;
    TManifestArchiver m_archiver;
    TReceivedPackage m_package;
    QStringList m_received;
    QStringList m_created;
    QString m_error;
};

// The owner type a received value becomes: "OTSELF" (any case) gives "otSelf" for a package of
// this organisation and "otSuper" for one from elsewhere; "OTSUPER" and "OTZZB" their own
// spelling; anything else stays.
QString ReceivedOwnerType(const QString &value, bool fromThisOrganisation);
