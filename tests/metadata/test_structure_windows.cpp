/*
 * Exercises, offscreen, the information-set window TfrmOpenStructure with its set and item
 * dialogs, on a private database that OwnSetWindowFixture prepares. The fixture loads the model,
 * creates set A79 through TStructureDBManager, adds two items to it, and then loads the custom
 * selection and the enum mapping that the window and dialogs take. Tests find child controls by
 * object name with FindControl, set values, click btnOK and read back the model, the database and
 * the messages a RecordingPrompter collected instead of showing them. TComboBoxEh's value-per-item
 * selection is checked without a database, and a screenshot test renders all three windows.
 */
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "metadata/EnumMapping.h"
#include "metadata/StructureDBManager.h"
#include "metadata/StructureEditor.h"
#include "metadata/gui/TComboBoxEh.h"
#include "metadata/gui/TfrmOpenStructure.h"
#include "metadata/gui/TfrmOpenStructureField.h"
#include "metadata/gui/TfrmOpenStructureTable.h"
#include "common/gui/TFastTreeView.h"
#include "users/URightManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The information-set window and its dialogs, offscreen, on a private copy of the demo database
// with one own set A79 of two items.

namespace {

struct OwnSetWindowFixture
{
    // If the scratch database is unusable the constructor returns early with null members, and
    // ok() then reports false, so each test asserts ok() before using them.
    explicit OwnSetWindowFixture(const QString &label)
        : scratch(label)
    {
        if (!scratch.ok())
            return;
        TStructureDBManager manager(scratch.db());
        model = manager.LoadStructure();
        auto set = std::make_unique<TDBTable>();
        set->Name = u"A79"_s;
        set->Caption = u"党员奖励补充"_s;
        set->OwnerType = otSelf;
        set->SetBusiness(model->FindBusiness(u"A"_s));
        // CreateTable adds the key item itself and returns a set owned by the model; table is only
        // a pointer into it.
        table = manager.CreateTable(set);
        for (const auto &[name, caption] : {std::pair{u"A7901"_s, u"奖励名称"_s}, std::pair{u"A7902"_s, u"奖励日期"_s}}) {
            auto item = std::make_unique<TDBField>();
            item->FieldName = name;
            item->Caption = caption;
            item->FieldSize = 20;
            item->IsNullable = true;
            item->OwnerType = otSelf;
            // Items start out of use, so the item dialog test can see chkInUse switch this flag
            // off.
            item->NotUsedByAdmin = true;
            item->SetTable(table);
            manager.AddField(item);
        }
        // Loads the custom selection for the argument "1" against the model; ok() requires it to
        // be non-null.
        selection = TRightDBManager(scratch.db()).LoadCustomStructure(u"1"_s, model);
        mapping = TUtilDBManager::ReadEnumMapping(scratch.db());
    }
    // Three items: the key that CreateTable added plus A7901 and A7902.
    bool ok() const { return scratch.ok() && table && table->FieldCount() == 3 && selection; }

    ScratchConnection scratch;
    std::shared_ptr<TOpenStructure> model;
    std::shared_ptr<TCustomStructure> selection;
    std::shared_ptr<const TEnumMapping> mapping;
    TDBTable *table = nullptr;
};

} // namespace

TEST(ComboBoxEh, KeepsAValuePerItemAndSelectsByValueIgnoringCase)
{
    TComboBoxEh combo;
    EXPECT_EQ(combo.GetValue(), QString());
    combo.SetItems({u"本级自定义"_s, u"上级下发"_s}, {u"otSelf"_s, u"otSuper"_s});
    // Clears the selection, so the next SelectValue alone picks the item.
    combo.setCurrentIndex(-1);
    // The value is matched ignoring case: OTSUPER selects the item stored as otSuper.
    combo.SelectValue(u"OTSUPER"_s);
    EXPECT_EQ(combo.currentText(), u"上级下发"_s);
    EXPECT_EQ(combo.GetValue(), u"otSuper"_s);
    combo.SelectValue(u"otNone"_s); // no such value: the selection stays
    EXPECT_EQ(combo.GetValue(), u"otSuper"_s);
    // Clearing drops the texts and their values together.
    combo.ClearItems();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.Values().isEmpty());
}

TEST(StructureWindows, ChoosingANodeShowsItsItemsAndABusinessNodeNone)
{
    REQUIRE_TEST_DATABASE();
    OwnSetWindowFixture f(u"edwin"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TfrmOpenStructure window(nullptr, f.scratch.db(), f.model, f.selection, &prompter);
    auto &tree = FindControl<TFastTreeView>(window, "tvwTables");
    auto &grid = FindControl<QTableView>(window, "grdFields");
    // Three top-level nodes, and an empty grid until a node is chosen.
    EXPECT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    ASSERT_TRUE(tree.SelectById(u"A79"_s));
    // Two rows, although the set holds three items including the key.
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(grid.model()->headerData(5, Qt::Horizontal).toString(), u"是否引用"_s);
    EXPECT_EQ(grid.model()->index(0, 2).data().toString(), u"奖励名称"_s);
    // Choosing a business node empties the grid rather than keeping the last set's items.
    ASSERT_TRUE(tree.SelectById(u"PartyOrg"_s));
    EXPECT_EQ(grid.model()->rowCount(), 0);
    // Any message the window showed is printed if the check fails.
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u"\n"_s).toStdString();
}

TEST(StructureWindows, SetDialogRefusesWithFocusAndSavesIntoModel)
{
    REQUIRE_TEST_DATABASE();
    OwnSetWindowFixture f(u"edwinset"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TStructureEditor editor(f.scratch.db(), f.selection, prompter);
    TfrmOpenStructureTable dialog(nullptr, editor, *f.model, *f.mapping);
    dialog.Load(*f.table);
    // Shown and made active so that the focus check after the refusal has a real focus to report.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_EQ(FindControl<TComboBoxEh>(dialog, "cmbBusiness").GetValue(), u"A"_s);
    EXPECT_EQ(FindControl<TComboBoxEh>(dialog, "cmbOwnerType").GetValue(), u"otSelf"_s);
    auto &caption = FindControl<QLineEdit>(dialog, "edtCaption");
    // A caption of only a space counts as empty: one message, focus back on the caption, and the
    // dialog stays open with result 0.
    caption.setText(u" "_s);
    FindControl<QPushButton>(dialog, "btnOK").click();
    EXPECT_EQ(prompter.texts(), QStringList{u"信息集名称不能为空！"_s});
    EXPECT_EQ(QApplication::focusWidget(), &caption);
    EXPECT_EQ(dialog.result(), 0);
    // A caption with a quote is accepted and written into the model's set object.
    caption.setText(u"It's 奖励"_s);
    FindControl<QPushButton>(dialog, "btnOK").click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(f.table->Caption, u"It's 奖励"_s);
}

TEST(StructureWindows, ItemDialogRefusesKeyAndNullableAndPutsTheItemInUse)
{
    REQUIRE_TEST_DATABASE();
    OwnSetWindowFixture f(u"edwinitem"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TStructureEditor editor(f.scratch.db(), f.selection, prompter);
    TfrmOpenStructureField dialog(nullptr, editor, *f.model, *f.mapping);
    TDBField &item = *f.table->FindField(u"A7901"_s);
    // Loads item A7901 for DataKind::PartyMember; the dialog shows the set's caption and no code
    // table.
    dialog.Load(item, DataKind::PartyMember);
    EXPECT_EQ(FindControl<QLineEdit>(dialog, "edtTable").text(), u"党员奖励补充"_s);
    EXPECT_EQ(FindControl<TComboBoxEh>(dialog, "cmbLookup").currentText(), kNoCodeTable);
    // The key box is disabled, yet it is checked in code below to reach the rule in the OK
    // handler.
    EXPECT_FALSE(FindControl<QCheckBox>(dialog, "chkKey").isEnabled());

    FindControl<QCheckBox>(dialog, "chkKey").setChecked(true);
    FindControl<QCheckBox>(dialog, "chkNullable").setChecked(true);
    FindControl<QPushButton>(dialog, "btnOK").click();
    // Key together with nullable is refused with one message, and the item keeps NotUsedByAdmin,
    // so nothing was applied.
    EXPECT_EQ(prompter.texts(), QStringList{u"设为主键，信息项不能为空值！"_s});
    EXPECT_TRUE(item.NotUsedByAdmin);

    FindControl<QCheckBox>(dialog, "chkKey").setChecked(false);
    // Puts the item in use and gives it the code table GB10301; after OK the flag is cleared, a
    // lookup is set and A79 has two OS_CUSTOM_FIELD rows.
    FindControl<QCheckBox>(dialog, "chkInUse").setChecked(true);
    FindControl<TComboBoxEh>(dialog, "cmbLookup").SelectValue(u"GB10301"_s);
    FindControl<QPushButton>(dialog, "btnOK").click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(item.NotUsedByAdmin);
    ASSERT_NE(item.Lookup, nullptr);
    EXPECT_EQ(f.scratch.count(u"select count(*) from OS_CUSTOM_FIELD where TABLENAME='A79'"_s), 2);
}

TEST(Screenshots, InformationSetWindows)
{
    // Skipped unless a screenshot folder is given.
    REQUIRE_SCREENSHOT_FOLDER();
    REQUIRE_TEST_DATABASE();
    OwnSetWindowFixture f(u"edshots"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TfrmOpenStructure window(nullptr, f.scratch.db(), f.model, f.selection, &prompter);
    FindControl<TFastTreeView>(window, "tvwTables").SelectById(u"A79"_s);
    Screenshots::Take(window, u"TfrmOpenStructure"_s);
    TStructureEditor editor(f.scratch.db(), f.selection, prompter);
    TfrmOpenStructureTable setDialog(nullptr, editor, *f.model, *f.mapping);
    setDialog.Load(*f.table);
    Screenshots::Take(setDialog, u"TfrmOpenStructureTable"_s);
    TfrmOpenStructureField itemDialog(nullptr, editor, *f.model, *f.mapping);
    itemDialog.Load(*f.table->FindField(u"A7901"_s), DataKind::PartyMember);
    Screenshots::Take(itemDialog, u"TfrmOpenStructureField"_s);
}
