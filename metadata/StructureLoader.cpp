// Reading the metadata tables into the model: the first half of the structure manager.

#include "metadata/StructureDBManager.h"

#include "common/DatabaseError.h"
#include "common/SqlQuery.h"

#include <optional>

namespace {

// One row of a metadata table, read the way the load needs it. A flag that is no flag, or an
// order number or size that is no number, makes the whole load fail: a half-read model would
// let later exports and edits act on wrong values.
class Row
{
public:
    // Holds a reference to the query and reads its current row, so it must not outlive the query.
    Row(const TAdoQuery &query, const QString &tableName)
        : m_query(query)
        , m_tableName(tableName)
    {
    }

    // Each reader calls this right after reading the row's name, so a later bad flag or number
    // names the row, such as "tableName.fieldName" for OS_FIELD.
    void SetWhere(const QString &where) { m_where = where; }
    QString Text(int column) const { return m_query.value(column).toString().trimmed(); }
    // Used only for business remarks; every other text is trimmed.
    QString Untrimmed(int column) const { return m_query.value(column).toString(); }

    bool Flag(int column) const
    {
        const QVariant value = m_query.value(column);
        const std::optional<bool> flag = ParseFlag(value);
        // An unparsable flag aborts the whole load with the table, row, column and raw value in
        // the message.
        if (!flag)
            throw DatabaseError(QStringLiteral("%1 中 %2 的 %3 不是有效的标志值：“%4”")
                                    .arg(m_tableName, m_where, ColumnName(column),
                                         value.toString()));
        return *flag;
    }

    // Absent when the column is empty.
    std::optional<int> Number(int column) const
    {
        // The text is trimmed first, so " 7 " gives 7, while "3.0" fails toInt and throws. An
        // empty value gives nothing, and the caller keeps the default.
        const QString text = Text(column);
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok)
            throw DatabaseError(QStringLiteral("%1 中 %2 的 %3 不是整数：“%4”")
                                    .arg(m_tableName, m_where, ColumnName(column), text));
        return number;
    }

private:
    // Takes the column's name from the query, uppercased, for error messages only.
    QString ColumnName(int column) const { return m_query.fieldName(column).toUpper(); }

    const TAdoQuery &m_query;
    QString m_tableName;
    QString m_where;
};

// Only businesses not turned off by the administrator are loaded, by order number; this must run
// first, because tables attach to these.
void ReadBusinesses(const QSqlDatabase &db, TOpenStructure &structure)
{
    TAdoQuery query = Sql::Open(
        db, QStringLiteral("select BUSINESSTYPE,CAPTION,REMARKS,ORDERNUM,iscodegroup "
                           "from OS_BUSINESS where notusedbyadmin=0 order by ordernum"));
    Row row(query, QStringLiteral("OS_BUSINESS"));
    for (query.first(); !query.eof(); query.next()) {
        auto business = std::make_unique<TBusiness>();
        business->BusinessType = row.Text(0);
        row.SetWhere(business->BusinessType);
        business->Caption = row.Text(1);
        business->Remarks = row.Untrimmed(2);
        if (const auto order = row.Number(3))
            business->OrderNum = *order;
        business->IsCodeGroup = row.Flag(4);
        structure.AddBusiness(std::move(business));
    }
}

// A table whose business was not loaded is discarded along with its unique_ptr, so its fields and
// links are dropped later too.
void ReadTables(const QSqlDatabase &db, TOpenStructure &structure)
{
    TAdoQuery query = Sql::Open(
        db, QStringLiteral("SELECT BUSINESSTYPE,NAME,CAPTION,REMARKS,ISMAINTABLE,NOTUSEDBYADMIN,"
                           "ORDERNUM,OWNERTYPE,ISSINGLERECORD FROM OS_TABLE order by ordernum"));
    Row row(query, QStringLiteral("OS_TABLE"));
    for (query.first(); !query.eof(); query.next()) {
        auto table = std::make_unique<TDBTable>();
        table->Name = row.Text(1);
        row.SetWhere(table->Name);
        table->Caption = row.Text(2);
        table->SetOwnerTypeText(row.Text(7));
        table->IsSingleRecord = row.Flag(8);
        if (const auto order = row.Number(6))
            table->OrderNum = *order;
        table->IsMainTable = row.Flag(4);
        table->NotUsedByAdmin = row.Flag(5);
        table->Remarks = row.Text(3);
        if (TBusiness *business = structure.FindBusiness(row.Text(0)))
            business->AddTable(std::move(table));
    }
}

// Rows with a non-empty computesql become computed fields; the ORDER BY TABLENAME groups rows so
// that the set lookup can be cached.
void ReadFields(const QSqlDatabase &db, TOpenStructure &structure)
{
    TAdoQuery query = Sql::Open(
        db, QStringLiteral("SELECT TABLENAME,FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,ISKEY,"
                           "NOTUSEDBYADMIN,ISNULLABLE,ISSTATREQUIRED,ISSYSTEMMANAGED,OWNERTYPE,"
                           "REMARKS, ORDERNUM,computesql FROM OS_FIELD  order by TABLENAME,ordernum"));
    Row row(query, QStringLiteral("OS_FIELD"));
    QString previousName;
    TDBTable *previousTable = nullptr;
    for (query.first(); !query.eof(); query.next()) {
        const QString tableName = row.Text(0);
        const QString computeSql = row.Text(13);
        std::unique_ptr<TDBField> field;
        if (computeSql.isEmpty()) {
            field = std::make_unique<TDBField>();
        } else {
            auto computed = std::make_unique<TComputeDBField>();
            computed->ComputeSql = computeSql;
            field = std::move(computed);
        }
        field->FieldName = row.Text(1);
        row.SetWhere(tableName + QLatin1Char('.') + field->FieldName);
        field->Caption = row.Text(2);
        field->SetOwnerTypeText(row.Text(10));
        field->Remarks = row.Text(11);
        field->NotUsedByAdmin = row.Flag(6);
        field->IsNullable = row.Flag(7);
        field->IsKey = row.Flag(5);
        field->IsSystemManaged = row.Flag(9);
        field->IsStatRequired = row.Flag(8);
        if (const auto size = row.Number(3))
            field->FieldSize = *size;
        field->SetFieldTypeText(row.Text(4));
        if (const auto order = row.Number(12))
            field->OrderNum = *order;

        // Rows come grouped by set: look the set up once per group.
        if (!previousTable || tableName != previousName) {
            previousName = tableName;
            previousTable = structure.FindTable(tableName);
        }
        // Fields of sets that are not in the model are dropped.
        if (previousTable)
            previousTable->AddField(std::move(field));
    }
}

void ReadLinks(const QSqlDatabase &db, TOpenStructure &structure)
{
    TAdoQuery query = Sql::Open(
        db, QStringLiteral("SELECT FROMTABLE,FROMFIELD,TOTABLE,TOFIELD,LINKTYPE,ORDERNUM,REMARKS "
                           "FROM OS_TABLELINK"));
    Row row(query, QStringLiteral("OS_TABLELINK"));
    for (query.first(); !query.eof(); query.next()) {
        TDBTable *from = structure.FindTable(row.Text(0));
        TDBTable *to = structure.FindTable(row.Text(2));
        // Links touching a set not in the model are skipped. A field missing from a loaded set
        // still leaves the link, with a null field.
        if (!from || !to)
            continue;
        auto link = std::make_unique<TTableLink>();
        link->FromTable = from;
        link->FromField = from->FindField(row.Text(1));
        link->ToTable = to;
        link->ToField = to->FindField(row.Text(3));
        link->LinkType = ltLeftJoin;
        structure.AddLink(std::move(link));
    }
}

// Runs last, because it needs the fields loaded. A later row for the same field replaces the
// earlier look-up.
void ReadLookups(const QSqlDatabase &db, TOpenStructure &structure)
{
    TAdoQuery query = Sql::Open(
        db, QStringLiteral("SELECT SOURCETABLE,SOURCEFIELD,FROMTABLE,FROMFIELD,DISPLAYFIELD,"
                           "ParentFieldName,REMARKS FROM OS_LOOKUP"));
    Row row(query, QStringLiteral("OS_LOOKUP"));
    for (query.first(); !query.eof(); query.next()) {
        TDBField *field = structure.FindField(row.Text(0), row.Text(1));
        // Rows with an empty source table are skipped even when a field is found for them.
        if (!field || row.Text(0).isEmpty())
            continue;
        auto lookup = std::make_unique<TLookupInfo>();
        lookup->DisplayField = row.Text(4);
        lookup->FromTable = row.Text(2);
        lookup->FromField = row.Text(3);
        if (!row.Text(5).isEmpty())
            lookup->ParentFieldName = row.Text(5);
        field->Lookup = std::move(lookup);
    }
}

} // namespace

// The readers must run in this order, since each one finds what the ones before it built.
// m_structure is replaced only after all five succeed, so a throwing load leaves the previous
// model in place.
std::shared_ptr<TOpenStructure> TStructureDBManager::LoadStructure()
{
    auto structure = std::make_shared<TOpenStructure>();
    ReadBusinesses(m_db, *structure);
    ReadTables(m_db, *structure);
    ReadFields(m_db, *structure);
    ReadLinks(m_db, *structure);
    ReadLookups(m_db, *structure);
    m_structure = structure;
    return structure;
}
