// receive-package: receives an upload, return, incremental or collection package (信息接收), or
// with --check-only runs the checks and the whole receive inside a transaction that is rolled
// back, writes no file, and prints what it would change.
#include "apps/ledgerhall-cli/CheckedReceivePrint.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"
#include "apps/ledgerhall-cli/TerminalProgress.h"

#include "common/QueryHelpers.h"
#include "common/SettingsFile.h"
#include "common/Session.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/receive/ChosenPackage.h"
#include "packages/receive/PackageReceive.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// Opens the package with TChosenPackage and prints its heading, then runs TPackageReceive with a
// request built from the session. With --check-only it also prints the report that the run filled
// in.
class ReceivePackageCommand final : public CliCommand
{
public:
    ReceivePackageCommand()
        : CliCommand(u"receive-package"_s, u"receives an upload, return, incremental or collection package (信息接收)"_s,
                     CliGate::AdministratorOnServer)
    {
        addArgument(u"FILE"_s, u"the package (.sue or .cj)"_s);
        addOption({u"check-only"_s, u"run the checks and the receive, change nothing, and print per table how many rows "
                                    u"would be inserted, replaced and deleted, which members would move and which files would be written"_s});
        setDetails(u"The receive runs in one transaction: when it fails or the program is stopped, the database\n"
                   u"stays as it was. Ctrl-C cancels it. Photos are copied after the commit."_s);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const bool checkOnly = parser.isSet(u"check-only"_s);
        // Without --ini, both the archive password and the settings path fall back to their
        // defaults.
        const QString password = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        const QString iniPath = context.iniPath.isEmpty() ? SettingsFilePath() : context.iniPath;
        // The progress display is finished after Run whatever the outcome, before any of the
        // returns that follow.
        TTerminalProgress steps(context.printer);
        const auto package = TChosenPackage::Open(parser.positionalArguments().at(0), password, iniPath,
                                                  context.printer.prompter(), nullptr);
        // When the package cannot be opened, the command ends as Failed and prints nothing further
        // here.
        if (!package)
            return CliExit::Failed;
        // Caption, organisation name, organisation code, output time and person count, joined with
        // single spaces, go to the message stream.
        context.printer.message(package->Caption + u" "_s + package->OrgName + u" "_s + package->OrgCode + u" "_s
                                + package->OutTime + u" "_s + package->PersonCount);
        TReceiveRequest request;
        request.LoginUserId = Session().LoginUserId;
        request.LoginOrgCode = Session().LoginOrgCode;
        request.PhotoRoot = PhotoFolder();
        // The request only carries the flag; the rollback and the skipped file writes are left to
        // TPackageReceive.
        request.CheckOnly = checkOnly;
        TReceiveReport report;
        TPackageReceive receive(context.printer.prompter(), steps);
        // The report is filled by Run and is read only when the outcome is Done and the run was a
        // check.
        const TReceiveOutcome outcome = receive.Run(*package, SharedConnection(), request, &report);
        steps.finish();
        if (outcome != TReceiveOutcome::Done)
            return CliExit::Failed;
        // A real receive that succeeds prints nothing more.
        if (checkOnly)
            PrintCheckedReceive(context.printer, report);
        return CliExit::Ok;
    }
};

} // namespace

void addReceivePackageCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<ReceivePackageCommand>());
}
