#pragma once

#include "codes/TOpenCodeItem.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <map>

// Who is logged in, as far as the organisation tree cares: each user has his own tree, of his
// own organisation's subtree.
struct TCodeTreeLogin
{
    QString UserId;
    QString OrgCode;
};

// The process-wide cache of code sets loaded as trees, one item per code table and demand,
// kept until the program ends. The data module makes it when the shared connection opens (see
// InstallCodeTreeFactory). Single-threaded, like the rest of the program.
class TOpenCodeTree : public QObject
{
    Q_OBJECT

public:
    using LoginSource = std::function<TCodeTreeLogin()>;

    static constexpr int kRefreshNone = 0;      // the cached item as it is
    static constexpr int kRefreshFrequence = 1; // reopen the frequently used codes
    static constexpr int kRefreshAll = 2;       // also reload the codes and rebuild the tree
    static inline const QString kOrganisationTable = QStringLiteral("D01");

    // login gives the login values when the organisation tree is asked for (the program
    // passes the session's LoginUserId and LoginOrgCode); an empty one stands for nobody.
    TOpenCodeTree(const QString &connectionName, LoginSource login, QObject *parent = nullptr);
    ~TOpenCodeTree() override;

    // The cache the data module made; nullptr before the connection opened.
    static TOpenCodeTree *instance();

    QString connectionName() const { return m_connectionName; }

    // The item of the table and demand, loaded on first use. For the organisation table the
    // demand is replaced by the login's user. refresh: kRefreshNone, kRefreshFrequence or
    // kRefreshAll (reload and notify every bound view). A table the database does not have is
    // refused, and database errors rise, as DatabaseError; an item whose first load failed
    // stays cached with an empty tree until a kRefreshAll succeeds. A stored demand that
    // Sql::IsSoundFragment refuses is not run; every load runs in a read-only scope
    // (SqlTransaction.h), so nothing a demand hides can change data.
    TOpenCodeItem &GetCodeItem(const QString &table, const QString &demand, int refresh = kRefreshNone);
    // The cached item, without loading; nullptr when there is none.
    TOpenCodeItem *FindItem(const QString &table, const QString &demand) const;
    int ItemCount() const { return static_cast<int>(m_items.size()); }

private:
    QString DemandFilter(const QString &table, const QString &demand) const;

    QString m_connectionName;
    LoginSource m_login;
    std::map<QString, std::unique_ptr<TOpenCodeItem>> m_items; // keyed "TABLE@demand"
};

// Registers with the data module (TDMComPty::setCodeTreeFactory) the maker of the process-wide
// TOpenCodeTree, so it is made when the shared connection opens, with the given source of the
// login values. Call once at start-up, before the data module is constructed.
void InstallCodeTreeFactory(TOpenCodeTree::LoginSource login);
