#include "codes/CodeFrequence.h"

#include "common/DatabaseError.h"
#include "common/SqlQuery.h"

#include <QVariant>

namespace CodeFrequence {

namespace {

// Every error names the table, so a message box tells what could not be written.
[[noreturn]] void RiseWithTable(const DatabaseError &error)
{
    throw DatabaseError(QStringLiteral("CODE_FREQUENCE: ") + error.text());
}

// The list of one code table and demand. A missing text is stored as the empty text: "no
// demand" is a demand of its own, and the columns do not take NULL.
Sql::Params ListOf(const QString &table, const QString &demand)
{
    return {{QStringLiteral("TABLENAME"), Sql::Text(table)},
            {QStringLiteral("DEMANDS"), Sql::Text(demand)}};
}

Sql::Params With(Sql::Params params, const QString &name, const QVariant &value)
{
    params.append({name, value.typeId() == QMetaType::QString ? Sql::Text(value.toString()) : value});
    return params;
}

int RememberUseOrRise(const QSqlDatabase &db, const QString &table, const QString &demand,
                      const QString &code, const QString &name, const QString &time)
{
    const Sql::Params list = ListOf(table, demand);
    const Sql::Params entry = With(With(With(list, QStringLiteral("CODE"), code),
                                        QStringLiteral("CODENAME"), name),
                                   QStringLiteral("USEDTIME"), time);
    const auto insert = [&](int slot) {
        Sql::Exec(db,
                  QStringLiteral("INSERT INTO CODE_FREQUENCE(TABLENAME, DEMANDS, CODE, CODENAME, USEDTIME, IPOSITION) "
                                 " VALUES(:TABLENAME, :DEMANDS, :CODE, :CODENAME, :USEDTIME, :IPOSITION)"),
                  With(entry, QStringLiteral("IPOSITION"), slot));
        return slot;
    };

    // A code already in the list keeps its slot and only gets the new time.
    if (Sql::Exec(db,
                  QStringLiteral("UPDATE CODE_FREQUENCE SET USEDTIME = :USEDTIME "
                                 "WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS AND CODE = :CODE"),
                  With(With(list, QStringLiteral("CODE"), code), QStringLiteral("USEDTIME"), time))
        > 0) {
        const TAdoQuery slot = Sql::Open(
            db,
            QStringLiteral("SELECT MIN(IPOSITION) FROM CODE_FREQUENCE "
                           "WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS AND CODE = :CODE"),
            With(list, QStringLiteral("CODE"), code));
        return slot.isEmpty() ? 0 : slot.value(0).toInt();
    }

    if (!Sql::AnyRow(db,
                     QStringLiteral("SELECT 1 FROM CODE_FREQUENCE WHERE IPOSITION = 0 "
                                    "AND TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS"),
                     list))
        return insert(0);

    // The first slot after a used one that is itself free, up to the last slot.
    const TAdoQuery gap = Sql::Open(
        db,
        QStringLiteral("SELECT MIN(A.IPOSITION + 1) AS MM FROM "
                       " (SELECT * FROM CODE_FREQUENCE WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS) A "
                       " LEFT JOIN "
                       " (SELECT * FROM CODE_FREQUENCE WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS) B "
                       " ON A.IPOSITION = B.IPOSITION - 1 "
                       " WHERE B.IPOSITION IS NULL AND A.IPOSITION <= :LASTGAP"),
        With(list, QStringLiteral("LASTGAP"), kSlotCount - 2));
    if (!gap.isEmpty() && !gap.value(0).isNull())
        return insert(gap.value(0).toInt());

    // Every slot is used: the code used longest ago gives up its slot. Exactly one row is
    // replaced even when two share the oldest time (the lower slot goes), so the list never
    // ends up holding the same code twice.
    const TAdoQuery oldest =
        Sql::Open(db,
                  QStringLiteral("SELECT IPOSITION FROM CODE_FREQUENCE "
                                 "WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS "
                                 "ORDER BY USEDTIME ASC NULLS FIRST, IPOSITION LIMIT 1"),
                  list);
    if (oldest.isEmpty())
        throw DatabaseError(QStringLiteral("no slot to replace"));
    const int slot = oldest.value(0).toInt();
    Sql::Exec(db,
              QStringLiteral("UPDATE CODE_FREQUENCE SET CODE = :CODE, CODENAME = :CODENAME, USEDTIME = :USEDTIME "
                             "WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS AND IPOSITION = :IPOSITION"),
              With(entry, QStringLiteral("IPOSITION"), slot));
    return slot;
}

} // namespace

QString UsedTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

int RememberUse(const QSqlDatabase &db, const QString &table, const QString &demand,
                const QString &code, const QString &name, const QDateTime &now)
{
    try {
        return RememberUseOrRise(db, table, demand, code, name, UsedTimeText(now));
    } catch (const DatabaseError &error) {
        RiseWithTable(error);
    }
}

} // namespace CodeFrequence
