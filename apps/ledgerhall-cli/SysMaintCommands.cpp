// The fee start date of an organisation subtree and the report usage, from a terminal.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"
#include "apps/ledgerhall-cli/EditorOptions.h"

#include "sysmaint/FeeStartDate.h"
#include "sysmaint/ReportUsage.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"

namespace {

// Administrator-only command with two modes picked by the argument count: with ORG alone it reads
// and prints the stored date, and with ORG and YYYYMMDD it checks the date text and applies it.
class FeeStartDateCommand final : public CliCommand
{
public:
    FeeStartDateCommand()
        : CliCommand(QStringLiteral("fee-start-date"),
                     QStringLiteral("shows or sets the date from which an organisation's party fees are due"),
                     CliGate::Administrator)
    {
        addArgument(QStringLiteral("ORG"), QStringLiteral("the organisation's code (D0107), e.g. 001.002"));
        // The trailing true makes YYYYMMDD optional, so run() can tell reading from setting by
        // whether one or two positional arguments arrived.
        addArgument(QStringLiteral("YYYYMMDD"), QStringLiteral("the new date, for the organisation and every one below it"),
                    true);
        setDetails(QStringLiteral("Without a date the stored one is printed as YYYYMMDD, or \"none\" when there is "
                                  "none or what is stored is no date."));
    }

protected:
    // Only the read path catches DatabaseError here; the set path leaves its outcome to Apply's
    // bool, and any reporting goes through the prompter handed to TFeeStartDate.
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        // The printer's prompter goes in so TFeeStartDate can talk to the terminal while applying
        // a date.
        TFeeStartDate fees(SharedConnection(), context.printer.prompter());
        if (args.size() == 1) {
            try {
                // An empty optional prints the word "none"; a stored date such as 1 January 2024
                // prints as 20240101.
                const std::optional<QDate> date = fees.Read(args.at(0));
                context.printer.result(date ? date->toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("none"));
            } catch (const DatabaseError &error) {
                context.printer.error(error.text());
                return CliExit::Failed;
            }
            return CliExit::Ok;
        }
        // Text that FeeDateFromText cannot turn into a date ends as a usage error before Apply
        // touches the database.
        const std::optional<QDate> date = FeeDateFromText(args.at(1));
        if (!date)
            return usageError(context.printer, QStringLiteral("YYYYMMDD must be a date, e.g. 20240101"));
        // Apply answers only true or false, so the exit code is all that is decided here.
        return fees.Apply(args.at(0), *date) ? CliExit::Ok : CliExit::Failed;
    }
};

// Lists the report-usage entries one tab-separated line each, or with --delete USERID removes that
// user's entries and prints how many went.
class ReportUsageCommand final : public CliCommand
{
public:
    ReportUsageCommand()
        : CliCommand(QStringLiteral("report-usage"),
                     QStringLiteral("who uses the statistics reports now; removes a stale user's entries"),
                     CliGate::Administrator)
        , m_delete(ValueOption("delete", "USERID", "remove every entry of that user"))
    {
        addOption(m_delete);
        setDetails(QStringLiteral("Each line: user, address, period start, period end, state, tab-separated."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // One const TReportUsage serves both modes, since the command does one or the other.
        const TReportUsage usage(SharedConnection());
        try {
            if (parser.isSet(m_delete)) {
                // Delete returns the number of rows removed; zero still counts as success and
                // prints "0 entries removed".
                const int removed = usage.Delete(parser.value(m_delete));
                context.printer.message(QStringLiteral("%1 entries removed").arg(removed));
                return CliExit::Ok;
            }
            // User and address go through CliPrinter::printable, while the times and state are
            // printed as they come.
            for (const TReportUser &user : usage.Load())
                context.printer.result(QStringList{CliPrinter::printable(user.UserId), CliPrinter::printable(user.Ip),
                                                   user.BeginTime, user.EndTime, user.State}
                                           .join(QLatin1Char('\t')));
        } catch (const DatabaseError &error) {
            context.printer.error(error.text());
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }

private:
    // The option object is kept as a member because isSet() and value() in run() must be asked
    // with the same option that the constructor registered.
    QCommandLineOption m_delete;
};

} // namespace

// Adds both commands to the list in this order, and the list takes ownership of them.
void addSysMaintCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<FeeStartDateCommand>());
    commands.push_back(std::make_unique<ReportUsageCommand>());
}
