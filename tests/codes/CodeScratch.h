/*
 * CodeScratch bundles a private scratch copy of the database, a named connection to it and a
 * TOpenCodeTree built on that connection, for code-set tests. Its helpers run SQL under gtest
 * checks, create code tables of one fixed layout and insert rows written as pipe-separated
 * strings. The tree reads the login through a lambda, so a change to login after construction
 * shows in later tree calls. Shape and TopCodes flatten a TOpenCode into string lists.
 * RecordingView and RecordingOwner log what a tree hands to a view and to reload observers.
 */
#pragma once

#include "codes/CodeTreeView.h"
#include "codes/TOpenCodeTree.h"
#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// A private copy of the loaded database with an open connection and a code-set cache on it.
// The login the organisation tree sees is the test's to set.
class CodeScratch
{
public:
    // The connection name comes from the scratch name, so several CodeScratch objects can exist at
    // once on distinct connections.
    explicit CodeScratch(const QString &label)
        : m_scratch(label)
        , m_connectionName(QStringLiteral("codes-") + m_scratch.name())
    {
        // If the copy failed, m_db stays a default handle and ok() is false, but the tree is still
        // built on the connection name.
        if (m_scratch.ok())
            m_db = TestDatabase::open(m_connectionName, m_scratch.name());
        // The lambda captures this, so the tree must not outlive this object; copying is deleted
        // for the same reason.
        m_tree = std::make_unique<TOpenCodeTree>(m_connectionName, [this] { return login; });
    }

    // The tree goes first because it uses the connection. The member handle is then closed and
    // replaced, because Qt's removeDatabase expects no QSqlDatabase object to still refer to the
    // connection.
    ~CodeScratch()
    {
        m_tree.reset();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    CodeScratch(const CodeScratch &) = delete;
    CodeScratch &operator=(const CodeScratch &) = delete;

    // Both the copy and an open connection are needed.
    bool ok() const { return m_scratch.ok() && m_db.isOpen(); }
    const QSqlDatabase &db() const { return m_db; }
    TOpenCodeTree &tree() { return *m_tree; }

    // A failed ASSERT here ends only this helper, and the calling test goes on. The message
    // carries the SQL and the driver's error.
    void exec(const QString &sql) const
    {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": "
                                     << query.lastError().text().toStdString();
    }

    // If the query fails or returns no row, value(0) gives an invalid QVariant after the failed
    // check.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0);
    }

    // A code table of the fixed layout; rows are "CODE|SUP_CODE|CODE_ABR2|CODE_LEAF|ININO|INVALID|CODE_SPELLING".
    void makeCodeTable(const QString &name, const QStringList &rows) const
    {
        exec(QStringLiteral("CREATE TABLE ") + name
             + QStringLiteral(" (CODE CHARACTER VARYING(8) NOT NULL, CODE_NAME CHARACTER VARYING(80),"
                              " CODE_ABR1 CHARACTER VARYING(60), CODE_ABR2 CHARACTER VARYING(60),"
                              " CODE_LEVEL DOUBLE PRECISION, CODE_LEAF CHARACTER VARYING(1),"
                              " SUP_CODE CHARACTER VARYING(8), ININO DOUBLE PRECISION,"
                              " CODE_ASSIST CHARACTER VARYING(10), INVALID CHARACTER VARYING(2),"
                              " CODE_ANAME CHARACTER VARYING(100), CODE_BSPELLING CHARACTER VARYING(50),"
                              " CODE_SPELLING CHARACTER VARYING(100), START_DATE CHARACTER VARYING(8),"
                              " STOP_DATE CHARACTER VARYING(8), PRIMARY KEY(CODE))"));
        for (const QString &row : rows)
            addCode(name, row);
    }

    // Fields 0 to 2 fill CODE, SUP_CODE and CODE_ABR2, and field 2 is bound again as CODE_NAME.
    // Missing fields fall back to CODE_LEAF "1", ININO 0 and INVALID "1", and CODE_SPELLING is
    // left empty. For example, "G||分组|0|1" gives code G, an empty SUP_CODE, the name 分组, leaf "0",
    // ININO 1 and INVALID "1".
    void addCode(const QString &table, const QString &row) const
    {
        const QStringList f = row.split(QLatin1Char('|'));
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("INSERT INTO ") + table
                      + QStringLiteral(" (CODE, SUP_CODE, CODE_ABR2, CODE_NAME, CODE_LEAF, ININO, INVALID,"
                                       " CODE_SPELLING) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < 3; ++i)
            query.addBindValue(f.value(i));
        query.addBindValue(f.value(2));
        query.addBindValue(f.value(3, QStringLiteral("1")));
        query.addBindValue(f.value(4, QStringLiteral("0")).toDouble());
        query.addBindValue(f.value(5, QStringLiteral("1")));
        query.addBindValue(f.value(6));
        ASSERT_TRUE(query.exec()) << row.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // This member is public so tests can change it, and the tree reads it anew through the lambda.
    TCodeTreeLogin login{QStringLiteral("admin"), QStringLiteral("001")};

private:
    TestDatabase::Scratch m_scratch;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<TOpenCodeTree> m_tree;
};

// The tree as lines "code<parent" in load order, and the top codes.
inline QStringList Shape(const TOpenCode &code)
{
    QStringList lines;
    for (const auto &node : code.Nodes())
        lines << node->Code + QLatin1Char('<') + (node->Parent ? node->Parent->Code : QString());
    return lines;
}

inline QStringList TopCodes(const TOpenCode &code)
{
    QStringList codes;
    for (const TNodeInfos *node : code.TopNodes())
        codes << node->Code;
    return codes;
}

// A view that writes down what it is given, and an owner that counts reloads into a shared log.
class RecordingView final : public ICodeTreeView
{
public:
    void BeginUpdate() override { lines << QStringLiteral("begin"); }
    void Clear() override { lines << QStringLiteral("clear"); }
    void AddNode(TNodeInfos &node, TNodeInfos *parent, bool expanded) override
    {
        // Each node is logged as "parent/code", or just "code" at the top, with "+" when it is
        // added expanded, for example "1/11+".
        lines << (parent ? parent->Code + QStringLiteral("/") : QString()) + node.Code
                     + (expanded ? QStringLiteral("+") : QString());
    }
    void EndUpdate() override { lines << QStringLiteral("end"); }

    QStringList lines;
};

class RecordingOwner final : public ICodeSetObserver
{
public:
    // The log is held by reference, so it must outlive the owner. The optional onReload hook runs
    // after the name has been logged.
    RecordingOwner(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
    void CodeSetReloaded(TOpenCode &code) override
    {
        m_log << m_name;
        if (onReload)
            onReload(code);
    }
    std::function<void(TOpenCode &)> onReload;

private:
    QString m_name;
    QStringList &m_log;
};
