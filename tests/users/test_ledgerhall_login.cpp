/*
 * Launches the built GUI program and the command-line tool as child processes and checks their
 * exit codes and what they print. Installation copies the GUI program into a temporary folder with
 * a settings file and its pictures, then runs it offscreen with prompts sent to standard error.
 * The first test adds two users with unusual passwords to a scratch database and logs in through
 * command-line arguments. The second passes --user to the command-line tool and takes the password
 * from the environment or from standard input.
 */
#include "tests/common/DataModuleFixture.h"
#include "tests/support/TestDatabase.h"

#include "common/MD5_2.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// exitCode stays -1 when the process did not end normally.
struct Outcome
{
    int exitCode = -1;
    QString err;
};

// The program copied into a folder of its own beside a statistics.ini for the database, with
// messages on standard error and a private runtime folder for the single-instance lock.
class Installation
{
public:
    // Readiness needs the binary copy, a written settings file and a valid runtime folder; the
    // picture copy is left out, since it is optional.
    explicit Installation(const TestSettings &settings)
    {
        m_program = m_dir.filePath(QStringLiteral("Ledgerhall"));
        const QString built = QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/Ledgerhall");
        m_ready = QFile::copy(built, m_program) && !settings.write(m_dir).isEmpty() && m_runtime.isValid();
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
        CopyPictures(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/Picture"), m_dir.filePath(QStringLiteral("Picture")));
    }

    bool ready() const { return m_ready; }

    // Each call starts a new process in the installation folder, so the single-instance lock in
    // the private runtime folder sees no earlier run that is still alive.
    Outcome run(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = ProgramEnvironment(); // the statistics.ini beside it
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("MARROWFIELD_PROMPTER"), QStringLiteral("stderr"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, arguments);
        Outcome o;
        // EXPECT rather than ASSERT, so a hung run is reported and its output is still collected.
        EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
        o.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Standard error comes first, then standard output, so the checks find a message on either
        // stream.
        o.err = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        return o;
    }

private:
    // The main window loads its pictures from the program folder, when the build ships them.
    static void CopyPictures(const QString &from, const QString &to)
    {
        // When the build ships no picture folder, nothing is created. Only plain files are copied;
        // subfolders are not.
        const QDir source(from);
        if (!source.exists())
            return;
        QDir().mkpath(to);
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), QDir(to).filePath(name));
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QString m_program;
    bool m_ready = false;
};

} // namespace

// The users are inserted through a separate connection, which is closed and removed before the
// program opens the same database.
TEST(LedgerhallLogin, LogsInFromTheCommandLineOrEndsWithTheMessage)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch scratch(QStringLiteral("lhlogin"));
    ASSERT_TRUE(scratch.ok());
    {
        QSqlDatabase db = TestDatabase::open(QStringLiteral("lhlogin-users"), scratch.name());
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO PLATUSER (USERID, USERNAME, USERPWD, ORGCODE, USEFUL) "
                                      "VALUES (?, ?, ?, '001.001', '0')"));
        // "blank" has an empty password and "spacey" one ending in a blank; each user's name is
        // the same as its id.
        for (const auto &[userId, password] : {std::pair{"blank", ""}, std::pair{"spacey", "pw "}}) {
            insert.addBindValue(QString::fromLatin1(userId));
            insert.addBindValue(QString::fromLatin1(userId));
            // The stored value is the digest that the program compares against, not the password
            // itself.
            insert.addBindValue(TMd5Digest::DigestText(QString::fromLatin1(password)));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lhlogin-users"));
    TestSettings settings;
    settings.database = scratch.name();
    Installation installation(settings);
    ASSERT_TRUE(installation.ready());

    const QString refused = QStringLiteral("提示: 用户名或密码不正确");
    const QString mainWindow = QStringLiteral("窗口: Marrowfield（系统工具）   (IP:127.0.0.1)");
    const struct
    {
        QStringList arguments;
        int exitCode;
        bool refusedMessage;
    } cases[] = {
        {{u"admin"_s, u"admin"_s}, 0, false},
        {{u"ADMIN"_s, u"admin"_s}, 0, false},
        {{u"admin"_s, u"wrong"_s}, 1, true},
        {{u"zhangsan"_s}, 1, true},          // one argument: the password is empty
        {{u"blank"_s}, 0, false},            // ... which is this user's password
        {{u"spacey"_s, u"pw "_s}, 0, false},    // the password as typed, blank included
        {{u"spacey"_s, u"pw"_s}, 1, true},
    };
    // The cases run one after another against the same installation and database.
    for (const auto &c : cases) {
        const Outcome o = installation.run(c.arguments);
        // The arguments joined with '|' label each failed expectation.
        const std::string label = c.arguments.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(o.exitCode, c.exitCode) << label << ": " << o.err.toStdString();
        EXPECT_EQ(o.err.contains(refused), c.refusedMessage) << label << ": " << o.err.toStdString();
        EXPECT_FALSE(o.err.contains(QStringLiteral("窗口: 用户登录"))) << label; // never shown
        // A login, and only a login, brings up the main window.
        EXPECT_EQ(o.err.contains(mainWindow), c.exitCode == 0) << label << ": " << o.err.toStdString();
    }

    // Without arguments the login window is what waits for the user.
    const Outcome shown = installation.run({});
    // The bare run must also exit with 0, even though no login took place.
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.err.contains(QStringLiteral("窗口: 用户登录"))) << shown.err.toStdString();
    EXPECT_FALSE(shown.err.contains(mainWindow)); // closing the login window ends the program
}

// Unlike the GUI program, this tool never takes the password as an argument. The password comes
// from MARROWFIELD_PASSWORD, or from standard input when that variable is absent.
TEST(LedgerhallCli, LogsInAsTheSystemToolsDoWithoutAPasswordOnTheCommandLine)
{
    REQUIRE_TEST_DATABASE();
    QTemporaryDir dir;
    // One settings file serves every case in this test.
    const QString ini = TestSettings().write(dir);
    ASSERT_FALSE(ini.isEmpty());

    const struct
    {
        const char *label;
        QStringList arguments;
        const char *environmentPassword; // null: none, the password comes from the input
        QByteArray input;
        int exitCode;
        QStringList out;
        QString err;
    } cases[] = {
        {"administrator", {u"--user"_s, u"ADMIN"_s, u"whoami"_s}, "admin", {}, 0,
         {u"LoginUserId=admin"_s, u"LoginOrgCode=001"_s, u"LoginOrgName=中共青石县委员会"_s, u"administrator=yes"_s,
          u"serverMachine=yes"_s}, {}},
        {"ordinary user from the input", {u"--user"_s, u"zhangsan"_s, u"whoami"_s}, nullptr, "123456\n", 0,
         {u"LoginUserId=zhangsan"_s, u"LoginOrgCode=001.002"_s, u"LoginParentOrg=001"_s, u"administrator=no"_s}, {}},
        {"wrong password", {u"--user"_s, u"admin"_s, u"whoami"_s}, "Wrong-4711", {}, 1, {}, u"提示: 用户名或密码不正确"_s},
        {"empty password", {u"--user"_s, u"admin"_s, u"whoami"_s}, "", {}, 1, {}, u"提示: 用户名或密码不正确"_s},
        {"no login", {u"whoami"_s}, "admin", {}, 2, {}, u"needs a login"_s},
        {"option without value", {u"--user"_s}, "admin", {}, 2, {}, u"--user needs a value"_s},
        {"check-connection stays login-free", {u"--user"_s, u"admin"_s, u"check-connection"_s}, "admin", {}, 2,
         {}, u"takes no login"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited variable is removed, so only the case's own value, if any, reaches the
        // tool.
        env.remove(QStringLiteral("MARROWFIELD_PASSWORD"));
        if (c.environmentPassword)
            env.insert(QStringLiteral("MARROWFIELD_PASSWORD"), QString::fromUtf8(c.environmentPassword));
        process.setProcessEnvironment(env);
        QStringList arguments = c.arguments;
        // --ini is added only when there is more than one argument, so the one-argument cases test
        // argument handling without a settings file.
        if (arguments.size() > 1)
            arguments = QStringList{QStringLiteral("--ini"), ini} + arguments;
        process.start(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/ledgerhall-cli"), arguments);
        // The input is written and then standard input is closed, so a tool reading the password
        // sees the end of input after it.
        ASSERT_TRUE(process.waitForStarted());
        process.write(c.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        // Each expected line must match a whole line of standard output, not just part of one.
        for (const QString &line : c.out) {
            EXPECT_TRUE(out.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << " in\n"
                                                                     << out.toStdString();
        }
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        // (A refused password is no part of what the program says; "admin" is also a name.)
        if (c.exitCode == 1 && c.environmentPassword && *c.environmentPassword) {
            // Checked only for a refused, non-empty password, here "Wrong-4711"; the
            // empty-password case is skipped.
            EXPECT_FALSE(QString(out + err).contains(QString::fromUtf8(c.environmentPassword)));
        }
        // The program's output must not contain this digest text.
        EXPECT_FALSE(out.contains(QStringLiteral("21232f297a57a5a743894a0e4a801fc3"))); // no digest either
    }
}
