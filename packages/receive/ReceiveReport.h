#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a receive did (or, checked only, would do) to each live table.
struct TTableEffect
{
    QString Table;
    qint64 Inserted = 0; // rows added beyond those that replace removed ones
    qint64 Replaced = 0; // rows removed and added again (the smaller of the two counts)
    qint64 Deleted = 0;  // rows removed beyond those replaced
};

// A member whose organisation the receive changes (or brings in, or takes out).
struct TMemberMove
{
    QString MemberId;
    QString Name;
    QString From; // empty: not in the database before
    QString To;   // empty: no longer in the database
};

struct TReceiveReport
{
    QList<TTableEffect> Tables;
    QList<TMemberMove> Moves;
    QStringList SkippedColumns; // "TABLE.COLUMN" the live tables lack
    QStringList Notes;          // e.g. that no photo root was found
    QStringList Files;          // files and folders written after the commit (checked only: that would be)
};
