/*
 * Runs the command-line program's backup, verify, restore, tidy and initialise commands in one
 * fixed order on a private copy of the demo database, each step relying on what the earlier ones
 * left. The fixture writes a settings file and a registry file into a temporary folder and passes
 * both to the program through environment variables. Run adds the login and the matching password
 * for each user.
 */
#include "tests/apps/CliProcess.h"

#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// ledgerhall-cli's database commands on a private copy of the demo database.
class CliBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("cli_backup"));
        ASSERT_TRUE(m_scratch->ok());
        TestSettings settings;
        settings.database = m_scratch->name();
        const QString ini = settings.write(m_dir);
        ASSERT_FALSE(ini.isEmpty());
        const QString registry = m_dir.filePath(QStringLiteral("registry.reg"));
        // A registry export whose single value, home, points at the build's bin folder; the
        // program is given its path through MARROWFIELD_REGISTRY.
        ASSERT_TRUE(WriteFile(registry, "Windows Registry Editor Version 5.00\n\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]\n"
                                        "\"home\"=\"" MARROWFIELD_BINARY_DIR "/bin\"\n"));
        m_env = CliEnvironment();
        m_env.insert(QStringLiteral("MARROWFIELD_INI"), ini);
        m_env.insert(QStringLiteral("MARROWFIELD_REGISTRY"), registry);
        // Places the cache location given to the program inside the temporary folder.
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    }

    CliOutcome Run(const QString &user, const QStringList &arguments)
    {
        QProcessEnvironment env = m_env;
        // admin logs in with admin and any other user with 123456; the password goes through the
        // environment, never on the command line.
        env.insert(QStringLiteral("MARROWFIELD_PASSWORD"), user == QLatin1String("admin") ? QStringLiteral("admin") : QStringLiteral("123456"));
        return RunCli(QStringList{QStringLiteral("--user"), user} + arguments, {}, env);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed before the temporary folder is removed.
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QProcessEnvironment m_env;
};

TEST_F(CliBackup, BackupVerifyRestoreAndTidy)
{
    const QString file = path(QStringLiteral("county.dwbf"));
    struct Step
    {
        const char *label;
        const char *user;
        QStringList arguments;
        int exitCode;
        const char *outContains;
    };
    // The --out value has no extension and the program adds .dwbf, which the first step checks and
    // every later step uses through file. Restore and initialise without --yes exit 2, and
    // zhangsan gets 1 from both backup and initialise.
    const Step steps[] = {
        {"backup", "admin", {QStringLiteral("backup"), QStringLiteral("--out"), path(QStringLiteral("county"))}, 0, "county.dwbf"},
        {"verify", "admin", {QStringLiteral("verify-backup"), file}, 0, "A01\t"},
        {"verify a file that is none", "admin", {QStringLiteral("verify-backup"), path(QStringLiteral("cache"))}, 1, ""},
        {"restore unconfirmed", "admin", {QStringLiteral("restore"), file}, 2, ""},
        {"restore", "admin", {QStringLiteral("restore"), file, QStringLiteral("--yes")}, 0, ""},
        {"quick tidy", "admin", {QStringLiteral("tidy"), QStringLiteral("--quick")}, 0, "快速信息整理完成"},
        {"tidy", "admin", {QStringLiteral("tidy")}, 0, "信息整理完成"},
        {"initialise unconfirmed", "admin", {QStringLiteral("initialise")}, 2, ""},
        {"initialise by another user", "zhangsan", {QStringLiteral("initialise"), QStringLiteral("--yes")}, 1, ""},
        {"backup by another user", "zhangsan", {QStringLiteral("backup")}, 1, ""},
        {"initialise", "admin", {QStringLiteral("initialise"), QStringLiteral("--yes")}, 0, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        const CliOutcome outcome = Run(QString::fromUtf8(step.user), step.arguments);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << Describe(step.arguments, outcome);
        EXPECT_TRUE(outcome.out.contains(QString::fromUtf8(step.outContains))) << Describe(step.arguments, outcome);
    }
    // Every table agreed.
    const CliOutcome verified = Run(QStringLiteral("admin"), {QStringLiteral("verify-backup"), file});
    EXPECT_FALSE(verified.out.contains(QStringLiteral("不一致"))) << verified.out.toStdString();
}

} // namespace
