/*
 * Builds an information-set package from the ticked sets without changing the database.
 * WritePackage derives a set condition from the ticked pairs, a look-up condition from the
 * matching OS_CUSTOM_FIELD items, and name conditions from the set and code-table names. Each
 * condition is parsed back through TArchitectCondition, so only bound statements run, and each
 * selection is saved as an XML record-set file in a private work folder. The manifest lists
 * OS_CUSTOM_TABLE, OS_CUSTOM_FIELD, OS_LOOKUP, the code tables, OS_TABLE and OS_FIELD, and its
 * LookupString holds the five metadata conditions in that order, which is the order the receiver
 * takes them.
 */
#include "packages/distribution/SendArchitect.h"

#include "common/UserPlaces.h"
#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "metadata/CustomStructure.h"
#include "packages/distribution/ArchitectConditions.h"
#include "packages/format/recordset/RecordSet.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a selection of a metadata table under a condition the sender wrote, with its values
// bound, and saves the rows as the table's record-set file.
void SaveSelection(const QSqlDatabase &db, const QString &table, const QString &whereSql,
                   const Sql::Params &values, const QString &folder)
{
    QSqlQuery query(db);
    // HighPrecision keeps numeric values exact instead of converting them to double.
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QString sql = u"select * from "_s + table;
    // An empty condition selects the whole table; code tables are saved this way.
    if (!whereSql.isEmpty())
        sql += u" WHERE "_s + whereSql;
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text());
    for (const auto &[name, value] : values)
        query.bindValue(u':' + name, value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text());
    RecordSet rows;
    // The file is named after the table, for example "OS_LOOKUP.xml" in the folder.
    if (!rows.loadFromQuery(query) || !rows.saveXml(QDir(folder).filePath(table + u".xml"_s)))
        throw DatabaseError(rows.errorString());
}

// The sender's own text goes through the receiver's parser, so a condition the receiver would
// refuse fails here as a DatabaseError.
TArchitectCondition Condition(const QString &table, const QString &text)
{
    QString error;
    std::optional<TArchitectCondition> condition = TArchitectCondition::Parse(table, text, &error);
    if (!condition)
        throw DatabaseError(error);
    return *condition;
}

void SaveUnder(const QSqlDatabase &db, const QString &table, const QString &conditionText,
               const QString &folder)
{
    const TArchitectCondition condition = Condition(table, conditionText);
    SaveSelection(db, table, condition.WhereSql(), condition.Values(), folder);
}

} // namespace

QList<TSendableSet> SendableSets(const TCustomStructure &selection)
{
    QList<TSendableSet> sets;
    // Kinds are visited as the third, first and second; an index past the selection's count is
    // skipped.
    for (const int index : {2, 0, 1}) {
        if (index >= selection.BusinessCount())
            continue;
        const std::shared_ptr<TCustomBusiness> business = selection.Businesses(index);
        TSendableSet set{business->BusinessType, business->Caption, {}};
        for (int t = 0; t < business->TableCount(); ++t) {
            const TDBTable *table = business->Tables(t)->Table();
            // Only in-use tables that resolve to a table and whose owner type is self-defined are
            // offered.
            if (table && IsSelfDefined(table->OwnerType))
                set.tables.append({table->Name, table->Caption});
        }
        if (!set.tables.isEmpty())
            sets.append(set);
    }
    return sets;
}

QList<TSendChoice> AllSendable(const QList<TSendableSet> &sets)
{
    QList<TSendChoice> all;
    for (const TSendableSet &set : sets) {
        for (const TSendableTable &table : set.tables)
            all.append({set.businessType, table.name});
    }
    return all;
}

QString ProposedArchitectName(const QString &orgName, const QString &orgCode, const QDate &day)
{
    // For code "0012345" the middle part is "345"; a code shorter than three characters is used
    // whole.
    return orgName + u'_' + orgCode.right(3) + u'_' + ArchitectDataType() + u'_'
        + day.toString(u"yyyy.MM.dd"_s);
}

QString SendOutputFolder(const QString &programFolder)
{
    return OutputFolder(programFolder, u"信息输出/发送信息"_s);
}

TSendArchitect::TSendArchitect(const QSqlDatabase &db, IPrompter &prompter, IProgressSink *progress)
    : m_db(db), m_prompter(prompter), m_progress(progress)
{
}

bool TSendArchitect::fail(const QString &message)
{
    m_error = message;
    m_prompter.ShowInfo(message);
    return false;
}

// The ticked list is checked first; a path of only spaces counts as missing.
QString TSendArchitect::Refusal(const QList<TSendChoice> &ticked, const QString &targetPath)
{
    if (ticked.isEmpty())
        return u"请先选择要下放信息集！"_s;
    if (targetPath.trimmed().isEmpty())
        return u"请先选择保存位置！"_s;
    return {};
}

bool TSendArchitect::Send(const QList<TSendChoice> &ticked, const QString &orgCode,
                          const QString &orgName, const QString &targetPath)
{
    m_error.clear();
    m_tables.clear();
    m_lookupString.clear();
    if (const QString refusal = Refusal(ticked, targetPath); !refusal.isEmpty())
        return fail(refusal);
    const QString path = PackageFilePath(targetPath);
    try {
        // A false result has already been reported through fail; database errors are reported here
        // with a prefix.
        if (!WritePackage(ticked, orgCode, orgName, path))
            return false;
    } catch (const DatabaseError &error) {
        return fail(u"错误："_s + error.text());
    }
    m_prompter.ShowInfo(u"执行成功，文件包已保存在【"_s + QFileInfo(path).absolutePath()
                        + u"】文件夹下"_s);
    return true;
}

bool TSendArchitect::WritePackage(const QList<TSendChoice> &ticked, const QString &orgCode,
                                  const QString &orgName, const QString &path)
{
    QList<QPair<QString, QString>> setKeys;
    QStringList names;
    for (const TSendChoice &choice : ticked) {
        setKeys.append({choice.businessType, choice.tableName});
        names.append(choice.tableName);
    }
    const QString setCondition = ArchitectConditionText::SetCondition(setKeys);

    // The work folder, with every file written into it, is removed when work goes out of scope.
    std::unique_ptr<QTemporaryDir> work = PrivateWorkFolder();
    if (!work)
        return fail(u"错误：无法建立工作文件夹"_s);
    const QString folder = work->filePath(u"数据包"_s);
    QDir().mkpath(folder);

    if (m_progress) {
        m_progress->setText(u"正在导出信息集..."_s);
        // Seven steps: three metadata selections, the code tables, OS_TABLE, OS_FIELD and the
        // compression.
        m_progress->setRange(0, 7);
    }
    int step = 0;
    const auto advance = [&] {
        if (m_progress)
            m_progress->setValue(++step);
    };

    // The look-ups of the chosen sets' items in use.
    QList<QPair<QString, QString>> items;
    {
        // Collects the items of the ticked sets; their look-ups decide which OS_LOOKUP rows and
        // code tables travel.
        const TArchitectCondition condition = Condition(ArchitectTables::CustomField, setCondition);
        TAdoQuery query = Sql::Open(m_db, u"select tablename,fieldname from OS_CUSTOM_FIELD WHERE "_s
                                              + condition.WhereSql(), condition.Values());
        for (query.first(); !query.eof(); query.next())
            items.append({query.value(0).toString(), query.value(1).toString()});
    }
    // With no items this becomes a condition no row matches, so nothing of OS_LOOKUP travels.
    const QString lookupCondition = ArchitectConditionText::LookupCondition(items);

    QStringList tables;
    SaveUnder(m_db, ArchitectTables::CustomTable, setCondition, folder);
    tables.append(ArchitectTables::CustomTable);
    advance();
    SaveUnder(m_db, ArchitectTables::CustomField, setCondition, folder);
    tables.append(ArchitectTables::CustomField);
    advance();
    SaveUnder(m_db, ArchitectTables::Lookup, lookupCondition, folder);
    tables.append(ArchitectTables::Lookup);
    advance();

    // Each code table once, however many items use it; only "KZ" tables travel.
    {
        const TArchitectCondition condition = Condition(ArchitectTables::Lookup, lookupCondition);
        TAdoQuery query = Sql::Open(m_db, u"select FROMTABLE from OS_LOOKUP WHERE "_s
                                              + condition.WhereSql(), condition.Values());
        for (query.first(); !query.eof(); query.next()) {
            // Names are trimmed and upper-cased before the "KZ" check and the duplicate check
            // against tables already saved.
            const QString codeTable = query.value(0).toString().trimmed().toUpper();
            if (!ArchitectTables::IsCodeTable(codeTable) || tables.contains(codeTable))
                continue;
            // A code table that a look-up names but this database lacks stops the whole send.
            if (!Sql::LiveTableExists(m_db, codeTable))
                throw DatabaseError(u"代码表%1不存在"_s.arg(codeTable));
            SaveSelection(m_db, codeTable, {}, {}, folder);
            tables.append(codeTable);
            // Added to names so the OS_TABLE and OS_FIELD rows of the code tables travel as well.
            names.append(codeTable);
        }
    }
    advance();
    const QString nameCondition = ArchitectConditionText::NameCondition(names);
    const QString tableNameCondition = ArchitectConditionText::TableNameCondition(names);
    SaveUnder(m_db, ArchitectTables::Table, nameCondition, folder);
    tables.append(ArchitectTables::Table);
    advance();
    SaveUnder(m_db, ArchitectTables::Field, tableNameCondition, folder);
    tables.append(ArchitectTables::Field);
    advance();

    TPackageInfo info(&m_prompter);
    info.SetOrgName(orgName);
    info.SetOrgCode(orgCode);
    info.SetSendDate(QDate::currentDate().toString(u"yyyy.MM.dd"_s));
    info.SetDataType(ArchitectDataType());
    // Five conditions, each followed by "|", in the order the metadata tables appear in tables;
    // the receiver depends on this order.
    const QString lookupString = setCondition + u'|' + setCondition + u'|' + lookupCondition
        + u'|' + nameCondition + u'|' + tableNameCondition + u'|';
    info.SetLookupString(lookupString);
    info.SetTables(tables);

    if (m_progress)
        m_progress->setText(u"正在压缩文件..."_s);
    QString error;
    if (!WriteManifestPackage(path, info, folder, m_archiver, m_progress, &error))
        return fail(error);
    advance();
    // Kept only once the package has been written, so a failed send leaves both empty.
    m_tables = tables;
    m_lookupString = lookupString;
    return true;
}
