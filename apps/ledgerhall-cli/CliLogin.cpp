// The login of the command-line companion: the same user table, the same rules as the
// system tools, and a password that never appears on a command line.

#include "apps/ledgerhall-cli/CliLogin.h"

#include "apps/ledgerhall-cli/CliInput.h"
#include "apps/ledgerhall-cli/CliPrinter.h"

#include "users/AccessRules.h"
#include "users/LoginStructure.h"
#include "users/UserLogin.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/uDMMain.h"
#include "common/MachineFunctions.h"
#include "common/Session.h"
#include "common/SettingsFile.h"
#include "common/uSystemInfo.h"

#include <QFileInfo>

#include <csignal>

#include <termios.h>
#include <unistd.h>

namespace {

// The environment variable ReadLoginPassword reads the password from; Open names it in its usage
// error so the user learns both ways to supply a password.
const char kPasswordVariable[] = "MARROWFIELD_PASSWORD";

// The terminal's settings while echo is off, for the signal handler that puts them back when
// the user breaks off at the prompt.
struct termios g_savedTerminal {};
// Nonzero only while the terminal is in the no-echo state, so the handler restores g_savedTerminal
// only when the settings were actually changed; volatile sig_atomic_t lets the handler read a
// value written by ordinary code.
volatile std::sig_atomic_t g_echoOff = 0;

// Restores the saved terminal, then puts the signal back to its default action and raises it
// again, so the process still ends by that signal. Resetting before raising keeps this handler
// from being entered a second time.
extern "C" void RestoreEchoAndDie(int signalNumber)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// When standard input has no terminal settings (tcgetattr fails), it reads the line plainly and
// leaves echo as it is. The handlers are installed before echo goes off and removed only after
// echo is back, so a break at the prompt cannot leave the terminal silent.
QString ReadLineWithoutEcho()
{
    if (::tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return readInputLine();
    struct termios quiet = g_savedTerminal;
    // ECHO is cleared but ECHONL is set, so the typed password stays hidden while the user's Enter
    // still ends the prompt line and later output starts on a fresh one.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    // The previous handlers are kept and reinstalled once echo is back on.
    const auto oldInt = std::signal(SIGINT, RestoreEchoAndDie);
    const auto oldTerm = std::signal(SIGTERM, RestoreEchoAndDie);
    const auto oldHup = std::signal(SIGHUP, RestoreEchoAndDie);
    // Set before the terminal changes, so a signal that arrives right after the change still
    // restores it. TCSAFLUSH also throws away input typed ahead of the prompt, so it is not read
    // as the password.
    g_echoOff = 1;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const QString line = readInputLine();
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    // Cleared only after the restore; a signal in between restores the same saved settings again.
    g_echoOff = 0;
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
    return line;
}

} // namespace

// Consumes leading words that start with "--" and stops at the first other word (so "-h" and the
// command name stay) or at "--help". Example: ["--user=ann", "--ini", "a.ini", "backup"] leaves
// user "ann", iniPath "a.ini" and args ["backup"].
bool TakeGlobalOptions(QStringList &args, CliGlobalOptions &options, QString &error)
{
    bool userGiven = false;
    bool iniGiven = false;
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))
           && args.front() != QLatin1String("--help")) {
        QString option = args.takeFirst();
        // "--user=NAME" is "--user NAME", as the commands' own options allow.
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        // The text after the first '=' becomes the next argument: "--ini=a=b" gives "a=b", and
        // "--user=" gives an empty value, which the check below rejects.
        if (equals > 0) {
            args.prepend(option.mid(equals + 1));
            option.truncate(equals);
        }
        // The two pointers choose which flag and field the shared checks below fill, so both
        // options go through the same repeat and missing-value checks.
        bool *given = nullptr;
        QString *value = nullptr;
        if (option == QLatin1String("--user")) {
            given = &userGiven;
            value = &options.user;
        } else if (option == QLatin1String("--ini")) {
            given = &iniGiven;
            value = &options.iniPath;
        } else {
            error = QStringLiteral("unknown option '%1'").arg(option);
            return false;
        }
        if (*given) {
            error = QStringLiteral("%1 given twice").arg(option);
            return false;
        }
        // Any non-empty next word is taken as the value, even one starting with "--": "--user
        // --ini" sets the user to "--ini".
        if (args.isEmpty() || args.front().isEmpty()) {
            error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        *given = true;
        *value = args.takeFirst();
    }
    // Also true when there were no options; args then begins with the command, with "--help", or
    // is empty.
    return true;
}

// A set variable wins even when it is empty: the password is then empty and no prompt appears. It
// is read once and then removed from the environment.
QString ReadLoginPassword(const QString &user, CliPrinter &printer)
{
    if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        const QString password = qEnvironmentVariable(kPasswordVariable);
        qunsetenv(kPasswordVariable);
        return password;
    }
    return ReadSecretLine(QStringLiteral("password for %1: ").arg(user), printer);
}

// When standard input is not a terminal, no prompt is printed and the next line is taken as it is,
// so a password can be piped in.
QString ReadSecretLine(const QString &prompt, CliPrinter &printer)
{
    if (!::isatty(STDIN_FILENO))
        return readInputLine();
    printer.prompt(prompt);
    return ReadLineWithoutEcho();
}

// An empty iniPath means SettingsFilePath(); isFile() is also false for a directory, which gets
// the same message.
bool SettingsFileFound(const QString &iniPath, CliPrinter &printer)
{
    const QString path = iniPath.isEmpty() ? SettingsFilePath() : iniPath;
    if (QFileInfo(path).isFile())
        return true;
    printer.error(QStringLiteral("the settings file %1 is missing").arg(CliPrinter::printable(path)));
    return false;
}

CliSession::CliSession(CliPrinter &printer)
    : m_printer(printer)
{
}

// Without these resets the members would go in reverse declaration order (data module first); the
// explicit resets release the system info before the connection.
CliSession::~CliSession()
{
    // In the order the system tools end: the model, the run's record, then the connection.
    ResetLoginStructure();
    m_systemInfo.reset();
    m_dataModule.reset();
}

// Order matters: the user and the settings file are checked before the password is read, so no one
// is asked for a password on a run that cannot connect.
int CliSession::Open(CliGate gate, const CliGlobalOptions &options)
{
    if (options.user.isEmpty()) {
        m_printer.error(QStringLiteral("this command needs a login: --user NAME before the command "
                                       "(the password from %1 or the prompt)")
                            .arg(QLatin1String(kPasswordVariable)));
        return CliExit::Usage;
    }
    if (!SettingsFileFound(options.iniPath, m_printer))
        return CliExit::Failed;
    const QString password = ReadLoginPassword(options.user, m_printer);

    m_systemInfo = std::make_unique<TSystemInfo>();
    TDMComPty::Profile profile = TDMComPty::SystemToolsProfile();
    profile.iniPath = options.iniPath;
    m_dataModule = std::make_unique<TDMComPty>(m_printer.prompter(), TDMComPty::ProgressFactory{}, profile);
    if (!m_dataModule->connected())
        return CliExit::Failed; // the data module has said so
    // The server-machine rule and the log rows want the machine's address.
    Session().LocalIP = GetLocalIP();

    // A reference into m_systemInfo: TUserLogin fills this same user, and the access check below
    // reads its UserLog.
    TUser &user = m_systemInfo->User;
    try {
        TUserLogin login(m_dataModule->ADOConParty(), user, m_printer.prompter());
        if (!login.Login(options.user, password))
            return CliExit::Failed; // "用户名或密码不正确" has been printed
    } catch (const DatabaseError &error) {
        m_printer.prompter().ShowText(error.text());
        return CliExit::Failed;
    }

    // The gate becomes the two flags that TAccessRules::Check tests against the logged-in user and
    // the machine's address.
    const bool administratorOnly = GateNeedsAdministrator(gate);
    const bool serverMachineOnly = GateNeedsServerMachine(gate);
    return TAccessRules::Check(administratorOnly, serverMachineOnly, user.UserLog,
                               Session().CurrentServer, Session().LocalIP, m_printer.prompter())
        ? CliExit::Ok
        : CliExit::Failed;
}
