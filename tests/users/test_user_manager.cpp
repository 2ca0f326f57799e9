/*
 * Exercises TUserManager against a scratch database: each test opens a named ScratchConnection,
 * builds a manager for one viewer (a login and an organisation code) and a RecordingPrompter, then
 * checks what SubmitUser and DeleteUser return or say. After each call it reads PLATUSER and
 * MenuPurview back. Organisation codes are dotted paths, and a viewer is expected to reach only
 * codes that begin with his own code plus a dot. Users the tests never add, such as those in the
 * expected lists, must already exist in the scratch database. A refused or failed submission or
 * deletion must leave both tables as they were.
 */
#include "tests/users/UsersFixture.h"

#include "users/PasswordRules.h"
#include "users/UserManager.h"

#include "tests/support/doubles/RecordingPrompter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The administrator viewer used by most tests; viewers are always braced as login, then
// organisation code.
const TUserViewer kAdministrator{u"admin"_s, u"001"_s};

// Sorts the collected logins so comparisons ignore the order the manager returns rows in.
// QStringList::sort is case-sensitive, so "Admin" sorts before lowercase logins in the expected
// lists.
QStringList LoginNames(const QList<TUserRow> &rows)
{
    QStringList names;
    for (const TUserRow &row : rows)
        names << row.UserId;
    names.sort();
    return names;
}

// Builds a form that passes every new-user check when login and organisation are valid. The name
// is a fixed prefix plus the login, so it is never blank, and the confirmation equals the
// password, so only the argument under test decides the outcome.
TUserForm NewUser(const QString &login, const QString &org, const QString &password = u"pass1"_s)
{
    TUserForm form;
    form.loginName = login;
    form.name = u"姓名"_s + login;
    form.password = password;
    form.confirmation = password;
    form.orgCode = org;
    return form;
}

// Binds the login as a parameter, so logins with quotes or differing only in case are counted
// exactly.
int RightsRows(const ScratchConnection &scratch, const QString &login)
{
    return scratch.count(u"select count(*) from MenuPurview where userid = :id"_s, {{u"id"_s, login}});
}

} // namespace

TEST_F(UsersTest, ApostrophesInEveryTypedValueRoundTrip)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-quotes"_s);
    ASSERT_TRUE(scratch.ok());
    RecordingPrompter prompter;
    TUserManager manager(scratch.db(), kAdministrator, prompter);

    TUserForm form = NewUser(u"obrien"_s, u"001.002"_s, u"it's'1"_s);
    form.name = u"O'Brien"_s;
    form.unit = u"St. Mary's' school"_s;
    // SubmitUser returns an empty string when it accepts the form; any other value is the refusal
    // message.
    ASSERT_EQ(manager.SubmitUser(form), QString());
    std::optional<TUserRow> stored = manager.FindUser(u"obrien"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->UserName, u"O'Brien"_s);
    EXPECT_EQ(stored->Remark, u"St. Mary's' school"_s);
    EXPECT_EQ(stored->Password, TMd5Digest::DigestText(u"it's'1"_s));
    // A user created through SubmitUser is expected to get seven rights rows here and in the other
    // tests.
    EXPECT_EQ(RightsRows(scratch, u"obrien"_s), 7);

    // A change with a quote, keeping the stored digest.
    form.isNew = false;
    form.name = u"O''Brien'"_s;
    form.unit = u"'"_s;
    // Setting the password, the confirmation and the stored digest all to the stored digest marks
    // the password as untouched. The manager then keeps the digest instead of hashing it again,
    // and the check below shows it still matches the original password.
    form.password = form.confirmation = form.storedDigest = stored->Password;
    ASSERT_EQ(manager.SubmitUser(form), QString());
    stored = manager.FindUser(u"obrien"_s);
    EXPECT_EQ(stored->UserName, u"O''Brien'"_s);
    EXPECT_EQ(stored->Remark, u"'"_s);
    EXPECT_EQ(stored->Password, TMd5Digest::DigestText(u"it's'1"_s));

    // A login name with a quote is held to letters and digits before anything is asked.
    EXPECT_EQ(manager.SubmitUser(NewUser(u"x' OR '1'='1"_s, u"001.002"_s)), TUserManager::kLoginCharactersMessage);
}

TEST_F(UsersTest, EachViewerSeesTheUsersOfHisLevelOnly)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-levels"_s);
    ASSERT_TRUE(scratch.ok());
    // One login differs from the administrator's only in case; the other sits outside the root
    // code, so no case expects to see it.
    AddUser(scratch, u"Admin"_s, u"pw"_s, u"001"_s);
    AddUser(scratch, u"orphan"_s, u"pw"_s, u"009.009"_s);
    RecordingPrompter prompter;

    struct Case
    {
        const char *label;
        TUserViewer viewer;
        QString org;
        QStringList expected;
    };
    // Worked reach: a viewer at 001.002 sees 001.002.001, which starts with "001.002.". He does
    // not see 001.001, which shares only "001.", and his own code lists nobody. Lowercase admin
    // never appears, but "Admin" is an ordinary user, and a viewer logged in as "Admin" sees
    // nobody at the root.
    const Case cases[] = {
        {"administrator, root: never admin, Admin is a user", kAdministrator, u"001"_s, {u"Admin"_s, u"wangfang"_s}},
        {"administrator, a town", kAdministrator, u"001.002"_s, {u"zhangsan"_s}},
        {"bureau user, own organisation: nobody", {u"zhangsan"_s, u"001.002"_s}, u"001.002"_s, {}},
        {"bureau user, a branch below", {u"zhangsan"_s, u"001.002"_s}, u"001.002.001"_s, {u"wulijuan"_s}},
        {"bureau user, a sibling town", {u"zhangsan"_s, u"001.002"_s}, u"001.001"_s, {}},
        {"stored Admin is no administrator", {u"Admin"_s, u"001"_s}, u"001"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The viewer is fixed when a manager is built, so each case needs its own manager.
        const TUserManager manager(scratch.db(), c.viewer, prompter);
        EXPECT_EQ(LoginNames(manager.ListUsers(c.org)), c.expected);
    }

    // The whole list (the command line's) keeps the same rule.
    const TUserManager bureau(scratch.db(), {u"zhangsan"_s, u"001.002"_s}, prompter);
    // An empty organisation asks for the whole list; each row must still lie strictly below the
    // viewer's code, hence the trailing dot in the prefix.
    for (const TUserRow &row : bureau.ListUsers(QString()))
        EXPECT_TRUE(row.OrgCode.startsWith(u"001.002."_s)) << row.UserId.toStdString();
    EXPECT_FALSE(bureau.FindUser(u"chenjing"_s)) << "a user of a sibling town";
    const TUserManager administrator(scratch.db(), kAdministrator, prompter);
    EXPECT_FALSE(LoginNames(administrator.ListUsers(QString())).contains(u"admin"_s));
    // Lowercase admin stays hidden even from the administrator, both in the whole list and in a
    // direct lookup.
    EXPECT_FALSE(administrator.FindUser(u"admin"_s));
}

TEST_F(UsersTest, NewUserChecksInTheirOrder)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-checks"_s);
    ASSERT_TRUE(scratch.ok());
    RecordingPrompter prompter;
    const TUserViewer bureau{u"zhangsan"_s, u"001.002"_s};

    struct Case
    {
        const char *label;
        TUserForm form;
        QString expected;
        // Cases that leave out the viewer run as the administrator, so only the out-of-reach case
        // tests the viewer's reach.
        TUserViewer viewer = kAdministrator;
    };
    // Copies a valid form and applies one change to it, so the const case array can hold variants.
    auto with = [](TUserForm form, auto change) {
        change(form);
        return form;
    };
    // Each case breaks one rule of an otherwise valid form. The order shows in the first case: "
    // " is both blank and blank-edged, yet the empty-password message wins. A confirmation with
    // one extra trailing blank is a mismatch, so the confirmation is compared untrimmed.
    const Case cases[] = {
        {"empty password", NewUser(u"a1"_s, u"001.002"_s, u"  "_s), TUserManager::kEmptyPasswordMessage},
        {"blank before", NewUser(u"a1"_s, u"001.002"_s, u" pw"_s), PasswordRules::kBlankEdgeMessage},
        {"blank after", NewUser(u"a1"_s, u"001.002"_s, u"pw\t"_s), PasswordRules::kBlankEdgeMessage},
        {"empty login", NewUser(u"  "_s, u"001.002"_s), TUserManager::kEmptyLoginMessage},
        {"wide character", NewUser(u"张三"_s, u"001.002"_s), TUserManager::kLoginCharactersMessage},
        {"underscore", NewUser(u"a_b"_s, u"001.002"_s), TUserManager::kLoginCharactersMessage},
        {"51 characters", NewUser(QString(51, u'x'), u"001.002"_s), TUserManager::kLoginTooLongMessage},
        {"empty name", with(NewUser(u"a1"_s, u"001.002"_s), [](TUserForm &f) { f.name = u" "_s; }),
         TUserManager::kEmptyNameMessage},
        {"existing, same case", NewUser(u"zhangsan"_s, u"001.002"_s), TUserManager::ExistsMessage(u"zhangsan"_s)},
        {"no confirmation", with(NewUser(u"a1"_s, u"001.002"_s), [](TUserForm &f) { f.confirmation.clear(); }),
         TUserManager::kEmptyConfirmationMessage},
        {"confirmation with a trailing blank", with(NewUser(u"a1"_s, u"001.002"_s), [](TUserForm &f) { f.confirmation += u' '; }),
         TUserManager::kMismatchMessage},
        {"no organisation", NewUser(u"a1"_s, QString()), TUserManager::kChooseOrganisationMessage},
        {"party group", NewUser(u"a1"_s, u"001.001.002.001"_s), TUserManager::kPartyGroupMessage},
        {"organisation not in use", NewUser(u"a1"_s, u"001.003"_s), TUserManager::kChooseOrganisationMessage},
        {"out of reach", NewUser(u"a1"_s, u"001.001"_s), TUserManager::kOutOfReachMessage, bureau},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TUserManager manager(scratch.db(), c.viewer, prompter);
        EXPECT_EQ(manager.SubmitUser(c.form), c.expected);
    }
    // The refused submissions must leave neither a user row nor rights rows behind.
    EXPECT_EQ(scratch.count(u"select count(*) from PLATUSER where userid = 'a1'"_s), 0);
    EXPECT_EQ(RightsRows(scratch, u"a1"_s), 0);

    // 50 letters, and a user of his own organisation, pass.
    TUserManager manager(scratch.db(), bureau, prompter);
    // Fifty characters is the longest accepted login, one fewer than the refused case; the name
    // and the unit are also filled to fifty wide characters.
    TUserForm longest = NewUser(QString(50, u'y'), u"001.002"_s);
    longest.name = QString(50, u'名');
    longest.unit = QString(50, u'位');
    EXPECT_EQ(manager.SubmitUser(longest), QString());
    EXPECT_EQ(manager.SubmitUser(NewUser(u"b1"_s, u"001.002.002"_s)), QString());
}

TEST_F(UsersTest, UsersDifferingInCaseAreTwoUsersAndChangeApart)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-case"_s);
    ASSERT_TRUE(scratch.ok());
    RecordingPrompter prompter;
    TUserManager manager(scratch.db(), kAdministrator, prompter);
    // Logins differing only in case are two users, each with its own password digest.
    ASSERT_EQ(manager.SubmitUser(NewUser(u"Bob"_s, u"001.002"_s, u"first"_s)), QString());
    ASSERT_EQ(manager.SubmitUser(NewUser(u"bob"_s, u"001.002"_s, u"second"_s)), QString());
    EXPECT_EQ(manager.SubmitUser(NewUser(u"bob"_s, u"001.002"_s)), TUserManager::ExistsMessage(u"bob"_s));

    // The change form has no organisation, which a change does not require. Its stored digest
    // comes from the lowercase user, and the new password differs from it, so the manager hashes
    // and stores the new one.
    TUserForm change = NewUser(u"bob"_s, QString(), u"third"_s);
    change.isNew = false;
    change.storedDigest = manager.FindUser(u"bob"_s)->Password;
    change.unit = u"changed"_s;
    ASSERT_EQ(manager.SubmitUser(change), QString());
    EXPECT_EQ(manager.FindUser(u"bob"_s)->Password, TMd5Digest::DigestText(u"third"_s));
    // The capitalised user keeps his first password and empty remark, so the change touched only
    // the exact login.
    EXPECT_EQ(manager.FindUser(u"Bob"_s)->Password, TMd5Digest::DigestText(u"first"_s));
    EXPECT_EQ(manager.FindUser(u"Bob"_s)->Remark, QString());
    EXPECT_EQ(RightsRows(scratch, u"Bob"_s), 7);
    EXPECT_EQ(RightsRows(scratch, u"bob"_s), 7);

    // Lets the deletion question be answered yes.
    prompter.setNextAnswer(true);
    ASSERT_TRUE(manager.DeleteUser(u"Bob"_s));
    EXPECT_FALSE(manager.FindUser(u"Bob"_s));
    EXPECT_TRUE(manager.FindUser(u"bob"_s));
    EXPECT_EQ(RightsRows(scratch, u"Bob"_s), 0);
    // Deletion removes the rights rows of the exact login only.
    EXPECT_EQ(RightsRows(scratch, u"bob"_s), 7);
}

TEST_F(UsersTest, ChangesKeepWhatOnlyTheAdministratorMayTouch)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-change"_s);
    ASSERT_TRUE(scratch.ok());
    RecordingPrompter prompter;
    const QString stored = TMd5Digest::DigestText(u"123456"_s);
    // Builds a change of one user whose password fields hold the stored digest unless a test
    // passes a new password.
    auto change = [&](const QString &name, const QString &password, bool usable) {
        TUserForm form;
        form.isNew = false;
        form.loginName = u"wulijuan"_s;
        form.name = name;
        form.password = form.confirmation = password;
        form.storedDigest = stored;
        form.unit = u"新单位"_s;
        form.usable = usable;
        return form;
    };
    TUserManager bureau(scratch.db(), {u"zhangsan"_s, u"001.002"_s}, prompter);
    // A non-administrator may not rename, and a new password is refused the same way.
    EXPECT_EQ(bureau.SubmitUser(change(u"改名"_s, stored, true)), TUserManager::kAdministratorFieldsMessage);
    EXPECT_EQ(bureau.SubmitUser(change(u"吴丽娟"_s, u"newpass"_s, true)), TUserManager::kAdministratorFieldsMessage);
    // Changing the unit and clearing the usable mark is allowed for the non-administrator.
    ASSERT_EQ(bureau.SubmitUser(change(u"吴丽娟"_s, stored, false)), QString());
    std::optional<TUserRow> row = bureau.FindUser(u"wulijuan"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Remark, u"新单位"_s);
    EXPECT_FALSE(row->Usable());
    EXPECT_EQ(row->Password, stored) << "untouched password fields keep the digest";
    // The organisation is kept even though the change form leaves it empty.
    EXPECT_EQ(row->OrgCode, u"001.002.001"_s);

    // A user out of sight cannot be changed.
    TUserForm other = change(u"陈静"_s, stored, true);
    other.loginName = u"chenjing"_s;
    // A user outside the viewer's reach is reported as unknown rather than refused.
    EXPECT_EQ(bureau.SubmitUser(other), TUserManager::UnknownUserMessage(u"chenjing"_s));
}

TEST_F(UsersTest, AFailurePartWayThroughLeavesNoHalfUserBehind)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-atomic"_s);
    ASSERT_TRUE(scratch.ok());
    // The fourth rights row of the new user fails, after the user row and three rights rows.
    scratch.exec(u"CREATE FUNCTION refuse_menu3() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF NEW.menuid = '3' AND NEW.userid = 'halfway' THEN RAISE EXCEPTION 'menu 3 refused'; END IF; "
                 "RETURN NEW; END $$"_s);
    // The trigger raises inside the insert sequence, so the manager must undo the user row and the
    // rights rows it has already written.
    scratch.exec(u"CREATE TRIGGER refuse_menu3 BEFORE INSERT ON MenuPurview FOR EACH ROW EXECUTE FUNCTION refuse_menu3()"_s);
    scratch.exec(u"CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF OLD.userid = 'chenjing' THEN RAISE EXCEPTION 'rights kept'; END IF; RETURN OLD; END $$"_s);
    scratch.exec(u"CREATE TRIGGER refuse_delete BEFORE DELETE ON MenuPurview FOR EACH ROW EXECUTE FUNCTION refuse_delete()"_s);
    // The prompter is built with true so the deletion below gets past its question, as the failure
    // message it expects requires.
    RecordingPrompter prompter(true);
    TUserManager manager(scratch.db(), kAdministrator, prompter);

    const QString message = manager.SubmitUser(NewUser(u"halfway"_s, u"001.002"_s));
    // The save-failure prefix is followed by the database's own error text.
    EXPECT_TRUE(message.startsWith(u"保存失败："_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"menu 3 refused"_s)) << message.toStdString();
    // Neither table keeps anything of the half-created user.
    EXPECT_EQ(scratch.count(u"select count(*) from PLATUSER where userid = 'halfway'"_s), 0);
    EXPECT_EQ(RightsRows(scratch, u"halfway"_s), 0);

    // A deletion whose second statement fails keeps the user and says so.
    EXPECT_FALSE(manager.DeleteUser(u"chenjing"_s));
    EXPECT_TRUE(prompter.last().text.startsWith(u"删除用户失败："_s)) << prompter.last().text.toStdString();
    // The failed deletion keeps the user row together with all seven rights rows.
    EXPECT_TRUE(manager.FindUser(u"chenjing"_s));
    EXPECT_EQ(RightsRows(scratch, u"chenjing"_s), 7);
}

TEST_F(UsersTest, DeletionRefusesSaysAndAsks)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"user-delete"_s);
    ASSERT_TRUE(scratch.ok());
    RecordingPrompter prompter;
    TUserManager manager(scratch.db(), {u"zhangsan"_s, u"001.002"_s}, prompter);

    struct Case
    {
        const char *label;
        QString login;
        bool answer;
        bool deleted;
        QStringList said;
    };
    // The cases share one manager and run in order: the "no" answer must come before the "yes" on
    // the same login, or that user would already be gone.
    const Case cases[] = {
        {"nothing chosen", QString(), true, false, {TUserManager::kChooseUserToDeleteMessage}},
        {"himself", u"zhangsan"_s, true, false, {TUserManager::kDeleteSelfMessage}},
        {"out of sight", u"chenjing"_s, true, false, {TUserManager::UnknownUserMessage(u"chenjing"_s)}},
        {"answered no", u"wulijuan"_s, false, false, {TUserManager::DeleteQuestion(u"wulijuan"_s)}},
        {"answered yes", u"wulijuan"_s, true, true, {TUserManager::DeleteQuestion(u"wulijuan"_s)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The recorded texts are cleared so that each case compares only what it said.
        prompter.clear();
        prompter.setDefaultAnswer(c.answer);
        EXPECT_EQ(manager.DeleteUser(c.login), c.deleted);
        EXPECT_EQ(prompter.texts(), c.said);
    }
    EXPECT_EQ(RightsRows(scratch, u"wulijuan"_s), 0);
    // The out-of-sight user was never deleted.
    EXPECT_EQ(scratch.count(u"select count(*) from PLATUSER where userid = 'chenjing'"_s), 1);
}
