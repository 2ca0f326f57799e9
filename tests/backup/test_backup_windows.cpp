// The backup and restore windows as a user meets them. With MARROWFIELD_SCREENSHOTS naming a
// folder, the windows are also saved there as pictures (docs/screenshots/backup/).

#include "backup/gui/frm_DBBackup.h"
#include "backup/gui/frm_DBResume.h"

#include "backup/DBRestore.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/gui/uProgressBar.h"
#include "tests/support/FindControl.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Screenshot(QWidget &window, const char *name)
{
    const QString folder = qEnvironmentVariable("MARROWFIELD_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.show();
    window.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

class BackupWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Session().AppPath = m_dir.path() + QLatin1Char('/');
        Session().LoginOrgName = QStringLiteral("中共青石县委员会");
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

TEST_F(BackupWindows, BackupWindowProposesTheOrganisationsBackupBesideTheProgram)
{
    RecordingPrompter prompter;
    TfrmDBBackup window(nullptr, &prompter);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("信息备份"));
    const QString name = FindControl<QLineEdit>(window, "edtFileName").text();
    EXPECT_TRUE(name.startsWith(QStringLiteral("中共青石县委员会_"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("信息备份V10"))) << name.toStdString();
    EXPECT_EQ(FindControl<QLineEdit>(window, "edtPath").text(), path(QStringLiteral("信息输出/备份信息/")) + name);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("信息输出/备份信息"))).isDir());
    EXPECT_TRUE(FindControl<QCheckBox>(window, "chkVerify").isChecked());
    EXPECT_EQ(FindControl<QPushButton>(window, "btnOpenSaveFile").text(), QStringLiteral("浏览"));
    EXPECT_EQ(FindControl<QPushButton>(window, "btnCalcel").text(), QStringLiteral("取消"));
    Screenshot(window, "frmDBBackup");
}

TEST_F(BackupWindows, BackupWindowBacksUpTheDatabaseOnTheWorker)
{
    REQUIRE_TEST_DATABASE();
    QTemporaryDir registryDir;
    const QString registry = registryDir.filePath(QStringLiteral("registry.reg"));
    QFile out(registry);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]\n"
              "\"home\"=\"" MARROWFIELD_BINARY_DIR "/bin\"\n");
    out.close();
    ScopedEnvironment useRegistry("MARROWFIELD_REGISTRY", registry.toUtf8());
    ScopedEnvironment cache("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
    TestDatabase::open(QString::fromLatin1(kSharedConnectionName), TestDatabase::sharedName());

    RecordingPrompter prompter;
    {
        TfrmDBBackup window(nullptr, &prompter);
        FindControl<QLineEdit>(window, "edtPath").setText(path(QStringLiteral("out/x.dwbf")));
        FindControl<QPushButton>(window, "btnOK").click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kSharedConnectionName));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("信息备份完成")});
    EXPECT_GT(QFileInfo(path(QStringLiteral("out/x.dwbf"))).size(), 0);
}

TEST_F(BackupWindows, RestoreWindowAsksBeforeItReplacesAnything)
{
    RecordingPrompter prompter;
    prompter.setNextAnswer(false);
    TfrmDBResume window(nullptr, &prompter);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("信息恢复"));
    QPushButton &ok = FindControl<QPushButton>(window, "btnOK");
    EXPECT_FALSE(ok.isEnabled());
    window.ChooseFile(path(QStringLiteral("x.dwbf")));
    EXPECT_TRUE(ok.isEnabled());
    Screenshot(window, "frmDBResume");
    ok.click();
    ASSERT_EQ(prompter.entries().size(), 1);
    EXPECT_EQ(prompter.last().text, QStringLiteral("库中党组织为 中共青石县委员会,此操作会覆盖当前库中所有的组织及人员信息,确定要恢复吗?\r\n恢复过程中请不要进行其他操作。"));
    EXPECT_FALSE(window.restored());

    TFmProgressBar progress;
    progress.setText(QStringLiteral("正在恢复数据库......."));
    progress.setRange(0, 100);
    progress.setValue(40);
    Screenshot(progress, "progress");
}

} // namespace
