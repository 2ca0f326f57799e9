/*
 * Drives TStructureEditor and the free dialog helpers against a scratch copy of the test database,
 * with OwnSet as the fixture shared by the database tests. Each editor test builds OwnSet, wraps
 * its selection in an editor with a RecordingPrompter, calls SaveField or SaveTable, then compares
 * the in-memory item, model and selection with rows of OS_FIELD, OS_TABLE, OS_CUSTOM_TABLE,
 * OS_CUSTOM_FIELD and OS_LOOKUP. The tree, lookup-choice and grid helpers are read back from the
 * same model or connection. The dialog checks need no database and only compare the refusal each
 * input gets.
 */
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "metadata/EnumMapping.h"
#include "metadata/StructureDBManager.h"
#include "metadata/StructureEditor.h"
#include "users/URightManager.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The information-set editor's logic on a private copy of the demo database: an own set A79
// with two items not in use, put in and out of use, with the in-use rows and the in-memory
// selection followed after every step.

namespace {

class OwnSet
{
public:
    // The order matters: the model is loaded first so the new set can join business A, the items
    // are written once the set exists, and the selection is loaded last so it can resolve A79; a
    // failed step leaves table or selection null, and ok() reports it.
    explicit OwnSet(const ScratchConnection &scratch)
        : m_scratch(scratch)
    {
        TStructureDBManager manager(scratch.db());
        model = manager.LoadStructure();
        auto set = std::make_unique<TDBTable>();
        set->Name = u"A79"_s;
        set->Caption = u"本级自定义信息"_s;
        set->OwnerType = otSelf;
        set->OrderNum = 90;
        set->SetBusiness(model->FindBusiness(u"A"_s));
        table = manager.CreateTable(set);
        if (!table)
            return;
        for (const QString &name : {u"Z_ONE"_s, u"Z_TWO"_s}) {
            auto item = std::make_unique<TDBField>();
            item->FieldName = name;
            item->Caption = name;
            item->FieldSize = 20;
            item->IsNullable = true;
            item->OwnerType = otSelf;
            item->NotUsedByAdmin = true;
            // Numbers 3 and 4 keep Z_ONE before Z_TWO in inUseRows, which orders by ORDERNUM and
            // then FIELDNAME.
            item->OrderNum = name == u"Z_ONE"_s ? 3 : 4;
            item->SetTable(table);
            if (!manager.AddField(item))
                table = nullptr;
        }
        TRightDBManager rights;
        rights.SetConnection(scratch.db());
        selection = rights.LoadCustomStructure(u"1"_s, model);
    }

    bool ok() const { return table && selection; }
    // Precondition: the name is one of the set's items; the result is dereferenced without a
    // check.
    TDBField &item(const QString &name) const { return *table->FindField(name); }

    // The set's entry of the selection as "A0000 Z_ONE ..." ("-" when there is none).
    QString inUse() const
    {
        // Names are upper-cased so that this text can be compared directly with inUseRows, which
        // upper-cases FIELDNAME too.
        const auto business = selection->FindBusiness(DataKind::PartyMember);
        const auto custom = business ? business->FindTable(u"A79"_s) : nullptr;
        if (!custom)
            return u"-"_s;
        QStringList names;
        for (int i = 0; i < custom->FieldCount(); ++i)
            names.append(custom->Fields(i)->Field()->FieldName.toUpper());
        return names.join(QLatin1Char(' '));
    }
    // The same from the rows: "A0000 Z_ONE" of OS_CUSTOM_FIELD, or "-" without an
    // OS_CUSTOM_TABLE row.
    QString inUseRows() const
    {
        // Requires exactly one set row; without it no item rows may remain either, so both rows
        // and selection report "-" together.
        if (m_scratch.count(u"select count(*) from OS_CUSTOM_TABLE where TABLENAME='A79' and "
                            "BUSINESSTYPE='PartyMember'"_s) != 1) {
            EXPECT_EQ(m_scratch.count(u"select count(*) from OS_CUSTOM_FIELD where TABLENAME='A79'"_s), 0);
            return u"-"_s;
        }
        return m_scratch.rows(u"select upper(FIELDNAME) from OS_CUSTOM_FIELD where TABLENAME='A79' "
                              "order by ORDERNUM, FIELDNAME"_s)
            .join(QLatin1Char(' '));
    }

    std::shared_ptr<TOpenStructure> model;
    std::shared_ptr<TCustomStructure> selection;
    TDBTable *table = nullptr;

private:
    const ScratchConnection &m_scratch;
};

} // namespace

TEST(StructureEditor, TreeListsEachDataKindOnceWithItsOwnSetsOnly)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"edtree"_s);
    ASSERT_TRUE(scratch.ok());
    // Loaded before OwnSet adds A79, so this model holds the shipped sets only.
    const auto shipped = TStructureDBManager(scratch.db()).LoadStructure();
    const auto describe = [](const TOpenStructure &model) {
        QStringList lines;
        for (const TEditorTreeEntry &e : InfoSetTreeEntries(model))
            lines.append(e.Kind + QLatin1Char(':') + e.ParentId + QLatin1Char('/') + e.Id + QLatin1Char('=') + e.Caption);
        return lines;
    };
    // Every shipped set is otZZB: only the three data kinds show.
    EXPECT_EQ(describe(*shipped), (QStringList{u"business:/PartyMember=党员信息"_s,
                                               u"business:/ApplyPartyMember=申请入党人信息"_s,
                                               u"business:/PartyOrg=党组织信息"_s}));
    OwnSet own(scratch);
    ASSERT_TRUE(own.ok());
    EXPECT_TRUE(describe(*own.model).contains(u"table:PartyMember/A79=本级自定义信息"_s));
}

// The steps trace the rule: the first item put in use brings the set row and the key A0000, saving
// again changes nothing, and taking out the last item other than the key removes the key and the
// set row too, leaving "-"; putting an item back restores both.
TEST(StructureEditor, PuttingItemsInAndOutOfUseKeepsRowsAndSelectionInStep)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"edinuse"_s);
    ASSERT_TRUE(scratch.ok());
    OwnSet own(scratch);
    ASSERT_TRUE(own.ok());
    RecordingPrompter prompter;
    TStructureEditor editor(scratch.db(), own.selection, prompter);

    const struct
    {
        const char *item;
        bool inUse;
        const char *expected; // the set's in-use items, "-" for no in-use rows at all
    } steps[] = {
        {"Z_ONE", true, "A0000 Z_ONE"},          // the first item brings the set and its key
        {"Z_TWO", true, "A0000 Z_ONE Z_TWO"},
        {"Z_TWO", true, "A0000 Z_ONE Z_TWO"},    // saving again changes nothing
        {"Z_ONE", false, "A0000 Z_TWO"},
        {"Z_TWO", false, "-"},                   // the last one but the key takes the set out
        {"Z_TWO", false, "-"},
        {"Z_TWO", true, "A0000 Z_TWO"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::string(step.item) + (step.inUse ? " in" : " out"));
        TDBField &item = own.item(QString::fromLatin1(step.item));
        // FieldInputOf starts from the item's current values, so only InUse differs from what is
        // stored.
        TFieldInput input = FieldInputOf(item);
        input.InUse = step.inUse;
        ASSERT_TRUE(editor.SaveField(item, input, DataKind::PartyMember)) << editor.LastError().toStdString();
        // NotUsedByAdmin is the inverse of InUse, both in memory and in the stored row as "1" or
        // "0".
        EXPECT_EQ(item.NotUsedByAdmin, !step.inUse);
        EXPECT_EQ(scratch.scalar(u"select NOTUSEDBYADMIN from OS_FIELD where TABLENAME='A79' and FIELDNAME=:F"_s,
                                 {{u"F"_s, item.FieldName}}).toString(),
                  step.inUse ? u"0"_s : u"1"_s);
        EXPECT_EQ(own.inUse(), QString::fromLatin1(step.expected));
        EXPECT_EQ(own.inUseRows(), QString::fromLatin1(step.expected));
    }
    // Successful saves show no prompts at all.
    EXPECT_TRUE(prompter.isEmpty()) << prompter.texts().join(u"\n"_s).toStdString();
}

// LookupChoices starts with kNoCodeTable and ends with D01 as "code:caption". The cases run in
// order on one item: GB10301 writes a row with CODE as key and CODE_ABR2 as display, D01 then
// replaces it with D0107 and D0101, since the joined rows would show two entries otherwise, and
// the empty choice deletes the row.
TEST(StructureEditor, CodeTableChoiceWritesOrDeletesTheLookupRow)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"edlookup"_s);
    ASSERT_TRUE(scratch.ok());
    OwnSet own(scratch);
    ASSERT_TRUE(own.ok());
    RecordingPrompter prompter;
    TStructureEditor editor(scratch.db(), own.selection, prompter);
    const auto choices = LookupChoices(*own.model);
    ASSERT_FALSE(choices.isEmpty());
    EXPECT_EQ(choices.first().Text, kNoCodeTable);
    EXPECT_EQ(choices.last().Value, u"D01"_s);
    EXPECT_EQ(choices.last().Text, u"D01:党组织表"_s);

    const struct
    {
        const char *table;
        const char *row; // FROMTABLE|FROMFIELD|DISPLAYFIELD, empty for no row
    } cases[] = {
        {"GB10301", "GB10301|CODE|CODE_ABR2"},
        {"D01", "D01|D0107|D0101"},
        {"", ""},
    };
    TDBField &item = own.item(u"Z_ONE"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        TFieldInput input = FieldInputOf(item);
        input.LookupTable = QString::fromLatin1(c.table);
        ASSERT_TRUE(editor.SaveField(item, input, DataKind::PartyMember));
        EXPECT_EQ(scratch.rows(u"select FROMTABLE||'|'||FROMFIELD||'|'||DISPLAYFIELD from OS_LOOKUP "
                               "where SOURCETABLE='A79' and SOURCEFIELD='Z_ONE'"_s)
                      .join(QLatin1Char(';')),
                  QString::fromLatin1(c.row));
        // Lookup is set exactly when a code table was chosen.
        EXPECT_EQ(item.Lookup != nullptr, *c.table != '\0');
    }
}

// The checks return only the first refusal, so the cases fix the order: the "space" case also has
// an empty caption and a non-number order, yet gets the space message; the "order" case has an
// empty caption but gets the order message, so the order check comes before the caption check.
TEST(StructureEditor, DialogChecksRefuseInTheirOrder)
{
    const TTableInput goodSet{u"A79"_s, u"名称"_s, QString(), u"3"_s, false};
    const struct
    {
        const char *label;
        TTableInput input;
        const char *message;
    } sets[] = {
        {"empty code", {u"  "_s, u"x"_s, {}, u"1"_s, false}, "信息集代码不能为空！"},
        {"space", {u"A 79"_s, u""_s, {}, u"x"_s, false}, "信息集代码中不能有空格！"},
        {"business code", {u"D"_s, u"x"_s, {}, u"1"_s, false}, "信息集代码中不能与业务代码相同！"},
        {"digit first", {u"9A"_s, u"x"_s, {}, u"1"_s, false}, "信息集代码第一个字符不能是数字！"},
        {"order", {u"A79"_s, u""_s, {}, u"一"_s, false}, "信息集序号必须是数字！"},
        {"caption", {u"A79"_s, u"  "_s, {}, u"1"_s, false}, "信息集名称不能为空！"},
        {"good", goodSet, nullptr},
    };
    for (const auto &c : sets) {
        SCOPED_TRACE(c.label);
        const auto refusal = CheckTableInput(c.input);
        // ASSERT, so the refusal is only read when one was expected and given.
        ASSERT_EQ(refusal.has_value(), c.message != nullptr);
        if (refusal) {
            EXPECT_EQ(refusal->Message, QString::fromUtf8(c.message));
        }
    }

    TFieldInput good;
    good.FieldName = u"Z_ONE"_s;
    good.Caption = u"项"_s;
    good.FieldSize = u"20"_s;
    good.OrderNum = u"3"_s;
    // Each case copies the good input and changes one thing, so a refusal can only come from that
    // change.
    const auto with = [&](auto change) {
        TFieldInput input = good;
        change(input);
        return input;
    };
    const struct
    {
        const char *label;
        TFieldInput input;
        const char *message;
        const char *control;
    } items[] = {
        {"empty code", with([](TFieldInput &i) { i.FieldName = u" "_s; }), "信息项代码不能为空！", "edtName"},
        {"key and nullable", with([](TFieldInput &i) { i.IsKey = i.IsNullable = true; }),
         "设为主键，信息项不能为空值！", "chkNullable"},
        {"key alone", with([](TFieldInput &i) { i.IsKey = true; }), nullptr, nullptr},
        {"space", with([](TFieldInput &i) { i.FieldName = u"Z ONE"_s; }), "信息项代码中不能有空格！", "edtName"},
        {"digit first", with([](TFieldInput &i) { i.FieldName = u"1Z"_s; }), "信息项代码第一个字符不能是数字！", "edtName"},
        {"caption", with([](TFieldInput &i) { i.Caption = u""_s; }), "信息项名称不能为空！", "edtCaption"},
        {"empty length", with([](TFieldInput &i) { i.FieldSize = u""_s; }), "信息项长度不能为空！", "edtSize"},
        {"length no number", with([](TFieldInput &i) { i.FieldSize = u"二十"_s; }), "信息项长度必须是数字！", "edtSize"},
        {"integer needs no length", with([](TFieldInput &i) { i.FieldType = dbftInt; i.FieldSize = u""_s; }), nullptr, nullptr},
        {"order", with([](TFieldInput &i) { i.OrderNum = u"x"_s; }), "信息项序号必须是数字！", "edtOrderNum"},
        {"good", good, nullptr, nullptr},
    };
    // Besides the message, each refusal names the control it belongs to; a key item may not be
    // nullable, and an integer item needs no length.
    for (const auto &c : items) {
        SCOPED_TRACE(c.label);
        const auto refusal = CheckFieldInput(c.input);
        ASSERT_EQ(refusal.has_value(), c.message != nullptr);
        if (refusal) {
            EXPECT_EQ(refusal->Message, QString::fromUtf8(c.message));
            EXPECT_EQ(refusal->Control, QString::fromLatin1(c.control));
        }
    }
}

TEST(StructureEditor, ApostrophesAreStoredIntactAndShownInTheGrid)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"edquote"_s);
    ASSERT_TRUE(scratch.ok());
    OwnSet own(scratch);
    ASSERT_TRUE(own.ok());
    RecordingPrompter prompter;
    TStructureEditor editor(scratch.db(), own.selection, prompter);

    // Surrounding spaces and apostrophes in caption and remarks, with the single-record flag set.
    TTableInput set{u"A79"_s, u" O'Neil's 信息 "_s, u"it's"_s, u"7"_s, true};
    ASSERT_TRUE(editor.SaveTable(*own.table, set)) << editor.LastError().toStdString();
    // The caption is trimmed, while its apostrophes stay as typed.
    EXPECT_EQ(own.table->Caption, u"O'Neil's 信息"_s);
    // ORDERNUM is cast so it can be joined as text; the flag is stored as 1.
    EXPECT_EQ(scratch.rows(u"select CAPTION||'|'||REMARKS||'|'||cast(ORDERNUM as varchar)||'|'||ISSINGLERECORD from OS_TABLE "
                           "where NAME='A79'"_s),
              QStringList{u"O'Neil's 信息|it's|7|1"_s});

    TDBField &item = own.item(u"Z_ONE"_s);
    TFieldInput input = FieldInputOf(item);
    input.Caption = u"d'Artagnan"_s;
    ASSERT_TRUE(editor.SaveField(item, input, DataKind::PartyMember));
    const TUtilDBManager util(scratch.db());
    const auto mapping = TUtilDBManager::ReadEnumMapping(scratch.db());
    const QList<TItemLine> lines = LoadSetItems(scratch.db(), *mapping, u"A79"_s);
    // Only Z_ONE and Z_TWO appear, and the grid texts for type and in-use come from the enum
    // mapping.
    ASSERT_EQ(lines.size(), 2); // the key item is system managed
    EXPECT_EQ(lines.at(0).Caption, u"d'Artagnan"_s);
    EXPECT_EQ(lines.at(0).FieldTypeText, u"字符型"_s);
    EXPECT_EQ(lines.at(0).InUseText, u"否"_s);
    // Mapping texts follow the stored order, and an unknown type gives an empty list rather than a
    // failure.
    EXPECT_EQ(mapping->Texts(u"ownerType"_s), (QStringList{u"中组部标准"_s, u"本级自定义"_s, u"上级下发"_s}));
    EXPECT_TRUE(mapping->Values(u"noSuchType"_s).isEmpty());
}

// The check constraint lets the item's OS_FIELD row be written and then refuses its
// OS_CUSTOM_FIELD row, so the save fails partway through.
TEST(StructureEditor, AFailedWriteLeavesModelSelectionAndRowsAsTheyWere)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"edfail"_s);
    ASSERT_TRUE(scratch.ok());
    OwnSet own(scratch);
    ASSERT_TRUE(own.ok());
    // The item's own row is written first; its in-use row then fails.
    scratch.exec(u"alter table OS_CUSTOM_FIELD add constraint refuse_z_one check (FIELDNAME <> 'Z_ONE')"_s);
    RecordingPrompter prompter;
    TStructureEditor editor(scratch.db(), own.selection, prompter);
    TDBField &item = own.item(u"Z_ONE"_s);
    TFieldInput input = FieldInputOf(item);
    input.InUse = true;
    input.Caption = u"changed"_s;
    input.LookupTable = u"GB10301"_s;

    // The failure returns false, sets LastError and shows exactly one prompt; caption, in-use flag
    // and lookup stay as they were in memory and in every table, so the earlier write is undone
    // too.
    EXPECT_FALSE(editor.SaveField(item, input, DataKind::PartyMember));
    EXPECT_FALSE(editor.LastError().isEmpty());
    ASSERT_EQ(prompter.entries().size(), 1);
    EXPECT_TRUE(prompter.last().text.startsWith(u"保存失败"_s)) << prompter.last().text.toStdString();
    EXPECT_TRUE(item.NotUsedByAdmin);
    EXPECT_EQ(item.Caption, u"Z_ONE"_s);
    EXPECT_EQ(item.Lookup, nullptr);
    EXPECT_EQ(own.inUse(), u"-"_s);
    EXPECT_EQ(own.inUseRows(), u"-"_s);
    EXPECT_EQ(scratch.rows(u"select CAPTION||'|'||NOTUSEDBYADMIN from OS_FIELD where TABLENAME='A79' and "
                           "FIELDNAME='Z_ONE'"_s),
              QStringList{u"Z_ONE|1"_s});
    EXPECT_EQ(scratch.count(u"select count(*) from OS_LOOKUP where SOURCETABLE='A79'"_s), 0);
    // The connection is usable afterwards: the other item goes in use.
    TDBField &other = own.item(u"Z_TWO"_s);
    TFieldInput otherInput = FieldInputOf(other);
    otherInput.InUse = true;
    EXPECT_TRUE(editor.SaveField(other, otherInput, DataKind::PartyMember)) << editor.LastError().toStdString();
    EXPECT_EQ(own.inUseRows(), u"A0000 Z_TWO"_s);
}
