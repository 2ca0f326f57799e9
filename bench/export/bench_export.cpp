// The full-package export of a whole county against the server's own COPY of the same rows, in
// one run:
//   ours:   FullPackageExporter (return package, no photos): one cursor per table for the
//           whole subtree, rows into the organisations' data files, then the archive
//   theirs: COPY (the same columns of the same rows, one statement per table) TO STDOUT
//   floor:  the same statements read through the ODBC driver into bound buffers in blocks, in
//           no particular order, and nothing done with the rows: what any export through ODBC
//           pays before it writes a byte, so COPY's time over it is the best ratio one can reach
// The database comes from the argument, the connection from $MARROWFIELD_INI
// (bench/export/run-bench.sh prepares both). Prints rows, wall times, rows per second, the
// ratio and the export's peak resident size.

#include "bench/support/LibpqBaseline.h"

#include "common/OdbcBulk.h"
#include "common/ProgressSink.h"
#include "common/uPublic.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureDBManager.h"
#include "packages/export/ExportTables.h"
#include "packages/export/FullPackageExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Notes when the export turns from writing the data files to packing them, so that the two
// parts of the time can be told apart.
class PhaseSink final : public IProgressSink
{
public:
    explicit PhaseSink(const QElapsedTimer &clock) : m_clock(clock) {}
    void setText(const QString &text) override
    {
        if (packingStarted < 0 && text == QStringLiteral("正在压缩数据包..."))
            packingStarted = double(m_clock.nsecsElapsed()) / 1e9;
    }
    void setRange(int, int) override
    {
        // The walk over the organisations begins once every table's cursor has its first block.
        if (walkStarted < 0)
            walkStarted = double(m_clock.nsecsElapsed()) / 1e9;
    }
    void setValue(int) override {}
    double packingStarted = -1;
    double walkStarted = -1;

private:
    const QElapsedTimer &m_clock;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_export DATABASE [ORGCODE]\n");
        return 2;
    }
    TDatabaseConfig config = ReadDatabaseConfig();
    config.Database = QString::fromLocal8Bit(argv[1]);
    const QString org = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("001");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bench"));
    db.setDatabaseName(ConnectionString(config));
    if (!db.open()) {
        std::fprintf(stderr, "no connection to %s\n", argv[1]);
        return 1;
    }
    PGconn *pq = LibpqBaseline::connect(config.Database);
    if (pq == nullptr)
        return 1;

    const std::shared_ptr<const TOpenStructure> model = TStructureDBManager(db).LoadStructure();
    const QList<TExportTable> plan = ExportTablePlan(*model, db);

    // COPY of the same rows: each table's row query for the whole subtree at once.
    const QString subtree = QStringLiteral(" IN (SELECT D0107 FROM D01 WHERE D0107 = '%1' OR D0107 LIKE '%1.%%') ").arg(org);
    qint64 copyRows = 0;
    qint64 copyBytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (const TExportTable &table : plan) {
        QString sql = ExportRowQuery(table);
        sql.replace(QStringLiteral("= :C"), subtree);
        QByteArray rows;
        const qint64 bytes = LibpqBaseline::copyOut(pq, sql, &rows);
        if (bytes < 0) {
            std::fprintf(stderr, "COPY failed for %s\n", qPrintable(table.name));
            return 1;
        }
        copyBytes += bytes;
        copyRows += rows.count('\n');
    }
    const double copySeconds = double(timer.nsecsElapsed()) / 1e9;
    PQfinish(pq);

    timer.restart();
    qint64 driverRows = 0;
    for (const TExportTable &table : plan) {
        QString sql = ExportRowQuery(table);
        sql.replace(QStringLiteral("= :C"), subtree);
        OdbcBulk::BlockReader reader(db, sql, {}, 10000, OdbcBulk::BlockReader::Columns::AsDescribed);
        if (!reader.usable()) {
            std::fprintf(stderr, "driver read failed for %s: %s\n", qPrintable(table.name), qPrintable(reader.errorText()));
            return 1;
        }
        while (reader.next())
            driverRows += reader.rows();
    }
    const double driverSeconds = double(timer.nsecsElapsed()) / 1e9;

    QTemporaryDir out;
    TFullExportRequest request;
    request.mode = QLatin1Char('1');
    request.orgCode = org;
    request.orgName = QStringLiteral("bench");
    request.outputFolder = out.path();
    request.withPhotos = false;
    request.model = model;
    LibpqBaseline::resetPeak();
    timer.restart();
    PhaseSink phases(timer);
    const TFullExportOutcome outcome = FullPackageExporter(db, request).run(phases);
    const double oursSeconds = double(timer.nsecsElapsed()) / 1e9;
    const double peak = LibpqBaseline::peakRssMb();
    if (!outcome.ok) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(outcome.errorText));
        return 1;
    }
    std::printf("tables %lld, organisations %d, members %lld, rows %lld (COPY text %.1f MB)\n",
                static_cast<long long>(plan.size()), outcome.orgCount, static_cast<long long>(outcome.memberCount),
                static_cast<long long>(copyRows), double(copyBytes) / 1048576.0);
    std::printf("COPY TO    %8.2f s  %10.0f rows/s\n", copySeconds, double(copyRows) / copySeconds);
    std::printf("export     %8.2f s  %10.0f rows/s  package %.1f MB  peak RSS %.1f MB\n", oursSeconds,
                double(copyRows) / oursSeconds, double(QFileInfo(outcome.packagePath).size()) / 1048576.0, peak);
    std::printf("  of which opening the cursors %.2f s, data files %.2f s, packing and the rest %.2f s\n",
                phases.walkStarted, phases.packingStarted - phases.walkStarted, oursSeconds - phases.packingStarted);
    std::printf("ratio (export rows/s : COPY rows/s) %.2f\n", copySeconds / oursSeconds);
    std::printf("driver alone (the same rows into bound buffers, %lld rows) %.2f s: best ratio through ODBC %.2f\n",
                static_cast<long long>(driverRows), driverSeconds, copySeconds / driverSeconds);
    return 0;
}
