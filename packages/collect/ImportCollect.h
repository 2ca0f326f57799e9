#pragma once

#include "packages/collect/CollectInfo.h"
#include "packages/collect/CollectReceive.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class IPrompter;
class IProgressSink;
class QTemporaryDir;

// The logic of the separate collection window (TfrmImportCollect, "接收采集软件数据包"): a
// ".cj" archive is unpacked into a fresh private working folder, its info.txt shown, and on
// confirmation received with the window's shorter table list. The working folder goes when a
// new package is chosen, when choosing fails, and with the object.
class TImportCollect
{
public:
    explicit TImportCollect(IPrompter &prompter);
    ~TImportCollect();
    TImportCollect(const TImportCollect &) = delete;
    TImportCollect &operator=(const TImportCollect &) = delete;

    // Unpacks the archive; false (no working folder left) when it is not a package of the
    // collection program ("数据包类型不正确！") or cannot be unpacked.
    bool Choose(const QString &archivePath, const QString &password, IProgressSink *progress = nullptr);
    bool Ready() const { return static_cast<bool>(m_work); }
    const TCollectInfo &Info() const { return m_info; }
    QString WorkFolder() const;
    // The path shown in the file box: the chosen file without ".cj".
    static QString ShownPath(const QString &archivePath);

    // Receives the chosen package and writes the package log row for the user (a failure as
    // a failure). Answers as ReceiveCollectionPackage. Checked only, it runs every check and
    // statement and rolls them back: no file, no log row, and the package stays chosen.
    int Receive(const QSqlDatabase &db, const QString &photoRoot, const QString &userName,
                IProgressSink &progress, TCollectReceiveOutcome *outcome = nullptr,
                bool checkOnly = false);

    // Forgets the chosen package and removes its working folder.
    void Clear();

private:
    IPrompter &m_prompter;
    std::unique_ptr<QTemporaryDir> m_work;
    TCollectInfo m_info;
};
