/*
 * Checks TPSMDispatcher, which decides whether a command is offered and whether running it opens
 * its target window or refuses with a prompt. The dispatcher is given a RecordingTargets, which
 * says which windows exist and records opened requests, and a RecordingPrompter, which records
 * refusals. A TPSMContext carries the user's login, display name, the configured server and this
 * machine's address. The checks cover: server-only commands, the administrator-only
 * initialisation, which commands are offered when only some windows are built, and the fields
 * copied into each request. A last test covers the hint-label registry.
 */
#include "tests/shell/ShellRecorders.h"

#include "common/HintLabel.h"
#include "common/MachineFunctions.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <gtest/gtest.h>

namespace {

// The refusal text expected for a server-only command run away from the server machine.
const QString kServerOnly = QStringLiteral("当前操作必须在服务器端操作");

// Makes every command's window available. The set drops the duplicates where several commands
// share a target.
QSet<QString> EveryTarget()
{
    QSet<QString> targets;
    for (const TPSMCommand &command : PSMCommands())
        targets.insert(QString::fromUtf8(command.target));
    return targets;
}

// Looks up a command by its name, recording a test failure naming it when the lookup finds
// nothing.
const TPSMCommand &Command(const char *name)
{
    const TPSMCommand *command = FindPSMCommand(QString::fromUtf8(name));
    EXPECT_NE(command, nullptr) << name;
    return *command;
}

// Fields in order are login, display name, configured server and local address; the login is the
// administrator's.
TPSMContext Admin(const QString &server, const QString &localIp)
{
    return {QStringLiteral("admin"), QStringLiteral("系统管理员"), server, localIp};
}

} // namespace

TEST(PSMDispatcher, ServerCommandsRunOnlyOnTheServerMachine)
{
    // This machine's own address, as the settings reader finds it.
    const QString ownIp = GetLocalIP();
    // The own address is one of the server names tried below, so it must be known.
    ASSERT_FALSE(ownIp.isEmpty());
    const struct
    {
        QString server;
        bool serverMachine;
    } servers[] = {
        {QStringLiteral("127.0.0.1"), true},
        {ownIp, true},
        {QStringLiteral("(local)"), false},
        {QStringLiteral("localhost"), false},
        {QStringLiteral(" 127.0.0.1"), false},
        {QStringLiteral(""), false},
    };
    for (const auto &s : servers) {
        for (const TPSMCommand &command : PSMCommands()) {
            // Menu buttons open a menu rather than a window, so they have no server check to test.
            if (command.kind == TPSMCommandKind::MenuButton)
                continue;
            SCOPED_TRACE(QString(s.server + QLatin1String(" / ") + QLatin1String(command.name)).toStdString());
            RecordingTargets targets(EveryTarget());
            RecordingPrompter prompter;
            TPSMDispatcher dispatcher(targets, prompter);

            const bool expected = command.check != TPSMCheck::ServerMachine || s.serverMachine;
            EXPECT_EQ(dispatcher.Run(command, Admin(s.server, ownIp)), expected);
            EXPECT_EQ(targets.opened.size(), expected ? 1 : 0);
            if (expected) {
                EXPECT_TRUE(prompter.isEmpty());
            } else {
                // A refusal prompts exactly once and opens nothing.
                ASSERT_EQ(prompter.entries().size(), 1);
                EXPECT_EQ(prompter.last().text, kServerOnly);
                EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));
            }
        }
    }
}

TEST(PSMDispatcher, AnUnknownOwnAddressNeverMatchesAnEmptyServerName)
{
    RecordingTargets targets(EveryTarget());
    RecordingPrompter prompter;
    TPSMDispatcher dispatcher(targets, prompter);
    // With both the server name and the own address empty, the two compare equal, yet the command
    // is still refused.
    EXPECT_FALSE(dispatcher.Run(Command("btnDBBackup"), Admin(QString(), QString())));
    EXPECT_EQ(prompter.texts(), QStringList{kServerOnly});
}

TEST(PSMDispatcher, WindowsReceiveTheirModeAndTheUser)
{
    RecordingTargets targets(EveryTarget());
    RecordingPrompter prompter;
    TPSMDispatcher dispatcher(targets, prompter);
    const TPSMContext context = Admin(QStringLiteral("127.0.0.1"), QString());
    // Runs in this order, so targets.opened is expected in the same order.
    for (const char *name : {"btnUpload", "btnReturn", "btnReceiveAshgrove", "mniSendArchitect", "mniImportArchitect"})
        ASSERT_TRUE(dispatcher.Run(Command(name), context)) << name;

    const struct
    {
        const char *target;
        const char *mode;
    } expected[] = {{"TfrmExportUpdata", "0"}, {"TfrmExportUpdata", "1"}, {"TfrmImport", "6"},
                    {"TfrmSendArchitect", ""}, {"TfrmImportArchitect", "8"}};
    ASSERT_EQ(targets.opened.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TPSMRequest &request = targets.opened.at(static_cast<qsizetype>(i));
        EXPECT_EQ(request.target, QString::fromUtf8(expected[i].target));
        EXPECT_EQ(request.mode, QString::fromUtf8(expected[i].mode));
        EXPECT_EQ(request.userLog, QStringLiteral("admin"));
        EXPECT_EQ(request.userName, QStringLiteral("系统管理员"));
    }
}

TEST(PSMDispatcher, CommandsWhoseWindowIsNotBuiltAreNotOffered)
{
    // Only these two windows exist in this test.
    RecordingTargets targets({QStringLiteral("TfrmDBBackup"), QStringLiteral("TfrmOpenStructure")});
    RecordingPrompter prompter;
    TPSMDispatcher dispatcher(targets, prompter);

    EXPECT_TRUE(dispatcher.IsOffered(Command("btnDBBackup")));
    EXPECT_FALSE(dispatcher.IsOffered(Command("btnDBResume")));
    // The menu button is offered because one item of its menu is.
    EXPECT_TRUE(dispatcher.IsOffered(Command("btnInfoSet")));
    EXPECT_TRUE(dispatcher.IsOffered(Command("mniOpenStructure")));
    EXPECT_FALSE(dispatcher.IsOffered(Command("mniCodeOpen")));

    // A command that is not offered neither checks nor opens anything, even when refused.
    EXPECT_FALSE(dispatcher.Run(Command("btnDBResume"), Admin(QStringLiteral("(local)"), QString())));
    // The menu button itself opens nothing and reports false when run, without a prompt.
    EXPECT_FALSE(dispatcher.Run(Command("btnInfoSet"), Admin(QStringLiteral("127.0.0.1"), QString())));
    EXPECT_TRUE(prompter.isEmpty());
    EXPECT_TRUE(targets.opened.isEmpty());

    RecordingTargets none({});
    // With no window built, no menu item is offered, so neither is the menu button.
    EXPECT_FALSE(TPSMDispatcher(none, prompter).IsOffered(Command("btnInfoSet")));
}

TEST(PSMDispatcher, InitialisationIsTheAdministratorsOnly)
{
    RecordingTargets targets(EveryTarget());
    RecordingPrompter prompter;
    TPSMDispatcher dispatcher(targets, prompter);
    // Under "(local)" any server-only check would refuse, so a successful run below shows that
    // initialisation has no such check.
    TPSMContext context = Admin(QStringLiteral("(local)"), QString()); // no server check for it
    // The login comparison is case-sensitive: "Admin" is refused with the administrator-only
    // message.
    context.userLog = QStringLiteral("Admin");
    EXPECT_FALSE(dispatcher.Run(Command("btnInitDB"), context));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("你没有该操作权限，只有管理员可以进行该操作")});

    context.userLog = QStringLiteral("admin");
    EXPECT_TRUE(dispatcher.Run(Command("btnInitDB"), context));
    ASSERT_EQ(targets.opened.size(), 1);
    // Initialisation opens the operation named by kInitDBOperation rather than a window name from
    // the command table.
    EXPECT_EQ(targets.opened.first().target, QLatin1String(kInitDBOperation));
}

TEST(HintLabel, AWindowClosingLateDoesNotTakeAnotherWindowsLabel)
{
    struct Label final : IHintLabel
    {
        void ShowHint(const QString &) override {}
        void ClearHint() override {}
    } first, second;
    // No label is registered before the first call to RegisterHintLabel.
    EXPECT_EQ(HintLabel(), nullptr);
    RegisterHintLabel(&first);
    RegisterHintLabel(&second);
    // Unregistering a label that is no longer the current one leaves the newer registration in
    // place.
    UnregisterHintLabel(&first);
    EXPECT_EQ(HintLabel(), &second);
    UnregisterHintLabel(&second);
    EXPECT_EQ(HintLabel(), nullptr);
}
