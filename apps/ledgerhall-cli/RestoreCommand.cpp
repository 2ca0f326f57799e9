// restore: replaces the whole database and the top organisation's photos with a backup.
#include "apps/ledgerhall-cli/CliDatabaseWork.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "backup/DBRestore.h"
#include "common/ProgressSink.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"

namespace {

// Administrator-on-server command that refuses to run without --yes, builds a TRestoreRequest from
// the settings, the session and the arguments, and leaves the whole replacement to TDBRestore.
class RestoreCommand final : public CliCommand
{
public:
    RestoreCommand()
        : CliCommand(QStringLiteral("restore"), QStringLiteral("replaces the whole database and its photos with a .dwbf backup"),
                     CliGate::AdministratorOnServer)
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("the backup (.dwbf)"));
        addOption({QStringLiteral("yes"), QStringLiteral("confirm that everything in the database is to be replaced")});
        setDetails(QStringLiteral("The restore runs in one transaction: when it fails, the database and the photos\n"
                                  "stay as they were."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        if (!parser.isSet(QStringLiteral("yes")))
            return usageError(context.printer, QStringLiteral("a restore replaces the whole database: confirm it with --yes"));
        TRestoreRequest request;
        // Database settings come from the --ini file, or from the default one when --ini is
        // absent.
        request.config = CliDatabaseConfig(context.iniPath);
        request.backupFile = parser.positionalArguments().at(0);
        request.photoFolder = PhotoFolder();
        // Without --ini the default archive password is used; with it, the password comes from
        // that file.
        request.archivePassword = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        request.programFolder = Session().AppPath;
        // No progress is drawn; anything the restore has to say goes through the prompter.
        NullProgressSink progress;
        TDBRestore restore(context.printer.prompter(), progress);
        // The exit code follows the boolean that Run returns, and this command prints no message
        // of its own on failure.
        return restore.Run(request, SharedConnection()) ? CliExit::Ok : CliExit::Failed;
    }
};

} // namespace

void addRestoreCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<RestoreCommand>());
}
