#pragma once

#include <QSqlDatabase>
#include <QString>

// Removes an organisation that leaves with its whole subtree ("整建制转出") once its package
// is written: every row of the organisation and its descendants (code = C or code LIKE C.%,
// never a sibling whose code merely starts with the same text), the members of status 1, 2, 3
// and 7 with all their rows; members of status 4 and 5 stay, moved to the parent organisation,
// and their C03 rows without a transfer date get C0321 "281" and C0317 = today.
//
// Runs inside the caller's transaction when one is open (as a savepoint, so a failure undoes
// exactly this removal), otherwise in a transaction of its own. Values are bound; the tables
// come from OS_TABLE and the live catalogue. Failures rise as DatabaseError and leave the
// database as it was before the call.
void RemoveTransferredOrganisation(const QSqlDatabase &db, const QString &orgCode,
                                   const QString &todayYyyymmdd);
