/*
 * Tests host-address lookup, Windows-style command-line splitting, running a program and waiting
 * for its exit code, and finding and ending processes by name. CapturedDescriptor sends one of
 * this process's descriptors to a temporary file for its lifetime, so a test can see where a
 * child's output lands. NamedSleeper copies /bin/sleep under a name holding our pid, so process
 * lookups match that one child and nothing else running.
 */
#include "common/CommandLine.h"
#include "common/MachineFunctions.h"

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The process environment, passed to posix_spawn so the child inherits ours.
extern char **environ;

TEST(GetLocalIP, AnswersTheLastIPv4AddressOrNothing)
{
    // A name is resolved to its last IPv4 address; a literal address comes back unchanged, and an
    // unknown host or empty name gives an empty string.
    EXPECT_EQ(LastIPv4Address(QStringLiteral("localhost")), QLatin1String("127.0.0.1"));
    EXPECT_EQ(LastIPv4Address(QStringLiteral("10.1.2.3")), QLatin1String("10.1.2.3"));
    EXPECT_TRUE(LastIPv4Address(QStringLiteral("no-such-host.invalid")).isEmpty());
    EXPECT_TRUE(LastIPv4Address(QString()).isEmpty());
    const QString ip = GetLocalIP();
    // The local address can be empty; when it is present it must parse as IPv4.
    if (!ip.isEmpty()) {
        in_addr address{};
        EXPECT_EQ(inet_pton(AF_INET, ip.toLatin1().constData(), &address), 1) << ip.toStdString();
    }
}

TEST(CommandLine, SplitsAsWindowsProgramsDo)
{
    const struct
    {
        const char *line;
        QStringList words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"  p   a  ", {u"p"_s, u"a"_s}},
        {"p \"abc\" d e", {u"p"_s, u"abc"_s, u"d"_s, u"e"_s}},
        {"p a\\\\\\b d\"e f\"g h", {u"p"_s, u"a\\\\\\b"_s, u"de fg"_s, u"h"_s}},
        {"p a\\\\\\\"b c d", {u"p"_s, u"a\\\"b"_s, u"c"_s, u"d"_s}},
        {"p a\\\\\\\\\"b c\" d e", {u"p"_s, u"a\\\\b c"_s, u"d"_s, u"e"_s}},
        {"p a\"b\"\" c d", {u"p"_s, u"ab\" c d"_s}},
        {"p \"\" x", {u"p"_s, u""_s, u"x"_s}},
        {"p a;b|c $(x) `y`", {u"p"_s, u"a;b|c"_s, u"$(x)"_s, u"`y`"_s}},
        {"\"/opt/my tools\\x.exe\" -a", {u"/opt/my tools\\x.exe"_s, u"-a"_s}},
        {"pro\"gram name\"x y", {u"program namex"_s, u"y"_s}},
        {"p\ta\tb", {u"p"_s, u"a"_s, u"b"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromLatin1(c.line)), c.words) << c.line;
}

TEST(RunAndWait, AnswersTheExitCodeAndZeroWhenNothingStarts)
{
    const struct
    {
        const char *line;
        int code;
    } cases[] = {
        {"", 0},
        {"no-such-program-of-marrowfield --x", 0},
        {"/no/such/folder/program", 0},
        {"/etc/hostname", 0}, // a file that is no program
        {"sh -c \"exit 3\"", 3},
        {"sh.exe -c \"exit 4\"", 4},
        {"/bin/sh -c \"exit 0\"", 0},
        {"sh -c \"kill -9 $$\"", 128 + SIGKILL},
        // The words reach the program as they are: no shell reads ';' or the quotes.
        {"sh -c \"exit $#\" zero \"a b\" c;d", 2},
        {"sh -c \"test \\\"$1\\\" = 'x;y' && exit 7\" zero x;y", 7},
        // Our input is not the program's: it reads the end of /dev/null.
        {"sh -c \"read x || exit 6\"", 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunAndWait(QString::fromLatin1(c.line), 0), c.code) << c.line;
    // RunCommandLine returns an empty optional, not a code, when the program cannot be started.
    EXPECT_FALSE(RunCommandLine(QStringLiteral("no-such-program-of-marrowfield")).has_value());
}

namespace {

// Points one of our descriptors at a fresh temporary file until destroyed.
class CapturedDescriptor
{
public:
    // dup keeps the original descriptor for restore; fflush(nullptr) flushes every stdio stream
    // first so that earlier buffered output goes to the old destination and not into the capture.
    explicit CapturedDescriptor(int fd) : m_fd(fd), m_saved(dup(fd)), m_file(std::tmpfile())
    {
        std::fflush(nullptr);
        dup2(fileno(m_file), m_fd);
    }
    ~CapturedDescriptor()
    {
        restore();
        std::fclose(m_file);
    }
    CapturedDescriptor(const CapturedDescriptor &) = delete;
    CapturedDescriptor &operator=(const CapturedDescriptor &) = delete;

    void restore()
    {
        // Setting m_saved to -1 makes a second restore do nothing, so text and the destructor can
        // both call it.
        if (m_saved < 0)
            return;
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
    }
    QByteArray text()
    {
        // Restores first so that any later output goes back to the real descriptor before the
        // capture is read.
        restore();
        std::rewind(m_file);
        QByteArray out;
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file))
            out.append(static_cast<char>(c));
        return out;
    }

private:
    int m_fd;
    int m_saved;
    std::FILE *m_file;
};

} // namespace

TEST(RunAndWait, TheProgramsOutputJoinsOurDiagnosticsNeverOurData)
{
    CapturedDescriptor out(STDOUT_FILENO);
    CapturedDescriptor err(STDERR_FILENO);
    // The child's stdout and stderr both land on our stderr, and our stdout stays empty.
    const int code = RunAndWait(QStringLiteral("sh -c \"echo data; echo note >&2\""), 0);
    const QByteArray ourOutput = out.text();
    const QByteArray ourErrors = err.text();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ourOutput, QByteArray());
    EXPECT_EQ(ourErrors, QByteArray("data\nnote\n"));
}

namespace {

// A copy of sleep under a name of our own, so that the process table holds a name no other
// program has.
class NamedSleeper
{
public:
    NamedSleeper()
    {
        // Including our pid keeps the name apart from the sleepers of other test processes running
        // in parallel.
        m_name = QStringLiteral("MfSl%1").arg(getpid());
        m_path = m_dir.filePath(m_name);
        m_ok = QFile::copy(QStringLiteral("/bin/sleep"), m_path)
            && QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~NamedSleeper() { reap(true); }
    NamedSleeper(const NamedSleeper &) = delete;
    NamedSleeper &operator=(const NamedSleeper &) = delete;

    bool start()
    {
        const QByteArray path = QFile::encodeName(m_path);
        char seconds[] = "600";
        char *argv[] = {const_cast<char *>(path.constData()), seconds, nullptr};
        // Runs the copy with the argument 600 and our environment; fails when the copy or chmod
        // above failed.
        return m_ok && posix_spawn(&m_pid, path.constData(), nullptr, nullptr, argv, environ) == 0;
    }
    // Waits until the process has ended but leaves it unreaped, a zombie.
    bool waitUntilEnded()
    {
        siginfo_t info{};
        // WNOWAIT waits for the exit but leaves the child unreaped, a zombie that still has its
        // pid.
        return waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) == 0;
    }
    void reap(bool killFirst)
    {
        // With m_pid 0, kill would signal our whole process group and waitpid would wait for any
        // child in it.
        if (m_pid <= 0)
            return;
        if (killFirst)
            ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    const QString &name() const { return m_name; }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_name;
    QString m_path;
    pid_t m_pid = 0;
    bool m_ok = false;
};

} // namespace

TEST(Processes, ExistsComparesWithCaseWhileEndingIgnoresIt)
{
    NamedSleeper sleeper;
    ASSERT_TRUE(sleeper.start());
    const QString name = sleeper.name();
    // ProcessExists trims surrounding spaces and drops ".exe", but it matches case and the whole
    // name: lower case or a name one character short is not found.
    EXPECT_TRUE(ProcessExists(name));
    EXPECT_TRUE(ProcessExists(QLatin1String("  ") + name + QLatin1String(".exe ")));
    EXPECT_FALSE(ProcessExists(name.toLower()));
    EXPECT_FALSE(ProcessExists(name.left(name.size() - 1)));
    EXPECT_FALSE(ProcessExists(QString()));

    EXPECT_FALSE(EndProcesses(name + QLatin1String("x")));
    // EndProcesses ignores case and the ".EXE" suffix, and returns true when it ended a process.
    EXPECT_TRUE(EndProcesses(name.toLower() + QLatin1String(".EXE")));
    ASSERT_TRUE(sleeper.waitUntilEnded());
    // Ended but not yet reaped: it no longer counts as running.
    EXPECT_FALSE(ProcessExists(name));
    sleeper.reap(false);
    // After reaping nothing matches, so false is returned.
    EXPECT_FALSE(EndProcesses(name));
}

TEST(Processes, EndingMatchesTheWholeExecutablePath)
{
    NamedSleeper sleeper;
    ASSERT_TRUE(sleeper.start());
    // The full executable path also matches, in any case.
    EXPECT_TRUE(EndProcesses(sleeper.path().toUpper()));
    ASSERT_TRUE(sleeper.waitUntilEnded());
    sleeper.reap(false);

    // Our own name is found too. (Ending by it is not tried: under a parallel ctest other
    // processes of this same executable run beside us.)
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Our own executable's base name, taken from /proc/self/exe, is found among the running
    // processes.
    EXPECT_TRUE(ProcessExists(self.mid(self.lastIndexOf(QLatin1Char('/')) + 1)));
}
