// Writing and reading the record-set file of a large member table: 60 columns of the kinds a
// business table has (codes, names, dates, numbers, a few NULLs), rows as the argument.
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

} // namespace

BENCHMARK(BM_WriteRecordSet)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecordSet)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
