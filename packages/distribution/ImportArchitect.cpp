/*
 * Receives an information-set package in two phases. Receive first parses each listed metadata
 * table's condition, loads every record-set file and checks that each metadata row lies within its
 * condition, so a bad package is refused before any write. Then, in one SqlTransaction, it clears
 * each table and inserts the package rows with owner types mapped by ReceivedOwnerType. It also
 * creates live tables for received sets the database lacks through CreateMissingTable and logs the
 * receive in SYS_DATARECEIVE_INFO. Conditions are taken from the LookupString in the order the
 * metadata tables are listed, and the optional model changes only after the commit.
 */
#include "packages/distribution/ImportArchitect.h"

#include "common/DatabaseError.h"
#include "common/ProgressSink.h"
#include "common/Prompter.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureDBManager.h"
#include "packages/distribution/ArchitectConditions.h"
#include "packages/distribution/SendArchitect.h"
#include "packages/format/recordset/RecordSet.h"

#include <QDate>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// One table of the package, checked and loaded before anything in the database changes.
struct PlannedTable
{
    // Compared exactly by Find, so it must stay upper case.
    QString name; // upper case
    // Empty for code tables; Receive uses its absence to pick the code-table path.
    std::optional<TArchitectCondition> condition; // metadata tables only
    RecordSet rows;
};

// A missing or null value gives an empty string.
QString Text(const RecordSet &rows, const QString &field)
{
    return rows.value(field).toString();
}

// A value ParseFlag cannot read counts as false.
bool FlagOf(const RecordSet &rows, const QString &field)
{
    return ParseFlag(rows.value(field)).value_or(false);
}

// The live table's columns that the record set also has, in the record set's order.
QStringList SharedColumns(const QSqlDatabase &db, const QString &table, const RecordSet &rows)
{
    // "where 1 = 2" returns no rows, but it still exposes the live table's columns to hasField.
    TAdoQuery live = Sql::Open(db, u"select * from "_s + table + u" where 1 = 2"_s);
    QStringList columns;
    for (const RecordSetField &field : rows.fields()) {
        // A column is kept only when it is a plain identifier (it is pasted into the INSERT text),
        // exists in the live table and is not already listed under its upper-case name. Received
        // columns the live table lacks are silently left out.
        if (Sql::IsPlainIdentifier(field.name) && live.hasField(field.name)
            && !columns.contains(field.name.toUpper()))
            columns.append(field.name.toUpper());
    }
    return columns;
}

void InsertRows(const QSqlDatabase &db, const QString &table, RecordSet &rows,
                bool fromThisOrganisation)
{
    const QStringList columns = SharedColumns(db, table, rows);
    // With no shared column nothing is inserted, even when the record set has rows.
    if (columns.isEmpty())
        return;
    QStringList placeholders;
    // Positional placeholders: three columns give ":V0,:V1,:V2", bound below under "V0".."V2".
    for (int i = 0; i < columns.size(); ++i)
        placeholders.append(u":V"_s + QString::number(i));
    const QString sql = u"INSERT INTO "_s + table + u" ("_s + columns.join(u',') + u") VALUES ("_s
        + placeholders.join(u',') + u')';
    // indexOf gives -1 when there is no OWNERTYPE column, so the owner mapping below never
    // applies.
    const int ownerColumn = static_cast<int>(columns.indexOf(u"OWNERTYPE"_s));
    // rows is taken by non-const reference because this loop moves its cursor.
    for (rows.first(); !rows.eof(); rows.next()) {
        Sql::Params values;
        for (int i = 0; i < columns.size(); ++i) {
            QVariant value = rows.value(columns.at(i));
            // A null owner type stays null; any other is mapped, so "OTSELF" from another
            // organisation is stored as "otSuper".
            if (i == ownerColumn && !value.isNull())
                value = ReceivedOwnerType(value.toString(), fromThisOrganisation);
            values.append({u"V"_s + QString::number(i), value});
        }
        Sql::Exec(db, sql, values);
    }
}

bool IsCodeGroup(const QSqlDatabase &db, const QString &businessType)
{
    TAdoQuery query = Sql::Open(db, u"select ISCODEGROUP from OS_BUSINESS where BUSINESSTYPE = :B"_s,
                                {{u"B"_s, businessType}});
    // A business type with no OS_BUSINESS row counts as not a code group.
    return !query.isEmpty() && ParseFlag(query.value(0)).value_or(false);
}

// Linear search by exact name; the pointer points into plan and is valid only while plan is not
// changed.
const PlannedTable *Find(const QList<PlannedTable> &plan, const QString &name)
{
    for (const PlannedTable &table : plan) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

// A received set whose table this database lacks: its rows of OS_TABLE, OS_FIELD and OS_LOOKUP
// are taken out again and written anew by the structure manager, which creates the table with
// its key and every stored item's column in the same transaction.
QString CreateMissingTable(const QSqlDatabase &db, RecordSet &tableRow, const PlannedTable *fields,
                           const PlannedTable *lookups, bool fromThisOrganisation)
{
    // The name becomes the new table's name, so it must pass the identifier check before anything
    // is deleted.
    const QString name = Sql::CheckedIdentifier(Text(tableRow, u"NAME"_s), u"信息集代码"_s);
    const Sql::Params byName{{u"N"_s, name}};
    // The rows just inserted for this set are removed, together with any OS_TABLELINK rows
    // pointing to it. The manager's CreateTable and AddFieldEx then write them again without
    // duplicates.
    Sql::Exec(db, u"delete from OS_TABLE where NAME = :N"_s, byName);
    Sql::Exec(db, u"delete from OS_FIELD where TABLENAME = :N"_s, byName);
    Sql::Exec(db, u"delete from OS_LOOKUP where SOURCETABLE = :N"_s, byName);
    Sql::Exec(db, u"delete from OS_TABLELINK where TOTABLE = :N"_s, byName);

    // Only BusinessType is filled in; it is all the table learns of its business here.
    TBusiness business;
    business.BusinessType = Text(tableRow, u"BUSINESSTYPE"_s);
    auto table = std::make_unique<TDBTable>();
    table->Name = name;
    table->Caption = Text(tableRow, u"CAPTION"_s);
    table->Remarks = Text(tableRow, u"REMARKS"_s);
    // Owner type is mapped the same way as the inserted rows.
    table->SetOwnerTypeText(ReceivedOwnerType(Text(tableRow, u"OWNERTYPE"_s), fromThisOrganisation));
    table->OrderNum = tableRow.value(u"ORDERNUM"_s).toInt();
    table->IsMainTable = FlagOf(tableRow, u"ISMAINTABLE"_s);
    table->IsSingleRecord = FlagOf(tableRow, u"ISSINGLERECORD"_s);
    table->NotUsedByAdmin = FlagOf(tableRow, u"NOTUSEDBYADMIN"_s);
    table->SetBusiness(&business);

    TStructureDBManager manager(db);
    TDBTable *created = manager.CreateTable(table);
    // The thrown error reaches Receive's catch, which rolls back the whole receive.
    if (!created)
        throw DatabaseError(manager.LastError());
    // Without OS_FIELD in the package, the table keeps only what CreateTable gave it.
    if (!fields)
        return name;
    // A local copy, since fields is const and the loop moves the cursor.
    RecordSet items = fields->rows;
    for (items.first(); !items.eof(); items.next()) {
        // Skips items of other sets and items the created table already has, such as columns
        // CreateTable made itself.
        if (Text(items, u"TABLENAME"_s).compare(name, Qt::CaseInsensitive) != 0
            || created->FindField(Text(items, u"FIELDNAME"_s)))
            continue;
        const QString computeSql = Text(items, u"COMPUTESQL"_s);
        std::unique_ptr<TDBField> field;
        // A blank or whitespace-only COMPUTESQL gives a plain field; otherwise the field is
        // computed from that SQL.
        if (computeSql.trimmed().isEmpty()) {
            field = std::make_unique<TDBField>();
        } else {
            auto computed = std::make_unique<TComputeDBField>();
            computed->ComputeSql = computeSql;
            field = std::move(computed);
        }
        field->FieldName = Text(items, u"FIELDNAME"_s);
        field->Caption = Text(items, u"CAPTION"_s);
        field->Remarks = Text(items, u"REMARKS"_s);
        field->FieldSize = items.value(u"FIELDSIZE"_s).toInt();
        field->SetFieldTypeText(Text(items, u"FIELDTYPE"_s));
        field->SetOwnerTypeText(ReceivedOwnerType(Text(items, u"OWNERTYPE"_s), fromThisOrganisation));
        field->OrderNum = items.value(u"ORDERNUM"_s).toInt();
        field->IsKey = FlagOf(items, u"ISKEY"_s);
        field->IsNullable = FlagOf(items, u"ISNULLABLE"_s);
        field->NotUsedByAdmin = FlagOf(items, u"NOTUSEDBYADMIN"_s);
        field->IsSystemManaged = FlagOf(items, u"ISSYSTEMMANAGED"_s);
        field->IsStatRequired = FlagOf(items, u"ISSTATREQUIRED"_s);
        if (lookups) {
            RecordSet lookup = lookups->rows;
            // Only the first look-up row matching this table and field (compared with SameName) is
            // used.
            for (lookup.first(); !lookup.eof(); lookup.next()) {
                if (SameName(Text(lookup, u"SOURCETABLE"_s), name)
                    && SameName(Text(lookup, u"SOURCEFIELD"_s), field->FieldName)) {
                    field->Lookup = std::make_unique<TLookupInfo>();
                    field->Lookup->FromTable = Text(lookup, u"FROMTABLE"_s);
                    field->Lookup->FromField = Text(lookup, u"FROMFIELD"_s);
                    field->Lookup->DisplayField = Text(lookup, u"DISPLAYFIELD"_s);
                    // A null PARENTFIELDNAME leaves the parent unset rather than setting an empty
                    // name.
                    if (!lookup.value(u"PARENTFIELDNAME"_s).isNull())
                        field->Lookup->ParentFieldName = Text(lookup, u"PARENTFIELDNAME"_s);
                    break;
                }
            }
        }
        field->SetTable(created);
        manager.AddFieldEx(field, true);
    }
    return name;
}

} // namespace

// Worked cases: "otself" from another organisation gives "otSuper", "OtZzb" gives "otZZB", and ""
// stays "".
QString ReceivedOwnerType(const QString &value, bool fromThisOrganisation)
{
    const QString upper = value.toUpper();
    if (upper == u"OTSELF"_s)
        return fromThisOrganisation ? u"otSelf"_s : u"otSuper"_s;
    if (upper == u"OTSUPER"_s)
        return u"otSuper"_s;
    if (upper == u"OTZZB"_s)
        return u"otZZB"_s;
    return value;
}

TImportArchitect::TImportArchitect(const QSqlDatabase &db, IPrompter &prompter,
                                   IProgressSink *progress)
    : m_db(db), m_prompter(prompter), m_progress(progress)
{
}

// The prompter shows only the general failure text; the specific reason is available through
// ErrorText().
bool TImportArchitect::fail(const QString &reason)
{
    m_error = reason;
    m_prompter.ShowInfo(ReceiveFailedText());
    return false;
}

bool TImportArchitect::Choose(const QString &packagePath)
{
    m_error.clear();
    if (!m_package.Open(packagePath)) {
        m_error = m_package.ErrorText();
        m_prompter.ShowInfo(m_error);
        return false;
    }
    // Only the data type is checked here; conditions and files are checked in Receive.
    if (m_package.Info().DataType() != ArchitectDataType()) {
        m_error = u"选择的不是信息体系结构信息包，请重新选择"_s;
        m_prompter.ShowInfo(m_error);
        return false;
    }
    return true;
}

bool TImportArchitect::Receive(const QString &loginOrgCode, TOpenStructure *model, bool checkOnly)
{
    // Cleared first, so after a failure ReceivedTables() and CreatedTables() are empty.
    m_error.clear();
    m_received.clear();
    m_created.clear();
    const TPackageInfo &info = m_package.Info();
    // Checked again instead of relying on an earlier Choose.
    if (info.DataType() != ArchitectDataType())
        return fail(u"选择的不是信息体系结构信息包，请重新选择"_s);
    const QStringList tables = info.Tables();
    if (m_progress) {
        m_progress->setText(u"正在解压缩的文件是: "_s + info.OrgName() + u"..."_s);
        // One step per table, then a jump to the end value once the remaining work is done.
        m_progress->setRange(0, static_cast<int>(tables.size()) + 2);
        m_progress->setValue(0);
    }
    if (!m_package.Unpack(m_archiver, m_progress))
        return fail(m_package.ErrorText());

    // Every table and condition is checked, and every file read, before the database is touched.
    QStringList conditions = info.LookupString().split(u'|');
    QList<PlannedTable> plan;
    for (const QString &listed : tables) {
        PlannedTable table;
        table.name = listed.toUpper();
        if (ArchitectTables::IsMetadataTable(table.name)) {
            // Fewer conditions than metadata tables refuses the package.
            if (conditions.isEmpty())
                return fail(u"数据包缺少%1的选择条件"_s.arg(table.name));
            QString error;
            table.condition = TArchitectCondition::Parse(table.name, conditions.takeFirst(), &error);
            if (!table.condition)
                return fail(error);
        } else if (!ArchitectTables::IsCodeTable(table.name)) {
            return fail(u"数据包中的表%1不是信息体系结构的表"_s.arg(listed));
        }
        // The file is looked up under the listed spelling, not the upper-cased name.
        if (!table.rows.loadXml(m_package.TableFile(listed)))
            return fail(listed + u": "_s + table.rows.errorString());
        if (table.condition) {
            // Every row must lie inside its condition, so each inserted row is one the next
            // receive's delete would remove.
            for (table.rows.first(); !table.rows.eof(); table.rows.next()) {
                if (!table.condition->Covers(table.rows))
                    return fail(u"数据包中%1的行不在其选择条件之内"_s.arg(table.name));
            }
        }
        plan.append(std::move(table));
    }

    // Exact comparison: a code differing only in case or spacing counts as another organisation.
    const bool fromThisOrganisation = info.OrgCode() == loginOrgCode;
    QList<QPair<QString, QString>> ownerChanges; // set name, new owner type
    try {
        SqlTransaction transaction(m_db);
        int step = 0;
        for (PlannedTable &table : plan) {
            // Cancelling is thrown as a database error, so the catch below rolls back everything
            // done so far.
            if (m_progress && m_progress->cancelled())
                throw DatabaseError(u"操作已取消"_s);
            // A metadata table loses only its condition's rows, an existing code table loses all
            // its rows, and a missing code table is created first.
            if (table.condition) {
                Sql::Exec(m_db, table.condition->DeleteSql(), table.condition->Values());
            } else if (Sql::LiveTableExists(m_db, table.name)) {
                Sql::Exec(m_db, u"delete from "_s + table.name);
            } else {
                Sql::Exec(m_db, CodeTableCreateSql(table.name));
            }
            InsertRows(m_db, table.name, table.rows, fromThisOrganisation);
            m_received.append(table.name);
            if (m_progress)
                m_progress->setValue(++step);
        }

        // Table creation happens only when the package carries OS_TABLE.
        if (const PlannedTable *received = Find(plan, ArchitectTables::Table)) {
            RecordSet sets = received->rows;
            for (sets.first(); !sets.eof(); sets.next()) {
                const QString name = Text(sets, u"NAME"_s).toUpper();
                // Recorded for every received set, including those whose tables exist or are
                // skipped; applied to the model only after the commit.
                ownerChanges.append({name, ReceivedOwnerType(Text(sets, u"OWNERTYPE"_s), fromThisOrganisation)});
                // No table is created for a name that is not a plain identifier, for a table that
                // already exists, or for a set of a code-group business.
                if (!Sql::IsPlainIdentifier(name) || Sql::LiveTableExists(m_db, name)
                    || IsCodeGroup(m_db, Text(sets, u"BUSINESSTYPE"_s)))
                    continue;
                m_created.append(CreateMissingTable(m_db, sets, Find(plan, ArchitectTables::Field),
                                                    Find(plan, ArchitectTables::Lookup),
                                                    fromThisOrganisation));
            }
        }

        // The new ID is one above the largest, so an empty log gets ID 1.
        TAdoQuery last = Sql::Open(m_db, u"SELECT ISNULL( MAX(ID),0) FROM SYS_DATARECEIVE_INFO"_s);
        Sql::Exec(m_db, u"insert into SYS_DATARECEIVE_INFO(ID,RECEIVEDATE) VALUES (:ID,:RECEIVEDATE)"_s,
                  {{u"ID"_s, last.value(0).toInt() + 1},
                   {u"RECEIVEDATE"_s, QDate::currentDate().toString(u"yyyy.MM.dd"_s)}});
        if (m_progress)
            m_progress->setValue(static_cast<int>(tables.size()) + 2);
        // A check-only run reports success without the success message and leaves the model
        // untouched.
        if (checkOnly)
            return true; // the transaction rolls back as it goes
        transaction.Commit();
    } catch (const DatabaseError &error) {
        // Lists cleared so they describe only a successful receive.
        m_received.clear();
        m_created.clear();
        return fail(error.text());
    }

    // The model follows only what the database now holds.
    if (model) {
        for (const auto &[name, ownerType] : ownerChanges) {
            TDBTable *table = model->FindTable(name);
            const TOwnerType value = OwnerTypeFromName(ownerType);
            // Sets missing from the model and owner types that do not name a known value are
            // skipped.
            if (table && value != UndefinedOwnerType)
                table->OwnerType = value;
        }
    }
    m_prompter.ShowInfo(u"接收成功,请您重新启动本系统！"_s);
    return true;
}
