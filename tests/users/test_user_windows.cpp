/*
 * Drives the user windows through their widgets against a scratch database opened by the fixture.
 * The windows are the user management window with its organisation tree and user list, the
 * add-or-change dialog it opens, the rights grid, and the password dialog. Controls are found by
 * object name. A dialog opened by a click is handled by a WhenShown callback registered before
 * that click, and a RecordingPrompter captures every message so a test can compare the texts in
 * order. After each action the tests read PLATUSER and MenuPurview back to check what was stored.
 */
#include "tests/users/UserWindowsFixture.h"

#include "users/PasswordChange.h"
#include "users/gui/frm_AddUser.h"
#include "users/gui/frm_ModifyPassword.h"
#include "users/gui/frm_RoleUser.h"
#include "users/gui/frm_UserRightNew.h"

#include "codes/gui/TframeTree.h"
#include "tests/support/FindControl.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the login column of the top-level list items and sorts them, so the comparisons do not
// depend on the list's order.
QStringList ListedLogins(const TfrmUserRightNew &window)
{
    QStringList names;
    const QTreeWidget &list = FindControl<QTreeWidget>(window, "lvUser");
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        names << list.topLevelItem(i)->text(TfrmUserRightNew::ColLogin);
    names.sort();
    return names;
}

// Requires exactly one item whose login column matches exactly. A failed ASSERT_EQ returns only
// from this helper, and the test goes on to report its own checks.
void SelectUser(TfrmUserRightNew &window, const QString &login)
{
    QTreeWidget &list = FindControl<QTreeWidget>(window, "lvUser");
    const QList<QTreeWidgetItem *> found = list.findItems(login, Qt::MatchExactly, TfrmUserRightNew::ColLogin);
    ASSERT_EQ(found.size(), 1) << login.toStdString();
    list.setCurrentItem(found.front());
}

// Returns an empty string when the tree has no selected node.
QString SelectedOrganisation(const TfrmUserRightNew &window)
{
    const TNodeInfos *node = FindControl<TframeTree>(window, "frmOrgTree").SelectedInfo();
    return node ? node->Code : QString();
}

// Throws instead of returning a null cell, so a missing cell fails the test rather than being
// dereferenced.
QTableWidgetItem &Cell(const TfrmRoleUser &window, int row, int column)
{
    QTableWidgetItem *item = FindControl<QTableWidget>(window, "grdRole").item(row, column);
    if (!item)
        throw std::logic_error("no cell");
    return *item;
}

// Starts below the title rows and compares column 0 with the login; returns -1 when no row
// matches.
int RowOfUser(const TfrmRoleUser &window, const QString &login)
{
    const QTableWidget &grid = FindControl<QTableWidget>(window, "grdRole");
    for (int row = TfrmRoleUser::kTitleRows; row < grid.rowCount(); ++row) {
        if (grid.item(row, 0)->text() == login)
            return row;
    }
    return -1;
}

} // namespace

TEST_F(UserWindowsTest, UserManagementListsByNodeAndCreatesChangesDeletes)
{
    REQUIRE_TEST_DATABASE();
    Open(u"users-window"_s, {u"admin"_s, u"001"_s});
    ASSERT_TRUE(m_scratch->ok());
    RecordingPrompter prompter(true);
    // The prompter answers yes, so the deletion at the end goes ahead.
    TfrmUserRightNew window(m_scratch->db(), m_viewer, prompter, m_tree.get());
    window.show();
    EXPECT_EQ(window.windowTitle(), u"用户管理"_s);
    TframeTree &tree = FindControl<TframeTree>(window, "frmOrgTree");

    // Locating a node refills the user list with the users at that node.
    ASSERT_TRUE(tree.LocateCode(u"001.002"_s));
    EXPECT_EQ(ListedLogins(window), QStringList{u"zhangsan"_s});
    ASSERT_TRUE(tree.LocateCode(u"001"_s));
    EXPECT_EQ(ListedLogins(window), QStringList{u"wangfang"_s}) << "never admin";
    const QTreeWidget &list = FindControl<QTreeWidget>(window, "lvUser");
    EXPECT_EQ(list.topLevelItem(0)->text(TfrmUserRightNew::ColUseful), u"可用"_s);

    // A party group takes no user: the dialog never opens.
    ASSERT_TRUE(tree.LocateCode(u"001.001.002.001"_s));
    FindControl<QPushButton>(window, "btnAddUser").click();
    // The refusal is said and no dialog is shown, so no WhenShown callback is needed.
    EXPECT_EQ(prompter.texts(), QStringList{TUserManager::kPartyGroupMessage});

    // A new user in a branch, typed as a user types, with a quote in the name.
    ASSERT_TRUE(tree.LocateCode(u"001.002.002"_s));
    prompter.clear();
    // The callback is registered first because the click that follows is what shows the dialog.
    WhenShown<TfrmAddUser>(window, [](TfrmAddUser &dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"新建用户"_s);
        // The organisation field shows the name of the node chosen in the tree, not its code.
        EXPECT_EQ(FindControl<QLineEdit>(dialog, "edtOrg").text(), u"青石县实验小学党支部"_s);
        EXPECT_TRUE(FindControl<QCheckBox>(dialog, "chkUseful").isChecked());
        QTest::keyClicks(&FindControl<QLineEdit>(dialog, "edtUserLog"), u"li_si 9"_s); // the filter drops "_" and " "
        EXPECT_EQ(FindControl<QLineEdit>(dialog, "edtUserLog").text(), u"lisi9"_s);
        FindControl<QLineEdit>(dialog, "edtUserName").setText(u"D'Arcy"_s);
        QTest::keyClicks(&FindControl<QLineEdit>(dialog, "edtUserPass"), u"123456789"_s);
        // Typing nine digits leaves eight, so the field holds at most eight characters.
        EXPECT_EQ(FindControl<QLineEdit>(dialog, "edtUserPass").text(), u"12345678"_s);
        FindControl<QLineEdit>(dialog, "edtUserPassSure").setText(u"12345678"_s);
        FindControl<QPushButton>(dialog, "btnOK").click();
    });
    FindControl<QPushButton>(window, "btnAddUser").click();
    // An empty prompter means the dialog's save said nothing, so it succeeded.
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(ListedLogins(window), QStringList{u"lisi9"_s});
    // The new user gets seven rights rows, all with purview '0'.
    EXPECT_EQ(m_scratch->count(u"select count(*) from MenuPurview where userid = 'lisi9' and purview = '0'"_s), 7);

    // Choosing a user selects his organisation; a change keeps his digest.
    ASSERT_TRUE(tree.LocateCode(u"001.002"_s));
    SelectUser(window, u"zhangsan"_s);
    // Choosing a user in the list also moves the tree to his organisation.
    EXPECT_EQ(SelectedOrganisation(window), u"001.002"_s);
    WhenShown<TfrmAddUser>(window, [](TfrmAddUser &dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"修改用户"_s);
        EXPECT_FALSE(FindControl<QLineEdit>(dialog, "edtUserLog").isEnabled());
        EXPECT_TRUE(FindControl<QLineEdit>(dialog, "edtUserPass").isEnabled()) << "the administrator may";
        FindControl<QLineEdit>(dialog, "edtUnit").setText(u"教育局'办公室"_s);
        FindControl<QCheckBox>(dialog, "chkUseful").setChecked(false);
        FindControl<QPushButton>(dialog, "btnOK").click();
    });
    FindControl<QPushButton>(window, "btnModifyUser").click();
    // Rows come back joined with "|". The unit kept its quote, clearing the usable mark stored 1,
    // and the password digest is unchanged.
    EXPECT_EQ(m_scratch->rows(u"select remark, useful, userpwd from PLATUSER where userid = 'zhangsan'"_s),
              QStringList{u"教育局'办公室|1|"_s + TMd5Digest::DigestText(u"123456"_s)});
    // The list is refilled after the change and shows the usable text for the new mark.
    EXPECT_EQ(list.topLevelItem(0)->text(TfrmUserRightNew::ColUseful), u"不可用"_s);

    // Deleting asks first.
    SelectUser(window, u"zhangsan"_s);
    prompter.clear();
    FindControl<QPushButton>(window, "btnDeleteUser").click();
    EXPECT_EQ(prompter.texts(), QStringList{TUserManager::DeleteQuestion(u"zhangsan"_s)});
    // With the question answered yes the user is deleted and the node's list is empty.
    EXPECT_TRUE(ListedLogins(window).isEmpty());
}

TEST_F(UserWindowsTest, AnOrdinaryUserChangesOnlyUnitAndUsableMark)
{
    REQUIRE_TEST_DATABASE();
    Open(u"users-window-bureau"_s, {u"zhangsan"_s, u"001.002"_s});
    ASSERT_TRUE(m_scratch->ok());
    RecordingPrompter prompter;
    TfrmUserRightNew window(m_scratch->db(), m_viewer, prompter, m_tree.get());
    window.show();
    TframeTree &tree = FindControl<TframeTree>(window, "frmOrgTree");
    ASSERT_TRUE(tree.LocateCode(u"001.002"_s));
    EXPECT_TRUE(ListedLogins(window).isEmpty()) << "his own organisation is not below it";
    ASSERT_TRUE(tree.LocateCode(u"001.002.001"_s));
    EXPECT_EQ(ListedLogins(window), QStringList{u"wulijuan"_s});
    SelectUser(window, u"wulijuan"_s);
    // For a non-administrator the dialog disables every field except the unit.
    WhenShown<TfrmAddUser>(window, [](TfrmAddUser &dialog) {
        for (const char *name : {"edtUserLog", "edtUserName", "edtUserPass", "edtUserPassSure", "edtOrg"})
            EXPECT_FALSE(FindControl<QLineEdit>(dialog, name).isEnabled()) << name;
        EXPECT_TRUE(FindControl<QLineEdit>(dialog, "edtUnit").isEnabled());
        FindControl<QPushButton>(dialog, "btnCancel").click();
    });
    FindControl<QPushButton>(window, "btnModifyUser").click();

    // Nothing chosen: said, nothing opens.
    FindControl<QTreeWidget>(window, "lvUser").clearSelection();
    FindControl<QPushButton>(window, "btnModifyUser").click();
    FindControl<QPushButton>(window, "btnDeleteUser").click();
    // The modify and delete buttons each say one message, in click order, and open nothing.
    EXPECT_EQ(prompter.texts(), (QStringList{u"请先选择要修改的用户"_s, TUserManager::kChooseUserToDeleteMessage}));
}

TEST_F(UserWindowsTest, RightsGridKeepsItsMarksInStepAndSaves)
{
    REQUIRE_TEST_DATABASE();
    Open(u"rights-window"_s, {u"admin"_s, u"001"_s});
    ASSERT_TRUE(m_scratch->ok());
    // The added user has no rights rows, so his grid row starts with every mark cleared.
    AddUser(*m_scratch, u"norights"_s, u"pw"_s, u"001.002"_s);
    RecordingPrompter prompter;
    TfrmRoleUser window(m_scratch->db(), m_viewer, prompter);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"用户权限管理"_s);
    const int row = RowOfUser(window, u"norights"_s);
    ASSERT_GE(row, TfrmRoleUser::kTitleRows);
    // Lowercase admin has no row in the grid.
    EXPECT_EQ(RowOfUser(window, u"admin"_s), -1);
    EXPECT_FALSE(Cell(window, row, 0).flags().testFlag(Qt::ItemIsEditable));
    EXPECT_EQ(FindControl<QTableWidget>(window, "grdRole").rowHeight(row), TfrmRoleUser::kRowHeight);

    // Each menu takes two columns from kFirstMarkColumn, its access mark and then its full mark.
    // Menu 3's access mark is therefore at the first mark column plus 6.
    const int access3 = TfrmRoleUser::kFirstMarkColumn + 2 * 3;
    EXPECT_EQ(Cell(window, row, access3).checkState(), Qt::Unchecked) << "no rights rows: no marks";
    Cell(window, row, access3 + 1).setCheckState(Qt::Checked); // only the full mark of menu 3
    // Checking a full mark also checks that menu's access mark.
    EXPECT_EQ(Cell(window, row, access3).checkState(), Qt::Checked);
    const int access0 = TfrmRoleUser::kFirstMarkColumn;
    Cell(window, row, access0 + 1).setCheckState(Qt::Checked);
    // Clearing an access mark clears the full mark beside it.
    Cell(window, row, access0).setCheckState(Qt::Unchecked);
    EXPECT_EQ(Cell(window, row, access0 + 1).checkState(), Qt::Unchecked);

    FindControl<QPushButton>(window, "btnOK").click();
    EXPECT_EQ(prompter.texts(), QStringList{TMenuRights::kSavedMessage});
    // Worked result: menu 3, with both marks checked, saves as "30". The other six menus,
    // including menu 0 whose marks ended cleared, save as their id followed by 2.
    EXPECT_EQ(m_scratch->rows(u"select menuid || purview from MenuPurview where userid = 'norights' order by menuid"_s),
              (QStringList{u"02"_s, u"12"_s, u"22"_s, u"30"_s, u"42"_s, u"52"_s, u"62"_s}));
}

TEST_F(UserWindowsTest, PasswordDialogFocusesTheFieldARefusalIsAbout)
{
    REQUIRE_TEST_DATABASE();
    Open(u"password-window"_s, {u"zhangsan"_s, u"001.002"_s});
    ASSERT_TRUE(m_scratch->ok());
    RecordingPrompter prompter;
    TfrmModifyPassword dialog(m_scratch->db(), u"zhangsan"_s, prompter);
    dialog.show();
    dialog.activateWindow();
    // The dialog must be the active window for the focus checks below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.size(), QSize(283, 174));
    QLineEdit &oldField = FindControl<QLineEdit>(dialog, "edtOldPassword");
    QLineEdit &newField = FindControl<QLineEdit>(dialog, "edtNewPassword");
    QLineEdit &confirmField = FindControl<QLineEdit>(dialog, "edtConfirmPassword");
    EXPECT_EQ(newField.echoMode(), QLineEdit::Password);
    EXPECT_TRUE(FindControl<QPushButton>(dialog, "btnOK").isDefault());

    // The old password matches the stored digest of "123456"; the new password and the
    // confirmation differ by one character.
    oldField.setText(u"123456"_s);
    newField.setText(u"n'ew"_s);
    confirmField.setText(u"n'ew2"_s);
    FindControl<QPushButton>(dialog, "btnOK").click();
    // A mismatch focuses the confirmation field and selects its whole text, and the dialog stays
    // open.
    EXPECT_EQ(QApplication::focusWidget(), &confirmField);
    EXPECT_EQ(confirmField.selectedText(), u"n'ew2"_s);
    EXPECT_TRUE(dialog.isVisible());

    confirmField.setText(u"n'ew"_s);
    QTest::keyClick(&confirmField, Qt::Key_Return); // the default button
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The mismatch and the success were each said once, in that order.
    EXPECT_EQ(prompter.texts(), (QStringList{TPasswordChange::kMismatchMessage, TPasswordChange::kChangedMessage}));
    EXPECT_EQ(m_scratch->scalar(u"select userpwd from PLATUSER where userid = 'zhangsan'"_s).toString(),
              TMd5Digest::DigestText(u"n'ew"_s));
}

// Not a check: with MARROWFIELD_USERS_SCREENSHOTS set to a folder, the three windows and the
// password dialog are photographed over the demo county, for a person to look at.
TEST_F(UserWindowsTest, Screenshots)
{
    // Reads the target folder; an empty value skips the test.
    const QString folder = qEnvironmentVariable("MARROWFIELD_USERS_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set MARROWFIELD_USERS_SCREENSHOTS to a folder to photograph the windows";
    REQUIRE_TEST_DATABASE();
    Open(u"users-screenshots"_s, {u"admin"_s, u"001"_s});
    ASSERT_TRUE(m_scratch->ok());
    QDir().mkpath(folder);
    const auto save = [&folder](QWidget &widget, const QString &name) {
        // Pending events are processed first so the widget is painted before it is grabbed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name))) << name.toStdString();
    };
    RecordingPrompter prompter;

    TfrmUserRightNew users(m_scratch->db(), m_viewer, prompter, m_tree.get());
    users.show();
    // Waits until the window is on screen, so the grab has something to capture.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&users));
    ASSERT_TRUE(FindControl<TframeTree>(users, "frmOrgTree").LocateCode(u"001.002"_s));
    SelectUser(users, u"zhangsan"_s);
    save(users, u"TfrmUserRightNew.png"_s);
    WhenShown<TfrmAddUser>(users, [&save](TfrmAddUser &dialog) {
        save(dialog, u"TfrmAddUser.png"_s);
        // Rejecting the dialog closes it, which lets the click that opened it return.
        dialog.reject();
    });
    FindControl<QPushButton>(users, "btnModifyUser").click();

    TfrmRoleUser rights(m_scratch->db(), m_viewer, prompter);
    rights.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rights));
    save(rights, u"TfrmRoleUser.png"_s);

    TfrmModifyPassword password(m_scratch->db(), u"admin"_s, prompter);
    password.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&password));
    FindControl<QLineEdit>(password, "edtOldPassword").setText(u"admin"_s);
    save(password, u"TfrmModifyPassword.png"_s);
}
