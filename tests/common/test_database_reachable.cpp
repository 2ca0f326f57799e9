#include "tests/support/TestDatabase.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

// The server that the test script starts answers through the ODBC driver under the
// vendor's driver name, and holds the loaded database.
TEST(TestServer, AnswersThroughTheOdbcDriverName)
{
    REQUIRE_TEST_DATABASE();
    {
        QSqlDatabase db = TestDatabase::open(QStringLiteral("reachable"), TestDatabase::sharedName());
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_database()")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("TARNBROOK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reachable"));
}
