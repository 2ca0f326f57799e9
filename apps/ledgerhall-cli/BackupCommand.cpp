// backup: the whole database with its photos into one ".dwbf" file, verified unless asked not to.
#include "apps/ledgerhall-cli/CliDatabaseWork.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "backup/BackupPlaces.h"
#include "backup/DBBackup.h"
#include "common/ProgressSink.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QDateTime>
#include <QDir>

namespace {

// Each of this command's runs starts only once execute has passed the AdministratorOnServer gate,
// so an administrator's login on the database server's machine has filled the session before run
// reads Session().
class BackupCommand final : public CliCommand
{
public:
    BackupCommand()
        : CliCommand(QStringLiteral("backup"), QStringLiteral("saves the whole database with its photos into one .dwbf file"),
                     CliGate::AdministratorOnServer)
    {
        // Without --out, run builds the path itself from the backup folder beside the program, the
        // logged-in organisation's name and the current time.
        addOption({QStringLiteral("out"), QStringLiteral("the backup file (default: 信息输出/备份信息/<organisation>_<time>信息备份V10.dwbf)"),
                   QStringLiteral("FILE")});
        addOption({QStringLiteral("no-verify"), QStringLiteral("do not restore the new backup into a scratch database to check it")});
        setDetails(QStringLiteral("The verification needs the right to create databases (CREATEDB). An earlier\n"
                                  "backup of the same name is replaced only by a complete, verified one."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        TBackupRequest request;
        // The connection settings, like the archive password below, come from --ini when given,
        // else from the run's settings file, so backup and archive-unpack agree on one file.
        request.config = CliDatabaseConfig(context.iniPath);
        request.chosenPath = parser.value(QStringLiteral("out"));
        if (request.chosenPath.isEmpty()) {
            const QString folder = BackupOutputFolder(Session().AppPath);
            // An empty folder means none could be found or made; the command then stops with
            // Failed (1) before touching the database.
            if (folder.isEmpty()) {
                context.printer.error(QStringLiteral("no folder for the backup can be made; name one with --out"));
                return CliExit::Failed;
            }
            request.chosenPath = QDir(folder).filePath(DefaultBackupName(Session().LoginOrgName, QDateTime::currentDateTime()));
        }
        request.photoFolder = PhotoFolder();
        request.archivePassword = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        request.verify = !parser.isSet(QStringLiteral("no-verify"));
        // Progress is discarded at the terminal; only the prompter's messages and the printer's
        // lines reach the user.
        NullProgressSink progress;
        TDBBackup backup(context.printer.prompter(), progress);
        const bool done = backup.Run(request, SharedConnection());
        // The verification table is printed even when the backup failed, so the reason stands on
        // the screen before the Failed exit.
        if (request.verify && !backup.verifyReport().rows.isEmpty())
            context.printer.message(backup.verifyReport().Table().trimmed());
        if (!done)
            return CliExit::Failed;
        // The written file's path is the one result line, for a script to pick up.
        context.printer.result(backup.backupFile());
        return CliExit::Ok;
    }
};

} // namespace

void addBackupCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<BackupCommand>());
}
