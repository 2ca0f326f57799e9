#pragma once

#include "packages/increment/MemberMoves.h"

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

struct TReceiveReport
{
    QList<TTableEffect> Tables;
    QList<TMemberMove> Moves;
    QStringList SkippedColumns; // "TABLE.COLUMN" the live tables lack
    QStringList Notes;          // e.g. that no photo root was found
    QStringList Files;          // files and folders written after the commit (checked only: that would be)
};
