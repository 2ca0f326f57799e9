/*
 * Tests the login path TUserLogin::Login against scratch copies of the user, organisation and log
 * tables, and also the pure rules in TAccessRules and ApplyVersionTypeOnShow. A login looks up the
 * typed identifier and checks the password as typed. On success it fills the TUser, the session
 * values read through Session() and the log's user, and the structure model and custom selection
 * are loaded once and kept. A refusal sends one message through the prompter and leaves the
 * session user empty. Because the session outlives a single login, cases clear it first.
 * LoadLoginValues is tested on its own.
 */
#include "tests/users/UsersFixture.h"

#include "users/AccessRules.h"
#include "users/UserLogin.h"

#include "common/DatabaseError.h"
#include "tests/support/doubles/RecordingPrompter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The refusal text is shared by every refused case and compared exactly.
const QString kRefused = QStringLiteral("用户名或密码不正确");

} // namespace

TEST_F(UsersTest, LoginAcceptsAndRefusesAsTheUserTableSays)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("login"));
    ASSERT_TRUE(scratch.ok());
    AddUser(scratch, QStringLiteral("Admin"), QStringLiteral("secret"), QStringLiteral("001.002"));
    AddUser(scratch, QStringLiteral("spacey"), QStringLiteral("pw "), QStringLiteral("001.001"));
    // Each added user stands for one refusal below: organisation code -1, the fifth AddUser
    // argument for disabled, and 001.003 for an organisation not in use.
    AddUser(scratch, QStringLiteral("nobody"), QStringLiteral("pw"), QStringLiteral("-1"));
    AddUser(scratch, QStringLiteral("disabled"), QStringLiteral("pw"), QStringLiteral("001.001"),
            QStringLiteral("1"));
    AddUser(scratch, QStringLiteral("dissolved"), QStringLiteral("pw"), QStringLiteral("001.003"));
    // LogOn gives the log the login writes to, and its GetUser is checked after each case.
    TLogMuti &log = LogOn(scratch);

    struct Case
    {
        const char *label;
        QString typedId;
        QString typedPassword;
        bool accepted;
        QString userLog{};   // stored identifier; login values follow it
        QString orgCode{};   // LoginOrgCode and User.PartyOrgID
        QString orgName{};
        QString parentOrg{};
        bool administrator = false;
    };
    const QString root = QStringLiteral("001");
    const QString rootName = QStringLiteral("中共青石县委员会");
    const QString bureau = QStringLiteral("001.002");
    const QString bureauName = QStringLiteral("中共青石县教育局总支部委员会");
    // Lowercase admin is the administrator, with the root organisation and an empty parent; the
    // added Admin is an ordinary bureau user whose parent is the root.
    const Case cases[] = {
        {"identifier in other case", u"ADMIN"_s, u"admin"_s, true, u"admin"_s, root, rootName, u""_s, true},
        {"stored Admin is ordinary", u"Admin"_s, u"secret"_s, true, u"Admin"_s, bureau, bureauName, root, false},
        {"ordinary user", u"zhangsan"_s, u"123456"_s, true, u"zhangsan"_s, bureau, bureauName, root, false},
        {"trailing space kept", u"spacey"_s, u"pw "_s, true, u"spacey"_s, u"001.001"_s, u"中共青石县城关镇委员会"_s, root, false},
        {"trailing space missing", u"spacey"_s, u"pw"_s, false},
        {"trailing space added", u"admin"_s, u"admin "_s, false},
        {"empty password", u"zhangsan"_s, u""_s, false},
        {"ORGCODE -1", u"nobody"_s, u"pw"_s, false},
        {"disabled user", u"disabled"_s, u"pw"_s, false},
        {"organisation not in use", u"dissolved"_s, u"pw"_s, false},
        {"unknown user", u"ghost"_s, u"pw"_s, false},
        {"quote in identifier", u"admin' OR '1'='1"_s, u"admin"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The session is shared by the whole process, so it is cleared first; otherwise a refused
        // case could see values left by the previous accepted case.
        Session().ClearLogin();
        TUser user;
        RecordingPrompter prompter;
        TUserLogin login(scratch.db(), user, prompter);
        EXPECT_EQ(login.Login(c.typedId, c.typedPassword), c.accepted);
        // LoginPassword keeps the typed text whatever the outcome, blanks included.
        EXPECT_EQ(user.LoginPassword, c.typedPassword);
        if (!c.accepted) {
            ASSERT_EQ(prompter.entries().size(), 1);
            EXPECT_EQ(prompter.last().text, kRefused);
            EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));
            EXPECT_TRUE(Session().LoginUserId.isEmpty());
            continue;
        }
        EXPECT_TRUE(prompter.isEmpty());
        EXPECT_EQ(user.UserLog, c.userLog);
        EXPECT_EQ(user.PartyOrgID, c.orgCode);
        EXPECT_EQ(user.OrgName, c.orgName);
        EXPECT_EQ(Session().LoginUserId, c.userLog);
        // The session's password is compared with user.Password, not with the typed text.
        EXPECT_EQ(Session().LoginUserPwd, user.Password);
        EXPECT_EQ(Session().LoginOrgCode, c.orgCode);
        EXPECT_EQ(Session().LoginOrgName, c.orgName);
        EXPECT_EQ(Session().LoginParentOrg, c.parentOrg);
        EXPECT_EQ(log.GetUser(), c.userLog);
        // Only the exact identifier admin counts as administrator, so the stored Admin does not.
        EXPECT_EQ(TAccessRules::IsAdministrator(user.UserLog), c.administrator);
    }
}

TEST_F(UsersTest, ARefusedLoginNamesTheTypedUserInTheLogAndWritesNoRow)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("loginlog"));
    ASSERT_TRUE(scratch.ok());
    TLogMuti &log = LogOn(scratch);
    const int rowsBefore = scratch.count(QStringLiteral("SELECT COUNT(*) FROM LOGINFO"));
    TUser user;
    RecordingPrompter prompter;
    // A refused login still sets the log's user to the typed name, but it writes no LOGINFO row
    // and loads no structure model.
    EXPECT_FALSE(TUserLogin(scratch.db(), user, prompter).Login(QStringLiteral("Mallory"), QStringLiteral("x")));
    EXPECT_EQ(log.GetUser(), QStringLiteral("Mallory"));
    EXPECT_EQ(scratch.count(QStringLiteral("SELECT COUNT(*) FROM LOGINFO")), rowsBefore);
    EXPECT_FALSE(LoginOpenStructure());
}

TEST_F(UsersTest, AdministratorWithoutRootOrganisationHasNone)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("loginnoroot"));
    ASSERT_TRUE(scratch.ok());
    // Setting USEFUL to '1' on the rows with an empty D0127 leaves the administrator with no root
    // organisation; the login still succeeds with empty organisation values.
    scratch.exec(QStringLiteral("UPDATE D01 SET USEFUL = '1' WHERE D0127 = ''"));
    TUser user;
    RecordingPrompter prompter;
    ASSERT_TRUE(TUserLogin(scratch.db(), user, prompter).Login(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(user.UserLog, QStringLiteral("admin"));
    EXPECT_TRUE(user.PartyOrgID.isEmpty());
    EXPECT_TRUE(user.OrgName.isEmpty());
    EXPECT_TRUE(Session().LoginOrgCode.isEmpty());
    EXPECT_TRUE(Session().LoginOrgName.isEmpty());
}

TEST_F(UsersTest, LoginValuesFollowTheAcceptedUserWhenIdentifiersDifferOnlyInCase)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("logincase"));
    ASSERT_TRUE(scratch.ok());
    // Same password as the administrator: only the stored case tells the two apart.
    AddUser(scratch, QStringLiteral("Admin"), QStringLiteral("admin"), QStringLiteral("001.002"));
    for (const QString &typed : {QStringLiteral("Admin"), QStringLiteral("admin")}) {
        SCOPED_TRACE(typed.toStdString());
        Session().ClearLogin();
        TUser user;
        RecordingPrompter prompter;
        ASSERT_TRUE(TUserLogin(scratch.db(), user, prompter).Login(typed, QStringLiteral("admin")));
        EXPECT_EQ(user.UserLog, typed);
        EXPECT_EQ(Session().LoginUserId, typed);
        // Typed admin reaches the administrator at 001 and typed Admin reaches the added user at
        // 001.002; with equal passwords, the exact case decides.
        EXPECT_EQ(Session().LoginOrgCode, typed == QLatin1String("admin") ? QStringLiteral("001")
                                                                           : QStringLiteral("001.002"));
    }
}

TEST_F(UsersTest, TheFirstLoginLoadsTheModelAndLaterLoginsKeepIt)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("loginmodel"));
    ASSERT_TRUE(scratch.ok());
    TUser user;
    RecordingPrompter prompter;
    TUserLogin login(scratch.db(), user, prompter);
    ASSERT_TRUE(login.Login(QStringLiteral("zhangsan"), QStringLiteral("123456")));
    // The first successful login loads both structures, and the selection is built over that same
    // model.
    const auto model = LoginOpenStructure();
    const auto selection = LoginCustomStructure();
    ASSERT_TRUE(model);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->Structure(), model);
    EXPECT_TRUE(model->FindTable(QStringLiteral("A01")));
    EXPECT_EQ(selection->BusinessCount(), 3);

    // A second login as another user returns the same pointers, so nothing was reloaded.
    ASSERT_TRUE(login.Login(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_EQ(LoginOpenStructure(), model);
    EXPECT_EQ(LoginCustomStructure(), selection);
}

TEST_F(UsersTest, AnOperatorTableThatCannotBeReadFailsTheLogin)
{
    REQUIRE_TEST_DATABASE();
    // The table is removed in one case and only its USERLOG column in the other; both times Login
    // throws DatabaseError instead of showing a refusal.
    const QString damages[] = {
        QStringLiteral("DROP TABLE SYS_OPERATE"),
        QStringLiteral("ALTER TABLE SYS_OPERATE DROP COLUMN USERLOG"),
    };
    for (const QString &damage : damages) {
        SCOPED_TRACE(damage.toStdString());
        ScratchConnection scratch(QStringLiteral("loginsysop"));
        ASSERT_TRUE(scratch.ok());
        scratch.exec(damage);
        TUser user;
        RecordingPrompter prompter;
        EXPECT_THROW(TUserLogin(scratch.db(), user, prompter).Login(QStringLiteral("admin"), QStringLiteral("admin")),
                     DatabaseError);
        // After the throw no structure is loaded, no session user is set and no message was shown.
        EXPECT_FALSE(LoginOpenStructure());
        EXPECT_FALSE(LoginCustomStructure());
        EXPECT_TRUE(Session().LoginUserId.isEmpty());
        EXPECT_TRUE(prompter.isEmpty());
    }
}

TEST(AccessRules, AdministratorAndServerMachine)
{
    struct AdminCase
    {
        QString userLog;
        bool administrator;
    };
    // Only the exact lowercase admin counts; other cases, a trailing blank or an empty name do
    // not.
    for (const AdminCase &c : {AdminCase{u"admin"_s, true}, AdminCase{u"Admin"_s, false},
                               AdminCase{u"ADMIN"_s, false}, AdminCase{u"admin "_s, false},
                               AdminCase{u""_s, false}}) {
        EXPECT_EQ(TAccessRules::IsAdministrator(c.userLog), c.administrator) << c.userLog.toStdString();
    }

    struct ServerCase
    {
        QString server;
        QString localIp;
        bool allowed;
    };
    const ServerCase servers[] = {
        {u"127.0.0.1"_s, u"192.168.1.20"_s, true},
        {u"192.168.1.20"_s, u"192.168.1.20"_s, true},
        {u"127.0.0.1"_s, u""_s, true},
        {u"192.168.1.21"_s, u"192.168.1.20"_s, false},
        {u"localhost"_s, u"192.168.1.20"_s, false},
        {u"(local)"_s, u"192.168.1.20"_s, false},
        {u" 127.0.0.1"_s, u"192.168.1.20"_s, false},
        {u""_s, u""_s, false},
    };
    for (const ServerCase &c : servers) {
        EXPECT_EQ(TAccessRules::IsServerMachine(c.server, c.localIp), c.allowed)
            << c.server.toStdString() << " / " << c.localIp.toStdString();
    }

    // The Check forms say nothing on success and send one message for each refusal, in call order.
    RecordingPrompter prompter;
    EXPECT_TRUE(TAccessRules::CheckAdministrator(QStringLiteral("admin"), prompter));
    EXPECT_TRUE(TAccessRules::CheckServerMachine(QStringLiteral("127.0.0.1"), QString(), prompter));
    EXPECT_TRUE(prompter.isEmpty());
    EXPECT_FALSE(TAccessRules::CheckAdministrator(QStringLiteral("Admin"), prompter));
    EXPECT_FALSE(TAccessRules::CheckServerMachine(QStringLiteral("(local)"), QStringLiteral("10.0.0.1"), prompter));
    EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("当前模块只有管理员可以进行维护"),
                                             QStringLiteral("当前操作必须在服务器端操作")}));

    // Both rules at once: the administrator is asked for first, and one refusal is said once.
    struct GateCase
    {
        bool administratorOnly;
        bool serverOnly;
        QString userLog;
        QString server;
        bool allowed;
        QStringList said;
    };
    const QString admin = QStringLiteral("当前模块只有管理员可以进行维护");
    const QString server = QStringLiteral("当前操作必须在服务器端操作");
    const GateCase gates[] = {
        {false, false, u"zhangsan"_s, u"(local)"_s, true, {}},
        {true, false, u"zhangsan"_s, u"127.0.0.1"_s, false, {admin}},
        {false, true, u"zhangsan"_s, u"(local)"_s, false, {server}},
        {true, true, u"zhangsan"_s, u"(local)"_s, false, {admin}},
        {true, true, u"admin"_s, u"(local)"_s, false, {server}},
        {true, true, u"admin"_s, u"10.0.0.1"_s, true, {}},
    };
    for (const GateCase &c : gates) {
        RecordingPrompter said;
        EXPECT_EQ(TAccessRules::Check(c.administratorOnly, c.serverOnly, c.userLog, c.server,
                                      QStringLiteral("10.0.0.1"), said),
                  c.allowed);
        EXPECT_EQ(said.texts(), c.said);
    }
}

TEST(VersionTypeOnShow, EveryKindButSingleBecomesANetworkClient)
{
    // Only vtSingle keeps its kind; every other kind, vtUnknown included, becomes vtNetWorkClient.
    const std::pair<TVersionType, TVersionType> cases[] = {
        {vtSingle, vtSingle},
        {vtNetWorkClient, vtNetWorkClient},
        {vtNetWorkServer, vtNetWorkClient},
        {vtArea, vtNetWorkClient},
        {vtUnknown, vtNetWorkClient},
    };
    for (const auto &[before, after] : cases) {
        TSystemInfo info;
        info.VersionType = before;
        TUserLogin::ApplyVersionTypeOnShow(info);
        EXPECT_EQ(info.VersionType, after) << VersionTypeName(before).toStdString();
    }
}

TEST_F(UsersTest, LoadLoginValuesReadsTheUserAndHisOrganisation)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(QStringLiteral("loginvalues"));
    ASSERT_TRUE(scratch.ok());
    AddUser(scratch, QStringLiteral("nobody"), QStringLiteral("pw"), QStringLiteral("-1"));
    AddUser(scratch, QStringLiteral("elsewhere"), QStringLiteral("pw"), QStringLiteral("009.999"));

    struct Case
    {
        const char *label;
        QString userId;
        QString userIdAfter;
        QString orgCode;
        QString orgName;
        QString parentOrg; // stays from the values before when the organisation is not found
    };
    // The marker value shows which of the session values LoadLoginValues overwrote.
    const QString before = QStringLiteral("(before)");
    const Case cases[] = {
        {"any case", u"ZhangSan"_s, u"zhangsan"_s, u"001.002"_s, u"中共青石县教育局总支部委员会"_s, u"001"_s},
        {"no organisation", u"nobody"_s, u"nobody"_s, u""_s, u""_s, before},
        {"organisation not found", u"elsewhere"_s, u"elsewhere"_s, u"009.999"_s, u""_s, before},
        {"unknown user keeps the values", u"ghost"_s, before, before, u""_s, before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TSession &session = Session();
        // The chained assignment sets all four session values to the marker.
        session.LoginUserId = session.LoginOrgCode = session.LoginOrgName = session.LoginParentOrg = before;
        LoadLoginValues(scratch.db(), c.userId);
        EXPECT_EQ(Session().LoginUserId, c.userIdAfter);
        EXPECT_EQ(Session().LoginOrgCode, c.orgCode);
        EXPECT_EQ(Session().LoginOrgName, c.orgName);
        EXPECT_EQ(Session().LoginParentOrg, c.parentOrg);
    }
}
