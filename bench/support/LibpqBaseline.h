#pragma once

// What the benchmarks compare the programs' data path with: the same rows through libpq, the
// server's own client library, on the test server the env file of scripts/dev-testdb.sh names.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace LibpqBaseline {

// A libpq connection to a database of the test server, as the programs' login; null on failure
// (the message is printed).
inline PGconn *connect(const QString &database)
{
    const QByteArray info = QStringLiteral("host=127.0.0.1 port=%1 user=ADMIN password=%2 dbname=%3")
                                .arg(qEnvironmentVariable("MARROWFIELD_TEST_PGPORT"),
                                     qEnvironmentVariable("MARROWFIELD_TEST_PGPASSWORD"), database)
                                .toUtf8();
    PGconn *connection = PQconnectdb(info.constData());
    if (PQstatus(connection) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(connection));
        PQfinish(connection);
        return nullptr;
    }
    return connection;
}

// Runs a query and turns every value into a QString, as a program using the rows would.
inline qint64 fetchAll(PGconn *connection, const QString &sql)
{
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    qint64 chars = 0;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        const int rows = PQntuples(result), columns = PQnfields(result);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                chars += QString::fromUtf8(PQgetvalue(result, r, c), PQgetlength(result, r, c)).size();
    } else {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(connection));
    }
    PQclear(result);
    return chars;
}

// COPY (query) TO STDOUT; the bytes are collected (or only counted when 'out' is null).
inline qint64 copyOut(PGconn *connection, const QString &query, QByteArray *out)
{
    PGresult *result = PQexec(connection, (QStringLiteral("COPY (") + query + QStringLiteral(") TO STDOUT")).toUtf8().constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_OUT;
    PQclear(result);
    if (!started)
        return -1;
    qint64 bytes = 0;
    char *buffer = nullptr;
    int length = 0;
    while ((length = PQgetCopyData(connection, &buffer, 0)) > 0) {
        bytes += length;
        if (out)
            out->append(buffer, length);
        PQfreemem(buffer);
    }
    PQclear(PQgetResult(connection));
    return bytes;
}

// COPY table FROM STDIN with the text-format rows of copyOut.
inline bool copyIn(PGconn *connection, const QString &table, const QByteArray &rows)
{
    PGresult *result = PQexec(connection, (QStringLiteral("COPY ") + table + QStringLiteral(" FROM STDIN")).toUtf8().constData());
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!started)
        return false;
    constexpr qsizetype kChunk = 1 << 20;
    for (qsizetype at = 0; at < rows.size(); at += kChunk)
        PQputCopyData(connection, rows.constData() + at, int(std::min(kChunk, rows.size() - at)));
    PQputCopyEnd(connection, nullptr);
    result = PQgetResult(connection);
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!done)
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(connection));
    PQclear(result);
    return done;
}

inline bool exec(PGconn *connection, const QString &sql)
{
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!done)
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(connection));
    PQclear(result);
    return done;
}

// The median wall time of 'runs' runs, in milliseconds.
template <typename Fn>
double medianMs(int runs, Fn fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The peak resident size since the last resetPeak() (Linux keeps it as VmHWM; writing 5 to
// clear_refs starts it again from the current size).
inline void resetPeak()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

inline double peakRssMb()
{
    double kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb / 1024.0;
}

} // namespace LibpqBaseline
