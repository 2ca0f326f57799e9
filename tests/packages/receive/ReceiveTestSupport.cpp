/*
 * Builds test packages from a source database and turns tables into comparable text. BuildPackage
 * walks an organisation and those below it, writes each table's rows for each organisation into
 * the data files, then packs the folder into an archive. SubtreeRows and AllRows read tables back
 * as sorted lines per table, so two databases, or one database before and after a receive, can be
 * compared. RowsOfOrg decides how a table's rows belong to an organisation and is shared by
 * building and subtree reading.
 */
#include "tests/packages/receive/ReceiveTestSupport.h"

#include "common/ProgressSink.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/QryXml.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "upkeep/BusinessTables.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

// The rows of one table that belong to one organisation.
QString RowsOfOrg(const QSqlDatabase &db, const QString &table)
{
    // Checks in this order: A01 by its A0160, any table with D0107, a table with DLIFECODE through
    // DLIFE, then a table with A0000 through the members in A01. A table with none of these gets a
    // query with no rows that still names :CODE, so the caller's bindValue has a placeholder to
    // fill.
    if (table.compare(u"A01"_s, Qt::CaseInsensitive) == 0)
        return u"SELECT * FROM A01 WHERE A0160 = :CODE"_s;
    if (Sql::LiveColumnExists(db, table, u"D0107"_s))
        return u"SELECT * FROM "_s + table + u" WHERE D0107 = :CODE"_s;
    if (Sql::LiveColumnExists(db, table, u"DLIFECODE"_s))
        return u"SELECT * FROM "_s + table + u" WHERE DLIFECODE IN (SELECT DLIFECODE FROM DLIFE WHERE D0107 = :CODE)"_s;
    if (Sql::LiveColumnExists(db, table, u"A0000"_s))
        return u"SELECT * FROM "_s + table + u" WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A0160 = :CODE)"_s;
    return u"SELECT * FROM "_s + table + u" WHERE 1 = 2 AND :CODE = ''"_s;
}

// For example, a record with A0000 'M1', A0101 NULL and SORTID 3 gives "A0000=M1|A0101=|SORTID=3".
// Names are upper-cased, and leaveOut is matched without regard to case.
QString RowText(const QSqlRecord &record, const QStringList &leaveOut)
{
    QStringList values;
    for (int i = 0; i < record.count(); ++i) {
        if (leaveOut.contains(record.fieldName(i), Qt::CaseInsensitive))
            continue;
        const QVariant value = record.value(i);
        // A package cannot tell NULL from an empty text: both arrive as '' in character columns.
        values << record.fieldName(i).toUpper() + u"="_s + (value.isNull() ? QString() : value.toString());
    }
    return values.join(u"|"_s);
}

} // namespace

QSqlDatabase OpenScratch(const QString &connectionName, const QString &database)
{
    return TestDatabase::open(connectionName, database);
}

// Replaces every occurrence of 'from'. A file that cannot be read or lacks 'from' fails the test
// and is left as it was.
void EditFile(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(bytes.contains(from)) << from.toStdString() << " not in " << path.toStdString();
    bytes.replace(from, to);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

bool BuildPackage(const QSqlDatabase &source, const TestPackage &shape, const QString &archive)
{
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    // An empty Tables list means the business tables found for the prefixes A, C and D.
    const QStringList tables = shape.Tables.isEmpty()
        ? BusinessTableNames(source, {u"A"_s, u"C"_s, u"D"_s})
        : shape.Tables;
    TAdoQuery orgs = Sql::Open(source, u"SELECT D0107, D0101 FROM D01 WHERE D0107 = :O OR D0107 LIKE :BELOW ORDER BY D0107"_s,
                               {{u"O"_s, shape.OrgCode}, {u"BELOW"_s, Sql::BelowPattern(shape.OrgCode)}});
    TQryXml xml(true);
    xml.SetPath(folder.path() + u"/"_s, shape.PhotoFolder.isEmpty() ? QString() : shape.PhotoFolder + u"/"_s);
    orgs.first();
    xml.SetInfo(u"orgcode"_s, shape.OrgCode);
    // When the code is not in D01 the loop below writes no organisation, and the package still
    // gets a name.
    xml.SetInfo(u"orgname"_s, orgs.eof() ? u"测试组织"_s : orgs.value(1).toString());
    xml.SetInfo(u"outtime"_s, u"20261213"_s);
    xml.SetInfo(u"outtype"_s, shape.Type);
    xml.SetInfo(u"outphoto"_s, shape.PhotoFolder.isEmpty() ? u"0"_s : u"1"_s);
    xml.SetInfo(u"IVERSION"_s, shape.Version);
    bool first = true;
    int people = 0;
    for (; !orgs.eof(); orgs.next()) {
        const QString code = orgs.value(0).toString();
        xml.AddOrg(code, orgs.value(1).toString());
        for (const QString &table : tables) {
            QSqlQuery query(source);
            query.setForwardOnly(true);
            EXPECT_TRUE(query.prepare(RowsOfOrg(source, table)));
            query.bindValue(u":CODE"_s, code);
            if (!query.exec()) {
                ADD_FAILURE() << table.toStdString() << ": " << query.lastError().text().toStdString();
                return false;
            }
            // The structure is written only from the first organisation's queries; later
            // organisations add rows only.
            if (first && !xml.AddStructure(table, query)) {
                ADD_FAILURE() << xml.ErrorText().toStdString();
                return false;
            }
            if (!xml.AddTable(table, query)) {
                ADD_FAILURE() << xml.ErrorText().toStdString();
                return false;
            }
        }
        // Counts the A01 rows of each organisation and sums them into psncount.
        people += Sql::Open(source, u"SELECT A0000 FROM A01 WHERE A0160 = :C"_s, {{u"C"_s, code}}).recordCount();
        if (!xml.SaveOrg(u"data.xml"_s)) {
            ADD_FAILURE() << xml.ErrorText().toStdString();
            return false;
        }
        first = false;
    }
    xml.SetInfo(u"psncount"_s, QString::number(people));
    if (!xml.SaveInfo()) {
        ADD_FAILURE() << xml.ErrorText().toStdString();
        return false;
    }
    // Edit gets the unpacked folder path, ending in "/", after every file is saved and before
    // packing, so a test can alter files, for example with EditFile.
    if (shape.Edit)
        shape.Edit(folder.path() + u"/"_s);
    RecordingPrompter prompter;
    const QString packed = folder.path() + u".pack"_s;
    // mkpath creates the parent if needed and rmdir removes the leaf again, leaving the name free
    // for the rename.
    QDir().mkpath(packed);
    // PackArchive removes the folder it packs: pack a copy so the temporary folder stays ours.
    QDir().rmdir(packed);
    if (!QFile::rename(folder.path(), packed)) {
        ADD_FAILURE() << "cannot move the package folder";
        return false;
    }
    const bool ok = PackArchive(packed, archive, ArchivePassword(TestDatabase::iniPath()), prompter);
    EXPECT_TRUE(ok);
    return ok;
}

std::map<QString, QStringList> SubtreeRows(const QSqlDatabase &db, const QString &orgCode, const QStringList &leaveOut)
{
    std::map<QString, QStringList> result;
    for (const QString &table : BusinessTableNames(db, {u"A"_s, u"C"_s, u"D"_s})) {
        QString sql = RowsOfOrg(db, table);
        // Every "= :CODE" becomes a test against the whole subtree, including the one inside the
        // DLIFE subquery. For example, "WHERE D0107 = :CODE" becomes "WHERE D0107 IN (SELECT D0107
        // FROM D01 WHERE D0107 = :O OR D0107 LIKE :BELOW)".
        sql.replace(u"= :CODE"_s, u"IN (SELECT D0107 FROM D01 WHERE D0107 = :O OR D0107 LIKE :BELOW)"_s);
        if (table.compare(u"A01"_s, Qt::CaseInsensitive) == 0 || table.compare(u"D01"_s, Qt::CaseInsensitive) == 0)
            sql = u"SELECT * FROM "_s + table + (table.compare(u"A01"_s, Qt::CaseInsensitive) == 0 ? u" WHERE A0160"_s : u" WHERE D0107"_s)
                + u" IN (SELECT D0107 FROM D01 WHERE D0107 = :O OR D0107 LIKE :BELOW)"_s;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The no-rows query's ":CODE = ''" becomes ":O = :BELOW", so every statement binds the
        // same two names and that one still returns nothing.
        EXPECT_TRUE(query.prepare(sql.replace(u"AND :CODE = ''"_s, u"AND :O = :BELOW"_s)));
        query.bindValue(u":O"_s, orgCode);
        query.bindValue(u":BELOW"_s, Sql::BelowPattern(orgCode));
        EXPECT_TRUE(query.exec()) << table.toStdString() << query.lastError().text().toStdString();
        QStringList rows;
        while (query.next())
            rows << RowText(query.record(), leaveOut);
        // Rows are sorted and keyed by the upper-cased table name, so neither row order nor the
        // case of names affects a comparison.
        rows.sort();
        result[table.toUpper()] = rows;
    }
    return result;
}

std::map<QString, QStringList> AllRows(const QSqlDatabase &db)
{
    std::map<QString, QStringList> result;
    TAdoQuery tables = Sql::Open(db, u"SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1"_s);
    for (tables.first(); !tables.eof(); tables.next()) {
        const QString table = tables.value(0).toString();
        // Table names go into the SQL unquoted, so names that are not plain identifiers are
        // skipped; LOGINFO is left out of the comparison.
        if (!Sql::IsPlainIdentifier(table) || table.compare(u"LOGINFO"_s, Qt::CaseInsensitive) == 0)
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        EXPECT_TRUE(query.exec(u"SELECT * FROM "_s + table)) << query.lastError().text().toStdString();
        QStringList rows;
        while (query.next())
            rows << RowText(query.record(), {});
        rows.sort();
        result[table.toUpper()] = rows;
    }
    return result;
}
