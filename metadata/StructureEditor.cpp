/*
 * Computes what the information-set window shows, checks its set and item dialogs, and saves a set
 * or an item. InfoSetTreeEntries and LookupChoices read an already loaded TOpenStructure, while
 * LoadSetItems queries the database directly. SaveTable and SaveField first run the matching Check
 * function; a refusal goes through Refuse, which records the box and shows the message. A passing
 * input is written from a copy through a fresh TStructureDBManager inside one SqlTransaction. Only
 * after Commit are the values copied into the model object and the shared TCustomStructure
 * selection.
 */
#include "metadata/StructureEditor.h"

#include "metadata/EnumMapping.h"
#include "metadata/StructureDBManager.h"

#include "common/CommonFunctions.h"
#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

#include <QSet>

namespace {

// Exact, case-sensitive match against three fixed codes, so a lowercase "a" passes;
// CheckTableInput calls it with the trimmed name.
bool IsBusinessCode(const QString &name)
{
    return name == QLatin1String("A") || name == QLatin1String("C") || name == QLatin1String("D");
}

// The emptiness guard protects at(0); both Check functions reject an empty name before they call
// this anyway.
bool StartsWithDigit(const QString &text)
{
    return !text.isEmpty() && text.at(0).isDigit();
}

// Copies what the item dialog may change from one item to another; the stored texts of the
// owner and field types travel as texts, so a value this build does not know survives.
void CopyEditable(const TDBField &from, TDBField &to)
{
    to.Caption = from.Caption;
    to.Remarks = from.Remarks;
    to.FieldSize = from.FieldSize;
    to.OrderNum = from.OrderNum;
    to.IsNullable = from.IsNullable;
    to.IsKey = from.IsKey;
    to.IsStatRequired = from.IsStatRequired;
    to.NotUsedByAdmin = from.NotUsedByAdmin;
    to.SetOwnerTypeText(from.OwnerTypeText());
    to.SetFieldTypeText(from.FieldTypeText());
    // A deep copy, so the two items never share one TLookupInfo; a source without a look-up clears
    // the target's. FieldName and the owning set are deliberately not copied.
    to.Lookup = from.Lookup ? std::make_unique<TLookupInfo>(*from.Lookup) : nullptr;
}

} // namespace

// A business whose data kind was already seen is skipped whole, its own sets included, so with two
// businesses of one kind only the first one's sets are listed.
QList<TEditorTreeEntry> InfoSetTreeEntries(const TOpenStructure &structure)
{
    QList<TEditorTreeEntry> entries;
    QSet<QString> kinds;
    for (int b = 0; b < structure.BusinessCount(); ++b) {
        const TBusiness *business = structure.Businesses(b);
        if (business->IsCodeGroup)
            continue;
        const QString kind = DataKind::OfBusiness(business->BusinessType);
        if (kinds.contains(kind))
            continue;
        kinds.insert(kind);
        // A kind entry has an empty ParentId, which makes it a root of the tree, and carries no
        // table.
        entries.append({kind, QString(), DataKind::Caption(kind), QStringLiteral("business"), nullptr});
        for (int t = 0; t < business->TableCount(); ++t) {
            TDBTable *table = business->Tables(t);
            // A table entry uses the set name as Id and the kind as ParentId, so it hangs below
            // the kind entry appended just before.
            if (IsSelfDefined(table->OwnerType))
                entries.append({table->Name, kind, table->Caption, QStringLiteral("table"), table});
        }
    }
    return entries;
}

QList<TItemLine> LoadSetItems(const QSqlDatabase &db, const TEnumMapping &mapping,
                              const QString &tableName)
{
    // The yes/no texts of KZ40, keyed by the in-use flag (the inverse of NOTUSEDBYADMIN).
    QHash<QString, QString> inUseTexts;
    // Builds the lookup map from the trimmed CODE, because the in-use key below is a bare "0" or
    // "1".
    TAdoQuery yesNo = Sql::Open(db, QStringLiteral("SELECT CODE, CODE_NAME FROM KZ40"));
    for (yesNo.first(); !yesNo.eof(); yesNo.next())
        inUseTexts.insert(yesNo.value(QStringLiteral("CODE")).toString().trimmed(),
                          yesNo.value(QStringLiteral("CODE_NAME")).toString());

    TAdoQuery items = Sql::Open(db,
                                QStringLiteral("select * from OS_FIELD where TABLENAME =:TABLENAME "
                                               " and issystemmanaged=0 order by ordernum"),
                                {{QStringLiteral("TABLENAME"), NameKey(tableName)}});
    QList<TItemLine> lines;
    for (items.first(); !items.eof(); items.next()) {
        // An empty or unparsable NOTUSEDBYADMIN counts as in use. For example, NOTUSEDBYADMIN=1
        // yields "0", and "0" is looked up in KZ40; a missing code gives an empty text.
        const std::optional<bool> notUsed = ParseFlag(items.value(QStringLiteral("NOTUSEDBYADMIN")));
        const QString inUse = notUsed.value_or(false) ? QStringLiteral("0") : QStringLiteral("1");
        lines.append({items.value(QStringLiteral("TABLENAME")).toString(),
                      items.value(QStringLiteral("FIELDNAME")).toString(),
                      items.value(QStringLiteral("CAPTION")).toString(),
                      items.value(QStringLiteral("FIELDSIZE")).toString(),
                      mapping.TextOf(QStringLiteral("fieldType"),
                                     items.value(QStringLiteral("FIELDTYPE")).toString()),
                      inUseTexts.value(inUse)});
    }
    return lines;
}

// The checks run in a fixed order and the first failure wins. For example, "1 A" is refused for
// its space before the leading-digit check is reached.
std::optional<TInputRefusal> CheckTableInput(const TTableInput &input)
{
    const QString name = input.Name.trimmed();
    const QString caption = input.Caption.trimmed();
    const QString code = QStringLiteral("edtName");
    if (name.isEmpty())
        return TInputRefusal{QStringLiteral("信息集代码不能为空！"), code};
    if (name.contains(QLatin1Char(' ')))
        return TInputRefusal{QStringLiteral("信息集代码中不能有空格！"), code};
    if (IsBusinessCode(name))
        return TInputRefusal{QStringLiteral("信息集代码中不能与业务代码相同！"), code};
    if (StartsWithDigit(name))
        return TInputRefusal{QStringLiteral("信息集代码第一个字符不能是数字！"), code};
    if (!IsNumber(input.OrderNum))
        return TInputRefusal{QStringLiteral("信息集序号必须是数字！"), QStringLiteral("edtOrderNum")};
    if (caption.isEmpty())
        return TInputRefusal{QStringLiteral("信息集名称不能为空！"), QStringLiteral("edtCaption")};
    return std::nullopt;
}

// Numbers are turned into text for the dialog, and only the look-up's source table survives,
// because SaveField rebuilds the other look-up columns from that name.
TFieldInput FieldInputOf(const TDBField &field)
{
    TFieldInput input;
    input.FieldName = field.FieldName;
    input.Caption = field.Caption;
    input.FieldSize = QString::number(field.FieldSize);
    input.OrderNum = QString::number(field.OrderNum);
    input.Remarks = field.Remarks;
    input.FieldType = field.FieldType;
    input.OwnerType = field.OwnerType;
    input.IsKey = field.IsKey;
    input.IsNullable = field.IsNullable;
    input.IsStatRequired = field.IsStatRequired;
    input.InUse = !field.NotUsedByAdmin;
    input.LookupTable = field.Lookup ? field.Lookup->FromTable : QString();
    return input;
}

std::optional<TInputRefusal> CheckFieldInput(const TFieldInput &input)
{
    const QString name = input.FieldName.trimmed();
    const QString code = QStringLiteral("edtName");
    if (name.isEmpty())
        return TInputRefusal{QStringLiteral("信息项代码不能为空！"), code};
    // The key-and-nullable conflict is checked before the name's spaces and digit, so it can be
    // reported even for a badly formed name.
    if (input.IsKey && input.IsNullable)
        return TInputRefusal{QStringLiteral("设为主键，信息项不能为空值！"), QStringLiteral("chkNullable")};
    if (name.contains(QLatin1Char(' ')))
        return TInputRefusal{QStringLiteral("信息项代码中不能有空格！"), code};
    if (StartsWithDigit(name))
        return TInputRefusal{QStringLiteral("信息项代码第一个字符不能是数字！"), code};
    if (input.Caption.trimmed().isEmpty())
        return TInputRefusal{QStringLiteral("信息项名称不能为空！"), QStringLiteral("edtCaption")};
    // Only types other than double and int need a size. For those two types an empty size is
    // allowed, and SaveField then stores it as 0.
    if (input.FieldType != dbftDouble && input.FieldType != dbftInt) {
        if (input.FieldSize.trimmed().isEmpty())
            return TInputRefusal{QStringLiteral("信息项长度不能为空！"), QStringLiteral("edtSize")};
        if (!IsNumber(input.FieldSize))
            return TInputRefusal{QStringLiteral("信息项长度必须是数字！"), QStringLiteral("edtSize")};
    }
    if (!IsNumber(input.OrderNum))
        return TInputRefusal{QStringLiteral("信息项序号必须是数字！"), QStringLiteral("edtOrderNum")};
    return std::nullopt;
}

QList<TChoice> LookupChoices(const TOpenStructure &structure)
{
    // The first choice has an empty value, which SaveField reads as "no look-up".
    QList<TChoice> choices{{QString(), kNoCodeTable}};
    for (int b = 0; b < structure.BusinessCount(); ++b) {
        const TBusiness *business = structure.Businesses(b);
        if (!business->IsCodeGroup)
            continue;
        for (int t = 0; t < business->TableCount(); ++t) {
            const TDBTable *table = business->Tables(t);
            choices.append({table->Name, table->Name + QLatin1Char(':') + table->Caption});
        }
    }
    // The D01 choice is appended last regardless of the loaded structure.
    choices.append({QStringLiteral("D01"), QStringLiteral("D01:党组织表")});
    return choices;
}

TStructureEditor::TStructureEditor(const QSqlDatabase &db,
                                   std::shared_ptr<TCustomStructure> selection,
                                   IPrompter &prompter)
    : m_db(db)
    , m_selection(std::move(selection))
    , m_prompter(prompter)
{
}

// Returns false so that callers can write "return Refuse(...)" as their refusal path.
bool TStructureEditor::Refuse(const TInputRefusal &refusal)
{
    m_refusedControl = refusal.Control;
    m_prompter.ShowInfo(refusal.Message);
    return false;
}

// Leaves m_refusedControl alone; the save already cleared it, so after a failure only LastError is
// set.
void TStructureEditor::Fail(const QString &text)
{
    m_lastError = text;
    m_prompter.ShowInfo(QStringLiteral("保存失败：") + text);
}

bool TStructureEditor::SaveTable(TDBTable &table, const TTableInput &input)
{
    // Both are cleared first so RefusedControl and LastError describe only this call.
    m_refusedControl.clear();
    m_lastError.clear();
    if (const auto refusal = CheckTableInput(input))
        return Refuse(*refusal);
    // The row is written from a copy; the model's set takes the values once they are stored.
    TDBTable copy;
    copy.Name = table.Name;
    copy.Caption = input.Caption.trimmed();
    copy.Remarks = input.Remarks;
    // Parsed as a double and truncated: "12" gives 12, and "3.7" gives 3.
    copy.OrderNum = static_cast<int>(input.OrderNum.trimmed().toDouble());
    copy.IsSingleRecord = input.SingleRecord;
    // Attributes the dialog does not edit are carried over from the model, so the written row
    // keeps them.
    copy.NotUsedByAdmin = table.NotUsedByAdmin;
    copy.IsMainTable = table.IsMainTable;
    copy.SetOwnerTypeText(table.OwnerTypeText());
    try {
        TStructureDBManager manager(m_db);
        // The transaction is begun before UpdateTable, so the manager's operation joins it and
        // both statements commit or fail together.
        SqlTransaction transaction(m_db);
        manager.UpdateTable(&copy);
        // The set dialog also changes the order number, which UpdateTable leaves alone.
        Sql::Exec(m_db, QStringLiteral("update OS_TABLE set ORDERNUM=:ORDERNUM where NAME=:NAME"),
                  {{QStringLiteral("ORDERNUM"), copy.OrderNum},
                   {QStringLiteral("NAME"), NameKey(copy.Name)}});
        // Commit is reached only if neither statement threw; on a DatabaseError the catch returns
        // before the model is touched.
        transaction.Commit();
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }
    // Name, owner type and the flags are not copied back, since the dialog cannot change them.
    table.Caption = copy.Caption;
    table.Remarks = copy.Remarks;
    table.OrderNum = copy.OrderNum;
    table.IsSingleRecord = copy.IsSingleRecord;
    return true;
}

bool TStructureEditor::SaveField(TDBField &field, const TFieldInput &input, const QString &dataKind)
{
    m_refusedControl.clear();
    m_lastError.clear();
    if (const auto refusal = CheckFieldInput(input))
        return Refuse(*refusal);
    // An item without an owning set fails before anything is written.
    if (!field.Table()) {
        Fail(QStringLiteral("信息项“%1”没有所属信息集").arg(field.FieldName));
        return false;
    }
    TDBTable &set = *field.Table();

    // The new state of the item, written from a copy that names the same set.
    TDBField changed;
    changed.FieldName = field.FieldName;
    // Starts from the item's current values, which the input then overwrites. FieldType, OwnerType
    // and IsKey therefore stay as the item had them; the input's versions only steer the checks.
    changed.SetTable(&set);
    CopyEditable(field, changed);
    changed.Caption = input.Caption.trimmed();
    changed.Remarks = input.Remarks;
    // An empty size becomes 0; otherwise the text is truncated like the order number, so "10.9"
    // gives 10.
    changed.FieldSize = input.FieldSize.trimmed().isEmpty()
        ? 0 : static_cast<int>(input.FieldSize.trimmed().toDouble());
    changed.OrderNum = static_cast<int>(input.OrderNum.trimmed().toDouble());
    changed.IsNullable = input.IsNullable;
    changed.IsStatRequired = input.IsStatRequired;
    changed.NotUsedByAdmin = !input.InUse;
    // Any old look-up is dropped and rebuilt from the chosen table name alone, so choosing the
    // empty entry removes the look-up.
    changed.Lookup.reset();
    if (!input.LookupTable.isEmpty()) {
        auto lookup = std::make_unique<TLookupInfo>();
        lookup->FromTable = NameKey(input.LookupTable);
        // D01 gets its own source, display and parent fields; every other code table uses CODE and
        // CODE_ABR2.
        const bool organisations = SameName(input.LookupTable, QStringLiteral("D01"));
        lookup->FromField = organisations ? QStringLiteral("D0107") : QStringLiteral("CODE");
        lookup->DisplayField = organisations ? QStringLiteral("D0101") : QStringLiteral("CODE_ABR2");
        if (organisations)
            lookup->ParentFieldName = QStringLiteral("D0127");
        changed.Lookup = std::move(lookup);
    }

    // What the selection becomes; applied after the commit.
    const std::shared_ptr<TCustomBusiness> business =
        m_selection ? m_selection->FindBusiness(dataKind) : nullptr;
    std::shared_ptr<TCustomDBTable> customSet = business ? business->FindTable(set.Name) : nullptr;
    // These hold objects built inside the transaction; they are attached to the selection only
    // after the commit, so a failure leaves the selection untouched.
    std::shared_ptr<TCustomBusiness> newBusiness;
    std::shared_ptr<TCustomDBTable> newSet;
    std::shared_ptr<TCustomDBField> newEntry;
    bool dropSet = false;

    try {
        TStructureDBManager manager(m_db);
        SqlTransaction transaction(m_db);
        manager.UpdateField(&changed);
        // For an item in use, the data kind's custom set must exist. If it does not, one is built,
        // seeded with the kind's key field at order 1, and written before the entry.
        if (m_selection && input.InUse) {
            std::shared_ptr<TCustomDBTable> target = customSet;
            if (!target) {
                TDBField *key = set.FindField(DataKind::KeyField(dataKind));
                // A missing key field is thrown as a DatabaseError so that the same catch reports
                // it and nothing is committed.
                if (!key)
                    throw DatabaseError(QStringLiteral("信息集“%1”没有主键信息项%2")
                                            .arg(set.Name, DataKind::KeyField(dataKind)));
                // An existing business object is reused when only the set is missing; otherwise a
                // new business is made for the kind.
                newBusiness = business ? business
                                       : std::make_shared<TCustomBusiness>(dataKind, DataKind::Caption(dataKind));
                newSet = std::make_shared<TCustomDBTable>(set);
                newSet->SetBusiness(newBusiness);
                newSet->AddField(std::make_shared<TCustomDBField>(*key, 1));
                // A false answer is turned into a throw carrying the manager's reason, which
                // aborts the whole transaction.
                if (!manager.SaveCustomTable(*newSet, true))
                    throw DatabaseError(manager.LastError());
                target = newSet;
            }
            // Built from the stored item with the new order number, then pointed at the found or
            // new set.
            newEntry = std::make_shared<TCustomDBField>(field, changed.OrderNum);
            newEntry->SetTable(target);
            // Deleting first means an entry already in use is replaced rather than duplicated.
            manager.DeleteCustomField(*newEntry);
            manager.InsertCustomField(*newEntry);
        } else if (m_selection && customSet) {
            const std::shared_ptr<TCustomDBField> entry = customSet->FindField(field.FieldName);
            if (entry)
                manager.DeleteCustomField(*entry);
            // The count is taken before removal. For example, a set holding the key and one item
            // gives 2 - 1 = 1, so the set row is deleted once only the key would remain.
            const int left = customSet->FieldCount() - (entry ? 1 : 0);
            if (left == 1) {
                manager.DeleteCustomTable(*customSet);
                dropSet = true;
            }
        }
        transaction.Commit();
    } catch (const DatabaseError &error) {
        Fail(error.text());
        return false;
    }

    // Only now, after the commit, does the model item take the new values.
    CopyEditable(changed, field);
    if (newEntry) {
        if (newSet) {
            // A business is added to the selection only if it was created here.
            if (!business)
                m_selection->AddBusiness(newBusiness);
            newBusiness->AddTable(newSet);
        }
        const std::shared_ptr<TCustomDBTable> target = newSet ? newSet : customSet;
        // Removing before inserting leaves exactly one entry, placed by its order number.
        target->RemoveField(field.FieldName);
        target->InsertFieldOrdered(newEntry);
    } else if (customSet) {
        customSet->RemoveField(field.FieldName);
        // The set leaves its business only when its row was deleted in the transaction.
        if (dropSet && business)
            business->RemoveTable(set.Name);
    }
    return true;
}
