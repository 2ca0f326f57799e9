// Splitting the archiver's command lines and starting programs hidden.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/ArchiverCommandLine.h"
#include "packages/format/archive/FileCompress.h"
#include "tests/support/CaseName.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

// One splitting case: a label that becomes the test name, the raw command line, and the words
// expected from it.
struct SplitCase
{
    const char *name;
    const char *line;
    QStringList words;
};

// When a case fails, gtest prints the raw line instead of the struct's bytes.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.line;
}

class ArchiverCommandLineTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(ArchiverCommandLineTest, Splits)
{
    // Splitting alone keeps the -hp word whole with its value; the password is moved out only when
    // a program is started.
    EXPECT_EQ(SplitArchiverCommandLine(QString::fromUtf8(GetParam().line)), GetParam().words);
}

// CaseName turns each label into a valid test name. In the tabs case, "" gives an empty word, x"y
// z"w joins into one word "xy zw", and a doubled quote inside quotes gives one literal quote. In
// the folder case, a backslash before the closing quote stays as a character.
INSTANTIATE_TEST_SUITE_P(
    Lines, ArchiverCommandLineTest,
    ::testing::Values(
        SplitCase{"packing with Chinese paths",
                  "qzv.qzv a -IBCK -o+ -df -ep -hpKq4#Tz8!Mw2&Rb6% -inul \"C:\\发送信息\\R.rar\" "
                  "\"C:\\发送信息\\数据包\\*.xml\"",
                  {"qzv.qzv", "a", "-IBCK", "-o+", "-df", "-ep", "-hpKq4#Tz8!Mw2&Rb6%", "-inul",
                   "C:\\发送信息\\R.rar", "C:\\发送信息\\数据包\\*.xml"}},
        SplitCase{"unpacking into a folder with blanks",
                  "qzv.qzv e -IBCK -o+ -ep -hpKq4#Tz8!Mw2&Rb6% -inul \"/w/a 1.rar\" \"/w/接收 信息\\\"",
                  {"qzv.qzv", "e", "-IBCK", "-o+", "-ep", "-hpKq4#Tz8!Mw2&Rb6%", "-inul",
                   "/w/a 1.rar", "/w/接收 信息\\"}},
        SplitCase{"tabs, empty words and doubled quotes", "  prog\t\"\"  x\"y z\"w \"say \"\"hi\"\"\" ", {"prog", "", "xy zw", "say \"hi\""}},
        SplitCase{"empty line", "", {}},
        SplitCase{"blanks only", "   ", {}}),
    [](const ::testing::TestParamInfo<SplitCase> &testCase) { return CaseName(testCase.param.name); });

class RunHiddenTest : public ::testing::Test
{
protected:
    // A stand-in program that writes what it was given.
    QString script(const QString &name, const QByteArray &body)
    {
        // The body is appended after a shell line and the file is made executable by its owner
        // only, so it can be started directly.
        const QString file = m_dir.filePath(name);
        EXPECT_TRUE(writeFile(file, "#!/bin/sh\n" + body));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    QString out(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(RunHiddenTest, WaitsForTheProgramAndIgnoresItsExitCode)
{
    // The script sleeps before writing, so finding the file right after the call shows that
    // RunHidden waited. It exits with 3, yet RunHidden still reports success.
    const QString program = script(QStringLiteral("p"), "sleep 0.3\nprintf '%s|' \"$@\" > \"$1\"\nexit 3\n");
    EXPECT_TRUE(RunHidden(u'"' + program + QStringLiteral("\" \"") + out(QStringLiteral("args")) +
                          QStringLiteral("\" \"two words\" x\\")));
    // The first argument is the output path itself, in local 8-bit encoding because that is how
    // the shell wrote it.
    EXPECT_EQ(readFile(out(QStringLiteral("args"))),
              QFile::encodeName(out(QStringLiteral("args"))) + "|two words|x\\|");
}

TEST_F(RunHiddenTest, FailsOnlyWhenTheProgramCannotStart)
{
    // An empty line, a missing program and a file without execute permission all fail to start.
    EXPECT_FALSE(RunHidden(QString()));
    EXPECT_FALSE(RunHidden(out(QStringLiteral("missing")) + QStringLiteral(" a b")));
    writeFile(out(QStringLiteral("plain")), "not executable");
    EXPECT_FALSE(RunHidden(out(QStringLiteral("plain"))));
    const QString dropsExe = script(QStringLiteral("tool"), "touch \"$1\"\n");
    // The command names tool.exe, which does not exist; the script "tool" still runs, so the start
    // falls back to the name without ".exe".
    EXPECT_TRUE(RunHidden(dropsExe + QStringLiteral(".exe ") + out(QStringLiteral("ran"))));
    EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("ran"))));
}

TEST_F(RunHiddenTest, ArchiverPasswordTravelsInTheEnvironment)
{
    const QByteArray record = "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                              "printf '%s' \"$QZV_PASSWORD\" > \"$(dirname \"$0\")/password\"\n";
    const QString archiver = script(QStringLiteral("qzv.qzv"), record);
    // Without a setup argument, the archiver's password still moves from its -hp word into the
    // environment.
    ASSERT_TRUE(RunHidden(u'"' + archiver + QStringLiteral("\" e -IBCK -o+ -ep -hpKq4#Tz8!Mw2&Rb6% -inul \"a.rar\" \"b\\\"")));
    EXPECT_EQ(readFile(out(QStringLiteral("args"))), "e|-IBCK|-o+|-ep|-hp|-inul|a.rar|b\\|");
    EXPECT_EQ(readFile(out(QStringLiteral("password"))), "Kq4#Tz8!Mw2&Rb6%");

    // Any other program gets its arguments as they are, and no password from us.
    qputenv("QZV_PASSWORD", "inherited");
    const QString other = script(QStringLiteral("other"), record);
    ASSERT_TRUE(RunHidden(other + QStringLiteral(" -hpVisible")));
    qunsetenv("QZV_PASSWORD");
    EXPECT_EQ(readFile(out(QStringLiteral("args"))), "-hpVisible|");
    EXPECT_EQ(readFile(out(QStringLiteral("password"))), "");
}

} // namespace
