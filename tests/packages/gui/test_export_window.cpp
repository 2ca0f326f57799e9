// The export window as a user meets it. With MARROWFIELD_SCREENSHOTS naming a folder, the
// window in each mode and the progress window mid-export are also saved there as pictures
// (docs/screenshots/packages/).

#include "packages/gui/TfrmExportUpdata.h"

#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/SqlQuery.h"
#include "common/gui/uProgressBar.h"
#include "tests/support/FindControl.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Organisation name handed to Prepare; the first test expects it to appear unchanged in the
// read-only edtOrgName field.
const QString kEducationName = QStringLiteral("中共青石县教育局总支部委员会");

// Each test gets its own temporary directory. SetUp fails the test when the directory could not be
// made, so path() always joins onto a real folder.
class ExportWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

TEST_F(ExportWindow, EachModeHasItsCaptionAndTheFolderMustBeChosen)
{
    // The three modes Prepare accepts. Each has the window title it should give and the file name
    // its screenshot is saved under.
    const struct
    {
        char16_t mode;
        const char *caption;
        const char *picture;
    } modes[] = {{u'0', "信息上报", "frmExportUpdata-upload"},
                 {u'1', "信息返还", "frmExportUpdata-return"},
                 {u'2', "整建制转出", "frmExportUpdata-transfer"}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.caption);
        // A fresh prompter and window for each mode, so prompter.texts() holds only the message of
        // this pass.
        RecordingPrompter prompter;
        TfrmExportUpdata window(nullptr, &prompter);
        ASSERT_TRUE(window.Prepare(QChar(m.mode), QStringLiteral("001.002"), kEducationName));
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(m.caption));
        EXPECT_EQ(FindControl<QLineEdit>(window, "edtOrgName").text(), kEducationName);
        EXPECT_TRUE(FindControl<QLineEdit>(window, "edtOrgName").isReadOnly());
        EXPECT_TRUE(FindControl<QCheckBox>(window, "chkPhoto").isChecked());
        EXPECT_EQ(FindControl<QPushButton>(window, "btnSelectPath").text(), QStringLiteral("浏  览"));
        window.SetSaveFolder(QStringLiteral("/home/user/信息输出"));
        // Without a screenshot folder no picture is taken, but every check in the loop still runs.
        if (!Screenshots::Folder().isEmpty())
            Screenshots::Take(window, QString::fromUtf8(m.picture));
        window.SetSaveFolder(QString());
        FindControl<QPushButton>(window, "btnExport").click();
        EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("请选择保存路径！")});
    }
    // A mode outside '0' to '2' is refused: Prepare answers false for '5'. No prompter is needed
    // for that.
    TfrmExportUpdata other;
    EXPECT_FALSE(other.Prepare(QChar(u'5'), QStringLiteral("001"), kEducationName));
}

TEST_F(ExportWindow, UploadWithoutAnOrganisationAndTransferByAnotherUserAreRefused)
{
    // With the session's login organisation cleared, mode '0' is refused with the empty-database
    // prompt.
    Session().LoginOrgCode.clear();
    RecordingPrompter prompter;
    TfrmExportUpdata window(nullptr, &prompter);
    window.Execute(QChar(u'0'));
    // A user id is set before mode '2', which is then refused as a transfer by a
    // non-administrator. Mode '7' must add no prompt, because the expected list holds exactly the
    // two refusals.
    Session().LoginUserId = QStringLiteral("zhangsan");
    window.Execute(QChar(u'2'));
    window.Execute(QChar(u'7'));
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("空库，不能进行数据上报！"), QStringLiteral("只有管理员才能进行整建制转出！")}));
}

TEST_F(ExportWindow, TheExportRunsOnTheWorkerAndSaysWhenItIsDone)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch scratch(QStringLiteral("export_window"));
    ASSERT_TRUE(scratch.ok());
    ScopedEnvironment cache("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
    QDir().mkpath(path(QStringLiteral("out")));
    // The scratch copy is opened under the shared connection name. The export started by the
    // window is expected to work through that connection.
    TestDatabase::open(QString::fromLatin1(kSharedConnectionName), scratch.name());
    RecordingPrompter prompter;
    {
        TfrmExportUpdata window(nullptr, &prompter);
        ASSERT_TRUE(window.Prepare(QChar(u'1'), QStringLiteral("001.002"), kEducationName));
        window.SetSaveFolder(path(QStringLiteral("out")));
        // Photos are switched off, so only the data is packed.
        FindControl<QCheckBox>(window, "chkPhoto").setChecked(false);
        // The checks below run straight after click(), so the export, the worker run included,
        // must have finished and filled LastOutcome by the time click() returns.
        FindControl<QPushButton>(window, "btnExport").click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_TRUE(window.LastOutcome().ok) << window.LastOutcome().errorText.toStdString();
        // The scratch copy of the demo data is expected to hold three organisations for 001.002.
        EXPECT_EQ(window.LastOutcome().orgCount, 3);
        EXPECT_TRUE(QFileInfo::exists(window.LastOutcome().packagePath));
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(kSharedConnectionName));
    // The completion prompt is the only message, so the export raised no warning on the way.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("操作完成！")});
}

TEST_F(ExportWindow, ProgressMidExport)
{
    REQUIRE_SCREENSHOT_FOLDER();
    TFmProgressBar progress;
    progress.ShowCancel(true);
    // Range 0 to 3 at value 2 shows the bar two thirds full, as it would be with the third
    // organisation being written.
    progress.setRange(0, 3);
    progress.setValue(2);
    progress.setText(QStringLiteral("正在导出[青石县第一中学党支部]数据..."));
    Screenshots::Take(progress, QStringLiteral("progress-export"));
}

} // namespace
