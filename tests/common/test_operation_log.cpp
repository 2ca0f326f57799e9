/*
 * Checks the rows the operation log writes into LOGINFO by reading each back as the newest row,
 * with the server's CURRENT_TIMESTAMP from the same transaction beside it, and comparing them
 * field by field. The first test writes inside a transaction and then rolls it back, so the shared
 * database keeps no test rows. The second drops LOGINFO in a scratch database and expects the
 * write to throw DatabaseError.
 */
#include "tests/common/DataModuleFixture.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/uLogInsert.h"
#include "common/Session.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The newest row of the log, with the server's clock of the same transaction beside it.
QSqlRecord lastLogRow()
{
    QSqlQuery q(SharedConnection());
    // SERVERTIME is formatted as text the same way LOGTIME reads back, with milliseconds after a
    // colon, so the two strings can be compared directly. OLDISNULL reports whether LOGOLDVALUE
    // was written as NULL.
    q.exec(QStringLiteral(
        "SELECT LOGTIME, LOGUSER, LOGIP, LOGOPERATE, LOGACTION, LOGTARGET, LOGTABLE, "
        "LOGTABLECAPTION, LOGOLDVALUE, LOGNEWVALUE, LOGSTATUS, LOGERRORINFO, "
        "TO_CHAR(CURRENT_TIMESTAMP, 'YYYY-MM-DD HH24:MI:SS:MS') AS SERVERTIME, "
        "LOGOLDVALUE IS NULL AS OLDISNULL FROM LOGINFO ORDER BY ctid DESC LIMIT 1"));
    // If the query fails or finds no row, next() is false and the caller gets an empty record,
    // which the test rejects.
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace

using OperationLog = DataModuleFixture;

TEST_F(OperationLog, RowsCarryTheServersTimeAndTheUserBeforeTheTarget)
{
    REQUIRE_TEST_DATABASE();
    ASSERT_NE(TLogMuti::instance(), nullptr);
    TLogMuti &log = *TLogMuti::instance();
    // The single quote in the user name checks that the name reaches both LOGUSER and LOGTARGET
    // unaltered.
    log.SetUser(QStringLiteral("o'admin"));
    Session().LocalIP = QStringLiteral("192.0.2.44"); // as the start-up found it
    EXPECT_EQ(log.GetUser(), QStringLiteral("o'admin"));

    struct Expected
    {
        const char *operate, *action, *target, *table, *caption;
        int status;
    };
    // LOGTARGET is the user, then '->', then the call's target. A package operation given empty
    // texts leaves only "o'admin->" and empty table fields.
    const Expected rows[] = {
        {"数据库管理", "信息整理", "o'admin->数据库", "ALL", "所有信息", 1},
        {"数据包管理", "信息接收", "o'admin->", "", "", 0},
    };
    // CURRENT_TIMESTAMP is the transaction's start on the server, so LOGTIME must equal it.
    ASSERT_TRUE(SharedConnection().transaction());
    for (int i = 0; i < 2; ++i) {
        if (i == 0)
            log.Writer().WriteOperation(QStringLiteral("数据库管理"), QStringLiteral("信息整理"),
                                        QStringLiteral("数据库"), 1);
        else
            log.Writer().WritePackageOperation(QStringLiteral("信息接收"), QString(), QString(),
                                               QString(), 0);
        const QSqlRecord row = lastLogRow();
        const Expected &e = rows[i];
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value(QStringLiteral("LOGTIME")).toString(),
                  row.value(QStringLiteral("SERVERTIME")).toString());
        EXPECT_EQ(row.value(QStringLiteral("LOGUSER")).toString(), QStringLiteral("o'admin"));
        EXPECT_EQ(row.value(QStringLiteral("LOGIP")).toString(), QStringLiteral("192.0.2.44"));
        EXPECT_EQ(row.value(QStringLiteral("LOGOPERATE")).toString(), QString::fromUtf8(e.operate));
        EXPECT_EQ(row.value(QStringLiteral("LOGACTION")).toString(), QString::fromUtf8(e.action));
        EXPECT_EQ(row.value(QStringLiteral("LOGTARGET")).toString(), QString::fromUtf8(e.target));
        EXPECT_EQ(row.value(QStringLiteral("LOGTABLE")).toString(), QString::fromUtf8(e.table));
        EXPECT_EQ(row.value(QStringLiteral("LOGTABLECAPTION")).toString(), QString::fromUtf8(e.caption));
        EXPECT_EQ(row.value(QStringLiteral("LOGSTATUS")).toInt(), e.status);
        // Neither call passes an old value, yet LOGOLDVALUE must still be stored rather than NULL.
        EXPECT_EQ(row.value(QStringLiteral("OLDISNULL")).toString(), QStringLiteral("0"));
        EXPECT_EQ(row.value(QStringLiteral("LOGERRORINFO")).toString(), QString());
    }
    // The rollback removes both rows. The user is held by the log object, not by the table, so it
    // remains.
    EXPECT_TRUE(SharedConnection().rollback());
    EXPECT_EQ(log.GetUser(), QStringLiteral("o'admin")); // the user outlives the rows
}

TEST(OperationLogWithoutTable, ADatabaseErrorRisesToTheCaller)
{
    REQUIRE_TEST_DATABASE();
    TestDatabase::Scratch scratch(QStringLiteral("nolog"));
    ASSERT_TRUE(scratch.ok());
    {
        QSqlDatabase db = TestDatabase::open(QStringLiteral("nolog"), scratch.name());
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE LOGINFO"));
        // This log uses the "nolog" connection, whose database no longer has LOGINFO.
        TLogMuti log(QStringLiteral("nolog"));
        log.SetUser(QStringLiteral("admin"));
        EXPECT_THROW(log.Writer().WriteOperation(QStringLiteral("数据库管理"),
                                                 QStringLiteral("初始化"),
                                                 QStringLiteral("数据库"), 0),
                     DatabaseError);
        db.close();
    }
    // The inner block ends every QSqlDatabase handle first, because removeDatabase needs none left
    // in use.
    QSqlDatabase::removeDatabase(QStringLiteral("nolog"));
}
