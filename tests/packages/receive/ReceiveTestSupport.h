#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (const QString &text : list)
        *os << "\n  " << text.toStdString();
    *os << '}';
}

// What a test package holds: the organisation and its subtree as the source database has them,
// the business tables asked for (all of A, C and D when empty), and the index values.
struct TestPackage
{
    QString Type = QStringLiteral("0");
    QString OrgCode;
    QString Version = QStringLiteral("7");
    QStringList Tables;
    QString PhotoFolder; // the photos to carry; empty: none ("outphoto" 0)
    // Called on the written folder before it is packed: hostile packages are made here.
    std::function<void(const QString &folder)> Edit;
};

// Writes the package from 'source' with the package writer and packs it into 'archive'.
// Fails the test (and answers false) when anything cannot be written.
bool BuildPackage(const QSqlDatabase &source, const TestPackage &shape, const QString &archive);

// Replaces every 'from' by 'to' in the bytes of a file (GBK text: ASCII stays itself).
void EditFile(const QString &path, const QByteArray &from, const QByteArray &to);

// The rows of every business table that lie in an organisation's subtree (D tables by D0107,
// member tables through A01.A0160, organisation-life tables through DLIFE), each row as its
// values joined, sorted, without the columns in 'leaveOut' (GUIDs the receive renews).
// Keyed by table.
std::map<QString, QStringList> SubtreeRows(const QSqlDatabase &db, const QString &orgCode,
                                           const QStringList &leaveOut = {});

// Every row of every table of the public schema but the operation log, for "nothing changed"
// comparisons.
std::map<QString, QStringList> AllRows(const QSqlDatabase &db);

// Opens a scratch copy under a connection name of its own.
QSqlDatabase OpenScratch(const QString &connectionName, const QString &database);
