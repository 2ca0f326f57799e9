/*
 * Checks export-package and inspect-package on a private copy of the demo database. The fixture
 * writes a settings file, hands it and a cache location to the program through the environment,
 * and creates the out folder every export writes to. Run logs in only when given a user, and
 * Packages lists what that folder holds. One test exports an upload as an ordinary user and
 * inspects it without logging in. The other checks that refused exports write no package and that
 * admin can export a transfer.
 */
#include "tests/apps/CliProcess.h"

#include "tests/support/TestDatabase.h"
#include "tests/support/TestSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// export-package and inspect-package on a private copy of the demo database; the photos come
// from the test server's photo folder (its registry file).
class CliExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("cli_export"));
        ASSERT_TRUE(m_scratch->ok());
        TestSettings settings;
        settings.database = m_scratch->name();
        const QString ini = settings.write(m_dir);
        ASSERT_FALSE(ini.isEmpty());
        m_env = CliEnvironment();
        m_env.insert(QStringLiteral("MARROWFIELD_INI"), ini);
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        QDir().mkpath(out());
    }

    CliOutcome Run(const QString &user, const QStringList &arguments)
    {
        QProcessEnvironment env = m_env;
        // An empty user adds neither --user nor a password, for commands such as inspect-package
        // that run without logging in.
        if (!user.isEmpty())
            env.insert(QStringLiteral("MARROWFIELD_PASSWORD"),
                       user == QLatin1String("admin") ? QStringLiteral("admin") : QStringLiteral("123456"));
        return RunCli(user.isEmpty() ? arguments : QStringList{QStringLiteral("--user"), user} + arguments, {}, env);
    }
    QString out() const { return m_dir.filePath(QStringLiteral("out")); }
    // Hidden files count too, so an export that left even a dot-file behind would fail the empty
    // and single-file checks.
    QStringList Packages() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QProcessEnvironment m_env;
};

} // namespace

TEST_F(CliExport, UploadPrintsThePackageAndInspectShowsWhatItCarries)
{
    const CliOutcome upload = Run(QStringLiteral("zhangsan"), {QStringLiteral("export-package"), QStringLiteral("upload"),
                                                              QStringLiteral("--out"), out()});
    ASSERT_EQ(upload.exitCode, 0) << Describe({}, upload);
    // The program prints only the package path, so the trimmed output is that path.
    const QString package = upload.out.trimmed();
    EXPECT_TRUE(QFileInfo(package).isFile()) << package.toStdString();
    // The name carries 001.002, the organisation zhangsan's upload comes from.
    EXPECT_TRUE(QFileInfo(package).fileName().contains(QStringLiteral("_001.002_信息上报"))) << package.toStdString();
    EXPECT_EQ(Packages(), QStringList{QFileInfo(package).fileName()});

    // No database, no login.
    const CliOutcome inspect = Run(QString(), {QStringLiteral("inspect-package"), package});
    ASSERT_EQ(inspect.exitCode, 0) << Describe({}, inspect);
    // Each expected text is matched as a substring: header fields, the organisation count with one
    // named child, and set names.
    for (const char *expected : {"orgcode   001.002", "outtype   0", "psncount  6", "IVERSION  100", "organisations: 3",
                                 "  001.002.001  青石县第一中学党支部", "A01 ", "DLIFE "})
        EXPECT_TRUE(inspect.out.contains(QString::fromUtf8(expected))) << expected << "\n" << inspect.out.toStdString();
    // Passes if A01 appears either indented on a line of its own or followed by a space anywhere.
    EXPECT_TRUE(inspect.out.contains(QStringLiteral("\n  A01  ")) || inspect.out.contains(QStringLiteral("A01 "))) << inspect.out.toStdString();
}

TEST_F(CliExport, TheMainWindowsGatesAndTheUsersSubtreeHold)
{
    // 001.0021 begins with the text 001.002 but is a sibling, so a subtree test by plain string
    // prefix would let it through. Refusals by rule exit 1, while a bad KIND or a missing --out
    // exits 2.
    const struct
    {
        const char *label;
        const char *user;
        QStringList arguments;
        int exitCode;
        const char *errContains;
    } cases[] = {
        {"return outside the user's subtree", "zhangsan",
         {QStringLiteral("export-package"), QStringLiteral("return"), QStringLiteral("--org"), QStringLiteral("001.001"),
          QStringLiteral("--out"), out()},
         1, "not in the subtree"},
        {"a sibling sharing the code's text", "zhangsan",
         {QStringLiteral("export-package"), QStringLiteral("return"), QStringLiteral("--org"), QStringLiteral("001.0021"),
          QStringLiteral("--out"), out()},
         1, "not in the subtree"},
        {"transfer by another user", "zhangsan",
         {QStringLiteral("export-package"), QStringLiteral("transfer"), QStringLiteral("--org"), QStringLiteral("001.002.002"),
          QStringLiteral("--out"), out()},
         1, "administrator only"},
        {"unknown kind", "zhangsan", {QStringLiteral("export-package"), QStringLiteral("sideways"), QStringLiteral("--out"), out()},
         2, "KIND must be"},
        {"no folder", "zhangsan", {QStringLiteral("export-package"), QStringLiteral("upload")}, 2, "--out DIR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const CliOutcome outcome = Run(QString::fromUtf8(c.user), c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << Describe(c.arguments, outcome);
        EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(c.errContains))) << Describe(c.arguments, outcome);
    }
    // None of the refused runs left a file in the out folder.
    EXPECT_TRUE(Packages().isEmpty()) << Packages().join(u' ').toStdString();

    const CliOutcome transfer = Run(QStringLiteral("admin"), {QStringLiteral("export-package"), QStringLiteral("transfer"),
                                                              QStringLiteral("--org"), QStringLiteral("001.003"),
                                                              QStringLiteral("--no-photos"), QStringLiteral("--out"), out()});
    ASSERT_EQ(transfer.exitCode, 0) << Describe({}, transfer);
    // The transfer prints its package path, which ends in .sue.
    EXPECT_TRUE(transfer.out.trimmed().endsWith(QStringLiteral(".sue")));
    const CliOutcome again = Run(QStringLiteral("admin"), {QStringLiteral("export-package"), QStringLiteral("return"),
                                                           QStringLiteral("--org"), QStringLiteral("001.003"),
                                                           QStringLiteral("--out"), out()});
    // Returning 001.003 after transferring it exits 1 with the program's no-data message.
    EXPECT_EQ(again.exitCode, 1) << Describe({}, again);
    EXPECT_TRUE(again.err.contains(QStringLiteral("当前库中没有数据！"))) << Describe({}, again);
}
