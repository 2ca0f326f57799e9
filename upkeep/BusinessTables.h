#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The business tables the metadata describes and the server has, in the metadata's order
// (business, then name). 'businessTypes' are letters of OS_TABLE.BUSINESSTYPE ("A", "C", "D").
// Every name passed the identifier check, so it may go into a statement's text. Errors rise as
// DatabaseError.
QStringList BusinessTableNames(const QSqlDatabase &db, const QStringList &businessTypes);
