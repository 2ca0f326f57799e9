/*
 * Holds one chosen collection package between choosing and receiving. Choose unpacks the archive
 * into a private temporary folder and reads its info.txt. Receive passes the folder and
 * organisation code to ReceiveCollectionPackage with the ImportCollect variant, then writes the
 * log row. The temporary folder is owned by m_work, and Clear is the single place that drops it
 * together with the info.
 */
#include "packages/collect/ImportCollect.h"

#include "common/UserPlaces.h"
#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/uLogInsert.h"
#include "packages/format/archive/FileCompress.h"

#include <QTemporaryDir>

TImportCollect::TImportCollect(IPrompter &prompter)
    : m_prompter(prompter)
{
}

TImportCollect::~TImportCollect() = default;

QString TImportCollect::ShownPath(const QString &archivePath)
{
    QString shown = archivePath;
    // Example: "data.CJ" becomes "data"; the suffix test ignores case.
    if (shown.endsWith(QStringLiteral(".cj"), Qt::CaseInsensitive))
        shown.chop(3);
    return shown;
}

QString TImportCollect::WorkFolder() const
{
    return m_work ? m_work->path() : QString();
}

void TImportCollect::Clear()
{
    m_work.reset();
    m_info = {};
}

bool TImportCollect::Choose(const QString &archivePath, const QString &password, IProgressSink *progress)
{
    // The previous package is forgotten first, so a failed choice leaves nothing chosen.
    Clear();
    // The new folder stays in a local owner until every step succeeds. On any early return it is
    // destroyed with that owner.
    std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
    if (!work) {
        m_prompter.ShowInfo(QStringLiteral("不能创建临时文件夹"));
        return false;
    }
    if (!UnpackArchive(archivePath, work->path(), password, m_prompter, progress))
        return false;
    QString error;
    const std::optional<TCollectInfo> info = ReadCollectInfo(work->path(), &error);
    if (!info) {
        m_prompter.ShowInfo(error);
        return false;
    }
    m_info = *info;
    m_work = std::move(work);
    return true;
}

int TImportCollect::Receive(const QSqlDatabase &db, const QString &photoRoot, const QString &userName,
                            IProgressSink &progress, TCollectReceiveOutcome *outcome, bool checkOnly)
{
    // Answers -1 without any message when nothing is chosen or the package has no organisation
    // code.
    if (!Ready() || m_info.orgCode.isEmpty())
        return -1;
    TCollectReceiveOutcome local;
    TCollectReceiveOutcome &result = outcome != nullptr ? *outcome : local;
    TCollectReceiveRequest request;
    request.workFolder = WorkFolder();
    request.orgCode = m_info.orgCode;
    request.photoRoot = photoRoot;
    request.variant = TCollectVariant::ImportCollect;
    request.checkOnly = checkOnly;
    const int answer = ReceiveCollectionPackage(request, db, progress, m_prompter, &result);
    // A cancelled or check-only receive writes no log row and keeps the package chosen.
    if (result.cancelled || checkOnly)
        return answer;
    try {
        TLogInsert log(db.connectionName());
        log.SetUser(userName);
        // The last argument is 0 when the answer was 1 and 1 otherwise. A failed receive is still
        // logged.
        log.WritePackageOperation(QStringLiteral("信息接收"), m_info.orgCode, QStringLiteral("ALL"),
                                  QStringLiteral("采集上报"), answer == 1 ? 0 : 1);
    } catch (const DatabaseError &error) {
        // A log failure is only reported; it does not change the answer.
        m_prompter.ShowInfo(QStringLiteral("日志写入失败：") + error.text());
    }
    // Only a successful receive drops the package. After a failure the same unpacked package can
    // be received again.
    if (answer == 1)
        Clear();
    return answer;
}
