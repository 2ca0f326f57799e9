// The launcher's automatic backup: the day's file in "信息输出/自动备份信息", replaced by a second
// backup of the same day only when that one is complete and verified.

#include "tests/backup/BackupFixture.h"

#include "launcher/AutoBackup.h"

#include "common/ProgressSink.h"
#include "common/SettingsFile.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>

namespace {

class AutoBackupTest : public BackupFixture
{
protected:
    TAutoBackupRequest Request() const
    {
        return {config, path(QStringLiteral("program")), photos, QString::fromLatin1(kDefaultArchivePassword),
                QDate(2026, 12, 13)};
    }
    QStringList BackupFolderFiles() const
    {
        return QDir(path(QStringLiteral("program/信息输出/自动备份信息"))).entryList(QDir::Files | QDir::Hidden);
    }
    NullProgressSink progress;
    RecordingPrompter prompter;
};

} // namespace

TEST_F(AutoBackupTest, ASecondBackupTheSameDayReplacesTheFirstAndAFailedOneKeepsIt)
{
    const QString file = AutoBackupFile(path(QStringLiteral("program")), QDate(2026, 12, 13));
    EXPECT_EQ(file, path(QStringLiteral("program/信息输出/自动备份信息/DataBak_20261213.dwbf")));

    ASSERT_TRUE(RunAutoBackup(Request(), db, prompter, progress)) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(prompter.last().text, QStringLiteral("信息备份完成"));
    EXPECT_EQ(BackupFolderFiles(), QStringList{QStringLiteral("DataBak_20261213.dwbf")});
    // The web application's leftovers are gone from the photo tree.
    EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/001/uploadtemp")));
    const QByteArray first = ReadFile(file);

    // The dump fails (the server cannot be reached): said so, and the morning's file stays.
    TAutoBackupRequest unreachable = Request();
    unreachable.config.Port = QStringLiteral("1");
    prompter.clear();
    EXPECT_FALSE(RunAutoBackup(unreachable, db, prompter, progress));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("数据库备份出错!")});
    EXPECT_EQ(ReadFile(file), first);
    EXPECT_EQ(BackupFolderFiles(), QStringList{QStringLiteral("DataBak_20261213.dwbf")});

    // Later the same day, after a change: the new backup takes the day's name.
    Sql::Exec(db, QStringLiteral("UPDATE D01 SET D0101 = D0101 || '改' WHERE D0127 = ''"));
    prompter.clear();
    ASSERT_TRUE(RunAutoBackup(Request(), db, prompter, progress)) << prompter.texts().join(u'\n').toStdString();
    EXPECT_NE(ReadFile(file), first);
    EXPECT_EQ(BackupFolderFiles(), QStringList{QStringLiteral("DataBak_20261213.dwbf")});

    // Another day gets a file of its own beside it.
    TAutoBackupRequest tomorrow = Request();
    tomorrow.day = QDate(2026, 12, 14);
    ASSERT_TRUE(RunAutoBackup(tomorrow, db, prompter, progress));
    EXPECT_EQ(BackupFolderFiles(), (QStringList{QStringLiteral("DataBak_20261213.dwbf"), QStringLiteral("DataBak_20261214.dwbf")}));
}
