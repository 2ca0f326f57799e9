// Writing and reading the record-set file of a large member table: 60 columns of the kinds a
// business table has (codes, names, dates, numbers, a few NULLs), rows as the argument; and
// what the receiving side does with the rows once read: filter them, walk them reading values
// by name, and locate one.
#include "packages/format/recordset/RecordSet.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

namespace {

struct Table
{
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
};

Table memberTable(int rowCount)
{
    Table table;
    for (int c = 0; c < 60; ++c) {
        const QString name = QStringLiteral("A01%1").arg(c, 2, 10, QLatin1Char('0'));
        switch (c % 4) {
        case 0: table.fields << RecordSetField::make(name, FieldType::VarWChar, 100); break;
        case 1: table.fields << RecordSetField::make(name, FieldType::DBTimeStamp); break;
        case 2: table.fields << RecordSetField::make(name, FieldType::Numeric); break;
        default: table.fields << RecordSetField::make(name, FieldType::Integer); break;
        }
    }
    const QDateTime when(QDate(2013, 3, 1), QTime(8, 30), Qt::UTC);
    for (int r = 0; r < rowCount; ++r) {
        QList<QVariant> row;
        for (int c = 0; c < 60; ++c) {
            if ((r + c) % 7 == 0) {
                row << QVariant();
                continue;
            }
            switch (c % 4) {
            case 0: row << QStringLiteral("第%1党支部 <成员> %2").arg(r).arg(c); break;
            case 1: row << when.addSecs(r * 60 + c); break;
            case 2: row << QStringLiteral("%1.25").arg(r * c); break;
            default: row << r * 100 + c; break;
            }
        }
        table.rows << row;
    }
    return table;
}

void BM_WriteRecordSet(benchmark::State &state)
{
    const Table table = memberTable(static_cast<int>(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = RecordSetXml::toBytes(table.fields, table.rows);
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(bytes);
}

void BM_ReadRecordSet(benchmark::State &state)
{
    const Table table = memberTable(static_cast<int>(state.range(0)));
    const QByteArray file = RecordSetXml::toBytes(table.fields, table.rows);
    for (auto _ : state) {
        QList<RecordSetField> fields;
        QList<QList<QVariant>> rows;
        QString error;
        if (!RecordSetXml::read(file, fields, rows, &error))
            state.SkipWithError("the file did not read back");
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.size());
}

RecordSet memberSet(int rowCount)
{
    const Table table = memberTable(rowCount);
    RecordSet rs;
    rs.setFields(table.fields);
    for (const QList<QVariant> &row : table.rows)
        rs.appendRow(row);
    return rs;
}

// A text LIKE, a timestamp compared as text and a number, as a quick search would combine them.
void BM_FilterRecordSet(benchmark::State &state)
{
    RecordSet rs = memberSet(static_cast<int>(state.range(0)));
    const QString filter = QStringLiteral(
        "A0100 LIKE '%9%' OR (A0101 >= '2013-03-02 00:00:00' AND A0103 > 5000)");
    int seen = 0;
    for (auto _ : state) {
        if (!rs.setFilter(filter))
            state.SkipWithError("the filter did not parse");
        seen = rs.rowCount();
        rs.setFilter(QString());
    }
    state.counters["seen"] = seen;
}

void BM_WalkRecordSetByName(benchmark::State &state)
{
    RecordSet rs = memberSet(static_cast<int>(state.range(0)));
    const QList<QString> names = {QStringLiteral("A0100"), QStringLiteral("a0101"),
                                  QStringLiteral("A0102"), QStringLiteral("A0159")};
    for (auto _ : state) {
        qint64 nonNull = 0;
        for (rs.first(); !rs.eof(); rs.next()) {
            for (const QString &name : names)
                nonNull += rs.value(name).isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(nonNull);
    }
}

void BM_LocateRecordSet(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    RecordSet rs = memberSet(rows);
    const QString wanted = QStringLiteral("第%1党支部 <成员> 4").arg(rows - 1);
    for (auto _ : state) {
        if (!rs.locate(QStringLiteral("A0104"), wanted))
            state.SkipWithError("the last row was not found");
    }
}

} // namespace

BENCHMARK(BM_FilterRecordSet)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkRecordSetByName)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateRecordSet)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecordSet)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecordSet)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
