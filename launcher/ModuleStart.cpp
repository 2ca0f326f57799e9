/*
 * Starts the three modules detached through StartProgramDetached and passes each result through
 * one reporter, which shows the failure message and hands the process id on. The system tools get
 * the typed password through a secret channel's environment variable; the channel is opened before
 * the start and released after it. The browser command comes from $BROWSER or xdg-open, and the
 * statistics module is checked for being executable before anything is started.
 */
#include "launcher/ModuleStart.h"

#include "launcher/InstallLayout.h"

#include "common/Prompter.h"
#include "common/SecretArgument.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

std::optional<qint64> Reported(const std::optional<qint64> &started, const QString &what, const QString &program,
                               IPrompter &prompter)
{
    // An empty optional means the start failed; the message names the module and the program path.
    if (!started)
        prompter.ShowInfo(what + QStringLiteral("无法启动：") + program);
    return started;
}

} // namespace

std::optional<qint64> StartSystemTools(const QString &programFolder, const TUser &user, IPrompter &prompter,
                                       const DetachedStart &options)
{
    const QString program = QDir(programFolder).filePath(QStringLiteral("Ledgerhall"));
    const QString what = QStringLiteral("系统工具");
    TSecretChannel channel;
    // When the channel cannot be opened, nothing is started and this is reported like a failed
    // start.
    if (!channel.Open(user.LoginPassword))
        return Reported(std::nullopt, what, program, prompter);
    DetachedStart start = options;
    // Without a caller environment the current one is copied, so the channel variable is added to
    // it rather than replacing it.
    QProcessEnvironment environment = start.environment.value_or(QProcessEnvironment::systemEnvironment());
    channel.AddTo(environment);
    start.environment = environment;
    const std::optional<qint64> started = StartProgramDetached(program, {user.UserLog}, start);
    // The started program holds its own copy of the read end now.
    channel.Release();
    return Reported(started, what, program, prompter);
}

QStringList BrowserCommand(const QString &address)
{
    const QString browsers = qEnvironmentVariable("BROWSER");
    // Only the first colon-separated entry counts: 'a %s:b' gives 'a %s'; an empty or blank first
    // entry falls back to xdg-open.
    const QString first = browsers.section(QLatin1Char(':'), 0, 0).trimmed();
    if (first.isEmpty())
        return {QStringLiteral("xdg-open"), address};
    QStringList words = SplitPlainCommandLine(first);
    bool placed = false;
    for (QString &word : words) {
        // Every %s in every word is replaced; the address is appended as its own word only when
        // none was found.
        if (word.contains(QLatin1String("%s"))) {
            word.replace(QLatin1String("%s"), address);
            placed = true;
        }
    }
    if (!placed)
        words << address;
    return words;
}

std::optional<qint64> StartWebApplication(const QString &address, IPrompter &prompter)
{
    QStringList command = BrowserCommand(address);
    const QString program = command.takeFirst();
    return Reported(StartProgramDetached(program, command), QStringLiteral("浏览器"), program, prompter);
}

std::optional<qint64> StartStatisticsModule(const QString &installFolder, const QString &userId, IPrompter &prompter)
{
    const QString program = StatisticsModulePath(installFolder);
    const QString what = QStringLiteral("统计报表模块");
    if (!QFileInfo(program).isExecutable()) {
        prompter.ShowInfo(what + QStringLiteral("未安装：") + program);
        return std::nullopt;
    }
    DetachedStart start;
    start.workingFolder = QFileInfo(program).absolutePath();
    return Reported(StartProgramDetached(program, {userId}, start), what, program, prompter);
}
