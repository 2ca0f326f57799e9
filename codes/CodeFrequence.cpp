#include "codes/CodeFrequence.h"

#include "common/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace CodeFrequence {

namespace {

// A missing text is stored as the empty text: "no demand" is a demand of its own, and the
// columns do not take NULL.
QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QSqlQuery Run(const QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseError(QStringLiteral("CODE_FREQUENCE: ") + ErrorText(query.lastError()));
    for (const QVariant &value : values)
        query.addBindValue(value.typeId() == QMetaType::QString ? Text(value.toString()) : value);
    if (!query.exec())
        throw DatabaseError(QStringLiteral("CODE_FREQUENCE: ") + ErrorText(query.lastError()));
    return query;
}

void Insert(const QSqlDatabase &db, const QString &table, const QString &demand,
            const QString &code, const QString &name, const QString &time, int slot)
{
    Run(db,
        QStringLiteral("INSERT INTO CODE_FREQUENCE(TABLENAME, DEMANDS, CODE, CODENAME, USEDTIME, IPOSITION) "
                       " VALUES(?, ?, ?, ?, ?, ?)"),
        {table, demand, code, name, time, slot});
}

} // namespace

QString UsedTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

int RememberUse(const QSqlDatabase &db, const QString &table, const QString &demand,
                const QString &code, const QString &name, const QDateTime &now)
{
    const QString time = UsedTimeText(now);

    // A code already in the list keeps its slot and only gets the new time.
    QSqlQuery updated = Run(db,
                            QStringLiteral("UPDATE CODE_FREQUENCE SET USEDTIME = ? "
                                           "WHERE TABLENAME = ? AND DEMANDS = ? AND CODE = ?"),
                            {time, table, demand, code});
    if (updated.numRowsAffected() > 0) {
        QSqlQuery slot = Run(db,
                             QStringLiteral("SELECT MIN(IPOSITION) FROM CODE_FREQUENCE "
                                            "WHERE TABLENAME = ? AND DEMANDS = ? AND CODE = ?"),
                             {table, demand, code});
        return slot.next() ? slot.value(0).toInt() : 0;
    }

    QSqlQuery first = Run(db,
                          QStringLiteral("SELECT 1 FROM CODE_FREQUENCE WHERE IPOSITION = 0 "
                                         "AND TABLENAME = ? AND DEMANDS = ?"),
                          {table, demand});
    if (!first.next()) {
        Insert(db, table, demand, code, name, time, 0);
        return 0;
    }

    // The first slot after a used one that is itself free, up to the last slot.
    QSqlQuery gap = Run(db,
                        QStringLiteral("SELECT MIN(A.IPOSITION + 1) AS MM FROM "
                                       " (SELECT * FROM CODE_FREQUENCE WHERE TABLENAME = ? AND DEMANDS = ?) A "
                                       " LEFT JOIN "
                                       " (SELECT * FROM CODE_FREQUENCE WHERE TABLENAME = ? AND DEMANDS = ?) B "
                                       " ON A.IPOSITION = B.IPOSITION - 1 "
                                       " WHERE B.IPOSITION IS NULL AND A.IPOSITION <= ?"),
                        {table, demand, table, demand, kSlotCount - 2});
    if (gap.next() && !gap.value(0).isNull()) {
        const int slot = gap.value(0).toInt();
        Insert(db, table, demand, code, name, time, slot);
        return slot;
    }

    // Every slot is used: the code used longest ago gives up its slot. Exactly one row is
    // replaced even when two share the oldest time (the lower slot goes), so the list never
    // ends up holding the same code twice.
    QSqlQuery oldest = Run(db,
                           QStringLiteral("SELECT IPOSITION FROM CODE_FREQUENCE "
                                          "WHERE TABLENAME = ? AND DEMANDS = ? "
                                          "ORDER BY USEDTIME ASC NULLS FIRST, IPOSITION LIMIT 1"),
                           {table, demand});
    if (!oldest.next())
        throw DatabaseError(QStringLiteral("CODE_FREQUENCE: no slot to replace"));
    const int slot = oldest.value(0).toInt();
    Run(db,
        QStringLiteral("UPDATE CODE_FREQUENCE SET CODE = ?, CODENAME = ?, USEDTIME = ? "
                       "WHERE TABLENAME = ? AND DEMANDS = ? AND IPOSITION = ?"),
        {code, name, time, table, demand, slot});
    return slot;
}

} // namespace CodeFrequence
