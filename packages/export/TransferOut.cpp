/*
 * Deletes an organisation's subtree and its leaving members from every business table, then moves
 * the staying members to the parent organisation. BusinessTables reads the A, C and D tables from
 * OS_TABLE, joined to the live catalogue, and orders them so that the D tables reached only
 * through DLIFE come first. Remove deletes table by table, then from A01, then runs the C03 update
 * and finally the A0160 move. RemoveTransferredOrganisation wraps Remove in a savepoint or in a
 * transaction of its own, so the statements stand or fall together.
 */
#include "packages/export/TransferOut.h"

#include "common/DatabaseError.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <QList>

namespace {

// The same constant is spliced into SAVEPOINT, ROLLBACK TO SAVEPOINT and RELEASE SAVEPOINT, so all
// three name one savepoint.
const QString kSavepoint = QStringLiteral("MF_TRANSFER_OUT");

// The members that leave: status 1, 2, 3 or 7 and an organisation of the subtree.
const QString kLeavingMembers =
    QStringLiteral(" SELECT A01.A0000 FROM A01 WHERE A0159 IN ('1', '2', '3', '7') "
                   " AND (A01.A0160 = :C OR A01.A0160 LIKE :BELOW) ");

// One row of the metadata query: the trimmed BUSINESSTYPE (A, C or D) and the upper-cased table
// name that Remove splices into its DELETE statements.
struct BusinessTable
{
    QString type;
    QString name;
};

// The business tables of OS_TABLE the server has, in the order of the metadata. The
// organisation-life tables that hang below DLIFE by DLIFECODE have no D0107: their rows are
// found through DLIFE, so they come before the tables that carry D0107 (DLIFE among them).
QList<BusinessTable> BusinessTables(const QSqlDatabase &db)
{
    // DISTINCT with ORDER BY 1, 2 gives each table once, sorted by type and then by name. The join
    // to SYS_CLASS with RELKIND 'r' drops OS_TABLE entries that have no ordinary table on the
    // server.
    TAdoQuery rows = Sql::Open(
        db, QStringLiteral("SELECT DISTINCT TRIM(OS_TABLE.BUSINESSTYPE) AS BT, UPPER(TRIM(OS_TABLE.NAME)) AS TN "
                           "FROM OS_TABLE, SYS_CATALOG.SYS_CLASS "
                           "WHERE UPPER(TRIM(OS_TABLE.NAME)) = RELNAME AND RELKIND = 'r' "
                           "AND TRIM(OS_TABLE.BUSINESSTYPE) IN ('A', 'C', 'D') ORDER BY 1, 2"));
    QList<BusinessTable> lifeChildren;
    QList<BusinessTable> others;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString type = rows.value(QStringLiteral("BT")).toString();
        // The name is spliced into SQL text, so it first goes through the identifier check, which
        // is given the label for its message.
        const QString name =
            Sql::CheckedIdentifier(rows.value(QStringLiteral("TN")).toString(), QStringLiteral("信息集"));
        // A01 is left out here because Remove must delete from it last: the other tables find
        // their leaving members through a subquery on A01.
        if (name == QLatin1String("A01"))
            continue;
        // A D table without D0107 must carry DLIFECODE to be reached through DLIFE. One with
        // neither throws, and because the whole list is built before Remove's first DELETE,
        // nothing is removed.
        if (type == QLatin1String("D") && !Sql::LiveColumnExists(db, name, QStringLiteral("D0107"))) {
            if (!Sql::LiveColumnExists(db, name, QStringLiteral("DLIFECODE")))
                throw DatabaseError(QStringLiteral("信息集") + name
                                    + QStringLiteral("既没有D0107也没有DLIFECODE，无法确定它属于哪个组织"));
            lifeChildren << BusinessTable{type, name};
        } else {
            others << BusinessTable{type, name};
        }
    }
    // Concatenating keeps each group in the query's type-then-name order while putting the DLIFE
    // children ahead of DLIFE itself, whose rows their DELETE still reads.
    return lifeChildren + others;
}

void Remove(const QSqlDatabase &db, const QString &code, const QString &today)
{
    const Sql::Params subtree{{QStringLiteral("C"), code},
                              {QStringLiteral("BELOW"), Sql::BelowPattern(code)}};
    for (const BusinessTable &table : BusinessTables(db)) {
        if (table.type == QLatin1String("D")) {
            if (Sql::LiveColumnExists(db, table.name, QStringLiteral("D0107")))
                Sql::Exec(db, QStringLiteral("DELETE FROM ") + table.name
                                  + QStringLiteral(" WHERE D0107 = :C OR D0107 LIKE :BELOW"),
                          subtree);
            else
                Sql::Exec(db, QStringLiteral("DELETE FROM ") + table.name
                                  + QStringLiteral(" WHERE DLIFECODE IN (SELECT DLIFE.DLIFECODE FROM DLIFE "
                                                   "WHERE DLIFE.D0107 = :C OR DLIFE.D0107 LIKE :BELOW)"),
                          subtree);
        } else {
            // Rows of A and C tables go with their member when that member has status 1, 2, 3 or 7
            // and sits in the subtree.
            Sql::Exec(db, QStringLiteral(" DELETE FROM ") + table.name
                              + QStringLiteral(" WHERE A0000 IN ( ") + kLeavingMembers + QStringLiteral(") "),
                      subtree);
        }
    }
    // Only now that every dependent row is gone are the leaving members themselves deleted.
    Sql::Exec(db, QStringLiteral(" DELETE FROM A01 WHERE A0159 IN ('1', '2', '3', '7') "
                                 " AND (A01.A0160 = :C OR A01.A0160 LIKE :BELOW) "),
              subtree);
    // The system treats a NULL text and '' alike; a member moved without a transfer date
    // gets one whichever way the empty date was stored.
    Sql::Exec(db,
              QStringLiteral(" UPDATE C03 SET C0321 = '281', C0317 = :D "
                             " FROM A01 WHERE COALESCE(C03.C0317, '') = '' "
                             " AND A01.A0000 = C03.A0000 "
                             " AND A01.A0159 IN ('4', '5') "
                             " AND (A01.A0160 = :C OR A01.A0160 LIKE :BELOW) "),
              {{QStringLiteral("D"), today},
               {QStringLiteral("C"), code},
               {QStringLiteral("BELOW"), Sql::BelowPattern(code)}});
    // This must run after the C03 update, which still needs the staying members' A0160 inside the
    // subtree. The parent is the code without its last 4 characters, so '00010002' moves every A01
    // row still in the subtree to '0001'.
    Sql::Exec(db,
              QStringLiteral(" UPDATE A01 SET A0160 = :P WHERE A0160 = :C OR A0160 LIKE :BELOW "),
              {{QStringLiteral("P"), code.left(qMax<qsizetype>(0, code.size() - 4))},
               {QStringLiteral("C"), code},
               {QStringLiteral("BELOW"), Sql::BelowPattern(code)}});
}

} // namespace

void RemoveTransferredOrganisation(const QSqlDatabase &db, const QString &orgCode,
                                   const QString &todayYyyymmdd)
{
    // A blank code is refused before any statement runs.
    if (orgCode.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("没有要转出的组织"));
    // Inside an open transaction, only a savepoint can undo this removal without discarding the
    // caller's earlier work. Any exception rolls back to the savepoint and is rethrown; on success
    // the savepoint is released.
    if (InTransaction(db)) {
        Sql::Exec(db, QStringLiteral("SAVEPOINT ") + kSavepoint);
        try {
            Remove(db, orgCode, todayYyyymmdd);
        } catch (...) {
            Sql::Exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            throw;
        }
        Sql::Exec(db, QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
        return;
    }
    // With no transaction open, Commit is reached only when Remove returns normally.
    SqlTransaction transaction(db);
    Remove(db, orgCode, todayYyyymmdd);
    transaction.Commit();
}
