#include "codes/TOpenCodeTree.h"

#include "common/DatabaseError.h"
#include "common/DialectAdapter.h"
#include "common/uDMMain.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Code-set names go into the statements unquoted, so they must be plain identifiers.
bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

// Whether the connected database has the table. Asked on the connection itself, so a cache on
// another database than the configured one (a copy, a test's scratch) checks the right one.
bool HasTable(const QSqlDatabase &db, const QString &name)
{
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(DialectAdapter::adapt(QStringLiteral(
            "SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE UPPER(TABLE_NAME) = UPPER(?)"))))
        return false;
    query.addBindValue(name);
    return query.exec() && query.next();
}

// A demand's filter is an SQL fragment appended to one SELECT. Rows of CODE_DEMAND can arrive
// with received packages, so a fragment that could end the statement or hide the rest of it
// (a ";" or a comment outside quoted text) is refused rather than run.
bool IsSingleStatementFragment(const QString &filter)
{
    bool quoted = false;
    for (qsizetype i = 0; i < filter.size(); ++i) {
        const QChar c = filter.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted; // a doubled quote toggles twice and stays inside
            continue;
        }
        if (quoted)
            continue;
        const QChar next = i + 1 < filter.size() ? filter.at(i + 1) : QChar();
        if (c == QLatin1Char(';') || (c == QLatin1Char('-') && next == QLatin1Char('-'))
            || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return false;
    }
    return !quoted;
}

} // namespace

TOpenCodeTree::TOpenCodeTree(const QString &connectionName, LoginSource login, QObject *parent)
    : QObject(parent)
    , m_connectionName(connectionName)
    , m_login(login ? std::move(login) : LoginSource([] { return TCodeTreeLogin{}; }))
{
}

TOpenCodeTree::~TOpenCodeTree() = default;

TOpenCodeTree *TOpenCodeTree::instance()
{
    TDMComPty *module = TDMComPty::instance();
    return module ? qobject_cast<TOpenCodeTree *>(module->CodeTree()) : nullptr;
}

TOpenCodeItem *TOpenCodeTree::FindItem(const QString &table, const QString &demand) const
{
    const QString name = table.trimmed().toUpper();
    const QString key = name + QLatin1Char('@')
                        + (name == kOrganisationTable ? m_login().UserId : demand);
    const auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : found->second.get();
}

TOpenCodeItem &TOpenCodeTree::GetCodeItem(const QString &table, const QString &demand, int refresh)
{
    // Code-set names are upper case; a name typed otherwise finds the same item.
    const QString name = table.trimmed().toUpper();
    const bool organisation = name == kOrganisationTable;
    const TCodeTreeLogin login = organisation ? m_login() : TCodeTreeLogin{};
    // Each user has an organisation tree of his own.
    const QString effectiveDemand = organisation ? login.UserId : demand;
    const QString key = name + QLatin1Char('@') + effectiveDemand;

    auto found = m_items.find(key);
    if (found != m_items.end()) {
        TOpenCodeItem &item = *found->second;
        item.SwitchOffSearch();
        if (refresh > kRefreshFrequence)
            item.OpenCodes();
        if (refresh > kRefreshNone)
            item.OpenFrequence();
        return item;
    }

    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!IsPlainIdentifier(name) || !HasTable(db, name))
        throw DatabaseError(QStringLiteral("代码集 ") + table + QStringLiteral(" 不存在"));

    QString filter;
    QString orgCode;
    if (organisation) {
        orgCode = login.OrgCode.trimmed();
        // Without an organisation of his own (an administrator of an empty database) the user
        // sees the whole tree, as the plain prefix match did.
        filter = orgCode.isEmpty()
                     ? QStringLiteral("AND USEFUL ='0' ")
                     : QStringLiteral("AND USEFUL ='0' AND (D01.D0107 = :ORGCODE"
                                      " OR D01.D0107 LIKE :ORGBELOW) ");
    } else {
        filter = DemandFilter(name, demand);
        if (!IsSingleStatementFragment(filter))
            throw DatabaseError(QStringLiteral("代码集 ") + name + QStringLiteral(" 的筛选条件 ")
                                + demand + QStringLiteral(" 无效"));
        filter.replace(QLatin1Char('$'), name);
    }

    // Stored before its queries open: after a failed load the item stays with an empty tree
    // until a full refresh succeeds.
    auto item = std::make_unique<TOpenCodeItem>(m_connectionName, name, effectiveDemand,
                                                filter, orgCode);
    TOpenCodeItem &stored = *item;
    m_items.emplace(key, std::move(item));
    stored.OpenFrequence();
    stored.OpenCodes();
    return stored;
}

QString TOpenCodeTree::DemandFilter(const QString &table, const QString &demand) const
{
    if (demand.isEmpty())
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT FILTERS FROM CODE_DEMAND WHERE TABLENAME = ? AND DEMANDS = ?"));
    query.addBindValue(table);
    query.addBindValue(demand);
    if (!query.exec())
        throw DatabaseError(QStringLiteral("CODE_DEMAND: ") + ErrorText(query.lastError()));
    return query.next() ? query.value(0).toString() : QString();
}

void InstallCodeTreeFactory(TOpenCodeTree::LoginSource login)
{
    TDMComPty::setCodeTreeFactory(
        [login = std::move(login)](const QString &connectionName) -> std::unique_ptr<QObject> {
            return std::make_unique<TOpenCodeTree>(connectionName, login);
        });
}
