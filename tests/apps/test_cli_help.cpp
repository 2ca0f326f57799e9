/*
 * Checks the command-line program's help text, its usage errors, and where it sends results and
 * messages, running it as a child process with no database. kCommands fixes the commands and their
 * order, and listedCommands cuts the commands section out of the help so the two can be compared.
 * Every command is then asked for its usage three ways. Further tests feed wrong command lines
 * that must exit 2, check digest, scramble and unscramble output byte for byte, and write settings
 * files with --ini on either side of the command name.
 */
#include "tests/apps/CliProcess.h"

#include "common/GbkText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Order matters: the help's list is compared with this one by EXPECT_EQ, so a command added,
// dropped or moved in the help must be changed here in the same place.
const QStringList kCommands = {
    QStringLiteral("help"),           QStringLiteral("check-connection"), QStringLiteral("whoami"),
    QStringLiteral("scramble"),       QStringLiteral("unscramble"),       QStringLiteral("write-settings"),
    QStringLiteral("digest"),         QStringLiteral("archive-pack"),     QStringLiteral("archive-unpack"),
    QStringLiteral("recordset-show"), QStringLiteral("manifest"),
    QStringLiteral("user-list"),      QStringLiteral("user-add"),         QStringLiteral("user-change"),
    QStringLiteral("user-delete"),    QStringLiteral("rights-show"),      QStringLiteral("rights-set"),
    QStringLiteral("password-change"),
    QStringLiteral("backup"),         QStringLiteral("restore"),          QStringLiteral("verify-backup"),
    QStringLiteral("tidy"),           QStringLiteral("initialise"),
    QStringLiteral("infoset-list"),   QStringLiteral("infoset-show"),     QStringLiteral("infoset-edit"),
    QStringLiteral("infoitem-edit"),  QStringLiteral("codeset-list"),     QStringLiteral("codeset-create"),
    QStringLiteral("code-list"),      QStringLiteral("code-add"),         QStringLiteral("code-edit"),
    QStringLiteral("code-delete"),    QStringLiteral("fee-start-date"),   QStringLiteral("report-usage"),
    QStringLiteral("receive-predecessor"),
    QStringLiteral("send-infosets"),  QStringLiteral("receive-infosets"),
    QStringLiteral("export-package"), QStringLiteral("inspect-package"),
    QStringLiteral("export-increment"), QStringLiteral("receive-collect"),
    QStringLiteral("receive-package"),
};

// The names in the "commands:" section of the program's help.
QStringList listedCommands(const QString &help)
{
    // The section runs from the line 'commands:' up to the line 'exit codes:'. If either is
    // missing, or they come in the wrong order, the result is empty and the comparison fails.
    const qsizetype start = help.indexOf(QStringLiteral("\ncommands:\n"));
    const qsizetype end = help.indexOf(QStringLiteral("\nexit codes:\n"));
    if (start < 0 || end < start)
        return {};
    // Only lines with exactly two spaces, a lower-case name and two more spaces count. For
    // example, '  digest  text' gives digest, while a deeper-indented continuation line fails
    // because its third character is a space. The expression is static, so it is compiled once.
    static const QRegularExpression entry(QStringLiteral("^  ([a-z-]+)  "),
                                          QRegularExpression::MultilineOption);
    QStringList names;
    // The search runs on the section only, so names in other parts of the help are not picked up.
    auto it = entry.globalMatch(help.mid(start, end - start));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

} // namespace

TEST(CliHelp, TheProgramsHelpListsEveryCommandAndTheNamedExitCodes)
{
    const CliOutcome help = RunCli({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    // Help that is asked for is a result: it goes to standard output, with nothing on standard
    // error.
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    EXPECT_EQ(listedCommands(help.out), kCommands) << help.out.toStdString();
    // Each code must appear with its name, a two-space indent and a trailing space.
    for (const QString &code : {QStringLiteral("  0 ok "), QStringLiteral("  1 failed "),
                                QStringLiteral("  2 usage "), QStringLiteral("  3 unstorable ")})
        EXPECT_TRUE(help.out.contains(code)) << code.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("[login] the login values"))) << "whoami's gate";

    // Asked for, the help is a result; given nothing to do, the program says the same as a
    // usage error.
    for (const QStringList &same : {QStringList{QStringLiteral("-h")}, QStringList{QStringLiteral("help")},
                                    QStringList{QStringLiteral("--ini"), QStringLiteral("x.ini"),
                                                QStringLiteral("--help")}}) {
        // -h, help, and --help after a global option all print the same text as --help, with exit
        // 0.
        const CliOutcome o = RunCli(same);
        EXPECT_EQ(o.exitCode, 0) << Describe(same, o);
        EXPECT_EQ(o.out, help.out) << Describe(same, o);
    }
    // With no arguments, the same text goes to standard error instead, and the exit code is the
    // usage error's 2.
    const CliOutcome bare = RunCli({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.out.isEmpty());
    EXPECT_EQ(bare.err, help.out);
}

TEST(CliHelp, EveryCommandTellsItsUsageBothWays)
{
    for (const QString &name : kCommands) {
        SCOPED_TRACE(name.toStdString());
        const CliOutcome byHelp = RunCli({QStringLiteral("help"), name});
        ASSERT_EQ(byHelp.exitCode, 0) << byHelp.err.toStdString();
        EXPECT_TRUE(byHelp.err.isEmpty()) << byHelp.err.toStdString();
        // section(..., 0, 0) is the text before the first line end, which is the usage line.
        const QString firstLine = byHelp.out.section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(firstLine.startsWith(QStringLiteral("usage: ledgerhall-cli ")));
        // The space ties the match to the start of a word.
        EXPECT_TRUE(firstLine.contains(QLatin1Char(' ') + name)) << firstLine.toStdString();
        // Every command's usage carries the login line, the options section, the --ini option and
        // the exit codes.
        for (const QString &section : {QStringLiteral("\nlogin: "), QStringLiteral("\noptions:\n"),
                                       QStringLiteral("--ini PATH"), QStringLiteral("\nexit codes:\n")})
            EXPECT_TRUE(byHelp.out.contains(section)) << section.toStdString() << " in\n"
                                                       << byHelp.out.toStdString();
        // Only the commands that log in name --user in their usage.
        // Every command logs in except these, which work on files and texts only.
        static const QStringList offline = {
            QStringLiteral("help"),    QStringLiteral("check-connection"), QStringLiteral("scramble"),
            QStringLiteral("unscramble"), QStringLiteral("write-settings"), QStringLiteral("digest"),
            QStringLiteral("archive-pack"), QStringLiteral("archive-unpack"), QStringLiteral("recordset-show"),
            QStringLiteral("manifest"), QStringLiteral("inspect-package"),
        };
        // A command not in offline logs in, so its usage line must name --user NAME, and an
        // offline command's usage line must not.
        const bool logsIn = !offline.contains(name);
        EXPECT_EQ(firstLine.contains(QStringLiteral("--user NAME")), logsIn) << firstLine.toStdString();

        for (const QString &flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            // The flag after the command name gives the same text as 'help NAME', with exit 0.
            const CliOutcome byFlag = RunCli({name, flag});
            EXPECT_EQ(byFlag.exitCode, 0) << byFlag.err.toStdString();
            EXPECT_EQ(byFlag.out, byHelp.out);
        }
    }
}

TEST(CliHelp, AWrongCommandLineAnswersTwoAndSaysWhyOnStandardError)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("statistics.ini"));
    // iniBytes lives to the end of the test, so the constData() pointers used in the cases stay
    // valid.
    const QByteArray iniBytes = ini.toUtf8();
    const char *const digestUsage = "usage: ledgerhall-cli [--ini PATH] digest [TEXT]";
    const struct
    {
        const char *label;
        QStringList arguments;
        std::initializer_list<const char *> err;
        // Set only for cases that need the password variable present; null adds nothing to the
        // environment.
        const char *databasePassword = nullptr;
    } cases[] = {
        {"unknown command", Args({"frobnicate"}), {"unknown command 'frobnicate'", "help lists the commands"}},
        {"help for an unknown command", Args({"help", "frobnicate"}), {"unknown command 'frobnicate'"}},
        {"unknown global option", Args({"--verbose", "digest", "x"}), {"unknown option '--verbose'"}},
        {"global option without its value", Args({"--ini"}), {"--ini needs a value"}},
        {"no command after the options", Args({"--ini", "x.ini"}), {"no command"}},
        {"unknown option of the command", Args({"digest", "--bogus"}), {"Unknown option 'bogus'", digestUsage}},
        {"command option without its value", Args({"digest", "x", "--ini"}), {"Missing value after '--ini'"}},
        {"missing argument", Args({"manifest"}), {"FILE is missing", "ledgerhall-cli help manifest"}},
        {"one argument too many", Args({"manifest", "a", "b"}), {"unexpected argument 'b'"}},
        {"--ini before and after the command", Args({"--ini", "a.ini", "digest", "--ini", "b.ini", "x"}),
         {"--ini given twice", digestUsage}},
        {"a login for a command without one", Args({"--user", "admin", "digest", "x"}), {"'digest' takes no login"}},
        {"level out of range", Args({"archive-pack", "folder", "archive", "9"}), {"LEVEL is 1, 2, 3 or 4"}},
        {"level not a number", Args({"archive-pack", "folder", "archive", "fast"}), {"LEVEL is 1, 2, 3 or 4"}},
        {"text that is no hexadecimal", Args({"scramble", "--hex", "zz"}), {"TEXT is not hexadecimal"}},
        {"text GBK cannot hold", Args({"scramble", "\U0001F600"}), {"GBK cannot store"}},
        {"settings without a file to write", Args({"write-settings", "--server", "h"}), {"needs --ini PATH"},
         "secret"},
        {"settings without a database password", Args({"write-settings", "--ini", iniBytes.constData()}),
         {"MARROWFIELD_DB_PASSWORD is not set"}},
        {"unknown setting", Args({"write-settings", "--ini", iniBytes.constData(), "--colour", "red"}),
         {"Unknown option 'colour'"}, "secret"},
        // A line break would end the settings line early, and the value would come back cut.
        {"a setting with a line break", Args({"write-settings", "--ini", iniBytes.constData(), "--server", "db\nhost"}),
         {"--server holds a line break"}, "secret"},
        {"a setting with a carriage return", Args({"write-settings", "--ini", iniBytes.constData(), "--database", "A\r"}),
         {"--database holds a line break"}, "secret"},
        {"a password with a line break", Args({"write-settings", "--ini", iniBytes.constData()}),
         {"MARROWFIELD_DB_PASSWORD holds a line break"}, "pass\nword"},
    };
    // Among the write-settings cases, only the one about the missing variable leaves it unset, so
    // each of the others fails for its own named reason. A character GBK cannot hold is a usage
    // error for scramble but only a warning for digest, as the output test shows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QProcessEnvironment env = CliEnvironment();
        if (c.databasePassword)
            env.insert(QStringLiteral("MARROWFIELD_DB_PASSWORD"), QString::fromUtf8(c.databasePassword));
        const CliOutcome o = RunCli(c.arguments, {}, env);
        // Every wrong command line exits 2 and prints nothing on standard output.
        EXPECT_EQ(o.exitCode, 2) << Describe(c.arguments, o);
        EXPECT_TRUE(o.out.isEmpty()) << Describe(c.arguments, o);
        // All listed parts must appear, such as both the error and the hint to run help.
        for (const char *part : c.err)
            EXPECT_TRUE(o.err.contains(QString::fromUtf8(part))) << part << "\n" << Describe(c.arguments, o);
    }
    // Several cases name this file with --ini, and none may create it.
    EXPECT_FALSE(QFile::exists(ini)) << "a refused write-settings wrote the file";
}

TEST(CliOutput, ResultsGoToStandardOutputAndMessagesToStandardError)
{
    // The expected output of digest for the text admin, with one line end.
    const char *const adminDigest = "21232f297a57a5a743894a0e4a801fc3\n";
    const struct
    {
        const char *label;
        QStringList arguments;
        QByteArray input;
        const char *out; // null: some digest
        const char *err; // null: nothing at all on standard error
    } cases[] = {
        {"text from the command line", Args({"digest", "admin"}), {}, adminDigest, nullptr},
        {"text from the input", Args({"digest"}), "admin\r\n", adminDigest, nullptr},
        {"'-' for the input", Args({"digest", "-"}), "admin\n", adminDigest, nullptr},
        // Every command takes --ini, before or after its name, whether it reads settings or not.
        {"--ini before the command", Args({"--ini", "none.ini", "digest", "admin"}), {}, adminDigest, nullptr},
        {"--ini after the command", Args({"digest", "--ini=none.ini", "admin"}), {}, adminDigest, nullptr},
        {"a text that starts with a dash", Args({"digest", "--", "-x"}), {}, nullptr, nullptr},
        {"a warning beside the result", Args({"digest", "\U0001F600"}), {}, nullptr,
         "warning: characters GBK cannot hold"},
        {"an option of the command", Args({"scramble", "--hex", "6162"}), {}, "5756\n", nullptr},
        {"the way back", Args({"unscramble", "5756", "--hex"}), {}, "6162\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // c.input is fed to standard input. 'admin\r\n' and 'admin\n' give the same digest as the
        // argument admin, so a trailing line end is dropped before digesting.
        const CliOutcome o = RunCli(c.arguments, c.input);
        EXPECT_EQ(o.exitCode, 0) << Describe(c.arguments, o);
        if (c.out) {
            EXPECT_EQ(o.out, QString::fromUtf8(c.out)) << Describe(c.arguments, o);
        } else {
            // Without a fixed expectation, the output must still be exactly 32 lower-case
            // hexadecimal digits and one line end. This covers '-x', which is taken as text after
            // '--', and a character GBK cannot hold, which digest accepts with a warning.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\n$")).match(o.out).hasMatch())
                << Describe(c.arguments, o);
        }
        if (!c.err) {
            EXPECT_TRUE(o.err.isEmpty()) << Describe(c.arguments, o);
        } else {
            EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.err))) << Describe(c.arguments, o);
        }
    }
}

TEST(CliSettings, WriteSettingsTakesItsFileBeforeOrAfterTheCommand)
{
    QTemporaryDir dir;
    QProcessEnvironment env = CliEnvironment();
    env.insert(QStringLiteral("MARROWFIELD_DB_PASSWORD"), QStringLiteral("Pass-4711"));
    const QStringList settings = {QStringLiteral("--server"), QStringLiteral("10.0.0.7"),
                                  QStringLiteral("--port=5999"), QStringLiteral("--database"),
                                  QStringLiteral("COUNTY")};
    const QString after = dir.filePath(QStringLiteral("after.ini"));
    const QString before = dir.filePath(QStringLiteral("before.ini"));
    // The first form is the one the cluster scripts use.
    const QStringList afterArgs = QStringList{QStringLiteral("write-settings"), QStringLiteral("--ini"), after} + settings;
    const QStringList beforeArgs = QStringList{QStringLiteral("--ini"), before, QStringLiteral("write-settings")} + settings;
    // Both argument orders run with the same settings, so the two files can be compared byte for
    // byte.
    for (const QStringList &arguments : {afterArgs, beforeArgs}) {
        const CliOutcome o = RunCli(arguments, {}, env);
        EXPECT_EQ(o.exitCode, 0) << Describe(arguments, o);
        EXPECT_TRUE(o.out.isEmpty() && o.err.isEmpty()) << Describe(arguments, o);
    }
    QFile a(after);
    QFile b(before);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray written = a.readAll();
    EXPECT_EQ(written, b.readAll());
    // LogId=ADMIN is written even though no option gave it.
    for (const char *line : {"ServerName=10.0.0.7", "PORT=5999", "Database=COUNTY", "LogId=ADMIN"})
        EXPECT_TRUE(written.contains(line)) << line << " in\n" << written.toStdString();
    EXPECT_FALSE(written.contains("Pass-4711")) << "the password is stored scrambled";
    // Neither group nor others may read the file that holds the scrambled database password.
    EXPECT_EQ(a.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// What scramble writes, unscramble reads back from a pipe: the scrambled bytes may hold any
// value, line ends among them, so "-" takes standard input whole, not as a line of text.
TEST(CliOutput, ScrambledTextComesBackThroughAPipe)
{
    const struct
    {
        const char *label;
        const char *text;
    } cases[] = {
        {"plain letters", "admin"},
        {"bytes above 0x7f in the scrambled form", "Pass-4711"},
        {"a line end inside the scrambled form", "aaa!aa"},
        {"a line end at the end of the scrambled form", "aaaaaaaaG"},
        {"Chinese text (GBK bytes)", "口令-Zq9!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList scramble = Args({"scramble", c.text});
        // ASSERT stops the test at the first text that fails to scramble, since unscramble would
        // then have nothing to read.
        const CliOutcome scrambled = RunCli(scramble);
        ASSERT_EQ(scrambled.exitCode, 0) << Describe(scramble, scrambled);
        const QStringList unscramble = Args({"unscramble", "-"});
        // outBytes passes the raw bytes on, so any line end in the scrambled form reaches
        // unscramble unchanged.
        const CliOutcome plain = RunCli(unscramble, scrambled.outBytes);
        EXPECT_EQ(plain.exitCode, 0) << Describe(unscramble, plain);
        // The result is compared as bytes with the text's GBK encoding, since unscramble gives
        // back the bytes scramble was given.
        EXPECT_EQ(plain.outBytes, GbkText::encode(QString::fromUtf8(c.text))) << Describe(unscramble, plain);
        EXPECT_TRUE(plain.err.isEmpty()) << Describe(unscramble, plain);
    }
}
