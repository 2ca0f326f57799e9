// The archiver's password travels in its environment, never on its command line.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "packages/format/archive/ArchiverCommandLine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

class ArchiverStartTest : public ::testing::Test
{
protected:
    // A stand-in that records its arguments and the password it was given.
    QString recorder(const QString &name)
    {
        // The script writes its arguments, each followed by '|', into "args" and the QZV_PASSWORD
        // variable into "password", both beside itself. It then exits with 4, so the caller can
        // see that the exit code is passed through.
        const QString file = m_dir.filePath(name);
        EXPECT_TRUE(writeFile(file, "#!/bin/sh\n"
                                    "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                    "printf '%s' \"$QZV_PASSWORD\" > \"$(dirname \"$0\")/password\"\n"
                                    "exit 4\n"));
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    QString out(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ArchiverStartTest, PasswordTravelsInTheEnvironment)
{
    // The script carries the archiver's program name. The same script named "other" in the next
    // test gets no such handling.
    const QString archiver = recorder(QStringLiteral("qzv.qzv"));
    const ProgramOutcome outcome = RunArchiver(
        u'"' + archiver + QStringLiteral("\" e -IBCK -o+ -ep -hpKq4#Tz8!Mw2&Rb6% -inul \"a.rar\" \"b\\\""));
    EXPECT_EQ(outcome.ending, ProgramOutcome::Ending::Exited);
    EXPECT_EQ(outcome.exitCode, 4);
    // The -hp word shrinks to bare -hp and its value appears only in the environment. The quotes
    // around the file names are gone, and the trailing backslash of "b\" stays.
    EXPECT_EQ(readFile(out(QStringLiteral("args"))), "e|-IBCK|-o+|-ep|-hp|-inul|a.rar|b\\|");
    EXPECT_EQ(readFile(out(QStringLiteral("password"))), "Kq4#Tz8!Mw2&Rb6%");

    // The same setup through the plain hidden start.
    ASSERT_TRUE(RunHidden(u'"' + archiver + QStringLiteral("\" a -HPsecret x"), PrepareArchiverStart));
    EXPECT_EQ(readFile(out(QStringLiteral("args"))), "a|-HP|x|");
    EXPECT_EQ(readFile(out(QStringLiteral("password"))), "secret");
}

TEST_F(ArchiverStartTest, OtherProgramsKeepTheirArgumentsAndGetNoPasswordFromUs)
{
    // A value inherited from the test process is set before the call and removed after it. The
    // empty password file then shows that the other program was not handed that value.
    qputenv("QZV_PASSWORD", "inherited");
    const QString other = recorder(QStringLiteral("other"));
    // The path is unquoted here, and -hp words reach a non-archiver program unchanged, including a
    // bare -hp.
    const ProgramOutcome outcome = RunArchiver(other + QStringLiteral(" -hpVisible -hp"));
    qunsetenv("QZV_PASSWORD");
    EXPECT_TRUE(outcome.started());
    EXPECT_EQ(readFile(out(QStringLiteral("args"))), "-hpVisible|-hp|");
    EXPECT_EQ(readFile(out(QStringLiteral("password"))), "");
}

} // namespace
