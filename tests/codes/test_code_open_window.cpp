/*
 * Drives the code-set windows offscreen. TfrmCodeOpen lists businesses and sets, shows a chosen
 * set's codes, warns when a command has nothing chosen, and deletes only leaf codes.
 * TfrmOpenCodeGather and TfrmOpenCodeItem take their title and field states from the mode passed
 * to Load. CodeWindowFixture loads the structure model and uses TCodeSetEditor to build KZ7.
 * RecordingPrompter records every message and supplies the answers, and the last test only takes
 * pictures.
 */
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "codes/CodeSetEditor.h"
#include "codes/gui/TfrmCodeOpen.h"
#include "codes/gui/TfrmOpenCodeGather.h"
#include "codes/gui/TfrmOpenCodeItem.h"
#include "common/gui/TFastTreeView.h"
#include "metadata/StructureDBManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The code-set window and its dialogs, offscreen, on a private copy of the demo database with
// one own code set KZ7 holding a parent code and its child.

namespace {

struct CodeWindowFixture
{
    // Any failed step returns early and leaves ready false, so ok() fails and the test's ASSERT
    // stops it. The editor's own messages go to the quiet prompter, not to the one each test
    // checks.
    explicit CodeWindowFixture(const QString &label)
        : scratch(label)
    {
        if (!scratch.ok())
            return;
        model = TStructureDBManager(scratch.db()).LoadStructure();
        TCodeSetEditor editor(scratch.db(), quiet);
        if (!editor.CreateCodeSet(*model->FindBusiness(u"KZ"_s), {u"KZ7"_s, u"奖励类别"_s, {}}))
            return;
        // The && stops at the first code that fails to be added. The two children name "1" in
        // their last field, which is the parent link that the tree check later relies on.
        ready = editor.AddCode({u"KZ7"_s, u"1"_s, u"县级奖励"_s, u"1"_s, {}})
            && editor.AddCode({u"KZ7"_s, u"11"_s, u"优秀党员"_s, u"2"_s, u"1"_s})
            && editor.AddCode({u"KZ7"_s, u"12"_s, u"优秀党务工作者"_s, u"3"_s, u"1"_s});
    }
    bool ok() const { return scratch.ok() && ready; }

    ScratchConnection scratch;
    RecordingPrompter quiet;
    std::shared_ptr<TOpenStructure> model;
    bool ready = false;
};

} // namespace

TEST(CodeOpenWindow, SetNodesShowTheirCodesAndBusinessNodesClearThemWithoutAQuery)
{
    REQUIRE_TEST_DATABASE();
    CodeWindowFixture f(u"cowin"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TfrmCodeOpen window(nullptr, f.scratch.db(), f.model, &prompter);
    auto &sets = FindControl<TFastTreeView>(window, "tvwCode");
    auto &codes = FindControl<TFastTreeView>(window, "ftvwCodes");
    ASSERT_EQ(sets.topLevelItemCount(), 1); // KZ alone: GB and ZB never show
    EXPECT_EQ(sets.topLevelItem(0)->text(0), u"自定义代码"_s);

    // Choosing the set fills the codes pane with its three codes. Captions read "code:name", and
    // 11 hangs under 1.
    ASSERT_TRUE(sets.SelectById(u"KZ7"_s));
    EXPECT_EQ(window.ShownSet(), u"KZ7"_s);
    EXPECT_EQ(codes.ItemCount(), 3);
    ASSERT_NE(codes.FindItem(u"11"_s), nullptr);
    EXPECT_EQ(codes.FindItem(u"11"_s)->Caption(), u"11:优秀党员"_s);
    EXPECT_EQ(codes.FindItem(u"11"_s)->Parent(), codes.FindItem(u"1"_s));

    // Without the table kz02 a business node still just clears the codes.
    ASSERT_TRUE(sets.SelectById(u"KZ"_s));
    EXPECT_EQ(codes.ItemCount(), 0);
    EXPECT_TRUE(window.ShownSet().isEmpty());
    // No message at all means no failed query was reported while the business node was selected.
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u"\n"_s).toStdString();

    // Commands that need a set or a code say so.
    window.btnEditSetClick();
    window.btnNewCodeClick();
    window.btnEditCodeClick();
    EXPECT_EQ(prompter.texts(), (QStringList{u"请选择要修改的代码集！"_s, u"请选择要新增代码项的代码集！"_s,
                                             u"请选择要修改的代码项！"_s}));
}

TEST(CodeOpenWindow, DeletingAParentIsRefusedAndALeafGoes)
{
    REQUIRE_TEST_DATABASE();
    CodeWindowFixture f(u"cowindel"_s);
    ASSERT_TRUE(f.ok());
    // This prompter answers yes, so the confirmation is passed and the leaf check decides. The
    // parent "1" is confirmed first and then refused.
    RecordingPrompter prompter(true);
    TfrmCodeOpen window(nullptr, f.scratch.db(), f.model, &prompter);
    auto &sets = FindControl<TFastTreeView>(window, "tvwCode");
    auto &codes = FindControl<TFastTreeView>(window, "ftvwCodes");
    ASSERT_TRUE(sets.SelectById(u"KZ7"_s));
    ASSERT_TRUE(codes.SelectById(u"1"_s));
    window.btnDeleteCodeClick();
    EXPECT_EQ(prompter.texts(), (QStringList{u"确定要删除此代码项吗？"_s, u"只能删除叶结点！"_s}));
    ASSERT_TRUE(codes.SelectById(u"12"_s));
    prompter.clear();
    window.btnDeleteCodeClick();
    EXPECT_EQ(prompter.texts(), (QStringList{u"确定要删除此代码项吗？"_s, u"删除成功"_s}));
    // The leaf leaves the view, and the count confirms it also left the table.
    EXPECT_EQ(codes.FindItem(u"12"_s), nullptr);
    EXPECT_EQ(f.scratch.count(u"select count(*) from KZ7"_s), 2);
}

TEST(CodeOpenWindow, DialogsStartAsTheirModeAsks)
{
    REQUIRE_TEST_DATABASE();
    CodeWindowFixture f(u"cowindlg"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TCodeSetEditor editor(f.scratch.db(), prompter);

    // Load with a business, no table and the new flag proposes the business code as the start of
    // the set number.
    TfrmOpenCodeGather gather(nullptr, editor);
    gather.Load(f.model->FindBusiness(u"KZ"_s), nullptr, true);
    EXPECT_EQ(gather.windowTitle(), u"新建代码集"_s);
    auto &number = FindControl<QLineEdit>(gather, "edtNumber");
    EXPECT_EQ(number.text(), u"KZ"_s);
    QTest::keyClicks(&number, u"9'-x"_s); // only letters and digits go in
    EXPECT_EQ(number.text(), u"KZ9x"_s);
    FindControl<QLineEdit>(gather, "edtName").setText(u"新类别"_s);
    FindControl<QPushButton>(gather, "btnOK").click();
    EXPECT_EQ(gather.result(), QDialog::Accepted);
    ASSERT_NE(gather.Table(), nullptr);
    // The accepted number comes back upper-cased, so "KZ9x" becomes KZ9X.
    EXPECT_EQ(gather.Table()->Name, u"KZ9X"_s);

    TfrmOpenCodeItem item(nullptr, editor, prompter);
    // In new mode, with code "1" selected, the parent list starts at that code's name.
    ASSERT_TRUE(item.Load({u"KZ7"_s, u"1"_s, u"1:县级奖励"_s, {}, {}}, true));
    EXPECT_EQ(item.windowTitle(), u"新建代码项"_s);
    auto &parent = FindControl<QComboBox>(item, "cmbParent");
    EXPECT_EQ(parent.count(), 4); // an empty entry, then every code
    EXPECT_EQ(parent.currentText(), u"县级奖励"_s);
    prompter.clear();
    // The letter is kept out of the field and a message is raised. Only "4" remains.
    QTest::keyClicks(&FindControl<QLineEdit>(item, "edtOrder"), u"4a"_s);
    EXPECT_EQ(FindControl<QLineEdit>(item, "edtOrder").text(), u"4"_s);
    EXPECT_EQ(prompter.texts(), QStringList{u"代码项序号内容为数字，请输入数字！"_s});

    // In edit mode the code and the parent are fixed, and the name field shows the name without
    // its "code:" prefix.
    ASSERT_TRUE(item.Load({u"KZ7"_s, u"11"_s, u"11:优秀党员"_s, u"1"_s, u"1:县级奖励"_s}, false));
    EXPECT_EQ(item.windowTitle(), u"修改代码项"_s);
    EXPECT_TRUE(FindControl<QLineEdit>(item, "edtCode").isReadOnly());
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_EQ(FindControl<QLineEdit>(item, "edtName").text(), u"优秀党员"_s);
    prompter.clear();
    // A code missing from the set makes Load fail and report a database message.
    EXPECT_FALSE(item.Load({u"KZ7"_s, u"99"_s, {}, {}, {}}, false));
    EXPECT_EQ(prompter.texts(), QStringList{u"操作失败，请检查数据库连接情况！"_s});
}

TEST(Screenshots, CodeSetWindows)
{
    // Skipped unless a screenshot folder is configured.
    REQUIRE_SCREENSHOT_FOLDER();
    REQUIRE_TEST_DATABASE();
    CodeWindowFixture f(u"coshots"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TfrmCodeOpen window(nullptr, f.scratch.db(), f.model, &prompter);
    FindControl<TFastTreeView>(window, "tvwCode").SelectById(u"KZ7"_s);
    FindControl<TFastTreeView>(window, "ftvwCodes").expandAll();
    Screenshots::Take(window, u"TfrmCodeOpen"_s);
    TCodeSetEditor editor(f.scratch.db(), prompter);
    TfrmOpenCodeGather gather(nullptr, editor);
    // A null business with an existing table opens the set dialog in edit mode for KZ7.
    gather.Load(nullptr, f.model->FindTable(u"KZ7"_s), false);
    Screenshots::Take(gather, u"TfrmOpenCodeGather"_s);
    TfrmOpenCodeItem item(nullptr, editor, prompter);
    item.Load({u"KZ7"_s, u"11"_s, u"11:优秀党员"_s, u"1"_s, u"1:县级奖励"_s}, false);
    Screenshots::Take(item, u"TfrmOpenCodeItem"_s);
}
