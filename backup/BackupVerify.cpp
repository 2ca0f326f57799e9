/*
 * Proves a backup by restoring it. VerifyBackup unpacks the archive into a private work folder and
 * hands that folder to VerifyUnpackedBackup, which finds the dump and the stored row counts, has
 * the server's programs list and restore the dump into a scratch database, then counts its tables
 * and compares them one by one. TScratchDatabase ties that database to a scope, creating it in its
 * constructor and dropping it in its destructor. Database errors met while restoring and counting
 * are caught and become the report's error text.
 */
#include "backup/BackupVerify.h"

#include "backup/BackupPlaces.h"
#include "backup/ServerPrograms.h"

#include "packages/format/archive/FileCompress.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QTemporaryDir>

namespace {

// A prompter that keeps the archive's messages for the report instead of showing them.
class TKeptMessages final : public IPrompter
{
public:
    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    // The caption is dropped; only the text is kept for the report.
    void ShowInfo(const QString &text, const QString &) override { texts << text; }
    // No one is there to answer, so every question raised while unpacking is declined.
    bool AskConfirm(const QString &, bool, const QString &) override { return false; }
    void ShowText(const QString &text) override { texts << text; }
    QStringList texts;
};

// Words a failed run in one of three ways: the program never started, it was cancelled, or it
// ended with the exit code shown in brackets.
QString ProgramFailure(const QString &what, const ProgramOutcome &outcome)
{
    if (!outcome.started())
        return what + QStringLiteral("：找不到数据库的恢复程序");
    if (outcome.ending == ProgramOutcome::Ending::Cancelled)
        return what + QStringLiteral("：已取消");
    return what + QStringLiteral("：恢复程序出错（退出码 %1）").arg(outcome.exitCode);
}

// The scratch database: its own connection, dropped with it.
class TScratchDatabase
{
public:
    // The name joins the process id and 32 random bits as eight zero-padded hex digits, e.g. pid
    // 4321 and 0xab give "verify_4321_000000ab". If CREATE DATABASE throws, the constructor fails
    // and no destructor runs, so nothing is dropped.
    TScratchDatabase(const TDatabaseConfig &config, const QSqlDatabase &db) : m_config(config), m_db(db)
    {
        m_name = QStringLiteral("verify_%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // A plain identifier made here, so it may stand in the text; CREATE DATABASE takes no
        // parameters.
        Sql::Exec(m_db, QStringLiteral("CREATE DATABASE ") + m_name + QStringLiteral(" TEMPLATE template0"));
        m_created = true;
    }
    // The counting connection is removed first; the drop is then tried up to 50 times with a 200
    // ms sleep after each refusal, about 10 seconds at most.
    ~TScratchDatabase()
    {
        if (!m_connection.isEmpty())
            QSqlDatabase::removeDatabase(m_connection);
        if (m_created) {
            // FORCE ends sessions of our own role, but not an autovacuum worker analysing the
            // freshly restored tables (it runs as no role and the owner may not end it); such a
            // worker moves on within seconds, so the drop is tried again for a while.
            for (int attempt = 1; attempt <= 50; ++attempt) {
                try {
                    Sql::Exec(m_db, QStringLiteral("DROP DATABASE IF EXISTS ") + m_name + QStringLiteral(" WITH (FORCE)"));
                    break;
                } catch (const DatabaseError &) {
                    // Still refused at the end: nothing more can be done here; the name says what it was.
                    QThread::msleep(200);
                }
            }
        }
    }
    const QString &name() const { return m_name; }

    // The connection name is stored before opening, so the destructor removes it even when opening
    // throws. The inner block ends the handle before returning, so removeDatabase later finds no
    // copy in use. The caller reads the result by index, so it needs one count per given table, in
    // the same order.
    QList<TTableCount> Count(const QList<TTableCount> &tables)
    {
        m_connection = QStringLiteral("verify-") + m_name;
        QList<TTableCount> counts;
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
            TDatabaseConfig config = m_config;
            config.Database = m_name;
            copy.setDatabaseName(ConnectionString(config));
            if (!copy.open())
                throw DatabaseError(QStringLiteral("无法连接校验用的数据库：") + copy.lastError().text());
            counts = CountTables(copy, tables);
            copy.close();
        }
        return counts;
    }

private:
    TDatabaseConfig m_config;
    QSqlDatabase m_db;
    QString m_name;
    QString m_connection;
    bool m_created = false;
};

} // namespace

// A restored count of -1 prints the missing-table marker instead of a number, so a table backed up
// with 120 rows and absent after the restore is listed as a mismatch. An error, when set, is the
// last line.
QString TVerifyReport::Table() const
{
    QString text = QStringLiteral("表名\t备份时\t恢复后\t结果\n");
    for (const TVerifyRow &row : rows) {
        text += row.table + QLatin1Char('\t') + QString::number(row.backedUp) + QLatin1Char('\t')
            + (row.restored < 0 ? QStringLiteral("缺表") : QString::number(row.restored)) + QLatin1Char('\t')
            + (row.agrees() ? QStringLiteral("一致") : QStringLiteral("不一致")) + QLatin1Char('\n');
    }
    if (!error.isEmpty())
        text += error + QLatin1Char('\n');
    return text;
}

QString FindDumpFile(const QString &folder)
{
    const QStringList dumps = QDir(folder).entryList({QStringLiteral("*.bf")}, QDir::Files, QDir::Name);
    return dumps.isEmpty() ? QString() : QDir(folder).filePath(dumps.last());
}

TVerifyReport VerifyBackup(const QString &backupFile, const TDatabaseConfig &config, const QString &archivePassword,
                           const QSqlDatabase &db, IProgressSink *progress)
{
    TVerifyReport report;
    const std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
    if (!work) {
        report.error = QStringLiteral("无法建立工作文件夹");
        return report;
    }
    TKeptMessages messages;
    const QString folder = work->filePath(QStringLiteral("backup"));
    // A silent failure gets the generic wording; otherwise the kept messages, joined by spaces,
    // become the error.
    if (!UnpackArchive(backupFile, folder, archivePassword, messages, progress)) {
        report.error = messages.texts.isEmpty() ? QStringLiteral("备份文件无法打开（密码不符或不是备份文件）")
                                                : messages.texts.join(QLatin1Char(' '));
        return report;
    }
    return VerifyUnpackedBackup(folder, config, db, progress);
}

TVerifyReport VerifyUnpackedBackup(const QString &folder, const TDatabaseConfig &config, const QSqlDatabase &db,
                                   IProgressSink *progress)
{
    TVerifyReport report;
    const QString dump = FindDumpFile(folder);
    const std::optional<QList<TTableCount>> expected = ReadTableCounts(QDir(folder).filePath(QString::fromLatin1(kTableCountsFile)));
    if (dump.isEmpty()) {
        report.error = QStringLiteral("备份中没有数据库文件（.bf）");
        return report;
    }
    if (!expected) {
        report.error = QStringLiteral("备份中没有各表的行数记录，无法校验");
        return report;
    }
    if (progress)
        progress->setText(QStringLiteral("正在校验备份......."));
    const TServerPrograms programs(config, progress);
    // Listing comes first, so an unreadable dump fails before any scratch database is made.
    const ProgramOutcome listed = programs.List(dump);
    if (!listed.succeeded()) {
        report.error = ProgramFailure(QStringLiteral("无法列出备份的内容"), listed);
        return report;
    }
    try {
        // The scratch database lives only in this block, so it is dropped on the early return
        // below and also before the catch body runs.
        TScratchDatabase scratch(config, db);
        const ProgramOutcome restored = programs.Restore(dump, scratch.name());
        if (!restored.succeeded()) {
            report.error = ProgramFailure(QStringLiteral("备份无法恢复到校验用的数据库"), restored);
            return report;
        }
        const QList<TTableCount> counts = scratch.Count(*expected);
        // Starts true, so an empty counts file gives ok with no rows; one table backed up with 120
        // rows and restored as -1 makes it false, yet every row is still listed.
        bool all = true;
        for (qsizetype i = 0; i < expected->size(); ++i) {
            const TVerifyRow row{expected->at(i).table, expected->at(i).rows, counts.at(i).rows};
            all = all && row.agrees();
            report.rows.append(row);
        }
        // Only here is ok set; every earlier return leaves it false with an error.
        report.ok = all;
    } catch (const DatabaseError &error) {
        report.error = error.text();
    }
    return report;
}
