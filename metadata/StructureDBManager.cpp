// Writing the metadata tables and the business tables' structure in step.

#include "metadata/StructureDBManager.h"

#include "common/DatabaseError.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <optional>

using namespace Sql;

namespace {

// The key a new business set is created with: the key column's name, its text length, and the main
// set the new set is linked below.
struct SetKey
{
    QString field;
    int size;
    QString mainTable;
};

// Organisation sets are keyed on the organisation code and hang below D01; every other business
// (members, applicants) keys on the member identifier and hangs below A01.
SetKey KeyOfBusiness(const TBusiness &business)
{
    // Only business type "D" takes the organisation key; every other type, an empty one included,
    // falls to the member key. For example, type "D" gives D0107 of length 70 below D01, and type
    // "A" gives A0000 of length 50 below A01.
    if (SameName(business.BusinessType, QStringLiteral("D")))
        return {QStringLiteral("D0107"), 70, QStringLiteral("D01")};
    return {QStringLiteral("A0000"), 50, QStringLiteral("A01")};
}

// Maps an item to the column type used in ALTER TABLE. For example, a string item of FieldSize 20
// gives CHARACTER VARYING(20), while an integer item gives INTEGER whatever its size.
QString ColumnType(const TDBField &field)
{
    switch (field.FieldType) {
    case dbftInt:
        return QStringLiteral("INTEGER");
    case dbftDouble:
        return QStringLiteral("NUMERIC(12,2)");
    default:
        // Text, dates and booleans are all stored as text of the item's size.
        return QStringLiteral("CHARACTER VARYING(%1)").arg(field.FieldSize);
    }
}

// Every item write goes through this, so an item that has not named its set fails with an error
// instead of a null dereference.
TDBTable &OwningTable(const TDBField &field)
{
    if (!field.Table())
        throw DatabaseError(QStringLiteral("信息项“%1”没有所属信息集").arg(field.FieldName));
    return *field.Table();
}

// The data kind and set name under which a custom set is stored.
std::pair<QString, QString> CustomKeys(const TCustomDBTable &table)
{
    // A custom set with no data kind cannot be keyed in OS_CUSTOM_TABLE or OS_CUSTOM_FIELD, so it
    // is refused before any statement runs.
    const std::shared_ptr<TCustomBusiness> business = table.Business();
    if (!business)
        throw DatabaseError(
            QStringLiteral("信息集“%1”不属于任何数据类别").arg(table.Table()->Name));
    // The set name goes through NameKey, so every custom row uses the same form of the name
    // whatever case the model holds.
    return {business->BusinessType, NameKey(table.Table()->Name)};
}

// The returned reference points into the shared set that keepAlive now holds, so it stays valid
// only while the caller keeps that pointer. This is why each caller declares a local shared_ptr
// before the call.
const TCustomDBTable &OwningCustomTable(const TCustomDBField &field,
                                        std::shared_ptr<TCustomDBTable> &keepAlive)
{
    keepAlive = field.Table();
    if (!keepAlive)
        throw DatabaseError(QStringLiteral("信息项“%1”不属于任何在用信息集")
                                .arg(field.Field()->FieldName));
    return *keepAlive;
}

// Joins a transaction the caller already runs (the editors put several operations in one), or
// runs one of its own. Beginning a second one on the same ODBC connection would commit the
// caller's work at the inner commit.
class JoinedTransaction
{
public:
    // The in-transaction test is made once, at construction. Statements run after this point
    // therefore either join the caller's transaction or run in this object's own.
    explicit JoinedTransaction(const QSqlDatabase &db)
    {
        // Only when no transaction is open does this object start one and own it.
        if (!InTransaction(db))
            m_own.emplace(db);
    }
    // With a joined transaction this does nothing, and the caller's own commit decides whether the
    // work is kept.
    void Commit()
    {
        if (m_own)
            m_own->Commit();
    }

private:
    // Empty when the caller's transaction was joined.
    std::optional<SqlTransaction> m_own;
};

} // namespace

// Builds the DDL for a code table with a fixed set of columns keyed on CODE. The name is
// concatenated as given, and CreateCodeTable passes it through CheckedIdentifier first. The same
// column layout is what the GB10301 item rows describe.
QString CodeTableCreateSql(const QString &tableName)
{
    return QStringLiteral("CREATE TABLE ") + tableName
        + QStringLiteral(" (CODE CHARACTER VARYING(8) NOT NULL,"
                         "CODE_NAME CHARACTER VARYING(80),"
                         "CODE_ABR1 CHARACTER VARYING(60),"
                         "CODE_ABR2 CHARACTER VARYING(60),"
                         "CODE_LEVEL DOUBLE PRECISION,"
                         "CODE_LEAF CHARACTER VARYING(1),"
                         "SUP_CODE CHARACTER VARYING(8),"
                         "ININO DOUBLE PRECISION,"
                         "CODE_ASSIST CHARACTER VARYING(10),"
                         "INVALID CHARACTER VARYING(2),"
                         "CODE_ANAME CHARACTER VARYING(100),"
                         "CODE_BSPELLING CHARACTER VARYING(50),"
                         "CODE_SPELLING CHARACTER VARYING(100),"
                         "START_DATE CHARACTER VARYING(8),"
                         "STOP_DATE CHARACTER VARYING(8),PRIMARY KEY(CODE))");
}

// Every statement of the manager runs on this one connection, which is why JoinedTransaction can
// ask it whether a transaction is already open.
TStructureDBManager::TStructureDBManager(const QSqlDatabase &connection)
    : m_db(connection)
{
}

// ---- Sets -----------------------------------------------------------------------------------

TDBTable *TStructureDBManager::CreateTable(std::unique_ptr<TDBTable> &table)
{
    // The error is cleared first, so a failure reported through Fail and a null return never
    // leaves an earlier message behind after a success.
    m_lastError.clear();
    // Without a business there is no key to choose, so the set is refused before anything is
    // written. The caller keeps its unique_ptr.
    if (!table || !table->Business()) {
        Fail(QStringLiteral("新信息集没有所属业务"));
        return nullptr;
    }
    TBusiness &business = *table->Business();
    const SetKey key = KeyOfBusiness(business);
    TDBField *keyField = nullptr;
    // The key item is made here; one the caller put in already would stand in the list twice.
    std::unique_ptr<TDBField> callersKey;
    // A key item the caller added, such as an A0000 item, is taken out and held so it can be put
    // back if the creation fails.
    if (TDBField *existing = table->FindField(key.field))
        callersKey = table->RemoveField(existing);
    try {
        // The checked name replaces the model's name before it is concatenated into the DDL.
        table->Name = CheckedIdentifier(table->Name, QStringLiteral("信息集代码"));
        JoinedTransaction transaction(m_db);
        // Only the key column is created here. For example, set B01 of business "A" gives CREATE
        // TABLE B01 (A0000 CHARACTER VARYING(50) ). Further columns come later through AddField.
        Exec(m_db, QStringLiteral("CREATE TABLE ") + table->Name + QStringLiteral(" (") + key.field
                       + QStringLiteral(" CHARACTER VARYING(%1) )").arg(key.size));
        // The metadata row records the business type, so the next load can place the set under its
        // business.
        Exec(m_db,
             QStringLiteral("insert into OS_Table(NAME,CAPTION,REMARKS,OWNERTYPE,ISMAINTABLE,"
                            "BUSINESSTYPE,ORDERNUM ,isSingleRecord,NOTUSEDBYADMIN) values (:NAME,"
                            ":CAPTION,:REMARKS,:OWNERTYPE,:ISMAINTABLE,:BUSINESSTYPE,:ORDERNUM,"
                            ":isSingleRecord,:NOTUSEDBYADMIN)"),
             {{QStringLiteral("NAME"), table->Name},
              {QStringLiteral("CAPTION"), Text(table->Caption)},
              {QStringLiteral("REMARKS"), Text(table->Remarks)},
              {QStringLiteral("OWNERTYPE"), Text(table->OwnerTypeText())},
              {QStringLiteral("ISMAINTABLE"), Flag(table->IsMainTable)},
              {QStringLiteral("BUSINESSTYPE"), Text(business.BusinessType)},
              {QStringLiteral("ORDERNUM"), table->OrderNum},
              {QStringLiteral("isSingleRecord"), Flag(table->IsSingleRecord)},
              {QStringLiteral("NOTUSEDBYADMIN"), Flag(table->NotUsedByAdmin)}});

        // The key column exists already; only its item row is written.
        auto item = std::make_unique<TDBField>();
        item->FieldName = key.field;
        item->Caption = QStringLiteral("外键");
        item->OwnerType = table->OwnerType;
        item->FieldType = dbftString;
        item->IsNullable = false;
        item->IsKey = true;
        item->FieldSize = key.size;
        item->IsSystemManaged = true;
        item->SetTable(table.get());
        // Passing false for addColumn writes the OS_FIELD row and clears any look-up row, then
        // appends the item to the set. keyField is set only once that append succeeds.
        keyField = AddFieldInTransaction(item, false);

        // The link row joins the main set's key to the new set's key. For a "D" business this is
        // D01.D0107 to NEWSET.D0107, with link type ltLeftJoin and order number 0.
        Exec(m_db,
             QStringLiteral("insert into OS_TableLink(fromTable,fromField,toTable,toField,linkType,"
                            "orderNum) values (:fromTable,:fromField,:toTable,:toField,:linkType,"
                            ":orderNum)"),
             {{QStringLiteral("fromTable"), key.mainTable},
              {QStringLiteral("fromField"), key.field},
              {QStringLiteral("toTable"), table->Name},
              {QStringLiteral("toField"), key.field},
              {QStringLiteral("linkType"), QStringLiteral("ltLeftJoin")},
              {QStringLiteral("orderNum"), 0}});
        // Under a caller's transaction the rows are not final until the caller commits.
        transaction.Commit();
    } catch (const DatabaseError &error) {
        // Give the set back as it came: a second attempt must not find a key item already.
        if (keyField)
            table->RemoveField(keyField);
        if (callersKey)
            table->AddField(std::move(callersKey));
        Fail(error.text());
        return nullptr;
    }

    // The set moves into the business only after the database work succeeds, which leaves the
    // caller's unique_ptr empty. On failure the caller still owns the set.
    TDBTable *created = business.AddTable(std::move(table));
    // A business outside any structure gets no in-memory link. The link row written above still
    // stands in the database.
    if (TOpenStructure *structure = business.Structure()) {
        // The main set may be missing from a model; the link row is there for the next load.
        if (TDBTable *mainTable = structure->FindTable(key.mainTable)) {
            auto link = std::make_unique<TTableLink>();
            link->FromTable = mainTable;
            link->FromField = mainTable->FindField(key.field);
            link->ToTable = created;
            link->ToField = keyField;
            structure->AddLink(std::move(link));
        }
    }
    return created;
}

// Unlike the other writers, this one leaves errors to propagate and never calls Fail. Only the
// caption, the remarks, the admin flag, the owner type and the single-record flag are written; the
// business, the order number and the main-set flag are not.
TDBTable *TStructureDBManager::UpdateTable(TDBTable *table)
{
    // The model's name is rewritten to its NameKey form, so the WHERE clause and later writes
    // match the stored row.
    table->Name = NameKey(table->Name);
    Exec(m_db,
         QStringLiteral("update OS_TABLE set CAPTION=:CAPTION,REMARKS=:REMARKS,NOTUSEDBYADMIN="
                        ":NOTUSEDBYADMIN,OWNERTYPE=:OWNERTYPE,issinglerecord=:single where "
                        "NAME=:NAME"),
         {{QStringLiteral("CAPTION"), Text(table->Caption)},
          {QStringLiteral("REMARKS"), Text(table->Remarks)},
          {QStringLiteral("NOTUSEDBYADMIN"), Flag(table->NotUsedByAdmin)},
          {QStringLiteral("OWNERTYPE"), Text(table->OwnerTypeText())},
          {QStringLiteral("single"), Flag(table->IsSingleRecord)},
          {QStringLiteral("NAME"), table->Name}});
    return table;
}

bool TStructureDBManager::DropTable(TDBTable *table)
{
    m_lastError.clear();
    try {
        // The name is checked before it is bound and later concatenated into DROP TABLE.
        const QString name = CheckedIdentifier(table->Name, QStringLiteral("信息集代码"));
        // One binding serves each statement that filters on the set's name alone.
        const Params byName{{QStringLiteral("NAME"), name}};
        // All metadata deletes and the drop share this transaction, so either every row goes or
        // none does.
        SqlTransaction transaction(m_db);
        Exec(m_db, QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:NAME"), byName);
        Exec(m_db, QStringLiteral("delete from OS_CUSTOM_TABLE where TABLENAME=:NAME"), byName);
        Exec(m_db, QStringLiteral("delete from OS_TABLE where NAME=:NAME"), byName);
        Exec(m_db, QStringLiteral("delete from OS_FIELD where TABLENAME=:NAME"), byName);
        // The two placeholders carry the same name, which removes the links where the set is
        // either end.
        Exec(m_db, QStringLiteral("delete from OS_TABLELINK where fromtable=:FROMNAME or totable=:TONAME"),
             {{QStringLiteral("FROMNAME"), name}, {QStringLiteral("TONAME"), name}});
        // Only the look-ups of this set's own items are deleted here.
        Exec(m_db, QStringLiteral("delete from OS_LOOKUP where sourcetable=:NAME"), byName);
        // A set whose table is gone already still loses its rows.
        if (LiveTableExists(m_db, name))
            Exec(m_db, QStringLiteral("drop table ") + name);
        // The model is not touched here. The caller takes the set out of its business, for example
        // with RemoveTable, once this returns true.
        transaction.Commit();
        return true;
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }
}

// ---- Items ----------------------------------------------------------------------------------

TDBField *TStructureDBManager::AddField(std::unique_ptr<TDBField> &field)
{
    // Adds the stored column as well as the item row. Failures are thrown as DatabaseError and not
    // recorded through Fail.
    return AddFieldEx(field, true);
}

TDBField *TStructureDBManager::AddFieldEx(std::unique_ptr<TDBField> &field, bool addColumn)
{
    // A null item is refused with an error before any transaction is opened.
    if (!field)
        throw DatabaseError(QStringLiteral("没有要添加的信息项"));
    TDBTable &table = OwningTable(*field);
    JoinedTransaction transaction(m_db);
    // If this throws, the item has not been appended, and the caller's pointer still holds it.
    TDBField *added = AddFieldInTransaction(field, addColumn);
    try {
        // When the commit fails, the item the model already holds is taken back into the caller's
        // pointer before the error is rethrown, so model and database agree again.
        transaction.Commit();
    } catch (...) {
        field = table.RemoveField(added);
        throw;
    }
    return added;
}

TDBField *TStructureDBManager::AddFieldInTransaction(std::unique_ptr<TDBField> &field,
                                                     bool addColumn)
{
    // The set's name is read through NameKey, so OS_FIELD and OS_LOOKUP rows use one form whatever
    // case the model holds.
    TDBTable &table = OwningTable(*field);
    // The item name is checked and stored back before being concatenated into ALTER TABLE and
    // bound into the rows.
    field->FieldName = CheckedIdentifier(field->FieldName, QStringLiteral("信息项代码"));
    const QString tableName = NameKey(table.Name);
    // A computed item has no stored column; its expression is its whole definition.
    if (addColumn && !field->IsComputed()) {
        CheckedIdentifier(tableName, QStringLiteral("信息集代码"));
        // Adding a column to a table that does not exist would fail inside the database. This
        // check gives the error a clear message instead.
        if (!LiveTableExists(m_db, tableName))
            throw DatabaseError(QStringLiteral("信息集“%1”的数据表不存在").arg(tableName));
        // For example, a string key item B0110 of size 20 on B01 gives "Alter TABLE B01 Add B0110
        // CHARACTER VARYING(20) PRIMARY KEY ".
        QString sql = QStringLiteral("Alter TABLE ") + tableName + QStringLiteral(" Add ")
            + field->FieldName + QLatin1Char(' ') + ColumnType(*field);
        // A decimal column never carries the primary key.
        if (field->FieldType != dbftDouble)
            sql += field->IsKey ? QStringLiteral(" PRIMARY KEY ") : QStringLiteral(" ");
        Exec(m_db, sql);
    }

    // Only a computed item carries ComputeSql, so the computesql column is added to the statement
    // for it alone.
    const auto *computed = dynamic_cast<const TComputeDBField *>(field.get());
    Params params{{QStringLiteral("TABLENAME"), tableName},
                  {QStringLiteral("FIELDNAME"), field->FieldName},
                  {QStringLiteral("CAPTION"), Text(field->Caption)},
                  {QStringLiteral("REMARKS"), Text(field->Remarks)},
                  {QStringLiteral("FIELDSIZE"), field->FieldSize},
                  {QStringLiteral("FIELDTYPE"), Text(field->FieldTypeText())},
                  {QStringLiteral("ISKEY"), Flag(field->IsKey)},
                  {QStringLiteral("ISNULLABLE"), Flag(field->IsNullable)},
                  {QStringLiteral("OWNERTYPE"), Text(field->OwnerTypeText())},
                  {QStringLiteral("ORDERNUM"), field->OrderNum},
                  {QStringLiteral("NOTUSEDBYADMIN"), Flag(field->NotUsedByAdmin)},
                  {QStringLiteral("ISSYSTEMMANAGED"), Flag(field->IsSystemManaged)},
                  {QStringLiteral("ISSTATREQUIRED"), Flag(field->IsStatRequired)}};
    QString columns = QStringLiteral("TABLENAME,FIELDNAME,CAPTION,REMARKS,FIELDSIZE,FIELDTYPE,ISKEY,"
                                     "ISNULLABLE,OWNERTYPE,ORDERNUM,NOTUSEDBYADMIN,ISSYSTEMMANAGED,"
                                     "ISSTATREQUIRED");
    QString values = QStringLiteral(":TABLENAME,:FIELDNAME,:CAPTION,:REMARKS,:FIELDSIZE,:FIELDTYPE,"
                                    ":ISKEY,:ISNULLABLE,:OWNERTYPE,:ORDERNUM,:NOTUSEDBYADMIN,"
                                    ":ISSYSTEMMANAGED,:ISSTATREQUIRED");
    if (computed) {
        columns += QStringLiteral(",computesql");
        values += QStringLiteral(",:COMPUTESQL");
        params.append({QStringLiteral("COMPUTESQL"), Text(computed->ComputeSql)});
    }
    Exec(m_db,
         QStringLiteral("insert into OS_FIELD(") + columns + QStringLiteral(") values (") + values
             + QLatin1Char(')'),
         params);
    // The look-up is written before the item moves into the set. A throwing statement therefore
    // leaves the item with the caller.
    SaveLookup(*field);
    // The set takes ownership here, which empties the caller's pointer. This is the point from
    // which a rollback must take the item back out.
    return table.AddField(std::move(field));
}

void TStructureDBManager::SaveLookup(const TDBField &field)
{
    const QString tableName = NameKey(OwningTable(field).Name);
    const QString fieldName = NameKey(field.FieldName);
    // The old row is always deleted first, so saving an item replaces its look-up and saving one
    // without a code table removes it. At most one row remains for each set and item.
    Exec(m_db,
         QStringLiteral("delete from OS_LOOKUP where SOURCETABLE=:SOURCETABLE and "
                        "SOURCEFIELD=:SOURCEFIELD"),
         {{QStringLiteral("SOURCETABLE"), tableName}, {QStringLiteral("SOURCEFIELD"), fieldName}});
    // An item without a code table stops after the delete and gets no look-up row.
    if (!field.Lookup)
        return;
    // The source and target names are stored in NameKey form and REMARKS as an empty text.
    Exec(m_db,
         QStringLiteral("INSERT INTO OS_LOOKUP(SOURCETABLE,SOURCEFIELD,FROMTABLE,FROMFIELD,"
                        "DISPLAYFIELD,REMARKS) values (:SOURCETABLE,:SOURCEFIELD,:FROMTABLE,"
                        ":FROMFIELD,:DISPLAYFIELD,:REMARKS) "),
         {{QStringLiteral("SOURCETABLE"), tableName},
          {QStringLiteral("SOURCEFIELD"), fieldName},
          {QStringLiteral("FROMTABLE"), Text(NameKey(field.Lookup->FromTable))},
          {QStringLiteral("FROMFIELD"), Text(NameKey(field.Lookup->FromField))},
          {QStringLiteral("DISPLAYFIELD"), Text(NameKey(field.Lookup->DisplayField))},
          {QStringLiteral("REMARKS"), QStringLiteral("")}});
}

// The WHERE clause uses the owning set's name and the normalised item name. The key, owner and
// system flags are not rewritten.
TDBField *TStructureDBManager::UpdateField(TDBField *field)
{
    // The model's item name is changed to the form the row is matched by.
    field->FieldName = NameKey(field->FieldName);
    // The row and its look-up change together or not at all.
    JoinedTransaction transaction(m_db);
    Exec(m_db,
         QStringLiteral("update OS_FIELD set ORDERNUM=:ORDERNUM,REMARKS=:REMARKS,CAPTION=:CAPTION,"
                        "FIELDTYPE=:FIELDTYPE,FIELDSIZE=:FIELDSIZE,NOTUSEDBYADMIN=:NOTUSEDBYADMIN,"
                        "isstatrequired=:required,isnullable=:nullable where (TABLENAME=:TABLENAME) "
                        "and (FIELDNAME=:FIELDNAME)"),
         {{QStringLiteral("ORDERNUM"), field->OrderNum},
          {QStringLiteral("REMARKS"), Text(field->Remarks)},
          {QStringLiteral("CAPTION"), Text(field->Caption)},
          {QStringLiteral("FIELDTYPE"), Text(field->FieldTypeText())},
          {QStringLiteral("FIELDSIZE"), field->FieldSize},
          {QStringLiteral("NOTUSEDBYADMIN"), Flag(field->NotUsedByAdmin)},
          {QStringLiteral("required"), Flag(field->IsStatRequired)},
          {QStringLiteral("nullable"), Flag(field->IsNullable)},
          {QStringLiteral("TABLENAME"), NameKey(OwningTable(*field).Name)},
          {QStringLiteral("FIELDNAME"), field->FieldName}});
    // The look-up is replaced in the same transaction as the row.
    SaveLookup(*field);
    transaction.Commit();
    return field;
}

bool TStructureDBManager::DropField(TDBField *field)
{
    m_lastError.clear();
    try {
        // Both names are checked before being concatenated into ALTER TABLE.
        const QString tableName =
            CheckedIdentifier(OwningTable(*field).Name, QStringLiteral("信息集代码"));
        const QString fieldName = CheckedIdentifier(field->FieldName, QStringLiteral("信息项代码"));
        // The item's rows are removed only when its stored column is present. Otherwise the method
        // fails with the column named in the message.
        if (!LiveColumnExists(m_db, tableName, fieldName))
            throw DatabaseError(
                QStringLiteral("数据表%1中没有列%2").arg(tableName, fieldName));
        const Params keys{{QStringLiteral("TABLENAME"), tableName},
                          {QStringLiteral("FIELDNAME"), fieldName}};
        SqlTransaction transaction(m_db);
        // The column is dropped first, inside the transaction, followed by every metadata row that
        // names the item.
        Exec(m_db, QStringLiteral("alter table ") + tableName + QStringLiteral(" drop column ")
                       + fieldName);
        Exec(m_db,
             QStringLiteral("delete from OS_FIELD where TABLENAME=:TABLENAME and "
                            "FIELDNAME=:FIELDNAME"),
             keys);
        // Links are removed where the item is either the from side or the to side of the join.
        Exec(m_db,
             QStringLiteral("delete from OS_TABLELINK where (fromtable=:FROMTABLE and "
                            "fromfield=:FROMFIELD) or (totable=:TOTABLE and tofield=:TOFIELD)"),
             {{QStringLiteral("FROMTABLE"), tableName},
              {QStringLiteral("FROMFIELD"), fieldName},
              {QStringLiteral("TOTABLE"), tableName},
              {QStringLiteral("TOFIELD"), fieldName}});
        Exec(m_db,
             QStringLiteral("delete from OS_LOOKUP where SOURCETABLE=:TABLENAME and "
                            "SOURCEFIELD=:FIELDNAME"),
             keys);
        // The item also leaves every data kind's in-use selection, since the filter has no
        // business type.
        Exec(m_db,
             QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:TABLENAME and "
                            "FIELDNAME=:FIELDNAME"),
             keys);
        // As with DropTable, the caller takes the item out of its set, for example with
        // RemoveField, after success.
        transaction.Commit();
        return true;
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }
}

// ---- Code sets ------------------------------------------------------------------------------

bool TStructureDBManager::CreateCodeTable(std::unique_ptr<TDBTable> &table)
{
    m_lastError.clear();
    if (!table || !table->Business()) {
        Fail(QStringLiteral("新代码集没有所属业务"));
        return false;
    }
    try {
        // The checked name is used both in CREATE TABLE and in the bound rows.
        table->Name = CheckedIdentifier(table->Name, QStringLiteral("代码集编号"));
        JoinedTransaction transaction(m_db);
        // The physical table has the fixed code-table columns built by CodeTableCreateSql.
        Exec(m_db, CodeTableCreateSql(table->Name));
        Exec(m_db,
             QStringLiteral(" INSERT INTO OS_TABLE (NAME,CAPTION,REMARKS,OWNERTYPE,ISMAINTABLE, "
                            "NOTUSEDBYADMIN,BUSINESSTYPE,ORDERNUM ,isSingleRecord) values  (:NAME,"
                            ":CAPTION,:REMARKS,:OWNERTYPE,:ISMAINTABLE,:NOTUSEDBYADMIN, "
                            ":BUSINESSTYPE,:ORDERNUM,:isSingleRecord);"),
             {{QStringLiteral("NAME"), table->Name},
              {QStringLiteral("CAPTION"), Text(table->Caption)},
              {QStringLiteral("REMARKS"), Text(table->Remarks)},
              {QStringLiteral("OWNERTYPE"), Text(table->OwnerTypeText())},
              {QStringLiteral("ISMAINTABLE"), Flag(table->IsMainTable)},
              {QStringLiteral("NOTUSEDBYADMIN"), Flag(table->NotUsedByAdmin)},
              {QStringLiteral("BUSINESSTYPE"), Text(table->Business()->BusinessType)},
              {QStringLiteral("ORDERNUM"), table->OrderNum},
              {QStringLiteral("isSingleRecord"), Flag(table->IsSingleRecord)}});
        // Every code set describes the same columns: copy the template's item rows. The
        // columns are named, so the copy does not depend on the column order of OS_FIELD.
        const int copied = Exec(
            m_db,
            QStringLiteral("INSERT INTO OS_FIELD (TABLENAME,FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,"
                           "ISKEY,NOTUSEDBYADMIN,ISNULLABLE,ISSTATREQUIRED,ISSYSTEMMANAGED,"
                           "OWNERTYPE,REMARKS,ORDERNUM) SELECT :NAME,FIELDNAME,CAPTION,FIELDSIZE,"
                           "FIELDTYPE,ISKEY,NOTUSEDBYADMIN,ISNULLABLE,ISSTATREQUIRED,"
                           "ISSYSTEMMANAGED,OWNERTYPE,REMARKS,ORDERNUM FROM OS_FIELD WHERE "
                           "TABLENAME='GB10301'"),
            {{QStringLiteral("NAME"), table->Name}});
        // A code set with no item rows could not be shown or exported. An empty GB10301 template
        // therefore aborts the whole creation.
        if (copied <= 0)
            throw DatabaseError(QStringLiteral("模板代码集GB10301没有信息项，无法描述新代码集"));
        transaction.Commit();
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }
    // The model set gets no items here; its items exist only as the copied rows until the next
    // load. The business is read before the move because the move empties table.
    TBusiness *business = table->Business();
    business->AddTable(std::move(table));
    return true;
}

// Only the caption and the remarks of a code set can change here.
bool TStructureDBManager::UpdateCodeTable(TDBTable *table)
{
    m_lastError.clear();
    try {
        SqlTransaction transaction(m_db);
        Exec(m_db,
             QStringLiteral("update OS_TABLE set CAPTION=:CAPTION,REMARKS=:REMARKS where NAME=:NAME"),
             {{QStringLiteral("CAPTION"), Text(table->Caption)},
              {QStringLiteral("REMARKS"), Text(table->Remarks)},
              {QStringLiteral("NAME"), NameKey(table->Name)}});
        transaction.Commit();
        return true;
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }
}

// Removes one code row from a code set, matched by its CODE value. The set name is checked before
// it is concatenated into the DELETE.
void TStructureDBManager::DeleteCodeItem(const TCodeItem &item)
{
    const QString tableName = CheckedIdentifier(item.TableName, QStringLiteral("代码集编号"));
    // A missing code table is reported as an error instead of a database failure.
    if (!LiveTableExists(m_db, tableName))
        throw DatabaseError(QStringLiteral("代码集“%1”的数据表不存在").arg(tableName));
    Exec(m_db, QStringLiteral("delete from ") + tableName + QStringLiteral(" where code = :CODE"),
         {{QStringLiteral("CODE"), Text(item.Code)}});
}

// ---- The in-use selection -------------------------------------------------------------------

void TStructureDBManager::DeleteCustomFieldRows(const QString &dataKind, const QString &tableName)
{
    // Clears the whole selection of one set for one data kind; callers re-insert it or remove the
    // set's row as well.
    Exec(m_db,
         QStringLiteral("delete from OS_CUSTOM_FIELD where BUSINESSTYPE=:btype and "
                        "TABLENAME=:tName"),
         {{QStringLiteral("btype"), dataKind}, {QStringLiteral("tName"), tableName}});
}

void TStructureDBManager::DeleteCustomField(const TCustomDBField &field)
{
    std::shared_ptr<TCustomDBTable> table;
    // The local shared_ptr keeps the set alive while its keys are read.
    const auto [dataKind, tableName] = CustomKeys(OwningCustomTable(field, table));
    Exec(m_db,
         QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:tName AND "
                        "BUSINESSTYPE=:btype and fieldName=:fname"),
         {{QStringLiteral("tName"), tableName},
          {QStringLiteral("btype"), dataKind},
          {QStringLiteral("fname"), NameKey(field.Field()->FieldName)}});
}

void TStructureDBManager::InsertCustomField(const TCustomDBField &field)
{
    std::shared_ptr<TCustomDBTable> table;
    const auto [dataKind, tableName] = CustomKeys(OwningCustomTable(field, table));
    // The row takes the item's own order number, so the exports list items in that order.
    Exec(m_db,
         QStringLiteral("insert into OS_CUSTOM_FIELD(BUSINESSTYPE,TABLENAME,FIELDNAME,ORDERNUM) "
                        "VALUES(:BUSINESSTYPE,:TABLENAME,:FIELDNAME,:ORDERNUM)"),
         {{QStringLiteral("BUSINESSTYPE"), dataKind},
          {QStringLiteral("TABLENAME"), tableName},
          {QStringLiteral("FIELDNAME"), NameKey(field.Field()->FieldName)},
          {QStringLiteral("ORDERNUM"), field.OrderNum()}});
}

void TStructureDBManager::DeleteCustomTable(const TCustomDBTable &table)
{
    const auto [dataKind, tableName] = CustomKeys(table);
    JoinedTransaction transaction(m_db);
    // The item rows go before the set row, in one transaction, so no item row is left without its
    // set.
    DeleteCustomFieldRows(dataKind, tableName);
    Exec(m_db,
         QStringLiteral("delete from OS_CUSTOM_TABLE where BUSINESSTYPE=:btype and "
                        "TABLENAME=:tName"),
         {{QStringLiteral("btype"), dataKind}, {QStringLiteral("tName"), tableName}});
    transaction.Commit();
}

// With rewrite false the set's OS_CUSTOM_TABLE row is kept and only its item rows are replaced.
// With rewrite true the set row is replaced too, taking the current order number.
bool TStructureDBManager::SaveCustomTable(const TCustomDBTable &table, bool rewrite)
{
    m_lastError.clear();
    try {
        const auto [dataKind, tableName] = CustomKeys(table);
        // Half a selection would make the exports leave items out: all rows or none.
        JoinedTransaction transaction(m_db);
        // All old item rows go first, so an item dropped from the selection disappears and a kept
        // one is not doubled.
        DeleteCustomFieldRows(dataKind, tableName);
        if (rewrite) {
            Exec(m_db,
                 QStringLiteral("delete from OS_CUSTOM_TABLE where BUSINESSTYPE=:btype and "
                                "TABLENAME=:tName"),
                 {{QStringLiteral("btype"), dataKind}, {QStringLiteral("tName"), tableName}});
            Exec(m_db,
                 QStringLiteral("insert into os_custom_table(BUSINESSTYPE,TABLENAME,ORDERNUM) "
                                "values(:businesstype,:tablename,:ordernum)"),
                 {{QStringLiteral("businesstype"), dataKind},
                  {QStringLiteral("tablename"), tableName},
                  {QStringLiteral("ordernum"), table.OrderNum()}});
        }
        // Each item of the custom set gets a row, in its list order. An empty set leaves the
        // selection empty.
        for (int i = 0; i < table.FieldCount(); ++i)
            InsertCustomField(*table.Fields(i));
        transaction.Commit();
        return true;
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }
}

// Each set's row is matched by set name alone, so every data kind holding a set of that name gets
// the same order number.
void TStructureDBManager::SaveCustomTableOrder(
    const std::vector<std::shared_ptr<TCustomDBTable>> &tables)
{
    // All the updates share one transaction, which keeps the stored order consistent across the
    // sets.
    SqlTransaction transaction(m_db);
    for (const auto &table : tables) {
        Exec(m_db,
             QStringLiteral("update OS_CUSTOM_TABLE set ordernum=:ordernum where "
                            "tablename=:tablename"),
             {{QStringLiteral("ordernum"), table->OrderNum()},
              {QStringLiteral("tablename"), NameKey(table->Table()->Name)}});
    }
    transaction.Commit();
}
