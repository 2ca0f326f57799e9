/*
 * Prints a checked receive report as tab-separated result lines: a header, one row per table, then
 * the member moves, skipped columns and files, and a closing line that nothing changed.
 */
#include "apps/ledgerhall-cli/CheckedReceivePrint.h"

#include "apps/ledgerhall-cli/CliPrinter.h"
#include "packages/receive/ReceiveReport.h"

using namespace Qt::Literals::StringLiterals;

void PrintCheckedReceive(CliPrinter &printer, const TReceiveReport &report)
{
    printer.result(u"table\tinserted\treplaced\tdeleted"_s);
    for (const TTableEffect &effect : report.Tables)
        printer.result(u"%1\t%2\t%3\t%4"_s.arg(effect.Table).arg(effect.Inserted).arg(effect.Replaced).arg(effect.Deleted));
    for (const TMemberMove &move : report.Moves)
        printer.result(u"moves\t%1\t%2\t%3\t%4"_s.arg(move.MemberId, move.Name, move.From.isEmpty() ? u"-"_s : move.From,
                                                     move.To.isEmpty() ? u"-"_s : move.To));
    for (const QString &column : report.SkippedColumns)
        printer.result(u"skipped column\t"_s + column);
    for (const QString &file : report.Files)
        printer.result(u"would write\t"_s + file);
    printer.result(u"checked only: nothing was changed"_s);
}
