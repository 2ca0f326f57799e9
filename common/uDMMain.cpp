#include "common/uDMMain.h"

#include "common/CommonFunctions.h"
#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/uLogInsert.h"
#include "common/uSystemInfo.h"

#include <QSqlError>

namespace {

TDMComPty *g_current = nullptr;

TDMComPty::CodeTreeFactory &codeTreeFactory()
{
    static TDMComPty::CodeTreeFactory factory;
    return factory;
}

void stepTo(IProgressSink &progress, const QList<int> &values)
{
    for (int value : values)
        progress.setValue(value);
    progress.processEvents();
}

} // namespace

TDMComPty::TDMComPty(IPrompter &prompter, ProgressFactory progress, Profile profile)
    : m_prompter(prompter),
      m_progressFactory(std::move(progress)),
      m_profile(std::move(profile)),
      m_qryPinYing(QLatin1String(kSharedConnectionName)),
      m_previous(g_current)
{
    g_current = this;
    DataModuleCreate();
}

TDMComPty::~TDMComPty()
{
    // What was made on the connection goes before the connection.
    if (TLogMuti::instance() == m_logMuti.get())
        TLogMuti::setInstance(nullptr);
    m_logMuti.reset();
    m_codeTree.reset();
    if (SharedPinyinQuery() == &m_qryPinYing)
        RegisterPinyinQuery(nullptr);
    m_qryPinYing.close();
    if (QSqlDatabase::contains(QLatin1String(kSharedConnectionName))) {
        {
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(kSharedConnectionName), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(kSharedConnectionName));
    }
    if (g_current == this)
        g_current = m_previous;
}

TDMComPty *TDMComPty::instance()
{
    return g_current;
}

void TDMComPty::setCodeTreeFactory(CodeTreeFactory factory)
{
    codeTreeFactory() = std::move(factory);
}

bool TDMComPty::connected() const
{
    return ADOConParty().isOpen();
}

QSqlDatabase TDMComPty::ADOConParty() const
{
    return SharedConnection();
}

void TDMComPty::DataModuleCreate()
{
    RegisterPinyinQuery(&m_qryPinYing);
    m_qryPinYing.setSql(QStringLiteral("SELECT * FROM T_DICT_HZ"));

    NullProgressSink silent;
    std::unique_ptr<IProgressSink> window = m_progressFactory ? m_progressFactory() : nullptr;
    IProgressSink &progress = window ? *window : static_cast<IProgressSink &>(silent);
    progress.setText(kStartingText);
    progress.setRange(0, m_profile.maximum);
    progress.setValue(0);
    progress.processEvents();

    TDatabaseConfig config = m_profile.iniPath.isEmpty() ? ReadDatabaseConfig()
                                                         : ReadDatabaseConfig(m_profile.iniPath);
    if (TSystemInfo *info = TSystemInfo::instance())
        info->TakeSettings(config);
    stepTo(progress, m_profile.afterSettings);

    const bool ok = openConnection(config, progress);
    // The pause lets the user see the full gauge before the window goes; without a window
    // (the command-line companion) there is nothing to see and it would only delay the answer.
    if (ok && window)
        Delay(kShownGaugePauseMs);
    config.Password.clear();
    m_config = config;
    if (!ok) {
        // The progress window stays in front of everything, so it goes before the message
        // shows; otherwise it could cover the only thing the user has to read.
        window.reset();
        m_prompter.ShowInfo(kConnectFailedMessage, QStringLiteral("提示"));
    }
}

bool TDMComPty::openConnection(const TDatabaseConfig &config, IProgressSink &progress)
{
    RegisterSecret(config.Password);
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kSharedConnectionName))
        ? QSqlDatabase::database(QLatin1String(kSharedConnectionName), false)
        : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(kSharedConnectionName));
    db.close();
    db.setDatabaseName(ConnectionString(config));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
    stepTo(progress, m_profile.beforeConnecting);

    if (!db.open()) {
        m_connectError = ErrorText(db.lastError());
        // The connection string holds the password; it is not kept on a closed connection.
        db.setDatabaseName(QString());
        return false;
    }
    // What is made on the connection belongs to connecting: when it fails, the start-up fails
    // the same way, and the connection is closed again.
    try {
        if (!m_codeTree && codeTreeFactory())
            m_codeTree = codeTreeFactory()(QLatin1String(kSharedConnectionName));
        if (!m_logMuti && m_profile.createLogWriter) {
            m_logMuti = std::make_unique<TLogMuti>(QLatin1String(kSharedConnectionName));
            TLogMuti::setInstance(m_logMuti.get());
        }
    } catch (const std::exception &e) {
        m_connectError = ScrubSecrets(QString::fromUtf8(e.what()));
        m_codeTree.reset();
        db.close();
        db.setDatabaseName(QString());
        return false;
    }
    stepTo(progress, m_profile.afterConnecting);
    return true;
}
