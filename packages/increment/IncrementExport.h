#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class IPrompter;
class IProgressSink;
class TOpenStructure;

// What the incremental export window hands over.
struct TIncrementExportRequest
{
    QString orgCode;
    QString orgName;
    QString saveFolder;  // where the ".sue" goes
    QString photoFolder; // the web application's photo folder (or its default)
    QString archivePassword;
    bool photos = false;  // 包含照片
    bool orglife = false; // 包含组织生活
    QDateTime now = QDateTime::currentDateTime();
};

// The incremental report (package type "5"): the change log `increment`, the changed rows of
// the fixed table list and, when asked, the changed photos and organisation-life attachments,
// packed into one ".sue" in the chosen folder.
//
// All of it is one transaction at the repeatable-read level: every table is read from the same
// snapshot as the change log, and emptying the change log removes only the entries that
// snapshot saw, so entries the web application adds while the export runs stay for the next
// one. The version counter and the change log change only when the archive has been written and
// checked; the archive is written under a temporary name and renamed into place after the
// commit. A first export (no version row) carries 100 and leaves the counter at 101.
class TIncrementExport
{
public:
    TIncrementExport(IPrompter &prompter, IProgressSink &progress);

    // True when the package was written and the counter and change log moved on ("操作完成！"
    // has been shown); false after a message (or silently when cancelled).
    bool Run(const TIncrementExportRequest &request, const QSqlDatabase &db,
             const TOpenStructure &structure);

    // The message that refuses the request before any work ("请选择保存路径！", "当前库中没有数据！"),
    // or an empty text.
    static QString CheckRequest(const TIncrementExportRequest &request);

    QString PackagePath() const { return m_packagePath; }
    int Version() const { return m_version; }
    QString ErrorText() const { return m_error; }

    // For tests: runs after the archive is written and before the counter and the change log
    // are changed (another writer adding change entries meanwhile).
    void SetBeforeCommitHook(std::function<void()> hook) { m_beforeCommit = std::move(hook); }

    // The package's file name without ".sue": organisation name (without characters a file
    // name cannot hold) + "_增量上报" + the time as yyyyMMdd_hhmmss.
    static QString PackageName(const QString &orgName, const QDateTime &when);

private:
    bool fail(const QString &text);

    IPrompter &m_prompter;
    IProgressSink &m_progress;
    QString m_packagePath;
    int m_version = 0;
    QString m_error;
    std::function<void()> m_beforeCommit;
};
