#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TChosenPackage;

// Whether an organisation code is well formed: parts of three letters or digits joined by "."
// (001.002.003). Codes from packages become folder names below the photo root and LIKE
// patterns of deletes, so nothing else is taken from a package.
bool IsWellFormedOrgCode(const QString &code);

// Whether 'code' is 'top' or lies below it (codes grow by ".xxx" a level).
bool IsInSubtree(const QString &code, const QString &top);

// The eight checks of a chosen package of type "0", "1", "2" or "5", in their order; the
// message of the first that fails, empty when all pass. Type "9" has none of them.
QString PackageCheckMessage(const TChosenPackage &package, const QSqlDatabase &db,
                            const QString &loginOrgCode);

// The content a full or incremental package may bring, checked before anything changes: a
// well-formed package organisation, organisation entries that are the package organisation or
// below it, a version that is empty or a whole number, and tables that are business tables of
// the model the database has, with well-formed column names. Empty when sound, else the
// message that refuses the package. Columns the live table lacks are not refused: they take no
// part in the receive (SkippedColumns lists them).
QString PackageContentMessage(const TChosenPackage &package, const QSqlDatabase &db);

// "TABLE.COLUMN" of every package column the live table lacks.
QStringList SkippedColumns(const TChosenPackage &package, const QSqlDatabase &db);
