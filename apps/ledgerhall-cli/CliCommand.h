#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

class CliPrinter;
struct CliGlobalOptions;

// What a command needs before it runs. Every command that acts on the database needs a login
// (global option --user NAME; the password from MARROWFIELD_PASSWORD or a prompt without
// echo); the main window's two rules may be added on top: the administrator only, and the
// database server on this machine only. By then the data module, TSystemInfo's user and the
// login values exist (the session's Login* members), as they do behind the main window.
enum class CliGate : unsigned {
    None = 0,          // no database, or only checking the settings (check-connection)
    Login = 1,
    Administrator = 3, // a login as "admin"
    ServerMachine = 5, // a login on the database server's machine
    AdministratorOnServer = 7,
};

// The two rules a gate may add to the login.
inline bool GateNeedsAdministrator(CliGate gate) { return (static_cast<unsigned>(gate) & 2U) != 0; }
inline bool GateNeedsServerMachine(CliGate gate) { return (static_cast<unsigned>(gate) & 4U) != 0; }

// Exit codes shared by every command; scripts branch on them, so they never change meaning.
namespace CliExit {
inline constexpr int Ok = 0;         // done
inline constexpr int Failed = 1;     // refused (login, rights, password) or failed
inline constexpr int Usage = 2;      // the command line was wrong; nothing was done
inline constexpr int Unstorable = 3; // a value cannot be stored in the settings file

struct Code
{
    int code;
    const char *name;
    const char *meaning;
};
// The codes above with their names and meanings, in the order the help lists them.
inline constexpr Code kCodes[] = {
    {Ok, "ok", "done"},
    {Failed, "failed", "refused (login, rights, archive password) or failed; the reason is on standard error"},
    {Usage, "usage", "the command line was wrong; nothing was done"},
    {Unstorable, "unstorable", "write-settings: a scrambled value cannot be stored in an INI line; choose another"},
};
} // namespace CliExit

// What every command runs with: where to print, and the global options after the command's
// own --ini has been merged in.
struct CliContext
{
    CliPrinter &printer;
    QString user;    // --user NAME before the command; empty without a login
    QString iniPath; // --ini PATH before or after the command; empty for statistics.ini beside
                     // the program
};

// One command of ledgerhall-cli: its name, a one-line description, its own options and
// positional arguments (parsed by QCommandLineParser), the gate it passes before it runs, and
// the work itself. Every command also takes --ini PATH and -h/--help.
class CliCommand
{
public:
    CliCommand(QString name, QString description, CliGate gate = CliGate::None);
    virtual ~CliCommand();
    CliCommand(const CliCommand &) = delete;
    CliCommand &operator=(const CliCommand &) = delete;

    const QString &name() const { return m_name; }
    const QString &description() const { return m_description; }
    CliGate gate() const { return m_gate; }

    // "usage: ledgerhall-cli ... NAME [options] ARGS" for this command.
    QString usageLine() const;
    // The full help: usage, description, login needed, arguments, options, exit codes.
    QString helpText() const;

    // Parses the arguments after the command's name, answers --help, checks the argument
    // count and the gate, logs in when the gate asks for it, and runs. Answers the exit code.
    int execute(const QStringList &arguments, const CliGlobalOptions &global, CliPrinter &printer);

protected:
    void addOption(const QCommandLineOption &option);
    // A positional argument for the help and the count check; optional ones follow the
    // required ones.
    void addArgument(const QString &name, const QString &description, bool optional = false);
    // A paragraph of the help below the description (examples, where input comes from).
    void setDetails(const QString &details) { m_details = details; }
    // An exit code beyond 0, 1 and 2 that this command can answer, for its help.
    void addExitCode(int code);

    // The work. The parser holds this command's options and its positional arguments, whose
    // count has been checked.
    virtual int run(const QCommandLineParser &parser, const CliContext &context) = 0;

    // Prints "ledgerhall-cli: text" and this command's usage line; answers CliExit::Usage.
    int usageError(CliPrinter &printer, const QString &text) const;

private:
    struct Argument
    {
        QString name;
        QString description;
        bool optional;
    };

    QString m_name;
    QString m_description;
    QString m_details;
    CliGate m_gate;
    QList<QCommandLineOption> m_options;
    QList<Argument> m_arguments;
    QList<int> m_extraExitCodes;
};
