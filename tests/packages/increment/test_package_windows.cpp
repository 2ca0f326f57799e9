// The incremental export window and the collection window: what they show, what they refuse
// before any work, and their pictures for the documentation (MARROWFIELD_SCREENSHOTS).
#include "common/GbkText.h"
#include "common/Session.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/gui/TfrmImportCollect.h"
#include "packages/gui/TfrmIncrement.h"
#include "tests/support/FindControl.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Screenshots.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder. SetUp points XDG_CACHE_HOME and the ini variable at
// paths inside that folder, and fills the global Session's login organisation, which the windows
// read when they are built.
class PackageWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The two ScopedEnvironment objects are kept in unique_ptr so they are made only after the
        // folder check passes, since ASSERT_TRUE returns from SetUp when it fails.
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
        m_ini = std::make_unique<ScopedEnvironment>("MARROWFIELD_INI", (m_dir.path() + QStringLiteral("/statistics.ini")).toUtf8());
        // The increment window copies this name into edtOrgName when it is constructed, so it must
        // be set before any window is made.
        Session().LoginOrgName = QStringLiteral("中共青石县教育局委员会");
        Session().LoginOrgCode = QStringLiteral("001.002");
    }

    // A collection package of our own writer: info.txt and an empty picture folder.
    QString CollectionPackage(const QByteArray &info)
    {
        // Every call reuses the same "cj" folder and archive name, so a second call overwrites
        // info.txt and replaces the earlier package.
        const QString folder = m_dir.path() + QStringLiteral("/cj");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/info.txt"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(info);
        file.close();
        const QString archive = m_dir.path() + QStringLiteral("/第一支部.cj");
        // EXPECT_TRUE is used here because ASSERT_* may only appear in functions that return void,
        // and this helper returns the archive path.
        EXPECT_TRUE(PackArchive(folder, archive, ArchivePassword(), prompter));
        return archive;
    }

    RecordingPrompter prompter;
    QTemporaryDir m_dir;

private:
    std::unique_ptr<ScopedEnvironment> m_cache;
    std::unique_ptr<ScopedEnvironment> m_ini;
};

TEST_F(PackageWindows, IncrementWindowOpensWithTheOrganisationAndRefusesWithoutAFolder)
{
    TfrmIncrement window(nullptr, &prompter);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("信息增量上报"));
    EXPECT_EQ(FindControl<QLineEdit>(window, "edtOrgName").text(), QStringLiteral("中共青石县教育局委员会"));
    EXPECT_FALSE(FindControl<QCheckBox>(window, "chkPhoto").isChecked());
    EXPECT_FALSE(FindControl<QCheckBox>(window, "chkOrglife").isChecked());
    // No save folder has been chosen yet, so export is refused at once; prompter.last() holds the
    // last message shown.
    FindControl<QPushButton>(window, "btnExport").click();
    EXPECT_EQ(prompter.last().text, QStringLiteral("请选择保存路径！"));
    EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));

    // A second window is built after the organisation name is cleared and given a folder. Export
    // now passes the folder check and stops at the next refusal instead.
    Session().LoginOrgName.clear();
    TfrmIncrement empty(nullptr, &prompter);
    empty.SetSaveFolder(m_dir.path());
    // SetSaveFolder shows the folder with a '/' appended.
    EXPECT_EQ(FindControl<QLineEdit>(empty, "edtSelectPath").text(), m_dir.path() + u'/');
    FindControl<QPushButton>(empty, "btnExport").click();
    EXPECT_EQ(prompter.last().text, QStringLiteral("当前库中没有数据！"));
}

TEST_F(PackageWindows, CollectWindowListsTheChosenPackage)
{
    // OK stays disabled until a valid package is chosen. The list's columns 0, 1 and 3 show lines
    // one, two and four of info.txt, and edtFile shows the archive path without ".cj".
    TfrmImportCollect window(nullptr, &prompter);
    auto &ok = FindControl<QPushButton>(window, "btnOK");
    auto &list = FindControl<QTreeWidget>(window, "lvPackage");
    EXPECT_FALSE(ok.isEnabled());
    // info.txt is GBK-encoded with CRLF line ends, four lines in all.
    window.ChooseFile(CollectionPackage(GbkText::encode(QStringLiteral("青石县第一中学党支部\r\n001.002.001\r\n2013-03-10 09:30:00\r\n12\r\n"))));
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("青石县第一中学党支部"));
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("001.002.001"));
    EXPECT_EQ(list.topLevelItem(0)->text(3), QStringLiteral("12"));
    EXPECT_TRUE(ok.isEnabled());
    EXPECT_EQ(FindControl<QLineEdit>(window, "edtFile").text(), m_dir.path() + QStringLiteral("/第一支部"));

    // A package without its four lines is not offered.
    window.ChooseFile(CollectionPackage("name only\r\n"));
    // The second package has overwritten the first. Refusing it empties the list and disables OK
    // again.
    EXPECT_EQ(prompter.last().text, QStringLiteral("数据包类型不正确！"));
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_FALSE(ok.isEnabled());
}

TEST_F(PackageWindows, Screenshots)
{
    REQUIRE_SCREENSHOT_FOLDER();
    TfrmIncrement increment(nullptr, &prompter);
    increment.SetSaveFolder(QStringLiteral("/home/admin/信息输出/增量上报"));
    // The photo box starts unticked (checked above), so it is ticked here to show a changed state
    // in the picture.
    FindControl<QCheckBox>(increment, "chkPhoto").setChecked(true);
    Screenshots::Take(increment, QStringLiteral("TfrmIncrement"));

    TfrmImportCollect collect(nullptr, &prompter);
    collect.ChooseFile(CollectionPackage(GbkText::encode(QStringLiteral("青石县第一中学党支部\r\n001.002.001\r\n2013-03-10 09:30:00\r\n12\r\n"))));
    Screenshots::Take(collect, QStringLiteral("TfrmImportCollect"));
}

} // namespace
