#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed lists of the incremental package: which change-log types and business tables it
// carries, in which order the export writes and the receive deletes and inserts them, and the
// label the progress window shows for each.
namespace IncrementTables {

struct TLabelledTable
{
    QString table;
    QString label;
    bool orgLifeOnly = false; // exported only when organisation life is asked for
};

// The change types of the `increment` table, in the order their files are written.
QStringList ChangeTypes();
// The export's tables, in order.
const QList<TLabelledTable> &ExportTables();
// The receive's insert order, with labels.
const QList<TLabelledTable> &InsertTables();
// The receive's delete order.
QStringList DeleteOrder();
// Member tables whose rows go with the member: A and C tables and MFAMILY, but not A01 and the
// dues tables, which have rules of their own.
bool IsMemberTable(const QString &table);

} // namespace IncrementTables
