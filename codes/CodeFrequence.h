#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// The frequently used codes of each code table and demand (CODE_FREQUENCE): eleven slots,
// 0 to 10, shown in slot order.
namespace CodeFrequence {

inline constexpr int kSlotCount = 11;

// "YYYYMMDDHHNNSSZZZ": 17 digits that sort as the times they stand for.
QString UsedTimeText(const QDateTime &time);

// Remembers that the code was chosen: a code already remembered only gets the new time;
// otherwise it takes slot 0 when that is free, else the first free slot after a used one,
// else the slot of the code used longest ago. Answers the slot. Errors rise as DatabaseError.
int RememberUse(const QSqlDatabase &db, const QString &table, const QString &demand,
                const QString &code, const QString &name,
                const QDateTime &now = QDateTime::currentDateTime());

} // namespace CodeFrequence
