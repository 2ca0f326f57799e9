#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IProgressSink;

// How a tidy went: whether it ran to its end, and the statements that failed (each is skipped
// and the tidy goes on with the next, but none is hidden).
struct TTidyOutcome
{
    bool ranToEnd = false;
    QStringList failures; // one line per failed statement: its error text
    bool succeeded() const { return ranToEnd && failures.isEmpty(); }
};

// The quick tidy: refreshes the server's statistics of every business table. False when the
// table list cannot be read or holds nothing; a table whose analysis fails counts as a failure.
TTidyOutcome QuickTidy(const QSqlDatabase &db, IProgressSink &progress);

// The information tidy: compacts the database, repairs the known inconsistencies between
// organisations, members and their tables with a fixed list of statements, deletes orphaned
// rows and renumbers sort orders. Each hint goes to the sink's text. Values are bound; table
// names come from the metadata and the live catalogue. The photo folder (empty when none is
// installed) loses its "temp" folders.
TTidyOutcome InfoTidy(const QSqlDatabase &db, const QString &photoFolder, IProgressSink &progress);

// The main window's messages for a tidy's outcome.
QString InfoTidyMessage(const TTidyOutcome &outcome);
QString QuickTidyMessage(const TTidyOutcome &outcome);
