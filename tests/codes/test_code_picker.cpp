/*
 * Drives the code-picking dialog TfrmCodeTree through its pages, keys and clicks against the
 * shared scratch database. It checks what the dialog returns, what it refuses and what it stores
 * in CODE_FREQUENCE. Picker builds a fresh code table from kMemberKindRows and prepares a form on
 * it, and the helpers below look controls up by object name and read the stored frequencies back.
 * Every action that can raise a message box is preceded by MessageBox::setNextAnswer, and its text
 * and icon are read back through MessageBox::lastText and lastIcon.
 */
#include "tests/codes/CodePickerFixture.h"

#include "common/gui/MessageBox.h"
#include "codes/gui/TfrmCodeTree.h"
#include "codes/gui/TframeTree.h"
#include "tests/support/FindControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

// A picker on a fresh code table of its own, prepared as Open would before showing itself.
struct Picker
{
    // The table must exist before Reopen, because Prepare opens it. Each test passes its own table
    // name, and Remembered filters by TABLENAME, so frequencies stored by one test never show in
    // another.
    Picker(const QString &table, bool allowGroup, const QString &codeToSelect = QString())
    {
        CodeScratch &s = SharedCodeScratch();
        s.makeCodeTable(table, kMemberKindRows);
        Reopen(table, allowGroup, codeToSelect);
    }

    void Reopen(const QString &table, bool allowGroup, const QString &codeToSelect = QString())
    {
        // Assigning a new form destroys the previous one, so references taken from the old form
        // must not be used after Reopen. The first test takes a fresh reference, again, for this
        // reason.
        form = std::make_unique<TfrmCodeTree>();
        form->SetCodeTree(&SharedCodeScratch().tree());
        // Prepare's result is kept rather than asserted, and each test checks it with
        // ASSERT_TRUE(p.prepared) before going on.
        prepared = form->Prepare(table, QString(), allowGroup, QString(), codeToSelect);
        form->show();
        form->activateWindow();
        // Pending events are processed so the shown window is laid out and has settled its focus
        // before a test sends keys or reads geometry.
        QApplication::processEvents();
    }

    TframeTree &Frame() const { return FindControl<TframeTree>(*form, "frmtr1"); }
    QTreeWidget &Tree() const { return FindControl<QTreeWidget>(*form, "vTvTree"); }

    // The node of the code, selected as LocateCode selects it.
    QTreeWidgetItem *NodeOf(const char *code) const
    {
        // LocateCode moves the tree's current item. Calling NodeOf therefore changes the selection
        // as well as returning the node, and an unknown code gives nullptr.
        return Frame().LocateCode(QString::fromLatin1(code)) ? Tree().currentItem() : nullptr;
    }

    // Owned here so Reopen can replace the dialog while the Picker itself lives on.
    std::unique_ptr<TfrmCodeTree> form;
    bool prepared = false;
};

// Returns one "CODE@IPOSITION" string per stored row of the table, in position order, for example
// "21@0" after a first pick. A failing query records a test failure and yields an empty list.
QStringList Remembered(const QString &table)
{
    QSqlQuery query(SharedCodeScratch().db());
    query.prepare(QStringLiteral("SELECT CODE, IPOSITION FROM CODE_FREQUENCE WHERE TABLENAME = ?"
                                 " ORDER BY IPOSITION"));
    query.addBindValue(table);
    EXPECT_TRUE(query.exec());
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('@') + query.value(1).toString();
    return rows;
}

QLineEdit &Search(const TfrmCodeTree &form)
{
    return FindControl<QLineEdit>(form, "edtSearch");
}

QTabWidget &Pages(const TfrmCodeTree &form)
{
    return FindControl<QTabWidget>(form, "contrlCenter");
}

QTableView &Grid(const TfrmCodeTree &form)
{
    return FindControl<QTableView>(form, "grdCenter");
}

QPushButton &OkButton(const TfrmCodeTree &form)
{
    return FindControl<QPushButton>(form, "btnOK");
}

// The caption of the page shown: "所有代码", "常用代码" or "查找结果".
QString PageShown(const TfrmCodeTree &form)
{
    const QTabWidget &pages = Pages(form);
    return pages.tabText(pages.currentIndex());
}

// Looks for a tab caption that matches exactly. With no match it records a non-fatal failure and
// returns -1.
int PageIndex(const TfrmCodeTree &form, const QString &caption)
{
    const QTabWidget &pages = Pages(form);
    for (int i = 0; i < pages.count(); ++i) {
        if (pages.tabText(i) == caption)
            return i;
    }
    ADD_FAILURE() << "no page " << caption.toStdString();
    return -1;
}

bool SearchTabShown(const TfrmCodeTree &form)
{
    // The results tab is found by PageIndex even while hidden, because the first test reads it as
    // not shown without a failure. Its visibility is therefore read by index.
    return Pages(form).isTabVisible(PageIndex(form, QStringLiteral("查找结果")));
}

// The confirming click on "确定".
void ClickOk(const TfrmCodeTree &form)
{
    OkButton(form).click();
}

QStringList GridCodes(const TfrmCodeTree &form)
{
    QStringList codes;
    const QAbstractItemModel *model = Grid(form).model();
    // Column 0 of each row holds the code, so codes come back in the grid's row order.
    for (int row = 0; row < model->rowCount(); ++row)
        codes << model->index(row, 0).data().toString();
    return codes;
}

// Keys for what a keyboard types directly; Chinese arrives committed by the input method.
void Type(QLineEdit *edit, const QString &text)
{
    for (const QChar ch : text) {
        // Only code points below 0x80 go through keyClick, where toLatin1 gives the same
        // character.
        if (ch.unicode() < 0x80)
            QTest::keyClick(edit, ch.toLatin1());
        else
            edit->insert(QString(ch));
    }
}

void DoubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    // The click lands at the centre of the item's visual rect, so the item has to be visible. The
    // tests expand the tree first for this reason.
    const QPoint at = view->visualRect(index).center();
    // A plain click at the same point first makes the index current, and then the double click
    // acts on it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

TEST(CodePicker, TreePagePicksByDoubleClickAndRemembersTheCode)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    Picker p(QStringLiteral("KZP1"), false, QStringLiteral("12"));
    ASSERT_TRUE(p.prepared);
    TfrmCodeTree &form = *p.form;

    EXPECT_EQ(form.windowTitle(), QStringLiteral("代码选择"));
    EXPECT_EQ(PageShown(form), QStringLiteral("所有代码")) << "no frequent codes yet";
    EXPECT_FALSE(SearchTabShown(form));
    EXPECT_EQ(form.GetSelection().Code, QStringLiteral("12")) << "the code to select";
    ASSERT_NE(p.Tree().currentItem(), nullptr);
    // Tree nodes are captioned "code:name", as the preselected 12 shows.
    EXPECT_EQ(p.Tree().currentItem()->text(0), QStringLiteral("12:预备党员"));

    QTreeWidget &tree = p.Tree();
    // Expanding first gives every node, including those below collapsed parents, a rect that can
    // be clicked.
    tree.expandAll();
    DoubleClick(&tree, tree.indexFromItem(p.NodeOf("21")));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetSelection().Code, QStringLiteral("21"));
    EXPECT_EQ(form.GetSelection().Name, QStringLiteral("入党申请人"));
    // The double-clicked code is stored at position 0 for KZP1, which reads back as "21@0".
    EXPECT_EQ(Remembered(QStringLiteral("KZP1")), QStringList{QStringLiteral("21@0")});

    // The next picker opens on the frequently used codes, where a double click picks too.
    p.Reopen(QStringLiteral("KZP1"), false);
    TfrmCodeTree &again = *p.form;
    EXPECT_EQ(PageShown(again), QStringLiteral("常用代码"));
    QListWidget &list = FindControl<QListWidget>(again, "lstFrequence");
    ASSERT_EQ(list.count(), 1);
    // The frequent list shows names only, unlike the tree's "code:name".
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("入党申请人"));
    DoubleClick(&list, list.model()->index(0, 0));
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.GetSelection().Code, QStringLiteral("21"));
}

TEST(CodePicker, ReturnInTheTreeMovesToOkAndOkRefusesWhatCannotBeChosen)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    Picker p(QStringLiteral("KZP2"), false);
    ASSERT_TRUE(p.prepared);
    TfrmCodeTree &form = *p.form;
    QTreeWidget &tree = p.Tree();

    struct Case
    {
        const char *name;
        const char *select; // nullptr: nothing selected
        const char *message;
        QMessageBox::Icon icon;
    };
    // In both cases the dialog stays open and rejected. With nothing selected an information box
    // asks for a choice, and the grouping code 1 is refused by a box without an icon because this
    // picker does not allow groups.
    const Case cases[] = {
        {"nothing chosen", nullptr, "请选择组织代码", QMessageBox::Information},
        {"grouping code", "1", "代码不可选", QMessageBox::NoIcon},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the selection keeps the previous case's choice from carrying over.
        tree.clearSelection();
        if (c.select) {
            ASSERT_TRUE(p.Frame().LocateCode(QString::fromLatin1(c.select)));
        }
        // The answer is queued before the click, so the box raised by OK returns at once instead
        // of waiting for a user.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        ClickOk(form);
        EXPECT_EQ(MessageBox::lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(MessageBox::lastIcon(), c.icon);
        EXPECT_TRUE(form.isVisible()) << "the dialog stays";
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    // Neither refusal stored anything for KZP2.
    EXPECT_TRUE(Remembered(QStringLiteral("KZP2")).isEmpty());

    // Return in the tree hands the focus to OK; Return there confirms.
    ASSERT_TRUE(p.Frame().LocateCode(QStringLiteral("11")));
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_TRUE(OkButton(form).hasFocus());
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&OkButton(form), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetSelection().Code, QStringLiteral("11"));
}

TEST(CodePicker, TypingFiltersTheResultsAndReturnConfirmsTheFirstMatch)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    Picker p(QStringLiteral("KZP3"), true);
    ASSERT_TRUE(p.prepared);
    TfrmCodeTree &form = *p.form;

    struct Case
    {
        const char *typed;
        QStringList codes;
    };
    // Each text must bring up the results tab with exactly these codes in this order. "党员" can
    // only match by name, since every code is numeric.
    const Case cases[] = {
        {"rd", {QStringLiteral("21"), QStringLiteral("22")}}, // pinyin initials, any case
        {"党员", {QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("12")}},
        {"2", {QStringLiteral("12"), QStringLiteral("2"), QStringLiteral("21"), QStringLiteral("22")}},
        {"'%", {}}, // typed literally, never as SQL
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Clearing before typing makes each case a new search instead of an extension of the
        // previous text.
        Search(form).clear();
        Type(&Search(form), QString::fromUtf8(c.typed));
        EXPECT_TRUE(SearchTabShown(form));
        EXPECT_EQ(PageShown(form), QStringLiteral("查找结果"));
        EXPECT_EQ(GridCodes(form), c.codes);
    }

    // An empty text shows every code again and keeps the results tab.
    Search(form).clear();
    EXPECT_TRUE(SearchTabShown(form));
    // With the text cleared, the grid lists one row per entry of kMemberKindRows.
    EXPECT_EQ(GridCodes(form).size(), kMemberKindRows.size());

    // A grouping code found by the search cannot be confirmed, though this picker allows them.
    Type(&Search(form), QStringLiteral("党员"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Return in the field acts on the first row, here code 1, so the refusal comes from the search
    // path.
    QTest::keyClick(&Search(form), Qt::Key_Return);
    EXPECT_EQ(MessageBox::lastText(), QStringLiteral("代码不可选"));
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // Down moves into the results; Return confirms the row chosen there.
    QTest::keyClick(&Search(form), Qt::Key_Down);
    EXPECT_TRUE(Grid(form).hasFocus());
    // The grid starts on the first row, so one Down inside it lands on the second row, code 11.
    QTest::keyClick(&Grid(form), Qt::Key_Down);
    QTest::keyClick(&Grid(form), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetSelection().Code, QStringLiteral("11"));
    // Only the confirmed 11 is stored; the refused 1 left no row.
    EXPECT_EQ(Remembered(QStringLiteral("KZP3")), QStringList{QStringLiteral("11@0")});
}

TEST(CodePicker, GroupingCodeFromTheTreeWhereAllowedIsNotRemembered)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    Picker p(QStringLiteral("KZP4"), true, QStringLiteral("2"));
    ASSERT_TRUE(p.prepared);
    // Code 2 is preselected and is a grouping code. Because groups are allowed, OK confirms it
    // straight from the tree page.
    ClickOk(*p.form);
    EXPECT_EQ(p.form->result(), QDialog::Accepted);
    EXPECT_TRUE(p.form->GetSelection().Group);
    // A confirmed grouping code is handed back but not stored as a frequent code.
    EXPECT_TRUE(Remembered(QStringLiteral("KZP4")).isEmpty());
}

TEST(CodePicker, UnknownCodeSetIsReportedAndNotOpened)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    TfrmCodeTree form;
    form.SetCodeTree(&SharedCodeScratch().tree());
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // Open on a table that does not exist returns false, and its message names the table.
    EXPECT_FALSE(form.Open(QStringLiteral("KZNOSUCH"), QString(), false, QString(), QString()));
    EXPECT_TRUE(MessageBox::lastText().contains(QStringLiteral("KZNOSUCH")));
}

// Every page of the picker on the demo organisation tree shows its texts whole and its controls
// apart. With MARROWFIELD_SCREENSHOT_DIR set, the pages are also saved there to be looked at.
TEST(CodePicker, PagesShowTheirTextsWhole)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    {
        // One remembered organisation, so the frequently used page has something to show.
        TfrmCodeTree first;
        first.SetCodeTree(&SharedCodeScratch().tree());
        ASSERT_TRUE(first.Prepare(QStringLiteral("D01"), QString(), false, QString(),
                                  QStringLiteral("001.002.001")));
        // Switching to the tree page first makes OK confirm the preselected node 001.002.001,
        // which becomes the one stored organisation.
        first.ShowTreePage(true);
        ClickOk(first);
        ASSERT_EQ(first.result(), QDialog::Accepted);
    }
    // The first dialog was destroyed at the closing brace above. Its stored pick now gives this
    // dialog's frequent page an entry.
    TfrmCodeTree form;
    form.SetCodeTree(&SharedCodeScratch().tree());
    ASSERT_TRUE(form.Prepare(QStringLiteral("D01"), QString(), false,
                             QStringLiteral("请选择要返还的组织"), QStringLiteral("001.001.002.001")));
    form.show();
    QApplication::processEvents();

    const QString shots = qEnvironmentVariable("MARROWFIELD_SCREENSHOT_DIR");
    struct Page
    {
        const char *name;
        std::function<void()> show;
    };
    // The order of pages matters. The search page types 支部 and leaves its results in the grid, and
    // tree-only comes last, so the checks after the loop see both those results and the tree
    // selection.
    const Page pages[] = {
        {"frequent", [&] { Pages(form).setCurrentIndex(PageIndex(form, QStringLiteral("常用代码"))); }},
        {"tree", [&] { form.ShowTreePage(true); }},
        {"search", [&] { Type(&Search(form), QStringLiteral("支部")); }},
        // As the exports open it: the tree alone, without the search bar.
        {"tree-only", [&] {
             form.ShowSearchBar(false);
             form.ShowTreePage(true);
         }},
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(page.name);
        page.show();
        QApplication::processEvents();
        const QPushButton &ok = OkButton(form);
        const QPushButton &cancel = FindControl<QPushButton>(form, "btnCancel");
        // Each button must be at least as wide as its caption's advance in its own font, so no
        // caption is clipped.
        for (const QPushButton *button : {&ok, &cancel})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
        // OK and Cancel must not overlap, and the tab widget must not cover OK.
        EXPECT_FALSE(ok.geometry().intersects(cancel.geometry()));
        EXPECT_FALSE(Pages(form).geometry().intersects(ok.geometry()));
        // The search field is only checked while it is visible, because the tree-only page hides
        // it.
        if (Search(form).isVisible()) {
            EXPECT_FALSE(Search(form).geometry().intersects(Pages(form).geometry()));
        }
        QTabBar *tabs = Pages(form).tabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            // Only visible tabs are measured, each against the advance of its caption.
            if (tabs->isTabVisible(i)) {
                EXPECT_GE(tabs->tabRect(i).width(),
                          tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
            }
        }
        // Images are written only when the variable is set, with the page name in the file name.
        if (!shots.isEmpty())
            form.grab().save(shots + QStringLiteral("/picker-") + QString::fromLatin1(page.name)
                             + QStringLiteral(".png"));
    }
    // The grid still holds the 支部 search, which should have one row per D01 row with USEFUL '0'
    // whose D0101 contains 支部.
    EXPECT_EQ(GridCodes(form).size(),
              SharedCodeScratch()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE USEFUL = '0' AND D0101 LIKE '%支部%'"))
                  .toInt())
        << "the branches in use, the joint ones among them";
    EXPECT_EQ(form.GetSelection().Code, QStringLiteral("001.001.002.001")) << "tree page again";

    if (!shots.isEmpty()) {
        // Searches by initials and one that finds nothing.
        form.ShowSearchBar(true);
        // These searches only produce images and check nothing. The bar is shown again first
        // because tree-only hid it.
        for (const auto &[name, text] : {std::pair{"search-initials", QStringLiteral("qsx")},
                                         std::pair{"search-none", QStringLiteral("zzzq")}}) {
            Search(form).setText(text);
            QApplication::processEvents();
            form.grab().save(shots + QStringLiteral("/picker-") + QString::fromLatin1(name) + QStringLiteral(".png"));
        }
    }
}

TEST(CodePicker, ChoiceWhoseUseCannotBeRecordedIsNotReportedAsMade)
{
    REQUIRE_TEST_DATABASE();
    CodeScratch &s = SharedCodeScratch();
    ASSERT_TRUE(s.ok());
    Picker p(QStringLiteral("KZP5"), false, QStringLiteral("11"));
    ASSERT_TRUE(p.prepared);

    // The table of remembered codes is gone for the length of a transaction rolled back after.
    QSqlDatabase db = s.db();
    // The rename runs inside a transaction, so rollback restores the table whatever the picker did
    // in between.
    ASSERT_TRUE(db.transaction());
    s.exec(QStringLiteral("ALTER TABLE CODE_FREQUENCE RENAME TO CODE_FREQUENCE_AWAY"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // OK tries to record the pick while the table is missing. The failure is reported, and the
    // dialog neither accepts nor closes.
    ClickOk(*p.form);
    db.rollback();

    EXPECT_TRUE(MessageBox::lastText().contains(QStringLiteral("CODE_FREQUENCE")))
        << MessageBox::lastText().toStdString();
    EXPECT_EQ(p.form->result(), QDialog::Rejected);
    EXPECT_TRUE(p.form->isVisible());
    EXPECT_TRUE(Remembered(QStringLiteral("KZP5")).isEmpty()) << "the table is back";
}

// Opened tree-only (no search bar), the picker starts with the keyboard in the tree: Down picks
// the first code and two Enters confirm it, with nothing clicked first. Enter on a focused
// "取消" cancels.
TEST(CodePicker, TreeOnlyPickerWorksFromTheKeyboardAtOnce)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    // The table is built once, and each case prepares its own dialog on it.
    SharedCodeScratch().makeCodeTable(QStringLiteral("KZP6"), kMemberKindRows);
    const struct
    {
        const char *name;
        bool cancel; // Tab on to "取消" before Enter
        QDialog::DialogCode result;
    } cases[] = {
        {"Down, Enter, Enter", false, QDialog::Accepted},
        {"Enter on cancel", true, QDialog::Rejected},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmCodeTree form;
        form.SetCodeTree(&SharedCodeScratch().tree());
        // Groups are allowed here, so Down can confirm the tree's first code whether or not it is
        // a grouping code.
        ASSERT_TRUE(form.Prepare(QStringLiteral("KZP6"), QString(), true, QString(), QString()));
        form.ShowSearchBar(false);
        form.ShowTreePage(true);
        form.show();
        form.activateWindow();
        // Waiting for activation lets QApplication::focusWidget settle before it is compared with
        // the tree.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTreeWidget &tree = FindControl<QTreeWidget>(form, "vTvTree");
        EXPECT_EQ(QApplication::focusWidget(), &tree);

        // Keys go to whichever widget holds focus, as a real keyboard's would, so each step also
        // shows where focus went.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_NE(tree.currentItem(), nullptr);
        // The code picked by Down is kept so it can be compared after the second Enter.
        const QString chosen = form.GetSelection().Code;
        EXPECT_FALSE(chosen.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), &OkButton(form));
        // Moving focus to Cancel after the first Enter makes the second Enter press Cancel instead
        // of OK.
        if (c.cancel)
            FindControl<QPushButton>(form, "btnCancel").setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(form.result(), c.result);
        // Either button closes the dialog.
        EXPECT_FALSE(form.isVisible());
        if (c.result == QDialog::Accepted) {
            EXPECT_EQ(form.GetSelection().Code, chosen);
        }
    }
}

// A search that finds nothing says so instead of showing an empty grid; organisations with
// organisations below them show the folder, the others the sheet.
TEST(CodePicker, EmptySearchSaysSoAndParentsLookApartFromLeaves)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_TRUE(SharedCodeScratch().ok());
    TfrmCodeTree form;
    form.SetCodeTree(&SharedCodeScratch().tree());
    ASSERT_TRUE(form.Prepare(QStringLiteral("D01"), QString(), false, QString(), QString()));
    form.show();
    QApplication::processEvents();
    QLabel &noMatch = FindControl<QLabel>(form, "lblNoMatch");

    const struct
    {
        QString text;
        bool found;
    } searches[] = {
        {QStringLiteral("zzzq"), false},
        {QStringLiteral("qsx"), true},
        {QStringLiteral("没有这个组织"), false},
        {QString(), true}, // search off: every row
    };
    // Each text replaces the previous one. With no match the label takes the grid's place, and an
    // empty text lists every row again.
    for (const auto &s : searches) {
        SCOPED_TRACE(s.text.toStdString());
        Search(form).setText(s.text);
        EXPECT_EQ(noMatch.isVisible(), !s.found);
        EXPECT_EQ(Grid(form).isVisible(), s.found);
        EXPECT_EQ(GridCodes(form).isEmpty(), !s.found);
    }
    EXPECT_EQ(noMatch.text(), QStringLiteral("没有找到符合条件的项"));

    QTreeWidget &tree = FindControl<QTreeWidget>(form, "vTvTree");
    tree.expandAll();
    // Distinct 16x16 images are collected per kind. Exactly one image of each kind means all
    // parents share one picture and all leaves another.
    QList<QImage> parentLooks, leafLooks; // the different pictures of each kind
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const QImage look = (*it)->icon(0).pixmap(16, 16).toImage();
        // A node counts as a parent when it has children in the expanded tree.
        QList<QImage> &looks = (*it)->childCount() > 0 ? parentLooks : leafLooks;
        if (!looks.contains(look))
            looks << look;
    }
    ASSERT_EQ(parentLooks.size(), 1);
    ASSERT_EQ(leafLooks.size(), 1);
    EXPECT_NE(parentLooks.first(), leafLooks.first());

    // The search page shows each found entry with the picture the tree gives it.
    Search(form).setText(QStringLiteral("qsx"));
    const QAbstractItemModel *found = Grid(form).model();
    ASSERT_GT(found->rowCount(), 0);
    for (int row = 0; row < found->rowCount(); ++row) {
        const QString code = found->index(row, 0).data().toString();
        SCOPED_TRACE(code.toStdString());
        // Nodes are sought by the code's last three characters, so "001.002.001" looks for
        // captions starting "001", which several nodes share. The tooltip that starts with the
        // full code and a space picks the right one.
        const QList<QTreeWidgetItem *> nodes = tree.findItems(code.right(3), Qt::MatchStartsWith | Qt::MatchRecursive);
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItem *candidate : nodes)
            if (candidate->toolTip(0).startsWith(code + QLatin1Char(' ')))
                node = candidate;
        ASSERT_NE(node, nullptr);
        // The grid's decoration must be the same image the tree uses for that kind of node.
        const QImage look = found->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
        EXPECT_EQ(look, node->childCount() > 0 ? parentLooks.first() : leafLooks.first());
    }
}
