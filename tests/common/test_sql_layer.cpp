#include "tests/support/TestDatabase.h"

#include "common/DatabaseError.h"
#include "common/OdbcBulk.h"
#include "common/SqlFragment.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {

// A private copy of the loaded database for one test, with one open connection.
class SqlLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("sql_layer"));
        ASSERT_TRUE(m_scratch->ok());
        m_db = TestDatabase::open(m_name, m_scratch->name());
        ASSERT_TRUE(m_db.isOpen());
    }

    void TearDown() override
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_scratch.reset();
    }

    int count(const QString &sql) const
    {
        QSqlQuery query(m_db);
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0).toInt();
    }

    int organisations() const { return count(QStringLiteral("SELECT COUNT(*) FROM D01")); }

    const QString m_name = QStringLiteral("sql-layer");
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QSqlDatabase m_db;
};

const QString kInsertOrganisation = QStringLiteral(
    "INSERT INTO D01 (D0107, D0101, D0127, USEFUL) VALUES (:CODE, 'x', '001', '0')");

Sql::Params Code(const char *code)
{
    return {{QStringLiteral("CODE"), QString::fromLatin1(code)}};
}

} // namespace

TEST_F(SqlLayer, ValuesAreBoundAndErrorsRiseScrubbedThroughTheDialectAdapter)
{
    // A value that would widen the condition if it were spliced into the text stays a value.
    EXPECT_FALSE(Sql::AnyRow(m_db, QStringLiteral("SELECT 1 FROM D01 WHERE D0107 = :CODE"),
                             Code("001' OR '1'='1")));
    EXPECT_TRUE(Sql::AnyRow(m_db, QStringLiteral("SELECT 1 FROM D01 WHERE D0107 = :code"), Code("001")));
    const TAdoQuery query = Sql::Open(m_db, QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :CODE"),
                                      Code("001"));
    EXPECT_EQ(query.recordCount(), 1);
    // The name only the dialect adapter knows how to reach.
    EXPECT_TRUE(Sql::AnyRow(m_db, QStringLiteral("SELECT 1 FROM INFORMATION_SCHEMA.TABLES WHERE TNAME = 'D01'")));

    EXPECT_EQ(Sql::Exec(m_db, QStringLiteral("UPDATE D01 SET D0101 = D0101 WHERE D0127 = :CODE"), Code("001")),
              count(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0127 = '001'")));

    // A driver error that echoes a secret loses it before it rises.
    RegisterSecret(QStringLiteral("Geheimnis_42"));
    try {
        Sql::Open(m_db, QStringLiteral("SELECT * FROM \"Geheimnis_42\""));
        ADD_FAILURE() << "a missing table opened";
    } catch (const DatabaseError &error) {
        EXPECT_FALSE(error.text().contains(QStringLiteral("Geheimnis_42")))
            << error.text().toStdString();
        EXPECT_TRUE(error.text().contains(QStringLiteral("***"))) << error.text().toStdString();
    }
    EXPECT_THROW(Sql::Exec(m_db, QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1")), DatabaseError);

    QSqlDatabase closed = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("sql-closed"));
    try {
        Sql::AnyRow(closed, QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a closed connection answered";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.text(), QStringLiteral("数据库连接未打开"));
    }
    closed = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("sql-closed"));
}

TEST(SqlNames, PlainIdentifiersAreLettersDigitsAndUnderscoresUpToTheServersLimit)
{
    const struct
    {
        QString name;
        bool plain;
    } cases[] = {
        {QStringLiteral("A01"), true},
        {QStringLiteral("_tmp_a02"), true},
        {QString(63, QLatin1Char('N')), true},
        {QString(64, QLatin1Char('N')), false}, // the server would cut it to 63
        {QString(), false},
        {QStringLiteral("1A"), false},
        {QStringLiteral("A-1"), false},
        {QStringLiteral("A01 B"), false},
        {QStringLiteral("A01;"), false},
        {QStringLiteral("\"A01\""), false},
        {QStringLiteral("党员"), false},
        {QStringLiteral("A01\n"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Sql::IsPlainIdentifier(c.name), c.plain);
        if (c.plain)
            EXPECT_EQ(Sql::CheckedIdentifier(c.name, QStringLiteral("信息集代码")), c.name.toUpper());
        else
            EXPECT_THROW(Sql::CheckedIdentifier(c.name, QStringLiteral("信息集代码")), DatabaseError);
    }
}

TEST_F(SqlLayer, TheLiveCatalogueFindsTablesAndColumnsByTheirUnquotedNames)
{
    m_db.exec(QStringLiteral("CREATE VIEW V_D01 AS SELECT * FROM D01"));
    const struct
    {
        const char *table;
        const char *column; // empty: the table alone
        bool exists;
    } cases[] = {
        {"D01", "", true},         {"d01", "", true},          {"NO_SUCH_TABLE", "", false},
        {"V_D01", "", false},      // a view is no table to alter or drop
        {"D01' OR '1'='1", "", false},
        {"D01", "D0107", true},    {"d01", "d0107", true},     {"D01", "NO_SUCH", false},
        {"D01", "ctid", false},    // system columns are no items
        {"D01", "D0107 --", false},
    };
    QStringList tables;
    QSet<QString> existing;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(column.isEmpty() ? Sql::LiveTableExists(m_db, table)
                                   : Sql::LiveColumnExists(m_db, table, column),
                  c.exists);
        // Asked for all columns of the table at once, the answer is the same.
        if (!column.isEmpty()) {
            EXPECT_EQ(Sql::LiveColumnsOf(m_db, table).contains(column.toUpper()), c.exists);
        }
        if (column.isEmpty()) {
            tables << table;
            if (c.exists)
                existing.insert(table.toUpper());
        }
    }
    EXPECT_TRUE(Sql::LiveColumnsOf(m_db, QStringLiteral("V_D01")).isEmpty());
    EXPECT_TRUE(Sql::LiveColumnsOf(m_db, QStringLiteral("D01' OR '1'='1")).isEmpty());
    m_db.exec(QStringLiteral("CREATE TEMPORARY TABLE QUOTED_CASE (\"Mixed\" integer, plain integer)"));
    EXPECT_EQ(Sql::LiveColumnsOf(m_db, QStringLiteral("QUOTED_CASE")), QSet<QString>{QStringLiteral("PLAIN")});
    EXPECT_FALSE(Sql::LiveColumnExists(m_db, QStringLiteral("QUOTED_CASE"), QStringLiteral("Mixed")));
    // Asked all at once, in whatever kind of scope, the catalogue gives the same answers.
    tables << QStringLiteral("A01") << QStringLiteral("null") << QString();
    existing.insert(QStringLiteral("A01"));
    EXPECT_EQ(Sql::LiveTablesAmong(m_db, tables), existing);
    EXPECT_TRUE(Sql::LiveTablesAmong(m_db, {QStringLiteral("NO_SUCH_TABLE")}).isEmpty());
    EXPECT_TRUE(Sql::LiveTablesAmong(m_db, {}).isEmpty());
    for (const bool callersTransaction : {false, true}) {
        SCOPED_TRACE(callersTransaction ? "in the caller's transaction" : "a transaction of its own");
        if (callersTransaction) {
            ASSERT_TRUE(m_db.transaction());
        }
        QSet<QString> live;
        {
            const SqlReadOnlyScope scope(m_db, tables, live);
            EXPECT_EQ(live, existing);
            EXPECT_EQ(scope.ReadOnly(), !callersTransaction);
            QSet<QString> inner;
            const SqlReadOnlyScope nested(m_db, {QStringLiteral("D01"), QStringLiteral("NO_SUCH_TABLE")}, inner);
            EXPECT_EQ(inner, QSet<QString>{QStringLiteral("D01")});
        }
        EXPECT_EQ(InTransaction(m_db), callersTransaction);
        if (callersTransaction) {
            ASSERT_TRUE(m_db.commit());
        }
    }
}

// The scope that asks the catalogue as it begins declares its transaction read only in the same
// statement: every write is refused, also one hidden in a query, and nothing survives it.
TEST_F(SqlLayer, AReadOnlyScopeBegunWithTheCatalogueQuestionRefusesEveryWrite)
{
    const int before = organisations();
    {
        QSet<QString> live;
        const SqlReadOnlyScope readOnly(m_db, {QStringLiteral("D01")}, live);
        EXPECT_TRUE(readOnly.ReadOnly());
        EXPECT_THROW(Sql::Exec(m_db, kInsertOrganisation, Code("Q1")), DatabaseError);
        EXPECT_THROW(Sql::Open(m_db, QStringLiteral("SELECT 1 FROM (SELECT PRO_CLEARINFO()) x")), DatabaseError);
        // The declaration cannot be taken back by a later statement.
        EXPECT_THROW(Sql::Open(m_db, QStringLiteral("SELECT set_config('transaction_read_only', 'off', true)")),
                     DatabaseError);
        EXPECT_THROW(Sql::Exec(m_db, kInsertOrganisation, Code("Q2")), DatabaseError);
    }
    EXPECT_FALSE(InTransaction(m_db));
    EXPECT_EQ(organisations(), before);
}

// In the one-round-trip mode the driver writes bound values into the statement text itself: a
// value that would break out of its quotes arrives as it was given, NULL stays NULL, and the
// connection prepares on the server again afterwards.
TEST_F(SqlLayer, OneTripStatementsKeepBoundValuesIntact)
{
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("back\\slash' OR '1'='1"),
                             QStringLiteral("'); DELETE FROM D01; --"), QStringLiteral("$$x$$"),
                             QStringLiteral("中文？?"), QString(), QStringLiteral("")};
    const int before = organisations();
    for (const bool oneTrip : {true, false}) {
        SCOPED_TRACE(oneTrip ? "one trip" : "as usual");
        std::optional<SqlOneTripStatements> mode;
        if (oneTrip)
            mode.emplace(m_db);
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << QStringLiteral("CAST(? AS TEXT)");
        OdbcBulk::BlockReader reader(m_db, QStringLiteral("SELECT ") + marks.join(u','), values);
        ASSERT_TRUE(reader.usable()) << reader.errorText().toStdString();
        ASSERT_TRUE(reader.next());
        for (int c = 0; c < int(values.size()); ++c) {
            EXPECT_EQ(reader.isNull(0, c), values.at(c).isNull()) << c;
            EXPECT_EQ(reader.text(0, c), values.at(c)) << c;
        }
    }
    EXPECT_EQ(organisations(), before);
    // Qt's own prepared statements still work on the connection afterwards.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM D01")), before);
    EXPECT_TRUE(Sql::AnyRow(m_db, QStringLiteral("SELECT 1 FROM D01 WHERE D0107 = :C"), {{QStringLiteral("C"), QStringLiteral("001")}}));
}

TEST_F(SqlLayer, ATransactionKeepsItsWorkOnlyWhenCommitted)
{
    const int before = organisations();
    {
        SqlTransaction transaction(m_db);
        EXPECT_TRUE(InTransaction(m_db));
        Sql::Exec(m_db, kInsertOrganisation, Code("T1"));
        // Left without a commit, as when an error rises.
    }
    EXPECT_FALSE(InTransaction(m_db));
    EXPECT_EQ(organisations(), before);
    try {
        SqlTransaction transaction(m_db);
        Sql::Exec(m_db, kInsertOrganisation, Code("T2"));
        Sql::Exec(m_db, QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1"));
        transaction.Commit();
    } catch (const DatabaseError &) {
    }
    EXPECT_EQ(organisations(), before);
    {
        SqlTransaction transaction(m_db);
        Sql::Exec(m_db, kInsertOrganisation, Code("T3"));
        transaction.Commit();
    }
    EXPECT_EQ(organisations(), before + 1);
}

TEST_F(SqlLayer, AReadOnlyScopeOfItsOwnRefusesEveryWriteAndLeavesTheConnectionAsItWas)
{
    const int before = organisations();
    {
        const SqlReadOnlyScope readOnly(m_db);
        EXPECT_TRUE(readOnly.ReadOnly());
        EXPECT_THROW(Sql::Exec(m_db, kInsertOrganisation, Code("R1")), DatabaseError);
        // Hidden in a query, the cleaning procedure is refused just the same.
        EXPECT_THROW(Sql::Open(m_db, QStringLiteral("SELECT 1 FROM (SELECT PRO_CLEARINFO()) x")),
                     DatabaseError);
        {
            // An inner scope changes nothing: the outer one is still read only after it.
            const SqlReadOnlyScope inner(m_db);
            EXPECT_TRUE(inner.ReadOnly());
        }
        EXPECT_THROW(Sql::Exec(m_db, kInsertOrganisation, Code("R2")), DatabaseError);
        EXPECT_TRUE(Sql::AnyRow(m_db, QStringLiteral("SELECT 1 FROM D01")));
    }
    EXPECT_EQ(organisations(), before);
    // Back in autocommit: a write now stays.
    EXPECT_FALSE(InTransaction(m_db));
    Sql::Exec(m_db, kInsertOrganisation, Code("R3"));
    EXPECT_EQ(organisations(), before + 1);
}

TEST_F(SqlLayer, InsideACallersTransactionAReadOnlyScopeUndoesWhatItDidAndKeepsTheCallersWork)
{
    const int before = organisations();
    ASSERT_TRUE(m_db.transaction());
    Sql::Exec(m_db, kInsertOrganisation, Code("C1"));
    {
        const SqlReadOnlyScope scope(m_db);
        EXPECT_FALSE(scope.ReadOnly());
        Sql::Open(m_db, QStringLiteral("SELECT 1 FROM (SELECT PRO_CLEARINFO()) x"));
        EXPECT_EQ(organisations(), 0);
    }
    EXPECT_TRUE(InTransaction(m_db));
    EXPECT_EQ(organisations(), before + 1);
    ASSERT_TRUE(m_db.commit());
    EXPECT_EQ(organisations(), before + 1);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM A01")), 0);
}

TEST(SqlFragment, OnlyFragmentsTheServerReadsAsThisCheckDoesAreSound)
{
    const struct
    {
        const char *fragment;
        bool sound;
    } cases[] = {
        // As stored with the system.
        {" AND $.CODE LIKE 'H%' ", true},
        {" AND $.CODE IN ('4', '5') ", true},
        {"", true},
        {" AND CODE_ABR2 <> 'a;b--c/*d' ", true},        // quoted text may hold anything plain
        {" AND CODE_ABR2 <> 'it''s' ", true},            // a doubled quote stays inside
        {" AND CODE IN (SELECT CODE FROM $ WHERE ININO > 1) ", true},
        {" AND START_DATE >= DATE '2001-01-01' ", true},
        // Ending the statement or hiding its rest.
        {" AND 1 = 1; DELETE FROM D01", false},
        {" AND CODE = 'H1' -- ", false},
        {" AND CODE = 'H1' /* */", false},
        {" AND CODE = 'H1", false},
        // Quoting the server reads otherwise than plain text.
        {" AND CODE <> E'\\'' ; DELETE FROM D01; --'", false},
        {" AND CODE <> e'x'", false},
        {" AND CODE <> U&'\\0027'", false},
        {" AND CODE <> $$'$$ ; DELETE FROM D01; --'", false},
        {" AND CODE <> $q$x$q$", false},
        {" AND CODE = $1", false},
        {" AND \"CODE\" = '1'", false},
        {" AND CODE <> 'a\\'", false},
        {" AND CODE LIKE'H%'", false},                   // a quote glued to a word
        // Parentheses the fragment did not open.
        {" AND 1 = 1) OR (1 = 1", false},
        {" AND (1 = 1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_EQ(Sql::IsSoundFragment(QString::fromUtf8(c.fragment)), c.sound);
    }
}
