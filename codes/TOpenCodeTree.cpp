#include "codes/TOpenCodeTree.h"

#include "common/DatabaseError.h"
#include "common/SqlFragment.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "common/uDMMain.h"

#include <QSqlDatabase>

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

    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    auto found = m_items.find(key);
    if (found != m_items.end()) {
        TOpenCodeItem &item = *found->second;
        item.SwitchOffSearch();
        if (refresh > kRefreshNone) {
            // One read-only transaction for the whole reload (the item's queries would each
            // run one of their own).
            const SqlReadOnlyScope readOnly(db);
            if (refresh > kRefreshFrequence)
                item.OpenCodes();
            item.OpenFrequence();
        }
        return item;
    }

    const QString missing = QStringLiteral("代码集 ") + table + QStringLiteral(" 不存在");
    if (!Sql::IsPlainIdentifier(name))
        throw DatabaseError(missing);
    // The catalogue is asked as the scope begins (in the statement that declares it read
    // only), so the check and the loads share one transaction and its first round trip.
    QSet<QString> live;
    const SqlReadOnlyScope readOnly(db, {name}, live);
    if (!live.contains(name))
        throw DatabaseError(missing);

    QString filter;
    QString orgCode;
    if (organisation) {
        orgCode = login.OrgCode.trimmed();
        // Without an organisation of his own (an administrator of an empty database) the user
        // sees the whole tree, as the plain prefix match did.
        filter = orgCode.isEmpty()
                     ? QStringLiteral("AND USEFUL ='0' ")
                     : QStringLiteral("AND USEFUL ='0' AND (D01.D0107 = ?"
                                      " OR D01.D0107 LIKE ?) ");
    } else {
        filter = DemandFilter(name, demand);
        if (!Sql::IsSoundFragment(filter))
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
    try {
        const TAdoQuery query = Sql::Open(
            QSqlDatabase::database(m_connectionName, false),
            QStringLiteral("SELECT FILTERS FROM CODE_DEMAND WHERE TABLENAME = :TABLENAME AND DEMANDS = :DEMANDS"),
            {{QStringLiteral("TABLENAME"), table}, {QStringLiteral("DEMANDS"), demand}});
        return query.isEmpty() ? QString() : query.value(0).toString();
    } catch (const DatabaseError &error) {
        throw DatabaseError(QStringLiteral("CODE_DEMAND: ") + error.text());
    }
}

void InstallCodeTreeFactory(TOpenCodeTree::LoginSource login)
{
    TDMComPty::setCodeTreeFactory(
        [login = std::move(login)](const QString &connectionName) -> std::unique_ptr<QObject> {
            return std::make_unique<TOpenCodeTree>(connectionName, login);
        });
}
