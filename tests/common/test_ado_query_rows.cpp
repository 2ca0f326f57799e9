// The query object's fetched rows on the real server: the walk in both directions, the current
// row as a record, and a client filter that outlives the rows it was set on.
#include "tests/common/DataModuleFixture.h"

#include "common/AdoQuery.h"
#include "common/QueryHelpers.h"

#include <QSqlQuery>

namespace {

// The where text is put straight into the statement. A failed query returns an empty list rather
// than an error.
QStringList codesOnServer(const QString &where)
{
    QStringList codes;
    QSqlQuery q(SharedConnection());
    if (q.exec(QStringLiteral("SELECT D0107 FROM D01 %1 ORDER BY D0107").arg(where))) {
        while (q.next())
            codes << q.value(0).toString();
    }
    return codes;
}

} // namespace

using AdoQueryRows = DataModuleFixture;

TEST_F(AdoQueryRows, WalksEveryFetchedRowForwardAndBackward)
{
    REQUIRE_TEST_DATABASE();
    const QStringList all = codesOnServer(QString());
    ASSERT_GT(all.size(), 2);
    TAdoQuery query = TAdoQuery::onSharedConnection();
    // OpenQuery returns the number of rows fetched, which must match the codes read directly.
    ASSERT_EQ(OpenQuery(query, QStringLiteral("SELECT D0107, D0101 FROM D01 ORDER BY D0107")), all.size());

    EXPECT_FALSE(query.bof()) << "an open query stands on its first row";
    EXPECT_EQ(query.recNo(), 1);
    QStringList forward;
    // The value lookup uses a lower-case field name, so names match whatever their case.
    for (query.first(); !query.eof(); query.next())
        forward << query.value(QStringLiteral("d0107")).toString();
    EXPECT_EQ(forward, all);
    // After the walk passes the last row, recNo is 0.
    EXPECT_EQ(query.recNo(), 0);
    // Past the end, the record still has both field names, but its values are null.
    const QSqlRecord pastTheEnd = query.record();
    EXPECT_EQ(pastTheEnd.count(), 2);
    EXPECT_EQ(pastTheEnd.fieldName(0).toUpper(), QStringLiteral("D0107"));
    EXPECT_TRUE(pastTheEnd.value(0).isNull()) << "no row, no values";

    QStringList backward;
    // prior from the first row sets bof, so the loop also reads the first row before it stops.
    for (query.last(); !query.bof(); query.prior())
        backward.prepend(query.value(0).toString());
    EXPECT_EQ(backward, all) << "the first row is reached before bof";

    // moveTo counts rows from 1: 0 and size+1 are refused, and size lands on the last row.
    EXPECT_FALSE(query.moveTo(0));
    EXPECT_FALSE(query.moveTo(all.size() + 1));
    ASSERT_TRUE(query.moveTo(all.size()));
    EXPECT_EQ(query.record().value(QStringLiteral("D0107")).toString(), all.last());
    EXPECT_EQ(query.fieldIndex(QStringLiteral("  d0101 ")), 1) << "blanks around a name do not count";
}

TEST_F(AdoQueryRows, AFilterOutlivesTheRowsItWasSetOnAndMeetsTheNextOnes)
{
    REQUIRE_TEST_DATABASE();
    const QStringList below = codesOnServer(QStringLiteral("WHERE D0107 LIKE '001.001%'"));
    ASSERT_FALSE(below.isEmpty());
    TAdoQuery query = TAdoQuery::onSharedConnection();
    // The filter is set and turned on before any SQL, and it applies once rows arrive.
    ASSERT_TRUE(query.setFilter(QStringLiteral("D0107 LIKE '001.001%'")));
    query.setFiltered(true);
    EXPECT_EQ(query.recordCount(), 0) << "nothing fetched yet";

    query.setSql(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107"));
    ASSERT_TRUE(query.open()) << query.lastError().toStdString();
    QStringList seen;
    for (query.first(); !query.eof(); query.next())
        seen << query.value(0).toString();
    EXPECT_EQ(seen, below);

    // Closing drops the rows and leaves both bof and eof set, but keeps the filter text and its
    // switch.
    query.close();
    EXPECT_FALSE(query.active());
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.bof());
    EXPECT_FALSE(query.value(0).isValid());
    EXPECT_EQ(query.filter(), QStringLiteral("D0107 LIKE '001.001%'"));
    EXPECT_TRUE(query.filtered());

    // Reopened on other columns: a field the rows lack makes the comparison false.
    query.setSql(QStringLiteral("SELECT D0101 FROM D01"));
    ASSERT_TRUE(query.open());
    // The reopened rows have no D0107, so the comparison is false for each row and none pass.
    EXPECT_EQ(query.recordCount(), 0);
    query.setFiltered(false);
    // Turning the filter off shows every fetched row, one for each D01 code on the server.
    EXPECT_EQ(query.recordCount(), codesOnServer(QString()).size());
}
