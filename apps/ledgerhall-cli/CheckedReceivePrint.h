#pragma once

class CliPrinter;
struct TReceiveReport;

// What a receive run with --check-only would have done, as result lines a script can read:
// "table inserted replaced deleted" per table, the members that would move, the columns the
// live tables lack, one "would write" line per file, and that nothing was changed.
void PrintCheckedReceive(CliPrinter &printer, const TReceiveReport &report);
