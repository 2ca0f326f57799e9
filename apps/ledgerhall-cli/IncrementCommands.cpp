// export-increment: what changed since the last package, as an incremental package (type "5").
// receive-collect: a package of the field collection program (".cj"), as TfrmImportCollect
// receives it.
#include "apps/ledgerhall-cli/CheckedReceivePrint.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/ProgressSink.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/uLogInsert.h"
#include "packages/collect/ImportCollect.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/increment/IncrementExport.h"
#include "packages/receive/PackageReceivers.h"
#include "packages/receive/ReceiveReport.h"
#include "users/LoginStructure.h"

namespace {

// Writes the change log and the changed rows of the logged-in user's organisation as an
// incremental package, under the administrator-on-server gate.
class ExportIncrementCommand final : public CliCommand
{
public:
    ExportIncrementCommand()
        : CliCommand(QStringLiteral("export-increment"),
                     QStringLiteral("writes what changed since the last package as an incremental package (.sue)"),
                     CliGate::AdministratorOnServer)
    {
        addOption({QStringLiteral("out"), QStringLiteral("the folder the package goes into"), QStringLiteral("DIR")});
        addOption({QStringLiteral("photos"), QStringLiteral("carry the changed members' photos (包含照片)")});
        addOption({QStringLiteral("orglife"), QStringLiteral("carry organisation life and its attachments (包含组织生活)")});
        setDetails(QStringLiteral("The package carries the change log and the changed rows of the logged-in\n"
                                  "user's organisation. Only when it is written does the version counter move on\n"
                                  "and the change log empty (entries added meanwhile stay). Prints the package path."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        TIncrementExportRequest request;
        // An empty --out, including a missing one, is a usage error.
        request.saveFolder = parser.value(QStringLiteral("out"));
        if (request.saveFolder.isEmpty())
            return usageError(context.printer, QStringLiteral("--out DIR is required"));
        // The package always belongs to the session's logged-in organisation; there is no option
        // to choose another one.
        request.orgCode = Session().LoginOrgCode;
        request.orgName = Session().LoginOrgName;
        // The configured photo folder is used, or the default folder when none is set.
        request.photoFolder = PhotoFolder();
        if (request.photoFolder.isEmpty())
            request.photoFolder = DefaultPhotoFolder();
        // The archive password follows the same rule as the other package commands: the context's
        // ini file when given, otherwise ArchivePassword() without a path.
        request.archivePassword = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        request.photos = parser.isSet(QStringLiteral("photos"));
        request.orglife = parser.isSet(QStringLiteral("orglife"));
        // The exporter needs the loaded structure, so a missing one fails before any export
        // starts.
        const auto structure = LoginOpenStructure();
        if (!structure) {
            context.printer.error(QStringLiteral("the information-set structure is not loaded"));
            return CliExit::Failed;
        }
        // No progress is shown for this export.
        NullProgressSink progress;
        TIncrementExport exporter(context.printer.prompter(), progress);
        // A failed run returns Failed; any message it has goes through the prompter passed above.
        if (!exporter.Run(request, SharedConnection(), *structure))
            return CliExit::Failed;
        context.printer.result(exporter.PackagePath());
        return CliExit::Ok;
    }
};

// Receives a ".cj" collection package, under the administrator-on-server gate; with --check-only
// it prints what the receive would have done.
class ReceiveCollectCommand final : public CliCommand
{
public:
    ReceiveCollectCommand()
        : CliCommand(QStringLiteral("receive-collect"),
                     QStringLiteral("receives a package of the collection program (.cj) as 接收采集软件数据包 does"),
                     CliGate::AdministratorOnServer)
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("the .cj package"));
        addOption({QStringLiteral("check-only"), QStringLiteral("run the checks and the receive, change nothing, and print per table how many rows "
                                                                "would be inserted and which files would be written")});
        setDetails(QStringLiteral("The receive runs in one transaction: when it fails, the database stays as it was.\n"
                                  "Photos are copied after the commit. A dry run writes no file and no log row."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QString file = parser.positionalArguments().value(0);
        // Choose gets the archive password by the same ini-file rule as the package commands.
        const QString password = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        TImportCollect import(context.printer.prompter());
        if (!import.Choose(file, password))
            return CliExit::Failed;
        const TCollectInfo &info = import.Info();
        // The package's header (organisation name and code, creation time and person count) is
        // printed as a message before anything is received.
        context.printer.message(QStringLiteral("党组织名称 %1  党组织代码 %2  生成时间 %3  人数 %4")
                                    .arg(info.orgName, info.orgCode, info.created, info.persons));
        const bool checkOnly = parser.isSet(QStringLiteral("check-only"));
        NullProgressSink progress;
        TCollectReceiveOutcome outcome;
        // The log user is taken from TLogMuti when an instance exists, and otherwise from the
        // session's login user name.
        const QString user = TLogMuti::instance() != nullptr ? TLogMuti::instance()->GetUser() : Session().LoginUserName;
        // Receive reports success only by returning 1; any other value fails the command. Its
        // counts and effects are collected in the outcome.
        if (import.Receive(SharedConnection(), PhotoFolder(), user, progress, &outcome, checkOnly) != 1)
            return CliExit::Failed;
        // For example "received 12, already known 3", or "would receive ..." in a check-only run.
        context.printer.result(QStringLiteral("%1 %2, already known %3")
                                   .arg(checkOnly ? QStringLiteral("would receive") : QStringLiteral("received"))
                                   .arg(outcome.membersReceived)
                                   .arg(outcome.membersSkipped));
        // The dry-run report builds its table effects from the inserted-row counts alone, with an
        // empty first argument. The moved members and the written files are added to the same
        // report.
        if (checkOnly) {
            TReceiveReport report;
            report.Tables = TableEffectsOf({}, outcome.rowsInserted);
            report.Moves = outcome.membersMoved;
            report.Files = outcome.filesWritten;
            PrintCheckedReceive(context.printer, report);
        }
        return CliExit::Ok;
    }
};

} // namespace

// Adds export-increment first and then receive-collect.
void addIncrementCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<ExportIncrementCommand>());
    commands.push_back(std::make_unique<ReceiveCollectCommand>());
}
