#pragma once

#include "common/AdoQuery.h"
#include "common/uPublic.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class IPrompter;
class IProgressSink;
class TLogMuti;

// The data module: reads statistics.ini, opens the one shared connection "ADOConParty" (QODBC)
// and creates the process-wide code-set cache and operation-log writer on it. Construct one at
// start-up after TSystemInfo; the program goes on to the login only when connected() is true.
// Its start-up progress goes to a progress window made by the given factory (the window exists
// only while connecting), its one message ("数据库未启动或连接设置错误") to the prompter.
class TDMComPty
{
public:
    using ProgressFactory = std::function<std::unique_ptr<IProgressSink>()>;
    // Makes the process-wide code-set cache on the named connection. The code-set library
    // registers its maker at start-up; without one no cache is made.
    using CodeTreeFactory = std::function<std::unique_ptr<QObject>(const QString &connectionName)>;

    // Where the start-up gauge stands at each step, and whether a log writer is made.
    struct Profile
    {
        int maximum = 100;
        QList<int> afterSettings{20, 40};
        QList<int> beforeConnecting{60};
        QList<int> afterConnecting{80, 100};
        bool createLogWriter = true;
        // The settings file; empty for SettingsFilePath() ($MARROWFIELD_INI or statistics.ini
        // in the program folder).
        QString iniPath;
    };
    static Profile SystemToolsProfile() { return {}; }
    static Profile LauncherProfile() { return {150, {5}, {145}, {148}, false, {}}; }

    static inline const QString kConnectFailedMessage = QStringLiteral("数据库未启动或连接设置错误");
    static inline const QString kStartingText = QStringLiteral("程序正在启动...");
    // Seconds the driver may spend logging in before it gives up.
    static constexpr int kLoginTimeoutSeconds = 5;
    // Milliseconds the full gauge stays on the start-up window after connecting.
    static constexpr int kShownGaugePauseMs = 100;

    TDMComPty(IPrompter &prompter, ProgressFactory progress = {},
              Profile profile = SystemToolsProfile());
    ~TDMComPty();
    TDMComPty(const TDMComPty &) = delete;
    TDMComPty &operator=(const TDMComPty &) = delete;

    static TDMComPty *instance();
    static void setCodeTreeFactory(CodeTreeFactory factory);

    bool connected() const;
    QSqlDatabase ADOConParty() const;
    TAdoQuery &qryPinYing() { return m_qryPinYing; }
    TLogMuti *LogMuti() const { return m_logMuti.get(); }
    QObject *CodeTree() const { return m_codeTree.get(); }
    // The settings as last read, with the password left out.
    const TDatabaseConfig &Config() const { return m_config; }
    // The driver's reason when connecting failed, scrubbed of the password.
    QString ConnectError() const { return m_connectError; }

private:
    void DataModuleCreate();
    bool openConnection(const TDatabaseConfig &config, IProgressSink &progress);

    IPrompter &m_prompter;
    ProgressFactory m_progressFactory;
    Profile m_profile;
    TAdoQuery m_qryPinYing;
    std::unique_ptr<QObject> m_codeTree;
    std::unique_ptr<TLogMuti> m_logMuti;
    TDatabaseConfig m_config;
    QString m_connectError;
    TDMComPty *m_previous = nullptr;
};
