// The receive window: choosing lists the package and enables OK only when every check passes;
// on demand, pictures of the window, a check's message and the progress window mid-receive.
#include "tests/packages/receive/ReceiveTestSupport.h"

#include "common/Session.h"
#include "common/gui/uProgressBar.h"
#include "packages/gui/TfrmImportUpdata.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class ReceiveWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        db = TestDatabase::open(u"ADOConParty"_s, TestDatabase::sharedName());
        Session().LoginOrgCode = u"001"_s;
        Session().LoginUserId = u"admin"_s;
    }
    QString Package(const QString &type)
    {
        TestPackage shape;
        shape.Type = type;
        shape.OrgCode = u"001.002"_s;
        shape.Tables = {u"A01"_s, u"D01"_s};
        const QString archive = m_out.filePath(u"教育局"_s + type + u".sue"_s);
        EXPECT_TRUE(BuildPackage(db, shape, archive));
        return archive;
    }

    QSqlDatabase db;
    QTemporaryDir m_out;
};

TEST_F(ReceiveWindow, ChoosingListsThePackageAndEnablesOkOnlyWhenTheChecksPass)
{
    RecordingPrompter prompter;
    TfrmImportUpdata window(nullptr, &prompter);
    EXPECT_EQ(window.windowTitle(), u"信息接收"_s);
    auto *ok = &FindControl<QPushButton>(window, "btnOK");
    auto *list = &FindControl<QTreeWidget>(window, "lstShowPackageInfo");
    auto *file = &FindControl<QLineEdit>(window, "edtSelectFile");
    EXPECT_EQ(list->headerItem()->text(0), u"包类型"_s);
    EXPECT_EQ(list->columnWidth(1), 140);

    const QString upload = Package(u"0"_s);
    window.ChooseFile(upload);
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(ok->isEnabled());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), u"信息上报"_s);
    EXPECT_EQ(list->topLevelItem(0)->text(2), u"001.002"_s);
    EXPECT_EQ(file->text(), upload.chopped(4));

    window.ChooseFile(Package(u"1"_s));
    EXPECT_EQ(prompter.texts(), QStringList{u"接收返还信息时，必须为空库。"_s});
    EXPECT_FALSE(ok->isEnabled());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), u"信息返还"_s);
}

TEST_F(ReceiveWindow, Screenshots)
{
    REQUIRE_SCREENSHOT_FOLDER();
    RecordingPrompter prompter;
    TfrmImportUpdata window(nullptr, &prompter);
    window.ChooseFile(Package(u"0"_s));
    Screenshots::Take(window, u"receive-window"_s);

    QMessageBox message(QMessageBox::Information, u"提示"_s, u"接收返还信息时，必须为空库。"_s, QMessageBox::Ok);
    Screenshots::Take(message, u"receive-check-message"_s);

    TFmProgressBar progress;
    progress.ShowCancel(true);
    progress.setRange(0, 18);
    progress.setValue(7);
    progress.setText(u"正在导入组织[中共县教育局第一支部委员会]..."_s);
    Screenshots::Take(progress, u"receive-progress"_s);
}

} // namespace
