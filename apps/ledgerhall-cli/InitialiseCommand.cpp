// initialise: empties the business data (初始化) after --yes.
#include "apps/ledgerhall-cli/CliDatabaseWork.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/uLogInsert.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "upkeep/InitDB.h"

namespace {

// Administrator-only command that refuses to run without --yes, hands the emptying to InitDB and
// then records the outcome in the operation log; nothing reaches InitDB until --yes has been
// checked.
class InitialiseCommand final : public CliCommand
{
public:
    InitialiseCommand()
        : CliCommand(QStringLiteral("initialise"),
                     QStringLiteral("empties the organisations, members, applicants and reports (初始化)"), CliGate::Administrator)
    {
        addOption({QStringLiteral("yes"), QStringLiteral("answer both questions with yes: everything is to be deleted")});
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        if (!parser.isSet(QStringLiteral("yes")))
            return usageError(context.printer, QStringLiteral("the initialisation deletes all business data: confirm it with --yes"));
        // InitDB receives this prompter in place of interactive answers, so its confirmation
        // questions are answered by --yes rather than by a person at the terminal.
        CliYesPrompter yes(context.printer.prompter());
        const TInitResult result = InitDB(SharedConnection(), {Session().LoginUserId, PhotoFolder(), Session().AppPath}, yes);
        // Only Done and Failed are logged; any other result of InitDB leaves no log entry.
        if (result == TInitResult::Done || result == TInitResult::Failed) {
            try {
                TLogInsert log(QString::fromLatin1(kSharedConnectionName));
                log.SetUser(Session().LoginUserId);
                // The last argument records the outcome: 0 for Done, 1 for Failed.
                log.WriteOperation(QStringLiteral("数据库管理"), QStringLiteral("初始化"), QStringLiteral("数据库"),
                                   result == TInitResult::Done ? 0 : 1);
            } catch (const DatabaseError &error) {
                // A log that cannot be written is only reported; the exit code still follows the
                // result of InitDB alone.
                context.printer.error(QStringLiteral("the operation log was not written: ") + error.text());
            }
        }
        // Every result other than Done, including the ones that were not logged, exits as Failed.
        return result == TInitResult::Done ? CliExit::Ok : CliExit::Failed;
    }
};

} // namespace

void addInitialiseCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<InitialiseCommand>());
}
