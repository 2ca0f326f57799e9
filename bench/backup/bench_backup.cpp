// Backup and restore of a whole county against the plain tools on the same data, in one run:
//   ours:   TDBBackup (dump + photos + archive, without verification), TDBRestore up to its
//           answer (the replaced photos are removed afterwards in the background, timed apart)
//   theirs: pg_dump -Fc, then tar | gzip -1 of the photo folder; pg_restore -c into the database
// The database and photo folder come from the arguments; the connection from $MARROWFIELD_INI
// and the server's programs from $MARROWFIELD_REGISTRY (bench/backup/run-bench.sh prepares
// all of it). Prints wall times, the ratios and the sizes of the two backups.

#include "backup/DBBackup.h"
#include "backup/DBRestore.h"

#include "common/ProgressSink.h"
#include "common/SettingsFile.h"
#include "common/uPublic.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

double Seconds(const QElapsedTimer &timer) { return double(timer.elapsed()) / 1000.0; }

// CPU seconds of this process and of its children that have been waited for (the dump and
// restore programs, the plain tools' shells and pipelines). On a loaded machine wall times
// depend on how many processes share the cores (a pipeline of two gets two shares), CPU time
// does not.
double CpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Prints how long each step took (a step ends where the next step's text is shown), so that a
// slow run shows where its time went.
class StepTimingSink final : public IProgressSink
{
public:
    void setText(const QString &text) override
    {
        finishStep();
        m_step = text;
        m_timer.start();
    }
    void setRange(int, int) override {}
    void setValue(int) override {}
    void finishStep()
    {
        if (!m_step.isEmpty())
            std::fprintf(stderr, "  %-24s %6.1f s\n", qPrintable(m_step), Seconds(m_timer));
        m_step.clear();
    }

private:
    QString m_step;
    QElapsedTimer m_timer;
};

bool Shell(const QString &command, const TDatabaseConfig &config)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), config.Password);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool alsoVerified = argc == 4 && qstrcmp(argv[3], "--verify") == 0;
    if (argc != 3 && !alsoVerified) {
        std::fprintf(stderr, "usage: bench_backup DATABASE PHOTO_FOLDER [--verify]\n");
        return 2;
    }
    TDatabaseConfig config = ReadDatabaseConfig();
    config.Database = QString::fromLocal8Bit(argv[1]);
    const QString photos = QString::fromLocal8Bit(argv[2]);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bench"));
    db.setDatabaseName(ConnectionString(config));
    if (!db.open()) {
        std::fprintf(stderr, "no connection to %s\n", argv[1]);
        return 1;
    }
    QTemporaryDir work;
    const QString ours = work.filePath(QStringLiteral("county.dwbf"));
    const QString dump = work.filePath(QStringLiteral("plain.bf"));
    const QString tarball = work.filePath(QStringLiteral("photo.tar.gz"));
    const QString connection = QStringLiteral("-h %1 -p %2 -U %3").arg(config.ServerName, config.Port, config.LogId);
    RecordingPrompter prompter;
    StepTimingSink progress;

    QElapsedTimer timer;
    timer.start();
    double cpu = CpuSeconds();
    if (!TDBBackup(prompter, progress).Run({config, ours, photos, QString::fromLatin1(kDefaultArchivePassword), false}, db)) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(prompter.texts().join(u' ')));
        return 1;
    }
    const double backupOurs = Seconds(timer);
    const double backupOursCpu = CpuSeconds() - cpu;
    progress.finishStep();

    timer.restart();
    cpu = CpuSeconds();
    if (!Shell(QStringLiteral("pg_dump -Fc -w %1 -f '%2' '%3' && tar -C '%4' -cf - . | gzip -1 > '%5'")
                   .arg(connection, dump, config.Database, photos, tarball), config))
        return 1;
    const double backupPlain = Seconds(timer);
    const double backupPlainCpu = CpuSeconds() - cpu;

    timer.restart();
    cpu = CpuSeconds();
    prompter.clear();
    TDBRestore restore(prompter, progress);
    if (!restore.Run({config, ours, photos, QString::fromLatin1(kDefaultArchivePassword), work.path() + QLatin1Char('/')}, db)) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(prompter.texts().join(u' ')));
        return 1;
    }
    const double restoreOurs = Seconds(timer);
    const double restoreOursCpu = CpuSeconds() - cpu;
    progress.finishStep();
    // The replaced photos are removed by a detached process after the restore has answered; it
    // is waited for here (and timed apart) so that it does not slow the plain tools' run.
    timer.restart();
    restore.waitForOldPhotosRemoved();
    const double oldPhotosRemoved = Seconds(timer);

    timer.restart();
    cpu = CpuSeconds();
    if (!Shell(QStringLiteral("pg_restore -l '%3' | grep -v ' CAST - CAST ' > '%4.list' && pg_restore -w %1 --single-transaction --clean --if-exists --no-owner -L '%4.list' -d '%2' '%3'"
                              " && mkdir -p '%4.photo' && gzip -dc '%5' | tar -C '%4.photo' -xf -")
                   .arg(connection, config.Database, dump, work.filePath(QStringLiteral("plain")), tarball), config))
        return 1;
    const double restorePlain = Seconds(timer);
    const double restorePlainCpu = CpuSeconds() - cpu;

    const qint64 sizeOurs = QFileInfo(ours).size();
    const qint64 sizePlain = QFileInfo(dump).size() + QFileInfo(tarball).size();
    std::printf("backup:  ours %.1f s, pg_dump -Fc + tar|gzip -1 %.1f s, ratio %.2f\n", backupOurs, backupPlain, backupOurs / backupPlain);
    std::printf("restore: ours %.1f s, pg_restore + gzip -d|tar %.1f s, ratio %.2f\n", restoreOurs, restorePlain, restoreOurs / restorePlain);
    std::printf("CPU:     backup ours %.1f s, plain %.1f s, ratio %.2f; restore ours %.1f s, plain %.1f s, ratio %.2f"
                " (client side: the server's own work is in neither)\n",
                backupOursCpu, backupPlainCpu, backupOursCpu / backupPlainCpu, restoreOursCpu, restorePlainCpu,
                restoreOursCpu / restorePlainCpu);
    std::printf("         (the replaced photos were removed in the background %.1f s after the restore answered)\n", oldPhotosRemoved);
    std::printf("size:    ours %.1f MB, theirs %.1f MB, ratio %.2f\n", sizeOurs / 1e6, sizePlain / 1e6, double(sizeOurs) / double(sizePlain));
    if (alsoVerified) {
        timer.restart();
        if (!TDBBackup(prompter, progress).Run({config, work.filePath(QStringLiteral("verified.dwbf")), photos, QString::fromLatin1(kDefaultArchivePassword), true}, db)) {
            std::fprintf(stderr, "verified backup failed: %s\n", qPrintable(prompter.texts().join(u' ')));
            return 1;
        }
        const double verified = Seconds(timer);
        progress.finishStep();
        std::printf("backup with verification: ours %.1f s, ratio %.2f\n", verified, verified / backupPlain);
    }
    return 0;
}
