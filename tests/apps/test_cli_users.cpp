/*
 * Drives the command-line program through a scripted run of user commands against a scratch copy
 * of the test database. Each Step is one process, with its own login password, optional new
 * password and standard input. Steps run in array order and build on each other: users added early
 * are listed, given rights, changed, logged in as and finally deleted, so removing or reordering
 * one breaks later ones. Each step checks its exit code, that its expected lines are among the
 * output lines, and that its expected text is in standard error. A last run checks that the bureau
 * user's listing holds only organisations below its own.
 */
#include "tests/apps/CliProcess.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// One run of a user command against the scratch copy: the login's password and the new one
// from the environment (a null new password: none in the environment), input on standard input.
struct Step
{
    const char *label;
    QStringList arguments;
    // Placed in MARROWFIELD_PASSWORD for every step, so logins are never answered from standard
    // input.
    const char *loginPassword;
    // Null leaves MARROWFIELD_NEW_PASSWORD unset, so the command must take the password from
    // input. A non-null value is set and later searched for in the output.
    const char *newPassword;
    // The steps that are asked for a password twice give both answers here, each ended by a
    // newline.
    QByteArray input;
    // As the steps use them: 0 on success, 1 where the program refuses, 2 where the arguments
    // themselves are wrong (no --org, menu 7).
    int exitCode;
    // Each must equal one whole non-empty output line; order and extra lines don't matter.
    QStringList outLines{}; // lines standard output holds
    // Left empty, it matches any standard error, since contains of an empty string is true.
    QString err{};          // text standard error holds
};

// Empty lines are dropped, so a trailing newline or a blank line never counts as a match.
QStringList OutLines(const CliOutcome &outcome)
{
    return outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(CliUsers, UsersRightsAndPasswordsFromTheTerminal)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch scratch(u"cli-users"_s);
    ASSERT_TRUE(scratch.ok());
    QTemporaryDir dir;
    TestSettings settings;
    // The settings file names the scratch database, so every step below writes to the copy.
    settings.database = scratch.name();
    const QString ini = settings.write(dir);
    ASSERT_FALSE(ini.isEmpty());

    const QString admin = u"admin"_s;
    const auto as = [&ini](const QString &user, QStringList arguments) {
        return QStringList{u"--user"_s, user, u"--ini"_s, ini} + arguments;
    };
    const QString bureau = u"中共青石县教育局总支部委员会"_s;
    // The passwords chain across steps: Bob gets first1 from the environment, bob gets second2
    // answered twice on input, Bob later logs in with first1 and changes to third3, and bob's
    // second2 fails only because an earlier step disabled him.
    const Step steps[] = {
        {"add with quotes", as(admin, {u"user-add"_s, u"Bob"_s, u"--name"_s, u"O'Brien"_s, u"--org"_s, u"001.002"_s,
                                       u"--unit"_s, u"St. Mary's"_s}),
         "admin", "first1", {}, 0, {}, u"user Bob added"_s},
        {"add the same name in other case, password asked twice", as(admin, {u"user-add"_s, u"bob"_s, u"--name"_s,
                                                                             u"bob"_s, u"--org"_s, u"001.002"_s}),
         "admin", nullptr, "second2\nsecond2\n", 0},
        {"exists", as(admin, {u"user-add"_s, u"Bob"_s, u"--name"_s, u"x"_s, u"--org"_s, u"001.002"_s}), "admin", "pw", {}, 1,
         {}, u"登录名[Bob]已存在！"_s},
        {"login name with a quote", as(admin, {u"user-add"_s, u"x'y"_s, u"--name"_s, u"x"_s, u"--org"_s, u"001.002"_s}),
         "admin", "pw", {}, 1, {}, u"登录名只能为数字和字母！"_s},
        {"party group", as(admin, {u"user-add"_s, u"grp"_s, u"--name"_s, u"x"_s, u"--org"_s, u"001.001.002.001"_s}),
         "admin", "pw", {}, 1, {}, u"党小组不可以创建用户"_s},
        {"blank at the edge", as(admin, {u"user-add"_s, u"edge"_s, u"--name"_s, u"x"_s, u"--org"_s, u"001.002"_s}),
         "admin", "pw ", {}, 1, {}, u"密码的开头和结尾不能有空格！"_s},
        {"confirmation differs", as(admin, {u"user-add"_s, u"twice"_s, u"--name"_s, u"x"_s, u"--org"_s, u"001.002"_s}),
         "admin", nullptr, "one\ntwo\n", 1, {}, u"两次输入的密码不一致"_s},
        {"no organisation", as(admin, {u"user-add"_s, u"noorg"_s, u"--name"_s, u"x"_s}), "admin", "pw", {}, 2, {},
         u"--name and --org are required"_s},
        {"list one organisation", as(admin, {u"user-list"_s, u"--org"_s, u"001.002"_s}), "admin", nullptr, {}, 0,
         {u"Bob\tO'Brien\t001.002\t"_s + bureau + u"\tSt. Mary's\tyes"_s,
          u"bob\tbob\t001.002\t"_s + bureau + u"\t\tyes"_s}},
        {"rights of a new user", as(admin, {u"rights-set"_s, u"Bob"_s, u"3"_s, u"access"_s}), "admin", nullptr, {}, 0, {},
         u"保存完成"_s},
        {"rights shown", as(admin, {u"rights-show"_s, u"Bob"_s}), "admin", nullptr, {}, 0,
         {u"Bob\t"_s + bureau + u"\tfull\tfull\tfull\taccess\tfull\tfull\tfull"_s}},
        {"no menu 7", as(admin, {u"rights-set"_s, u"Bob"_s, u"7"_s, u"full"_s}), "admin", nullptr, {}, 2, {},
         u"MENU is 0 to 6"_s},
        {"change disables", as(admin, {u"user-change"_s, u"bob"_s, u"--usable"_s, u"no"_s}), "admin", nullptr, {}, 0},
        {"Bob changes his password", as(u"Bob"_s, {u"password-change"_s}), "first1", "third3", {}, 0, {},
         u"密码修改成功"_s},
        {"Bob logs in with the new one", as(u"Bob"_s, {u"whoami"_s}), "third3", nullptr, {}, 0, {u"LoginUserId=Bob"_s}},
        {"a disabled user cannot log in", as(u"bob"_s, {u"whoami"_s}), "second2", nullptr, {}, 1, {},
         u"用户名或密码不正确"_s},
        {"a bureau user sees below him only", as(u"zhangsan"_s, {u"user-list"_s}), "123456", nullptr, {}, 0,
         {u"wulijuan\t吴丽娟\t001.002.001\t青石县第一中学党支部\t青石县第一中学党支部\tyes"_s}},
        {"nor may he delete the town's", as(u"zhangsan"_s, {u"user-delete"_s, u"chenjing"_s, u"--yes"_s}), "123456", nullptr,
         {}, 1, {}, u"用户[chenjing]不存在！"_s},
        {"deletion unanswered is no", as(admin, {u"user-delete"_s, u"Bob"_s}), "admin", nullptr, {}, 1, {},
         u"确定要删除用户'Bob'吗"_s},
        {"deletion answered", as(admin, {u"user-delete"_s, u"Bob"_s, u"--yes"_s}), "admin", nullptr, {}, 0, {},
         u"user Bob deleted"_s},
        {"deleted", as(admin, {u"rights-show"_s, u"Bob"_s}), "admin", nullptr, {}, 1, {}, u"用户[Bob]不存在！"_s},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        QProcessEnvironment env = CliEnvironment();
        // Removed before anything else, so whether a new password is present depends only on the
        // step, not on CliEnvironment.
        env.remove(u"MARROWFIELD_NEW_PASSWORD"_s);
        env.insert(u"MARROWFIELD_PASSWORD"_s, QString::fromUtf8(step.loginPassword));
        if (step.newPassword)
            env.insert(u"MARROWFIELD_NEW_PASSWORD"_s, QString::fromUtf8(step.newPassword));
        const CliOutcome outcome = RunCli(step.arguments, step.input, env);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << Describe(step.arguments, outcome);
        for (const QString &line : step.outLines)
            EXPECT_TRUE(OutLines(outcome).contains(line)) << line.toStdString() << "\n" << Describe(step.arguments, outcome);
        EXPECT_TRUE(outcome.err.contains(step.err)) << Describe(step.arguments, outcome);
        // Only a non-empty new password is searched for, because an empty one would be found in
        // any text.
        if (step.newPassword && *step.newPassword) {
            const QString secret = QString::fromUtf8(step.newPassword);
            EXPECT_FALSE(outcome.out.contains(secret) || outcome.err.contains(secret)) << "a password is never said";
        }
    }

    // Only users below the bureau were listed for its user.
    const CliOutcome listed = RunCli(as(u"zhangsan"_s, {u"user-list"_s}), {}, [] {
        QProcessEnvironment env = CliEnvironment();
        env.insert(u"MARROWFIELD_PASSWORD"_s, u"123456"_s);
        return env;
    }());
    // The third tab-separated field is the organisation code, and it must start with "001.002.",
    // i.e. lie strictly below the bureau. An empty listing passes this loop; the matching step
    // above requires at least one line.
    for (const QString &line : OutLines(listed))
        EXPECT_TRUE(line.section(u'\t', 2, 2).startsWith(u"001.002."_s)) << line.toStdString();
}
