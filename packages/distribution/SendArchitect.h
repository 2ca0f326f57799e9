#pragma once

#include "packages/manifest/ManifestPackage.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IPrompter;
class IProgressSink;
class TCustomStructure;

// Handing the organisation's own information sets down to its subordinates: their metadata rows,
// the look-ups of their items and the "KZ" code tables those use, as record-set files in a
// manifest-headed package of kind "信息体系结构". TfrmSendArchitect and `ledgerhall-cli
// send-infosets` drive it.

inline QString ArchitectDataType() { return QStringLiteral("信息体系结构"); }

struct TSendableTable
{
    QString name;
    QString caption;
};

// One data kind of the in-use selection with its own (otSelf) sets.
struct TSendableSet
{
    QString businessType; // "PartyOrg", "PartyMember", "ApplyPartyMember"
    QString caption;
    QList<TSendableTable> tables;
};

// The tree of the window: the third, the first and the second data kind of the selection (no
// others), each with its in-use sets whose owner type is otSelf; a kind without one is left out.
QList<TSendableSet> SendableSets(const TCustomStructure &selection);

// A ticked set: its data kind and its name.
struct TSendChoice
{
    QString businessType;
    QString tableName;
};

// Every set of the tree, for "send all".
QList<TSendChoice> AllSendable(const QList<TSendableSet> &sets);

// organisation name + "_" + the code's last three characters + "_信息体系结构_" + yyyy.MM.dd.
QString ProposedArchitectName(const QString &orgName, const QString &orgCode, const QDate &day);

// Where packages go unless the user chooses: program folder + "信息输出/发送信息", created when
// missing; when the program folder is not writable, the same folders below the user's data folder.
QString SendOutputFolder(const QString &programFolder);

class TSendArchitect
{
public:
    TSendArchitect(const QSqlDatabase &db, IPrompter &prompter, IProgressSink *progress = nullptr);

    void SetArchiver(const TManifestArchiver &archiver) { m_archiver = archiver; }

    // Why a send of these sets to that path is refused before any work ("请先选择要下放信息集！",
    // "请先选择保存位置！"); empty when it may go ahead. Windows ask before they start the worker.
    static QString Refusal(const QList<TSendChoice> &ticked, const QString &targetPath);

    // Writes the package of the ticked sets to PackageFilePath(targetPath) and says how it went
    // through the prompter ("执行成功，文件包已保存在【folder】文件夹下" or the failure). Nothing
    // in the database changes; the target is replaced only by a complete package.
    bool Send(const QList<TSendChoice> &ticked, const QString &orgCode, const QString &orgName,
              const QString &targetPath);

    // The table list and the conditions of the last package written.
    const QStringList &Tables() const { return m_tables; }
    QString LookupString() const { return m_lookupString; }
    QString ErrorText() const { return m_error; }

private:
    bool fail(const QString &message);
    bool WritePackage(const QList<TSendChoice> &ticked, const QString &orgCode,
                      const QString &orgName, const QString &path);

    QSqlDatabase m_db;
    IPrompter &m_prompter;
    IProgressSink *m_progress;
    TManifestArchiver m_archiver;
    QStringList m_tables;
    QString m_lookupString;
    QString m_error;
};
