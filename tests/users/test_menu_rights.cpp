/*
 * Checks TMenuRights, which turns each user's per-menu marks into purview codes and loads and
 * saves them in MenuPurview. A table-driven test pins the rules for clicking marks and the two-way
 * mapping between marks and purview text. The database tests use a scratch connection to check
 * which users a viewer's grid lists, that a save writes a row for every menu of every user, and
 * that a failed save changes nothing. RecordingPrompter collects the messages so that the tests
 * can compare them.
 */
#include "tests/users/UsersFixture.h"

#include "users/MenuRights.h"

#include "tests/support/doubles/RecordingPrompter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The administrator viewer is the exact lowercase login admin with the root organisation code.
const TUserViewer kAdministrator{u"admin"_s, u"001"_s};

// This returns a pointer into rows, valid only while that list lives unchanged, or nullptr when no
// row has exactly this login; case counts.
const TRightsRow *RowOf(const QList<TRightsRow> &rows, const QString &login)
{
    for (const TRightsRow &row : rows) {
        if (row.userId == login)
            return &row;
    }
    return nullptr;
}

// This reads the stored purview of each of the kMenuCount menus, one entry per menu in menu order.
QStringList Purviews(const ScratchConnection &scratch, const QString &login)
{
    QStringList values;
    for (int menu = 0; menu < kMenuCount; ++menu) {
        values << scratch.scalar(u"select purview from MenuPurview where userid = :id and menuid = :m"_s,
                                 {{u"id"_s, login}, {u"m"_s, QString::number(menu)}})
                      .toString();
    }
    return values;
}

} // namespace

TEST(MenuRights, MarksFollowTheGridRules)
{
    struct Case
    {
        const char *label;
        TMenuMarks start;
        bool full; // which mark is clicked
        bool on;
        TMenuMarks expected;
        const char *purview;
    };
    // Purview "0" means both marks, "1" access only and "2" none; for example, clicking full on
    // {false, false} sets both marks and gives "0".
    const Case cases[] = {
        {"checking full checks access", {false, false}, true, true, {true, true}, "0"},
        {"unchecking access unchecks full", {true, true}, false, false, {false, false}, "2"},
        {"unchecking full keeps access", {true, true}, true, false, {true, false}, "1"},
        {"checking access alone", {false, false}, false, true, {true, false}, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TMenuMarks marks = c.start;
        if (c.full)
            TMenuRights::SetFull(marks, c.on);
        else
            TMenuRights::SetAccess(marks, c.on);
        EXPECT_EQ(marks, c.expected);
        EXPECT_EQ(TMenuRights::Purview(marks), QString::fromLatin1(c.purview));
        // Reading the purview text back must give the same marks again.
        EXPECT_EQ(TMenuRights::MarksOf(QString::fromLatin1(c.purview)), c.expected);
    }
    // An empty purview maps to no marks at all.
    EXPECT_EQ(TMenuRights::MarksOf(QString()), TMenuMarks{});
}

TEST_F(UsersTest, RightsGridShowsWhomTheViewerMaySee)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"rights-see"_s);
    ASSERT_TRUE(scratch.ok());
    AddUser(scratch, u"Admin"_s, u"pw"_s, u"001"_s);
    AddUser(scratch, u"orphan"_s, u"pw"_s, u"009"_s);
    RecordingPrompter prompter;

    const QList<TRightsRow> all = TMenuRights(scratch.db(), kAdministrator, prompter).Load();
    // The viewer's own login is left out of the grid, while the added Admin, which differs only by
    // case, is listed.
    EXPECT_FALSE(RowOf(all, u"admin"_s));
    ASSERT_TRUE(RowOf(all, u"Admin"_s)) << "only the exact name is the administrator";
    ASSERT_TRUE(RowOf(all, u"orphan"_s)) << "a user of no known organisation is still listed";
    EXPECT_EQ(RowOf(all, u"orphan"_s)->orgName, QString());
    const TRightsRow *chenjing = RowOf(all, u"chenjing"_s);
    ASSERT_TRUE(chenjing);
    EXPECT_EQ(chenjing->menus[0], (TMenuMarks{true, true}));
    EXPECT_EQ(chenjing->menus[4], (TMenuMarks{true, false}));
    EXPECT_EQ(RowOf(all, u"Admin"_s)->menus[0], TMenuMarks{}) << "no rights rows: no marks";

    // "Admin" is an ordinary user and sees below his organisation; the bureau user below his.
    const QList<TRightsRow> admin2 = TMenuRights(scratch.db(), {u"Admin"_s, u"001"_s}, prompter).Load();
    EXPECT_FALSE(RowOf(admin2, u"wangfang"_s)) << "his own organisation is not below it";
    EXPECT_TRUE(RowOf(admin2, u"zhangsan"_s));
    const QList<TRightsRow> bureau = TMenuRights(scratch.db(), {u"zhangsan"_s, u"001.002"_s}, prompter).Load();
    QStringList names;
    for (const TRightsRow &row : bureau)
        names << row.userId;
    // The loaded data has only one user below 001.002, so the bureau viewer sees that single row.
    EXPECT_EQ(names, QStringList{u"wulijuan"_s});
}

TEST_F(UsersTest, RightsGridSavesEveryUserAndMakesMissingRows)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"rights-save"_s);
    ASSERT_TRUE(scratch.ok());
    AddUser(scratch, u"norights"_s, u"pw"_s, u"001.002"_s);
    RecordingPrompter prompter;
    TMenuRights rights(scratch.db(), kAdministrator, prompter);

    QList<TRightsRow> rows = rights.Load();
    for (TRightsRow &row : rows) {
        if (row.userId == u"norights"_s) {
            // norights has no rows at first; setting only the full mark still stores "0", because
            // checking full also checks access.
            TMenuRights::SetFull(row.menus[3], true); // only the full mark of menu 3
            TMenuRights::SetAccess(row.menus[5], true);
        }
        if (row.userId == u"zhangsan"_s)
            TMenuRights::SetAccess(row.menus[0], false);
    }
    ASSERT_TRUE(rights.Save(rows));
    EXPECT_EQ(prompter.texts(), QStringList{TMenuRights::kSavedMessage});
    // A row is made for each of the seven menus: menu 3 gets "0", menu 5 gets "1" and the rest get
    // "2".
    EXPECT_EQ(Purviews(scratch, u"norights"_s), (QStringList{u"2"_s, u"2"_s, u"2"_s, u"0"_s, u"2"_s, u"1"_s, u"2"_s}));
    // Unchecking access on menu 0 stores "2" there and leaves the other menus of zhangsan at "0".
    EXPECT_EQ(Purviews(scratch, u"zhangsan"_s), (QStringList{u"2"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    // Saving adds no users: the grid reloads with as many rows as before.
    EXPECT_EQ(rights.Load().size(), rows.size());

    // A failure saves nothing and says so.
    scratch.exec(u"CREATE FUNCTION refuse_rights() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF NEW.userid = 'zhangsan' THEN RAISE EXCEPTION 'rights refused'; END IF; RETURN NEW; END $$"_s);
    scratch.exec(u"CREATE TRIGGER refuse_rights BEFORE UPDATE ON MenuPurview FOR EACH ROW EXECUTE FUNCTION refuse_rights()"_s);
    prompter.clear();
    for (TRightsRow &row : rows)
        row.menus.fill(TMenuMarks{true, true});
    EXPECT_FALSE(rights.Save(rows));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.last().text.startsWith(TMenuRights::kSaveFailedMessage));
    EXPECT_EQ(Purviews(scratch, u"norights"_s), (QStringList{u"2"_s, u"2"_s, u"2"_s, u"0"_s, u"2"_s, u"1"_s, u"2"_s}));

    // An empty first row saves nothing and says nothing.
    prompter.clear();
    // A single default row, which has no user id, makes Save return false without any message.
    EXPECT_FALSE(rights.Save({TRightsRow{}}));
    EXPECT_TRUE(prompter.isEmpty());
}
