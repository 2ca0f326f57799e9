// Starting programs hidden: reading their command lines, waiting for them, and the limits of
// the wait (time-out, cancel, exit code).

#include "common/CommandLine.h"
#include "tests/support/doubles/RecordingProgressSink.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <vector>

using namespace std::chrono_literals;

namespace {

// One row of the splitter table: a label that names the generated test, the line to split, and the
// words it must give.
struct SplitCase
{
    const char *label;
    const char *line;
    std::vector<const char *> words;
};

class PlainCommandLineTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(PlainCommandLineTest, Splits)
{
    QStringList words;
    for (const char *word : GetParam().words)
        words << QString::fromUtf8(word);
    EXPECT_EQ(SplitPlainCommandLine(QString::fromUtf8(GetParam().line)), words);
}

// Quoted paths with blanks or non-ASCII text stay one word without their quotes. A backslash
// before a closing quote stays in the word. Adjoining quoted and plain parts join, so x"y z"w
// gives xy zw. A doubled quote inside quotes gives one quote, an empty pair gives an empty word,
// and empty or blank lines give no words.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlainCommandLineTest,
    ::testing::Values(
        SplitCase{"PackingLine", "qzv.qzv a -IBCK -o+ -df -ep -hpKq4#Tz8!Mw2&Rb6% -inul \"C:\\发送信息\\R.rar\" "
                  "\"C:\\发送信息\\数据包\\*.xml\"",
                  {"qzv.qzv", "a", "-IBCK", "-o+", "-df", "-ep", "-hpKq4#Tz8!Mw2&Rb6%", "-inul",
                   "C:\\发送信息\\R.rar", "C:\\发送信息\\数据包\\*.xml"}},
        SplitCase{"TargetFolderEndsInBackslash", "qzv.qzv e -IBCK -o+ -ep -hpKq4#Tz8!Mw2&Rb6% -inul \"/w/a 1.rar\" \"/w/接收 信息\\\"",
                  {"qzv.qzv", "e", "-IBCK", "-o+", "-ep", "-hpKq4#Tz8!Mw2&Rb6%", "-inul",
                   "/w/a 1.rar", "/w/接收 信息\\"}},
        SplitCase{"QuotesAndBlanks", "  prog\t\"\"  x\"y z\"w \"say \"\"hi\"\"\" ", {"prog", "", "xy zw", "say \"hi\""}},
        SplitCase{"Empty", "", {}},
        SplitCase{"BlanksOnly", "   ", {}}),
    [](const ::testing::TestParamInfo<SplitCase> &param) { return std::string(param.param.label); });

// Each test gets its own temporary directory. script writes an owner-executable sh script there
// and returns its path, out names a file in the directory, and read returns a file's bytes, or
// nothing when the file cannot be opened.
class RunHiddenTest : public ::testing::Test
{
protected:
    // A stand-in program with a shell script as its body.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString file = m_dir.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\n" + body);
        out.close();
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    QString out(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(RunHiddenTest, WaitsForTheProgramAndIgnoresItsExitCode)
{
    const QString program = script(QStringLiteral("p"), "sleep 0.3\nprintf '%s|' \"$@\" > \"$1\"\nexit 3\n");
    EXPECT_TRUE(RunHidden(u'"' + program + QStringLiteral("\" \"") + out(QStringLiteral("args")) +
                          QStringLiteral("\" \"two words\" x\\")));
    EXPECT_EQ(read(out(QStringLiteral("args"))),
              QFile::encodeName(out(QStringLiteral("args"))) + "|two words|x\\|");
}

TEST_F(RunHiddenTest, FailsOnlyWhenTheProgramCannotStart)
{
    // RunHidden answers false for empty text, a missing program and a file without execute
    // permission. A program named with .exe is still found without it, so the script tool runs and
    // creates ran.
    EXPECT_FALSE(RunHidden(QString()));
    EXPECT_FALSE(RunHidden(out(QStringLiteral("missing")) + QStringLiteral(" a b")));
    QFile plain(out(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not executable");
    plain.close();
    EXPECT_FALSE(RunHidden(out(QStringLiteral("plain"))));
    const QString dropsExe = script(QStringLiteral("tool"), "touch \"$1\"\n");
    EXPECT_TRUE(RunHidden(dropsExe + QStringLiteral(".exe ") + out(QStringLiteral("ran"))));
    EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("ran"))));
}

TEST_F(RunHiddenTest, TheSetupSeesTheFoundProgramAndChangesWhatTheChildGets)
{
    // The setup callback receives the program path without .exe and may change the arguments and
    // environment before the start. Here it moves secret from the arguments into MF_SETUP_VALUE,
    // so the script sees a b and secret.
    const QString program = script(QStringLiteral("echoing"),
                                   "printf '%s|%s' \"$*\" \"$MF_SETUP_VALUE\" > \"$(dirname \"$0\")/seen\"\n");
    QString seenProgram;
    EXPECT_TRUE(RunHidden(QStringLiteral("\"") + program + QStringLiteral(".exe\" a secret b"),
                          [&](const QString &path, QStringList &arguments, QProcessEnvironment &env) {
                              seenProgram = path;
                              env.insert(QStringLiteral("MF_SETUP_VALUE"), arguments.takeAt(1));
                          }));
    EXPECT_EQ(seenProgram, program);
    EXPECT_EQ(read(out(QStringLiteral("seen"))), "a b|secret");
}

// The exit code and the limits of the wait, one table: what the program does, what limits the
// wait, and how the run is told to have ended.
TEST_F(RunHiddenTest, AnswersHowTheProgramEnded)
{
    const QString sleeper = script(QStringLiteral("sleeper"), "exec sleep 600\n");
    RecordingProgressSink cancelled;
    cancelled.cancel();
    RecordingProgressSink patient;
    // A death by signal is reported as Exited with 128 plus the signal number, and a missing
    // program as NotStarted. The exit code is -1 for every ending that is not an exit. With a zero
    // limit, a sink cancelled before the call makes the run end as Cancelled, not TimedOut.
    const struct
    {
        const char *label;
        QString line;
        ProgramLimits limits;
        ProgramOutcome::Ending ending;
        int exitCode;
    } cases[] = {
        {"exit 0", QStringLiteral("sh -c \"exit 0\""), {}, ProgramOutcome::Ending::Exited, 0},
        {"exit 11", QStringLiteral("sh -c \"exit 11\""), {}, ProgramOutcome::Ending::Exited, 11},
        {"killed by a signal", QStringLiteral("sh -c \"kill -TERM $$\""), {},
         ProgramOutcome::Ending::Exited, 128 + SIGTERM},
        {"not found", QStringLiteral("no-such-program-of-marrowfield"), {},
         ProgramOutcome::Ending::NotStarted, -1},
        {"ends within its time", QStringLiteral("sh -c \"exit 5\""), {60s, &patient},
         ProgramOutcome::Ending::Exited, 5},
        {"runs past its time", sleeper, {200ms, nullptr}, ProgramOutcome::Ending::TimedOut, -1},
        {"cancelled", sleeper, {0ms, &cancelled}, ProgramOutcome::Ending::Cancelled, -1},
    };
    for (const auto &c : cases) {
        const ProgramOutcome outcome = RunHiddenWithExitCode(c.line, c.limits);
        EXPECT_EQ(outcome.ending, c.ending) << c.label;
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.label;
        // succeeded holds only for an Exited ending with code 0.
        EXPECT_EQ(outcome.succeeded(), c.ending == ProgramOutcome::Ending::Exited && c.exitCode == 0)
            << c.label;
    }
    // The window of a waiting thread was let paint while the program ran.
    EXPECT_GT(cancelled.eventRounds(), 0);
}

} // namespace
