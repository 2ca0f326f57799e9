/*
 * Asks whether to back up and, on yes, gathers the database settings, folders, archive password
 * and today's date into one request. It then runs the backup on a worker bound to the shared
 * connection while a progress window is shown.
 */
#include "launcher/gui/AutoBackupOffer.h"

#include "launcher/AutoBackup.h"

#include "common/QueryHelpers.h"
#include "common/Worker.h"
#include "common/gui/uProgressBar.h"
#include "common/uPublic.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QDate>

void OfferAutoBackup(QWidget *owner, IPrompter &prompter, const QString &programFolder)
{
    if (!AutoBackupWanted(prompter))
        return;
    TAutoBackupRequest request;
    request.config = ReadDatabaseConfig();
    request.programFolder = programFolder;
    request.photoFolder = PhotoFolder();
    request.archivePassword = ArchivePassword();
    request.day = QDate::currentDate();

    TWorker worker(prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(owner);
    progress.setText(QStringLiteral("正在备份......."));
    // The request is captured by value, so the worker reads its own copy.
    progress.Run(worker, [request](TWorkContext &work) {
        return RunAutoBackup(request, work.database(), work.prompter(), work.progress());
    });
}
