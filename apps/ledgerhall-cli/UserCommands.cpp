// Commands about users, their menu rights and passwords: the user-management windows' work
// from a terminal, with the same checks, visibility and messages.

#include "apps/ledgerhall-cli/CliLogin.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "users/MenuRights.h"
#include "users/PasswordChange.h"
#include "users/UserManager.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/uSystemInfo.h"

#include <QSqlDatabase>

namespace {

// The environment variable that ReadNewPassword prefers over asking at the terminal.
const char kNewPasswordVariable[] = "MARROWFIELD_NEW_PASSWORD";

// Shared help text for every command that calls ReadNewPassword.
const QString kNewPasswordDetails = QStringLiteral(
    "The new password comes from MARROWFIELD_NEW_PASSWORD (removed from the environment once read)\n"
    "or is asked twice without echo (two lines of standard input when it is no terminal); never\n"
    "from the command line. A password may not begin or end with a blank.");

// Returns the shared named connection with false for open, so asking for it here does not try to
// open it.
QSqlDatabase SharedConnection()
{
    return QSqlDatabase::database(QLatin1String(kSharedConnectionName), false);
}

// The logged-in user, as the windows see him.
TUserViewer Viewer()
{
    // With no TSystemInfo instance the viewer is default-constructed.
    const TSystemInfo *info = TSystemInfo::instance();
    return info ? TUserViewer{info->User.UserLog, info->User.PartyOrgID} : TUserViewer{};
}

// A new password and its confirmation, as typed.
std::pair<QString, QString> ReadNewPassword(CliPrinter &printer)
{
    // The variable is removed right after reading, so it is read only once and later child
    // processes do not inherit it; the same text is returned as both password and confirmation, so
    // they match.
    if (qEnvironmentVariableIsSet(kNewPasswordVariable)) {
        const QString password = qEnvironmentVariable(kNewPasswordVariable);
        qunsetenv(kNewPasswordVariable);
        return {password, password};
    }
    // Asked twice; the pair is returned unchecked, and whatever receives it does the comparing.
    const QString password = ReadSecretLine(QStringLiteral("new password: "), printer);
    const QString confirmation = ReadSecretLine(QStringLiteral("new password again: "), printer);
    return {password, confirmation};
}

QString Printable(const QString &value)
{
    return CliPrinter::printable(value);
}

// A refusal or failure the logic worded: said on standard error, exit code 1.
int Refused(CliPrinter &printer, const QString &message)
{
    // Goes through the prompter's ShowInfo so the text reaches the user the way the logic's own
    // messages do; the exit code is 1.
    printer.prompter().ShowInfo(message);
    return CliExit::Failed;
}

int DatabaseFailed(CliPrinter &printer, const DatabaseError &error)
{
    printer.error(error.text());
    return CliExit::Failed;
}

// The position is the meaning: 0 full, 1 access, 2 none. LevelOf indexes by Purview's number, and
// RightsSetCommand tests the indices 0 and 2.
const QStringList kLevels{QStringLiteral("full"), QStringLiteral("access"), QStringLiteral("none")};

QString LevelOf(const TMenuMarks &marks)
{
    // Purview's value is turned into an int and used as an index into kLevels, e.g. 1 gives
    // "access".
    return kLevels.at(TMenuRights::Purview(marks).toInt());
}

// Answers every question Yes after saying it, for --yes; everything else goes on as it was.
class YesPrompter final : public IPrompter
{
public:
    // Wraps the real prompter; only AskConfirm is changed.
    explicit YesPrompter(IPrompter &inner) : m_inner(inner) {}
    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override { m_inner.ShowInfo(text, caption); }
    // The default-answer argument is ignored: the question is shown with " (--yes)" added, and the
    // answer is true.
    bool AskConfirm(const QString &text, bool, const QString &caption) override
    {
        m_inner.ShowInfo(text + QStringLiteral(" (--yes)"), caption);
        return true;
    }
    void ShowText(const QString &text) override { m_inner.ShowText(text); }

private:
    IPrompter &m_inner;
};

// Logged-in command that prints the users the viewer may see, one tab-separated line each.
class UserListCommand final : public CliCommand
{
public:
    UserListCommand()
        : CliCommand(QStringLiteral("user-list"), QStringLiteral("the users the --user may see, as the user management lists them"),
                     CliGate::Login)
    {
        addOption({QStringLiteral("org"), QStringLiteral("only the users of this organisation"), QStringLiteral("CODE")});
        setDetails(QStringLiteral(
            "One line per user, tab-separated: login name, name, organisation code, organisation name,\n"
            "work unit, usable (yes/no). The administrator sees every user but \"admin\"; anybody else\n"
            "the users of the organisations below his own."));
    }

protected:
    // Without --org, value() gives an empty string, which is what ListUsers receives.
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        try {
            // Any DatabaseError, from construction or from listing, ends in DatabaseFailed with
            // exit code 1.
            const TUserManager manager(SharedConnection(), Viewer(), context.printer.prompter());
            for (const TUserRow &row : manager.ListUsers(parser.value(QStringLiteral("org")))) {
                context.printer.result(QStringList{Printable(row.UserId), Printable(row.UserName), Printable(row.OrgCode),
                                                   Printable(row.OrgName), Printable(row.Remark),
                                                   row.Usable() ? QStringLiteral("yes") : QStringLiteral("no")}
                                           .join(QLatin1Char('\t')));
            }
        } catch (const DatabaseError &error) {
            return DatabaseFailed(context.printer, error);
        }
        return CliExit::Ok;
    }
};

// Logged-in command that fills a TUserForm from the arguments and the new password and hands it to
// SubmitUser.
class UserAddCommand final : public CliCommand
{
public:
    UserAddCommand()
        : CliCommand(QStringLiteral("user-add"), QStringLiteral("creates a user with the full right to every menu"),
                     CliGate::Login)
    {
        addArgument(QStringLiteral("LOGIN"), QStringLiteral("the login name: letters and digits, at most 50"));
        addOption({QStringLiteral("name"), QStringLiteral("the person's name (required)"), QStringLiteral("NAME")});
        addOption({QStringLiteral("org"), QStringLiteral("the organisation's code (required)"), QStringLiteral("CODE")});
        addOption({QStringLiteral("unit"), QStringLiteral("the work unit"), QStringLiteral("TEXT")});
        addOption({QStringLiteral("disabled"), QStringLiteral("the user may not log in yet")});
        setDetails(kNewPasswordDetails);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // The required options are checked before any password prompt, so a missing option costs
        // no typing.
        if (!parser.isSet(QStringLiteral("name")) || !parser.isSet(QStringLiteral("org")))
            return usageError(context.printer, QStringLiteral("--name and --org are required"));
        TUserForm form;
        form.loginName = parser.positionalArguments().at(0);
        form.name = parser.value(QStringLiteral("name"));
        form.orgCode = parser.value(QStringLiteral("org"));
        form.unit = parser.value(QStringLiteral("unit"));
        // --disabled is a flag, so a new user is usable unless it is given.
        form.usable = !parser.isSet(QStringLiteral("disabled"));
        // The password is read before the manager is built; where it comes from is explained in
        // kNewPasswordDetails.
        std::tie(form.password, form.confirmation) = ReadNewPassword(context.printer);
        TUserManager manager(SharedConnection(), Viewer(), context.printer.prompter());
        // An empty text means the user was saved; any other text is the refusal, shown by Refused.
        const QString message = manager.SubmitUser(form);
        if (!message.isEmpty())
            return Refused(context.printer, message);
        context.printer.message(QStringLiteral("user %1 added").arg(form.loginName));
        return CliExit::Ok;
    }
};

// Changes an existing user: values start from the stored row, and each given option overrides its
// field.
class UserChangeCommand final : public CliCommand
{
public:
    UserChangeCommand()
        : CliCommand(QStringLiteral("user-change"),
                     QStringLiteral("changes a user's name, password, work unit or usable mark"), CliGate::Login)
    {
        addArgument(QStringLiteral("LOGIN"), QStringLiteral("the login name, exactly as stored"));
        addOption({QStringLiteral("name"), QStringLiteral("the new name (administrator only)"), QStringLiteral("NAME")});
        addOption({QStringLiteral("unit"), QStringLiteral("the new work unit"), QStringLiteral("TEXT")});
        addOption({QStringLiteral("usable"), QStringLiteral("whether the user may log in: yes or no"), QStringLiteral("yes|no")});
        addOption({QStringLiteral("password"), QStringLiteral("set a new password (administrator only)")});
        setDetails(QStringLiteral("What no option names stays as it is.\n") + kNewPasswordDetails);
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QString usable = parser.value(QStringLiteral("usable"));
        // --usable is checked before the lookup, so a bad value never reaches the database.
        if (parser.isSet(QStringLiteral("usable")) && usable != QLatin1String("yes") && usable != QLatin1String("no"))
            return usageError(context.printer, QStringLiteral("--usable is yes or no"));
        const QString login = parser.positionalArguments().at(0);
        TUserManager manager(SharedConnection(), Viewer(), context.printer.prompter());
        std::optional<TUserRow> stored;
        try {
            // Only the lookup is guarded; SubmitUser below reports through its returned message.
            stored = manager.FindUser(login);
        } catch (const DatabaseError &error) {
            return DatabaseFailed(context.printer, error);
        }
        // A missing user is reported with the manager's own wording for an unknown login.
        if (!stored)
            return Refused(context.printer, TUserManager::UnknownUserMessage(login));
        TUserForm form;
        form.isNew = false;
        // The stored login name is used, not the typed one.
        form.loginName = stored->UserId;
        form.name = parser.isSet(QStringLiteral("name")) ? parser.value(QStringLiteral("name")) : stored->UserName;
        form.unit = parser.isSet(QStringLiteral("unit")) ? parser.value(QStringLiteral("unit")) : stored->Remark;
        form.usable = parser.isSet(QStringLiteral("usable")) ? usable == QLatin1String("yes") : stored->Usable();
        // Without --password, password and confirmation both equal storedDigest, the stored value;
        // with it they are replaced by the typed pair.
        form.storedDigest = stored->Password;
        form.password = form.confirmation = stored->Password;
        if (parser.isSet(QStringLiteral("password")))
            std::tie(form.password, form.confirmation) = ReadNewPassword(context.printer);
        const QString message = manager.SubmitUser(form);
        if (!message.isEmpty())
            return Refused(context.printer, message);
        context.printer.message(QStringLiteral("user %1 changed").arg(login));
        return CliExit::Ok;
    }
};

// Deletes a user after the manager's confirmation question, which --yes answers for the user.
class UserDeleteCommand final : public CliCommand
{
public:
    UserDeleteCommand()
        : CliCommand(QStringLiteral("user-delete"), QStringLiteral("deletes a user and his menu rights"), CliGate::Login)
    {
        addArgument(QStringLiteral("LOGIN"), QStringLiteral("the login name, exactly as stored"));
        addOption({QStringLiteral("yes"), QStringLiteral("answer the question Yes (without it, a terminal is asked and a "
                                                         "script's answer is No)")});
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // The wrapper is always built but only used when --yes is set; otherwise the printer's
        // prompter asks as usual.
        YesPrompter yes(context.printer.prompter());
        IPrompter &prompter = parser.isSet(QStringLiteral("yes")) ? static_cast<IPrompter &>(yes)
                                                                   : context.printer.prompter();
        TUserManager manager(SharedConnection(), Viewer(), prompter);
        const QString login = parser.positionalArguments().at(0);
        // DeleteUser gives only a bool, so on false the exit code is 1 and no message is added
        // here.
        if (!manager.DeleteUser(login))
            return CliExit::Failed;
        context.printer.message(QStringLiteral("user %1 deleted").arg(login));
        return CliExit::Ok;
    }
};

// Prints each visible user's level for every menu; an optional LOGIN narrows the output to that
// user.
class RightsShowCommand final : public CliCommand
{
public:
    RightsShowCommand()
        : CliCommand(QStringLiteral("rights-show"), QStringLiteral("the menu rights of the users the --user may see"),
                     CliGate::Login)
    {
        addArgument(QStringLiteral("LOGIN"), QStringLiteral("only this user"), true);
        setDetails(QStringLiteral("One line per user, tab-separated: login name, organisation name, then the right to\n"
                                  "the menus 0 to 6: full, access or none."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // value(0) gives an empty string when LOGIN is left out, which means every row is printed.
        const QString login = parser.positionalArguments().value(0);
        QList<TRightsRow> rows;
        try {
            rows = TMenuRights(SharedConnection(), Viewer(), context.printer.prompter()).Load();
        } catch (const DatabaseError &error) {
            return DatabaseFailed(context.printer, error);
        }
        // found starts true when no login was given, so an empty list is still success; with a
        // login it turns true only on a matching row.
        bool found = login.isEmpty();
        for (const TRightsRow &row : rows) {
            if (!login.isEmpty() && row.userId != login)
                continue;
            found = true;
            QStringList line{Printable(row.userId), Printable(row.orgName)};
            for (const TMenuMarks &marks : row.menus)
                line << LevelOf(marks);
            context.printer.result(line.join(QLatin1Char('\t')));
        }
        // A login matching no visible row is reported as unknown, with exit code 1.
        return found ? CliExit::Ok : Refused(context.printer, TUserManager::UnknownUserMessage(login));
    }
};

// Sets one menu level for one user by loading every visible row, changing the first matching row,
// and saving that row alone.
class RightsSetCommand final : public CliCommand
{
public:
    RightsSetCommand()
        : CliCommand(QStringLiteral("rights-set"), QStringLiteral("sets a user's right to one menu"), CliGate::Login)
    {
        addArgument(QStringLiteral("LOGIN"), QStringLiteral("the login name, exactly as stored"));
        addArgument(QStringLiteral("MENU"), QStringLiteral("the menu number, 0 to 6"));
        addArgument(QStringLiteral("LEVEL"), QStringLiteral("full, access or none"));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        bool menuOk = false;
        const int menu = args.at(1).toInt(&menuOk);
        // The one-character check rejects texts that toInt accepts, such as "03" or "+3", so only
        // a single digit below kMenuCount passes.
        if (!menuOk || menu < 0 || menu >= kMenuCount || args.at(1).size() != 1)
            return usageError(context.printer, QStringLiteral("MENU is 0 to 6"));
        // level is the index in kLevels: 0 full, 1 access, 2 none.
        const qsizetype level = kLevels.indexOf(args.at(2));
        if (level < 0)
            return usageError(context.printer, QStringLiteral("LEVEL is full, access or none"));
        TMenuRights rights(SharedConnection(), Viewer(), context.printer.prompter());
        QList<TRightsRow> rows;
        try {
            rows = rights.Load();
        } catch (const DatabaseError &error) {
            return DatabaseFailed(context.printer, error);
        }
        for (TRightsRow &row : rows) {
            if (row.userId != args.at(0))
                continue;
            TMenuMarks &marks = row.menus[static_cast<size_t>(menu)];
            // full sets access and full; access sets access and clears full; none clears both.
            TMenuRights::SetAccess(marks, level != 2);
            TMenuRights::SetFull(marks, level == 0);
            // Only the changed row is passed to Save; its bool becomes the exit code.
            return rights.Save({row}) ? CliExit::Ok : CliExit::Failed;
        }
        // Reached when no visible row has that login.
        return Refused(context.printer, TUserManager::UnknownUserMessage(args.at(0)));
    }
};

// Changes the logged-in user's own password, using the password given at login as the old one.
class PasswordChangeCommand final : public CliCommand
{
public:
    PasswordChangeCommand()
        : CliCommand(QStringLiteral("password-change"),
                     QStringLiteral("changes the --user's own password; the login's password is the old one"),
                     CliGate::Login)
    {
        setDetails(kNewPasswordDetails);
    }

protected:
    int run(const QCommandLineParser &, const CliContext &context) override
    {
        const TSystemInfo *info = TSystemInfo::instance();
        // With no TSystemInfo instance the command fails without a message.
        if (!info)
            return CliExit::Failed;
        const auto [password, confirmation] = ReadNewPassword(context.printer);
        TPasswordChange change(SharedConnection(), info->User.UserLog, context.printer.prompter());
        // Success is only the Changed result; every other result gives exit code 1.
        return change.Change(info->User.LoginPassword, password, confirmation) == TPasswordChangeResult::Changed
                   ? CliExit::Ok
                   : CliExit::Failed;
    }
};

} // namespace

// Adds the seven user commands to the list in this order, and the list owns them.
void addUserCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<UserListCommand>());
    commands.push_back(std::make_unique<UserAddCommand>());
    commands.push_back(std::make_unique<UserChangeCommand>());
    commands.push_back(std::make_unique<UserDeleteCommand>());
    commands.push_back(std::make_unique<RightsShowCommand>());
    commands.push_back(std::make_unique<RightsSetCommand>());
    commands.push_back(std::make_unique<PasswordChangeCommand>());
}
