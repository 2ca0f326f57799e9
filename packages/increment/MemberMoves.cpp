/*
 * The constructor copies each member's id, name and organisation from A01 into a temporary table,
 * and Moves() compares that copy with A01 as it now stands.
 */
#include "packages/increment/MemberMoves.h"

#include "common/SqlQuery.h"

using namespace Qt::Literals::StringLiterals;

TMemberMoveWatch::TMemberMoveWatch(const QSqlDatabase &db, bool active) : m_db(db), m_active(active)
{
    if (m_active)
        Sql::Exec(m_db, u"CREATE TEMPORARY TABLE A01_BEFORE AS SELECT A0000, A0101, A0160 FROM A01"_s);
}

QList<TMemberMove> TMemberMoveWatch::Moves() const
{
    QList<TMemberMove> moves;
    if (!m_active)
        return moves;
    // The full outer join keeps members found on one side only, leaving TOORG null when a member
    // is gone and FROMORG null when new. coalesce lets a null organisation equal an empty one.
    TAdoQuery rows = Sql::Open(m_db,
        u"SELECT coalesce(b.A0000, a.A0000) AS ID, coalesce(a.A0101, b.A0101) AS NAME, b.A0160 AS FROMORG, "
        u"a.A0160 AS TOORG FROM A01_BEFORE b FULL OUTER JOIN A01 a ON a.A0000 = b.A0000 "
        u"WHERE a.A0000 IS NULL OR b.A0000 IS NULL OR coalesce(a.A0160, '') <> coalesce(b.A0160, '') ORDER BY 1"_s);
    for (rows.first(); !rows.eof(); rows.next()) {
        moves.append({rows.value(u"ID"_s).toString(), rows.value(u"NAME"_s).toString(),
                      rows.value(u"FROMORG"_s).toString(), rows.value(u"TOORG"_s).toString()});
    }
    return moves;
}
