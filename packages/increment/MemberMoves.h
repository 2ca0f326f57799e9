#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// A member whose organisation a receive changes (or brings in, or takes out).
struct TMemberMove
{
    QString MemberId;
    QString Name;
    QString From; // empty: not in the database before
    QString To;   // empty: no longer in the database
};

// For a receive that is only checked: notes every member's organisation when it is made, inside
// the receive's transaction, so that before the rollback Moves() can say which members the
// receive's statements would bring in, take out or move. The note is a temporary table that the
// rollback takes away with everything else. Made inactive, it does nothing and finds no move.
class TMemberMoveWatch
{
public:
    TMemberMoveWatch(const QSqlDatabase &db, bool active);
    TMemberMoveWatch(const TMemberMoveWatch &) = delete;
    TMemberMoveWatch &operator=(const TMemberMoveWatch &) = delete;

    // The members that moved since the watch was made, by member id.
    QList<TMemberMove> Moves() const;

private:
    QSqlDatabase m_db;
    bool m_active;
};
