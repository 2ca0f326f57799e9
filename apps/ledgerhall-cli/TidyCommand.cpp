// tidy: the information tidy, or with --quick the quick tidy (fresh statistics only).
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/uLogInsert.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "upkeep/InfoTidy.h"

namespace {

// The tidy's steps as lines on standard error.
class TStepPrinter final : public IProgressSink
{
public:
    // Each step's text becomes one message line; range and value are ignored, so no counts are
    // shown.
    explicit TStepPrinter(CliPrinter &printer) : m_printer(printer) {}
    void setText(const QString &text) override { m_printer.message(text); }
    void setRange(int, int) override {}
    void setValue(int) override {}

private:
    CliPrinter &m_printer;
};

// Administrator-only tidy: it runs the full or the quick tidy, lists failures, writes an
// operation-log entry, then prints the summary and exits by the outcome.
class TidyCommand final : public CliCommand
{
public:
    TidyCommand()
        : CliCommand(QStringLiteral("tidy"), QStringLiteral("repairs and compacts the database (信息整理)"), CliGate::Administrator)
    {
        addOption({QStringLiteral("quick"), QStringLiteral("only refresh the server's statistics of the business tables")});
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // --quick selects QuickTidy, which unlike InfoTidy is given no photo folder.
        const bool quick = parser.isSet(QStringLiteral("quick"));
        TStepPrinter steps(context.printer);
        const TTidyOutcome outcome = quick ? QuickTidy(SharedConnection(), steps)
                                           : InfoTidy(SharedConnection(), PhotoFolder(), steps);
        // Each failure the tidy collected is printed before the log entry and the summary.
        for (const QString &failure : outcome.failures)
            context.printer.message(QStringLiteral("failed: ") + failure);
        // A failed log write is reported but does not change the exit code, which depends only on
        // the tidy's outcome.
        try {
            TLogInsert log(QString::fromLatin1(kSharedConnectionName));
            log.SetUser(Session().LoginUserId);
            // The last argument records the result in the log: 0 when the tidy succeeded, 1
            // otherwise.
            log.WriteOperation(QStringLiteral("数据库管理"), quick ? QStringLiteral("快速信息整理") : QStringLiteral("信息整理"),
                               QStringLiteral("数据库"), outcome.succeeded() ? 0 : 1);
        } catch (const DatabaseError &error) {
            context.printer.error(QStringLiteral("the operation log was not written: ") + error.text());
        }
        // The summary text comes from the function that matches the tidy that ran.
        context.printer.result(quick ? QuickTidyMessage(outcome) : InfoTidyMessage(outcome));
        return outcome.succeeded() ? CliExit::Ok : CliExit::Failed;
    }
};

} // namespace

void addTidyCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<TidyCommand>());
}
