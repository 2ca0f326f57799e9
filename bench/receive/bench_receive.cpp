// The receive of a whole county against the server's own COPY FROM of the same rows, in one run:
//   ours:   a return package of the root organisation (written by the export, not timed), chosen
//           (unpacked, read, checked) and received into an emptied copy of the database
//   theirs: every business table's rows of the source, COPY … TO STDOUT through libpq (not
//           timed), then COPY … FROM STDIN into an empty temporary copy of the table (timed)
//   floor:  the server's own INSERT … SELECT of those rows, already on the server, into the
//           emptied live tables with their indexes (timed, rolled back). No client takes part,
//           so it bounds every receive that writes through INSERT, as every ODBC client must
//           (psqlODBC cannot send COPY FROM STDIN): the best ratio such a receive could reach.
//   and:    COPY … FROM STDIN of the same rows into the emptied live tables themselves (timed,
//           rolled back): the server's own bulk path doing the receive's writing.
// Prints rows, wall times, rows per second, the ratio and the peak resident memory of the
// receive. bench/receive/run-bench.sh prepares the databases.
#include "common/ProgressSink.h"
#include "common/SqlQuery.h"
#include "packages/export/FullPackageExport.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/receive/ChosenPackage.h"
#include "packages/receive/PackageReceive.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "upkeep/BusinessTables.h"

#include "bench/support/LibpqBaseline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || !TestDatabase::available()) {
        std::fprintf(stderr, "usage: bench_receive SOURCE_DB EMPTY_TARGET_DB [PACKAGE] (with the dev-testdb env file sourced)\n"
                             "  PACKAGE: a return package of SOURCE_DB written before; when it does not exist it is written there\n");
        return 1;
    }
    const QString sourceName = QString::fromLocal8Bit(argv[1]);
    const QString targetName = QString::fromLocal8Bit(argv[2]);
    QSqlDatabase source = TestDatabase::open(u"bench-source"_s, sourceName);
    QSqlDatabase target = TestDatabase::open(u"bench-target"_s, targetName);
    if (!source.isOpen() || !target.isOpen())
        return 1;

    const QStringList tables = BusinessTableNames(source, {u"A"_s, u"C"_s, u"D"_s});
    qint64 rows = 0;
    for (const QString &table : tables) {
        TAdoQuery count = Sql::Open(source, u"SELECT count(*) FROM "_s + table);
        count.first();
        rows += count.value(0).toLongLong();
    }

    QTemporaryDir out;
    QString packagePath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (packagePath.isEmpty() || !QFileInfo::exists(packagePath)) {
        TFullExportRequest request;
        request.mode = u'1';
        request.orgCode = u"001"_s;
        request.orgName = u"县委"_s;
        request.outputFolder = out.path();
        request.withPhotos = false;
        NullProgressSink quiet;
        QElapsedTimer timer;
        timer.start();
        const TFullExportOutcome exported = FullPackageExporter(source, request).run(quiet);
        if (!exported.ok) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(exported.errorText));
            return 1;
        }
        std::printf("package: %s (%.1f s to write, not timed below)\n", qPrintable(exported.packagePath),
                    timer.elapsed() / 1000.0);
        if (packagePath.isEmpty())
            packagePath = exported.packagePath;
        else if (!QFile::copy(exported.packagePath, packagePath))
            return 1;
    }
    std::printf("package: %s, %.1f MiB\n", qPrintable(packagePath), QFileInfo(packagePath).size() / 1048576.0);
    NullProgressSink quiet;
    QElapsedTimer timer;

    RecordingPrompter prompter;
    LibpqBaseline::resetPeak();
    timer.start();
    const auto package = TChosenPackage::Open(packagePath, ArchivePassword(TestDatabase::iniPath()),
                                              TestDatabase::iniPath(), prompter, nullptr);
    if (!package) {
        std::fprintf(stderr, "choosing failed: %s\n", qPrintable(prompter.texts().join(u" | "_s)));
        return 1;
    }
    const double chooseSeconds = timer.elapsed() / 1000.0;
    TReceiveRequest receiveRequest;
    receiveRequest.LoginUserId = u"admin"_s;
    TPackageReceive receive(prompter, quiet);
    const TReceiveOutcome outcome = receive.Run(*package, target, receiveRequest);
    const double receiveSeconds = timer.elapsed() / 1000.0;
    const double peak = LibpqBaseline::peakRssMb();
    if (outcome != TReceiveOutcome::Done) {
        std::fprintf(stderr, "receive failed: %s\n", qPrintable(prompter.texts().join(u" | "_s)));
        return 1;
    }

    PGconn *from = LibpqBaseline::connect(sourceName);
    PGconn *into = LibpqBaseline::connect(targetName);
    if (!from || !into)
        return 1;
    // Each table's rows as COPY text, read once from the source (not timed).
    QHash<QString, QByteArray> rowsOf;
    for (const QString &table : tables)
        LibpqBaseline::copyOut(from, u"SELECT * FROM "_s + table, &rowsOf[table]);
    // The time of one write per table, or -1 when one fails.
    const auto eachTable = [&tables](const std::function<bool(const QString &)> &write) {
        double seconds = 0;
        for (const QString &table : tables) {
            QElapsedTimer writing;
            writing.start();
            if (!write(table))
                return -1.0;
            seconds += writing.nsecsElapsed() / 1e9;
        }
        return seconds;
    };
    LibpqBaseline::exec(into, u"BEGIN"_s);
    for (const QString &table : tables)
        LibpqBaseline::exec(into, u"CREATE TEMPORARY TABLE copy_"_s + table + u" AS SELECT * FROM "_s + table + u" WHERE 1 = 2"_s);
    const double copySeconds = eachTable([&](const QString &table) {
        return LibpqBaseline::copyIn(into, u"copy_"_s + table, rowsOf.value(table));
    });
    // The receive filled the live tables: they are emptied inside the transaction, not timed.
    LibpqBaseline::exec(into, u"TRUNCATE "_s + tables.join(u", "_s));
    const double floorSeconds = eachTable([&](const QString &table) {
        return LibpqBaseline::exec(into, u"INSERT INTO "_s + table + u" SELECT * FROM copy_"_s + table);
    });
    // The same rows by COPY into the emptied live tables themselves, indexes and all.
    LibpqBaseline::exec(into, u"TRUNCATE "_s + tables.join(u", "_s));
    const double liveCopySeconds = eachTable([&](const QString &table) {
        return LibpqBaseline::copyIn(into, table, rowsOf.value(table));
    });
    LibpqBaseline::exec(into, u"ROLLBACK"_s);
    PQfinish(from);
    PQfinish(into);
    if (copySeconds < 0 || floorSeconds < 0 || liveCopySeconds < 0)
        return 1;

    const double ours = rows / receiveSeconds;
    const double theirs = rows / copySeconds;
    std::printf("rows: %lld in %lld tables\n", static_cast<long long>(rows), static_cast<long long>(tables.size()));
    std::printf("receive:   %8.2f s  %10.0f rows/s  (unpack, read, check, write, merge, commit)\n", receiveSeconds, ours);
    std::printf("  of which choosing (unpack, read the index): %.2f s\n", chooseSeconds);
    std::printf("COPY FROM: %8.2f s  %10.0f rows/s\n", copySeconds, theirs);
    std::printf("ratio receive / COPY FROM: %.2f (target at least 0.30)\n", ours / theirs);
    std::printf("server's own INSERT … SELECT into the live tables: %.2f s, best ratio through INSERT: %.2f\n",
                floorSeconds, copySeconds / floorSeconds);
    std::printf("COPY FROM into the emptied live tables: %.2f s, receive / that: %.2f\n", liveCopySeconds,
                liveCopySeconds / receiveSeconds);
    std::printf("peak resident memory of the receive: %.0f MiB (target under 256)\n", peak);
    return 0;
}
