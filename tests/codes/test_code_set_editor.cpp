/*
 * Checks TCodeSetEditor on a private scratch copy of the demo database: creating and changing code
 * sets of the business KZ, and adding, changing, loading and deleting their codes. Each test
 * builds a CodeSetFixture, whose model is the structure loaded from that copy, and gives the
 * editor the connection and a RecordingPrompter. Every call is judged by its return value, the
 * exact texts it prompted, and the rows left in OS_TABLE, OS_FIELD or the code table.
 */
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "codes/CodeSetEditor.h"
#include "metadata/StructureDBManager.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The code-set editor's logic on a private copy of the demo database: new code sets of the
// business "KZ" and the codes of one of them.

namespace {

struct CodeSetFixture
{
    // The structure is loaded only when the scratch copy opened. ok() also requires the business
    // KZ, so tests stop before kz() would dereference a missing business.
    explicit CodeSetFixture(const QString &label)
        : scratch(label)
    {
        if (scratch.ok())
            model = TStructureDBManager(scratch.db()).LoadStructure();
    }
    bool ok() const { return scratch.ok() && model && model->FindBusiness(u"KZ"_s); }
    TBusiness &kz() const { return *model->FindBusiness(u"KZ"_s); }

    ScratchConnection scratch;
    std::shared_ptr<TOpenStructure> model;
};

} // namespace

TEST(CodeSetEditor, NewCodeSetChecksInTheirOrder)
{
    REQUIRE_TEST_DATABASE();
    CodeSetFixture f(u"cseditcheck"_s);
    ASSERT_TRUE(f.ok());
    // Each case must fail and leave OS_TABLE as it was.
    const int setsBefore = f.scratch.count(u"select count(*) from OS_TABLE"_s);
    const struct
    {
        const char *number;
        const char *name;
        const char *message;
    } cases[] = {
        {"  ", "名称", "代码集编号不能为空，请输入！"},
        {"KZ 1", "名称", "代码集编号：KZ 1 中不能含有空格，请检查！"},
        {"kz01", "名称", "代码集编号必须以 KZ 开头!"},     // tested before upper-casing
        {"GB1", "名称", "代码集编号必须以 KZ 开头!"},
        {"KZ", "名称", "代码集编号不能仅是 KZ !"},
        {"KZ'1", "名称", "代码集编号只能由字母和数字组成！"},
        {"KZ1", " ", "代码集名称不能为空，请输入！"},
        {"KZ40", "新是否", "已经存在代码集编号为：KZ40 不能重复，请重新输入！"},
        {"KZ1", "是否", "已经存在代码集名称为：是否 不能重复，请重新输入！"},
    };
    // The cases follow the order of the checks: the number is tested for emptiness, spaces, the KZ
    // prefix, being more than KZ and its characters before the name is looked at. That is why
    // "KZ1" with a blank name fails only on the name. A fresh editor and prompter per case keep
    // just that case's prompt.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        RecordingPrompter prompter;
        TCodeSetEditor editor(f.scratch.db(), prompter);
        EXPECT_EQ(editor.CreateCodeSet(f.kz(), {QString::fromUtf8(c.number), QString::fromUtf8(c.name), {}}),
                  nullptr);
        EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(f.scratch.count(u"select count(*) from OS_TABLE"_s), setsBefore);
}

TEST(CodeSetEditor, KZ1BecomesATableDescribedLikeGB10301)
{
    REQUIRE_TEST_DATABASE();
    CodeSetFixture f(u"cseditnew"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TCodeSetEditor editor(f.scratch.db(), prompter);
    // The number is stored trimmed, while the quotes in caption and remarks are stored as typed.
    TDBTable *created = editor.CreateCodeSet(f.kz(), {u" KZ1 "_s, u"干部's 类别"_s, u"O'Hara"_s});
    ASSERT_NE(created, nullptr) << editor.LastError().toStdString();
    EXPECT_EQ(prompter.texts(), QStringList{u"新代码集：干部's 类别 添加成功！"_s});
    EXPECT_EQ(created->Name, u"KZ1"_s);
    EXPECT_EQ(created->OwnerType, otSelf);
    EXPECT_EQ(f.kz().FindTable(u"KZ1"_s), created);
    EXPECT_EQ(f.scratch.rows(u"select CAPTION||'|'||REMARKS||'|'||OWNERTYPE||'|'||BUSINESSTYPE||'|'||cast(ORDERNUM as varchar) "
                             "from OS_TABLE where NAME='KZ1'"_s),
              QStringList{u"干部's 类别|O'Hara|otSelf|KZ|1"_s});
    // The new table gets the same field list, in the same order, as GB10301.
    EXPECT_EQ(f.scratch.rows(u"select FIELDNAME from OS_FIELD where TABLENAME='KZ1' order by ORDERNUM"_s),
              f.scratch.rows(u"select FIELDNAME from OS_FIELD where TABLENAME='GB10301' order by ORDERNUM"_s));
    EXPECT_EQ(f.scratch.count(u"select count(*) from KZ1"_s), 0);

    // It shows under its business; GB and ZB never show.
    QStringList tree;
    // Each entry is rendered as "parent/id"; the business is a root with an empty parent.
    for (const TCodeSetTreeEntry &e : CodeSetTreeEntries(*f.model))
        tree.append(e.ParentId + QLatin1Char('/') + e.Id);
    EXPECT_EQ(tree, (QStringList{u"/KZ"_s, u"KZ/KZ1"_s}));

    prompter.clear();
    // The change trims the caption, keeps the doubled quote literally and accepts an empty remark.
    EXPECT_TRUE(editor.ChangeCodeSet(*created, {u"KZ1"_s, u" 干部''类别 "_s, u""_s}));
    EXPECT_EQ(created->Caption, u"干部''类别"_s);
    EXPECT_EQ(f.scratch.rows(u"select CAPTION from OS_TABLE where NAME='KZ1'"_s), QStringList{u"干部''类别"_s});
    EXPECT_EQ(prompter.texts(), QStringList{u"代码集：干部''类别 修改成功！"_s});
}

TEST(CodeSetEditor, CodesAreStoredTrimmedWithInitialsAndOnlyLeavesDelete)
{
    REQUIRE_TEST_DATABASE();
    CodeSetFixture f(u"cseditcodes"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TCodeSetEditor editor(f.scratch.db(), prompter);
    // Every step below works on KZ7 in order, so the duplicate checks meet the rows saved earlier.
    ASSERT_NE(editor.CreateCodeSet(f.kz(), {u"KZ7"_s, u"类别"_s, {}}), nullptr);

    const struct
    {
        const char *label;
        TCodeInput input;
        bool saved;
        const char *message;
    } steps[] = {
        {"top code, trimmed", {u"KZ7"_s, u" 01 "_s, u" 城镇 "_s, u""_s, u""_s}, true, "新代码项:城镇 保存成功！"},
        {"below it", {u"KZ7"_s, u"0101"_s, u"O'Brien党A员"_s, u"2"_s, u"01"_s}, true, "新代码项:O'Brien党A员 保存成功！"},
        {"same number", {u"KZ7"_s, u"01"_s, u"别的"_s, u""_s, u""_s}, false, "代码项编号为：01 已经存在！不能重复！请检查！"},
        {"same name", {u"KZ7"_s, u"02"_s, u"城镇 "_s, u""_s, u""_s}, false, "代码项名称为：城镇 已经存在！不能重复！请检查！"},
        {"no number", {u"KZ7"_s, u" "_s, u"x"_s, u""_s, u""_s}, false, "代码项编号不能为空！请检查！"},
        {"no name", {u"KZ7"_s, u"03"_s, u""_s, u""_s, u""_s}, false, "代码项名称不能为空！请检查！"},
        {"no set", {u""_s, u"03"_s, u"x"_s, u""_s, u""_s}, false, "所属信息集不能为空!请检查！"},
        {"order no number", {u"KZ7"_s, u"03"_s, u"x"_s, u"1a"_s, u""_s}, false, "代码项序号内容为数字，请输入数字！"},
    };
    // The TCodeInput fields here are set, code, name, order number and parent, as the stored row
    // for 0101 shows with ININO 2 and parent 01.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.label);
        prompter.clear();
        EXPECT_EQ(editor.AddCode(s.input), s.saved);
        EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(s.message)});
    }
    // Trimmed code and name; initials of the known characters only; empty parent for a top code.
    EXPECT_EQ(f.scratch.rows(u"select CODE||'|'||CODE_NAME||'|'||CODE_ABR1||'|'||CODE_ABR2||'|'||SUP_CODE||'|'||"
                             "ININO||'|'||CODE_LEAF||'|'||INVALID||'|'||CODE_SPELLING from KZ7 order by ININO"_s),
              (QStringList{u"01|城镇|城镇|城镇||1|1|1|CZ"_s,
                           u"0101|O'Brien党A员|O'Brien党A员|O'Brien党A员|01|2|1|1|DY"_s}));

    // Changing: onto another code's name refused, keeping its own name accepted.
    prompter.clear();
    EXPECT_FALSE(editor.ChangeCode({u"KZ7"_s, u"0101"_s, u"城镇"_s, u"2"_s, {}}));
    EXPECT_EQ(prompter.texts(), QStringList{u"代码项名称为：城镇 已经存在！不能重复！请检查！"_s});
    prompter.clear();
    // The flags are set through SQL, so the change that follows shows ChangeCode taking the new
    // order 5 while leaving CODE_LEAF and INVALID at 0.
    f.scratch.exec(u"update KZ7 set INVALID='0', CODE_LEAF='0' where CODE='01'"_s);
    EXPECT_TRUE(editor.ChangeCode({u"KZ7"_s, u"01"_s, u" 城镇 "_s, u"5"_s, {}}));
    EXPECT_EQ(prompter.texts(), QStringList{u"代码项:城镇 修改保存成功！"_s});
    EXPECT_EQ(f.scratch.rows(u"select CODE_NAME||'|'||SUP_CODE||'|'||ININO||'|'||CODE_LEAF||'|'||INVALID from KZ7 "
                             "where CODE='01'"_s),
              QStringList{u"城镇||5|0|0"_s});

    // The set name is given in lower case. Rows come in ININO order, 0101 (2) before 01 (5), and
    // CODE_LEAF 0 reads as 否.
    const QList<TCodeRow> codes = editor.LoadCodes(u"kz7"_s);
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes.at(0).Code, u"0101"_s);
    EXPECT_EQ(codes.at(1).Leaf, u"否"_s);

    // A parent cannot be deleted; its leaf can, then the parent too.
    const struct
    {
        const char *code;
        bool deleted;
        const char *message;
    } deletions[] = {
        {"01", false, "只能删除叶结点！"},
        {"0101", true, "删除成功"},
        {"01", true, "删除成功"},
    };
    // The deletions run in order, so 01 is refused while 0101 exists and removed once 0101 is
    // gone.
    for (const auto &d : deletions) {
        SCOPED_TRACE(d.code);
        prompter.clear();
        EXPECT_EQ(editor.DeleteCode(u"KZ7"_s, QString::fromLatin1(d.code)), d.deleted);
        EXPECT_EQ(prompter.texts(), QStringList{QString::fromUtf8(d.message)});
    }
    EXPECT_EQ(f.scratch.count(u"select count(*) from KZ7"_s), 0);
}

TEST(CodeSetEditor, SetNamesThatAreNoTablesReachNoStatement)
{
    REQUIRE_TEST_DATABASE();
    CodeSetFixture f(u"cseditnames"_s);
    ASSERT_TRUE(f.ok());
    RecordingPrompter prompter;
    TCodeSetEditor editor(f.scratch.db(), prompter);
    // One name carries a second statement and the other names no table. Both must fail in AddCode
    // with the save-failed prompt and a non-empty LastError.
    for (const QString &name : {u"KZ40; drop table D01"_s, u"NOSUCHSET"_s}) {
        SCOPED_TRACE(name.toStdString());
        prompter.clear();
        EXPECT_FALSE(editor.AddCode({name, u"9"_s, u"x"_s, {}, {}}));
        EXPECT_EQ(prompter.texts(), QStringList{u"新代码项：x 保存失败！"_s});
        EXPECT_FALSE(editor.LastError().isEmpty());
    }
    // D01 still has rows, so the statement appended to the first name did not run.
    EXPECT_GT(f.scratch.count(u"select count(*) from D01"_s), 0);
}
