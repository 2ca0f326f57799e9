/*
 * Tests backup and restore of the database together with its photo tree end to end, and how backup
 * file names are formed. A backup is taken and the data changed; a restore must then bring back
 * equal table digests and photo files. Refused archives, a failed dump and a restore cancelled
 * half way must each leave the database, the photos and any earlier backup unchanged. Results are
 * observed through the prompter's recorded texts. Cancelling works through a progress sink whose
 * processEvents polls the server for a session waiting on a lock.
 */
#include "tests/backup/BackupFixture.h"

#include "backup/BackupPlaces.h"
#include "backup/DBBackup.h"
#include "backup/DBRestore.h"

#include "common/ProgressSink.h"
#include "tests/support/CaseName.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>

namespace {

// Shared by the requests and by the refused cases, apart from the one packed with another
// password.
const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);

class BackupRestore : public BackupFixture
{
protected:
    // Tests that do not read the verify report pass false.
    TBackupRequest BackupTo(const QString &file, bool verify = true) const
    {
        return {config, file, photos, kPassword, verify};
    }
    TRestoreRequest RestoreFrom(const QString &file) const
    {
        return {config, file, photos, kPassword, path(QStringLiteral("program/"))};
    }
    // Changes rows of several tables and the photo tree, so a restore has something to undo.
    void ChangeEverything()
    {
        // Deletes, updates and inserts in different tables, so the digest comparison can see a
        // restore undo each kind of change.
        Sql::Exec(db, QStringLiteral("DELETE FROM A02 WHERE A0000 IN (SELECT A0000 FROM A02 LIMIT 3)"));
        Sql::Exec(db, QStringLiteral("UPDATE D01 SET D0101 = D0101 || '改' WHERE D0127 = ''"));
        Sql::Exec(db, QStringLiteral("INSERT INTO REPORT_LIMIT SELECT * FROM REPORT_LIMIT LIMIT 0"));
        // One photo removed, one added and one changed, so the tree comparison catches each kind
        // of difference.
        QFile::remove(photos + QStringLiteral("/001/MemberPic/QS@0001.jpg"));
        WriteFile(photos + QStringLiteral("/001/MemberPic/new.jpg"), "added after the backup");
        WriteFile(photos + QStringLiteral("/001/org.jpg"), "changed");
    }
    // Ignores progress; only the cancellation test swaps in a sink of its own.
    NullProgressSink progress;
};

TEST_F(BackupRestore, RestoreBringsBackEveryTableAndThePhotosOfTheBackup)
{
    RecordingPrompter prompter;
    // The backup is asked for without an extension and must be written with .dwbf appended, as
    // backupFile confirms.
    const QString file = path(QStringLiteral("out/county.dwbf"));
    // What an interrupted removal of an earlier restore left is no photo either.
    WriteFile(photos + QStringLiteral("/.001.old-0badf00d/MemberPic/old.jpg"), "replaced long ago");
    TDBBackup backup(prompter, progress);
    ASSERT_TRUE(backup.Run(BackupTo(path(QStringLiteral("out/county"))), db)) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(backup.backupFile(), file);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("信息备份完成")});
    ASSERT_TRUE(backup.verifyReport().ok);
    EXPECT_FALSE(backup.verifyReport().rows.isEmpty());
    // The web application's temporary folders are no photos.
    EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/001/uploadtemp")));
    EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/.001.old-0badf00d")));
    const QMap<QString, QString> tables = DatabaseState();
    // Snapshot of 001 only, because the leftovers beside it have been removed.
    const QMap<QString, QByteArray> tree = TreeState(photos + QStringLiteral("/001"));

    ChangeEverything();
    // Without this, an unchanged database would let the restore check pass trivially.
    ASSERT_FALSE(DatabaseState() == tables);

    // Cleared so that only the restore's messages are compared.
    prompter.clear();
    TDBRestore restore(prompter, progress);
    ASSERT_TRUE(restore.Run(RestoreFrom(file), db)) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("数据恢复成功，请重新登陆系统")});
    EXPECT_TRUE(DatabaseState() == tables) << Differences(DatabaseState(), tables);
    EXPECT_TRUE(TreeState(photos + QStringLiteral("/001")) == tree) << QStringList(TreeState(photos + QStringLiteral("/001")).keys()).join(u' ').toStdString();
    EXPECT_FALSE(Sql::AnyRow(db, QStringLiteral("SELECT 1 FROM REPORT_LIMIT")));
    // No working files stay beside the photos or in the user's cache (the old photos go in the
    // background).
    restore.waitForOldPhotosRemoved();
    // After the wait, 001 must be the only entry beside the photos, hidden entries included.
    EXPECT_EQ(QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("001")});
    // This folder lies under the XDG_CACHE_HOME that the fixture set.
    EXPECT_TRUE(QDir(path(QStringLiteral("cache/Marrowfield"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupRestore, ANewBackupReplacesTheOldOneOnlyWhenComplete)
{
    RecordingPrompter prompter;
    const QString file = path(QStringLiteral("out/x.dwbf"));
    // An existing file at the target stands for the earlier backup.
    WriteFile(file, "the earlier backup");

    // The server is not reachable: the dump fails, the earlier backup stays.
    TBackupRequest unreachable = BackupTo(file, false);
    // Only the request's copy of the settings changes, so config and db stay usable for the second
    // run.
    unreachable.config.Port = QStringLiteral("1");
    TDBBackup backup(prompter, progress);
    EXPECT_FALSE(backup.Run(unreachable, db));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("数据库备份出错!")});
    EXPECT_EQ(ReadFile(file), QByteArray("the earlier backup"));
    // Hidden files are listed too, so no partly written temporary file may stay in out.
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.dwbf")});

    prompter.clear();
    // The same TDBBackup runs again after its failure; this time the old bytes must be replaced.
    ASSERT_TRUE(backup.Run(BackupTo(file, false), db));
    EXPECT_NE(ReadFile(file), QByteArray("the earlier backup"));
    EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.dwbf")});
}

struct RefusedBackupCase
{
    const char *label;
    // Makes the file to restore from in the folder.
    std::function<void(const QString &file, const QString &work)> make;
    // Compared with the prompter's last text only; earlier texts are not checked.
    const char *message;
};

// Inherits the full fixture, so each case gets a fresh scratch database and photo folder.
class RefusedBackups : public BackupRestore, public ::testing::WithParamInterface<RefusedBackupCase>
{
};

TEST_P(RefusedBackups, LeaveTheDatabaseAndThePhotosAsTheyWere)
{
    const QString file = path(QStringLiteral("in.dwbf"));
    // The archive is built in a separate folder, so building it never touches the photos that are
    // snapshotted next.
    GetParam().make(file, path(QStringLiteral("made")));
    const QMap<QString, QString> tables = DatabaseState();
    // The whole photo tree, hidden entries included, so a staging folder left beside 001 fails the
    // case.
    const QMap<QString, QByteArray> tree = TreeState(photos);

    RecordingPrompter prompter;
    TDBRestore restore(prompter, progress);
    EXPECT_FALSE(restore.Run(RestoreFrom(file), db));
    ASSERT_FALSE(prompter.isEmpty());
    EXPECT_EQ(prompter.last().text, QString::fromUtf8(GetParam().message));
    EXPECT_TRUE(DatabaseState() == tables) << Differences(DatabaseState(), tables);
    EXPECT_TRUE(TreeState(photos) == tree) << QStringList(TreeState(photos).keys()).join(u' ').toStdString();
}

// ASSERT ends only this void helper; the failure is still recorded on the running test.
void PackFolder(const QString &folder, const QString &file, const QString &password)
{
    NullProgressSink none;
    RecordingPrompter quiet;
    ASSERT_TRUE(PackArchive(folder, file, password, quiet, &none));
}

INSTANTIATE_TEST_SUITE_P(
    Restore, RefusedBackups,
    ::testing::Values(
        RefusedBackupCase{"WithoutDumpFile",
                          [](const QString &file, const QString &work) {
                              // The archive holds a photo but no .bf file.
                              BackupFixture::WriteFile(work + QStringLiteral("/photo/001/org.jpg"), "photo only");
                              PackFolder(work, file, kPassword);
                          },
                          "选择路径不正确"},
        RefusedBackupCase{"Damaged",
                          [](const QString &file, const QString &work) {
                              BackupFixture::WriteFile(work + QStringLiteral("/x.bf"), QByteArray(4096, 'x'));
                              PackFolder(work, file, kPassword);
                              QFile out(file);
                              ASSERT_TRUE(out.open(QIODevice::ReadWrite));
                              // The archive is cut to half its size after packing.
                              ASSERT_TRUE(out.resize(out.size() / 2));
                          },
                          "数据包已损坏！"},
        RefusedBackupCase{"OtherPassword",
                          [](const QString &file, const QString &work) {
                              BackupFixture::WriteFile(work + QStringLiteral("/x.bf"), "dump");
                              PackFolder(work, file, QStringLiteral("another password"));
                          },
                          "备份文件无法打开：密码不符，或不是本系统的备份文件"},
        RefusedBackupCase{"DumpTheServerCannotRead",
                          [](const QString &file, const QString &work) {
                              // It also carries a different photo, so the check shows whether
                              // photos were replaced before the server rejected the dump.
                              BackupFixture::WriteFile(work + QStringLiteral("/x.bf"), "no dump at all");
                              BackupFixture::WriteFile(work + QStringLiteral("/photo/001/org.jpg"), "other photo");
                              PackFolder(work, file, kPassword);
                          },
                          "信息恢复失败"}),
    [](const auto &testCase) { return CaseName(testCase.param.label); });

// Cancels once a session of the database waits for a lock.
class CancelWhenRestoreWaits final : public IProgressSink
{
public:
    // The watcher is a connection of its own, so its polling is not part of the restore being
    // watched.
    CancelWhenRestoreWaits(QSqlDatabase watcher, const QString &database) : m_watcher(watcher), m_database(database) {}
    void setText(const QString &) override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
    // Polls on each processEvents call until a session of the given database is seen waiting for a
    // lock. After that, cancelled stays true and no more queries run.
    void processEvents() override
    {
        if (!m_cancelled)
            m_cancelled = Sql::AnyRow(m_watcher, QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = :DB AND wait_event_type = 'Lock'"),
                                      {{QStringLiteral("DB"), m_database}});
    }
    bool cancelled() const override { return m_cancelled; }
    // Releases the watcher handle so the test can remove its connection name.
    void close() { m_watcher = QSqlDatabase(); }

private:
    QSqlDatabase m_watcher;
    QString m_database;
    bool m_cancelled = false;
};

TEST_F(BackupRestore, ARestoreThatFailsHalfWayLeavesTheOldDatabaseAndPhotos)
{
    RecordingPrompter prompter;
    const QString file = path(QStringLiteral("county.dwbf"));
    TDBBackup backup(prompter, progress);
    ASSERT_TRUE(backup.Run(BackupTo(file, false), db));
    ChangeEverything();
    const QMap<QString, QString> tables = DatabaseState();
    const QMap<QString, QByteArray> tree = TreeState(photos);

    // Another session holds a table the restore must replace. Once the restore waits for it,
    // having dropped other objects already, the user gives up: the restore program is killed.
    QSqlDatabase other = TestDatabase::open(QStringLiteral("backup-locker"), config.Database);
    // ACCESS SHARE held in an open transaction blocks dropping or replacing C03 until the
    // rollback.
    ASSERT_TRUE(other.transaction());
    Sql::Exec(other, QStringLiteral("LOCK TABLE C03 IN ACCESS SHARE MODE"));
    CancelWhenRestoreWaits waiting(TestDatabase::open(QStringLiteral("backup-watcher"), QStringLiteral("postgres")),
                                   config.Database);

    prompter.clear();
    // The watcher stands in as the progress sink, so cancelling comes from it.
    TDBRestore restore(prompter, waiting);
    EXPECT_FALSE(restore.Run(RestoreFrom(file), db));
    EXPECT_TRUE(waiting.cancelled());
    // Each handle is dropped before its connection name is removed.
    other.rollback();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("backup-locker"));
    waiting.close();
    QSqlDatabase::removeDatabase(QStringLiteral("backup-watcher"));

    ASSERT_FALSE(prompter.isEmpty());
    EXPECT_EQ(prompter.last().text, QStringLiteral("信息恢复失败"));
    // Compared with the state after ChangeEverything, not with the backup, since a failed restore
    // must keep the changes.
    EXPECT_TRUE(DatabaseState() == tables) << Differences(DatabaseState(), tables);
    EXPECT_TRUE(TreeState(photos) == tree) << QStringList(TreeState(photos).keys()).join(u' ').toStdString();
}

// chosen is the path the user gives, file the path written, and name the base name derived from
// it.
struct NameCase
{
    const char *label;
    const char *chosen;
    const char *file;
    const char *name;
};

class BackupNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(BackupNames, OnlyATrailingExtensionIsTheExtension)
{
    EXPECT_EQ(BackupFilePath(QString::fromUtf8(GetParam().chosen)), QString::fromUtf8(GetParam().file));
    EXPECT_EQ(BackupNameOf(QString::fromUtf8(GetParam().chosen)), QString::fromUtf8(GetParam().name));
}

// E.g. /bak/a.dwbf.old keeps its inner .dwbf and gets .dwbf appended, naming a.dwbf.old.
// /bak/X.DWBF counts as having the extension and is written with lower-case .dwbf.
INSTANTIATE_TEST_SUITE_P(
    Paths, BackupNames,
    ::testing::Values(NameCase{"WithExtension", "/bak/x.dwbf", "/bak/x.dwbf", "x"},
                      NameCase{"WithoutExtension", "/bak/x", "/bak/x.dwbf", "x"},
                      NameCase{"ExtensionInside", "/bak/a.dwbf.old", "/bak/a.dwbf.old.dwbf", "a.dwbf.old"},
                      NameCase{"ExtensionInAFolder", "/b.dwbf/x", "/b.dwbf/x.dwbf", "x"},
                      NameCase{"OnlyTheExtension", "/bak/.dwbf", "/bak/.dwbf", ""},
                      NameCase{"UpperCase", "/bak/X.DWBF", "/bak/X.dwbf", "X"}),
    [](const auto &testCase) { return CaseName(testCase.param.label); });

TEST(BackupNames, DefaultNameHasOrganisationAndTime)
{
    // The time is written as yyyyMMddhhmmss with zero padding: 2024-03-05 07:08:09 gives
    // 20240305070809, after the organisation and an underscore.
    EXPECT_EQ(DefaultBackupName(QStringLiteral("城关镇"), QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
              QStringLiteral("城关镇_20240305070809信息备份V10"));
}

} // namespace
