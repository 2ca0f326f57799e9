/*
 * Implements the database side of the code-set window. It builds the left tree's entries from the
 * open structure, reads the codes of one set, and checks and then writes new or changed code sets
 * and codes. Each editing method first clears m_refusedControl and m_lastError. It then ends in
 * one of three ways: a refusal through Refuse, which records the box to focus and shows the
 * message; a caught DatabaseError, whose text is kept and a message shown; or success with a
 * message. Table names from callers pass CheckedCodeTable before being spliced into SQL, while
 * values are bound as parameters. Writing a set's catalogue record is handed to
 * TStructureDBManager.
 */
#include "codes/CodeSetEditor.h"

#include "metadata/OpenStructure.h"
#include "metadata/StructureDBManager.h"

#include "common/CommonFunctions.h"
#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"

namespace {

// Shown when a uniqueness check in CreateCodeSet throws, or when ChangeCode finds no stored row
// for the code; the database's own text goes to m_lastError instead.
const QString kCheckFailed = QStringLiteral("操作失败，请检查数据库连接情况！");

// Businesses of type GB or ZB are left out of the tree even when they are code groups; SameName
// decides how the type is compared.
bool IsHiddenBusiness(const QString &businessType)
{
    return SameName(businessType, QStringLiteral("GB")) || SameName(businessType, QStringLiteral("ZB"));
}

// Accepts only the characters 0 to 9, so an empty string passes (the order then defaults to 1)
// while a sign, a decimal point or a full-width digit is refused: "12" passes, "1.5" fails.
bool OnlyDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The stored order number: digits as typed, "1" when empty.
QVariant OrderValue(const QString &order)
{
    const QString text = order.trimmed();
    return text.isEmpty() ? 1.0 : text.toDouble();
}

} // namespace

// Produces a flat list in which each business entry comes before its own tables, so a consumer can
// build the tree in one pass with every parent already seen. Table entries carry the business type
// as ParentId plus the table pointer; business entries carry neither.
QList<TCodeSetTreeEntry> CodeSetTreeEntries(const TOpenStructure &structure)
{
    QList<TCodeSetTreeEntry> entries;
    for (int b = 0; b < structure.BusinessCount(); ++b) {
        const TBusiness *business = structure.Businesses(b);
        // Only code-group businesses appear; skipping GB or ZB also skips all of their tables.
        if (!business->IsCodeGroup || IsHiddenBusiness(business->BusinessType))
            continue;
        entries.append({business->BusinessType, QString(), business->Caption,
                        QStringLiteral("business"), nullptr});
        for (int t = 0; t < business->TableCount(); ++t) {
            TDBTable *table = business->Tables(t);
            // Only tables whose owner type IsSelfDefined accepts are listed; the business's other
            // tables are skipped.
            if (IsSelfDefined(table->OwnerType))
                entries.append({table->Name, business->BusinessType, table->Caption,
                                QStringLiteral("table"), table});
        }
    }
    return entries;
}

// m_pinyin is a query on the same connection, made once here and passed to PinyinInitials each
// time Initials runs.
TCodeSetEditor::TCodeSetEditor(const QSqlDatabase &db, IPrompter &prompter)
    : m_db(db)
    , m_prompter(prompter)
    , m_pinyin(db.connectionName())
{
}

// Records the box that caused the refusal for RefusedControl, shows the message and returns false,
// so a bool method can return the call directly; CreateCodeSet uses the comma operator to return
// nullptr after it instead.
bool TCodeSetEditor::Refuse(const QString &message, const QString &control)
{
    m_refusedControl = control;
    m_prompter.ShowInfo(message);
    return false;
}

// Trims the name and passes it through Sql::CheckedIdentifier, then confirms that a live table of
// that name exists. A missing table throws DatabaseError, which the editing methods catch and show
// as a failure, so no statement runs against it.
QString TCodeSetEditor::CheckedCodeTable(const QString &tableName) const
{
    const QString name = Sql::CheckedIdentifier(tableName.trimmed(), QStringLiteral("代码集编号"));
    if (!Sql::LiveTableExists(m_db, name))
        throw DatabaseError(QStringLiteral("代码集“%1”的数据表不存在").arg(name));
    return name;
}

// Binds value to :V and returns the integer in the first column of the first row, or 0 when the
// query yields no row.
int TCodeSetEditor::Count(const QString &sql, const QString &value) const
{
    TAdoQuery query = Sql::Open(m_db, sql, {{QStringLiteral("V"), value}});
    query.first();
    return query.eof() ? 0 : query.value(0).toInt();
}

QString TCodeSetEditor::Initials(const QString &name)
{
    return PinyinInitials(m_pinyin, name);
}

// The query turns CODE_LEAF '1' and '0' into the display words for yes and no; any other stored
// value has no matching case branch and comes back as NULL, read here as an empty string. Rows
// come in ININO order, every value read as text.
QList<TCodeRow> TCodeSetEditor::LoadCodes(const QString &tableName)
{
    const QString table = CheckedCodeTable(tableName);
    TAdoQuery query = Sql::Open(
        m_db, QStringLiteral("select CODE,CODE_NAME,CODE_ABR1,CODE_ABR2,case when CODE_LEAF='1' then "
                             "'是' when CODE_LEAF='0' then  '否' end as CODE_LEAF,CODE_LEVEL,SUP_CODE,"
                             "ININO, INVALID from ")
                  + table + QStringLiteral(" order by ININO"));
    QList<TCodeRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        const auto text = [&](const char *column) {
            return query.value(QLatin1String(column)).toString();
        };
        rows.append({text("CODE"), text("CODE_NAME"), text("CODE_ABR1"), text("CODE_ABR2"),
                     text("CODE_LEAF"), text("CODE_LEVEL"), text("SUP_CODE"), text("ININO"),
                     text("INVALID")});
    }
    return rows;
}

// Unlike LoadCodes, CODE_LEAF comes back as stored, which lets ChangeCode write it back unchanged.
// Only the first matching row is used.
std::optional<TCodeRow> TCodeSetEditor::ReadCode(const QString &tableName, const QString &code)
{
    const QString table = CheckedCodeTable(tableName);
    TAdoQuery query = Sql::Open(
        m_db, QStringLiteral(" select CODE,CODE_NAME,CODE_ABR1,CODE_ABR2,CODE_ANAME,SUP_CODE, ININO,"
                             "CODE_LEVEL,INVALID,CODE_LEAF from ")
                  + table + QStringLiteral(" where  CODE=:CODE "),
        {{QStringLiteral("CODE"), Sql::Text(code)}});
    query.first();
    if (query.eof())
        return std::nullopt;
    const auto text = [&](const char *column) { return query.value(QLatin1String(column)).toString(); };
    return TCodeRow{text("CODE"), text("CODE_NAME"), text("CODE_ABR1"), text("CODE_ABR2"),
                    text("CODE_LEAF"), text("CODE_LEVEL"), text("SUP_CODE"), text("ININO"),
                    text("INVALID")};
}

// The checks run in dialog order and stop at the first failure, so the refusal names the box that
// holds the first bad value.
TDBTable *TCodeSetEditor::CreateCodeSet(TBusiness &business, const TCodeSetInput &input)
{
    m_refusedControl.clear();
    m_lastError.clear();
    const QString number = input.Number.trimmed();
    const QString name = input.Name.trimmed();
    const QString remarks = input.Remarks.trimmed();
    const QString numberBox = QStringLiteral("edtNumber");
    if (number.isEmpty())
        return Refuse(QStringLiteral("代码集编号不能为空，请输入！"), numberBox), nullptr;
    if (number.contains(QLatin1Char(' ')))
        return Refuse(QStringLiteral("代码集编号：") + number + QStringLiteral(" 中不能含有空格，请检查！"),
                      numberBox), nullptr;
    // The test is made before upper-casing, so "kz01" is refused.
    if (!number.startsWith(QLatin1String("KZ")))
        return Refuse(QStringLiteral("代码集编号必须以 KZ 开头!"), numberBox), nullptr;
    // The number is already known to start with KZ, so this refuses only the bare prefix; "KZ1"
    // passes.
    if (number == QLatin1String("KZ"))
        return Refuse(QStringLiteral("代码集编号不能仅是 KZ !"), numberBox), nullptr;
    // The number names a table: only what the number box lets through may reach the catalogue.
    if (!Sql::IsPlainIdentifier(number))
        return Refuse(QStringLiteral("代码集编号只能由字母和数字组成！"), numberBox), nullptr;
    if (name.isEmpty())
        return Refuse(QStringLiteral("代码集名称不能为空，请输入！"), QStringLiteral("edtName")), nullptr;
    // The stored table name is the upper-case form. The number already begins with upper-case KZ,
    // so only later letters change: "KZab" becomes "KZAB".
    const QString upper = number.toUpper();
    try {
        // Duplicates are sought in the catalogue by the upper-cased number and by the trimmed
        // caption; a hit on either refuses.
        if (Count(QStringLiteral("SELECT COUNT(*) AS NUM FROM OS_TABLE WHERE NAME=:V "), upper) > 0)
            return Refuse(QStringLiteral("已经存在代码集编号为：") + upper
                              + QStringLiteral(" 不能重复，请重新输入！"), numberBox), nullptr;
        if (Count(QStringLiteral("SELECT COUNT(CAPTION) AS NUM FROM OS_TABLE WHERE CAPTION=:V "), name) > 0)
            return Refuse(QStringLiteral("已经存在代码集名称为：") + name
                              + QStringLiteral(" 不能重复，请重新输入！"), QStringLiteral("edtName")), nullptr;
    } catch (const DatabaseError &error) {
        // A failed check stops the creation; the database's text is kept for LastError while the
        // user sees the general connection message.
        m_lastError = error.text();
        m_prompter.ShowInfo(kCheckFailed);
        return nullptr;
    }

    // The pointer returned at the end is not this local object: it is found afterwards through
    // business.FindTable by the upper-case name.
    auto table = std::make_unique<TDBTable>();
    table->Name = upper;
    table->Caption = name;
    table->Remarks = remarks;
    table->OwnerType = otSelf;
    table->OrderNum = 1;
    table->SetBusiness(&business);
    TStructureDBManager manager(m_db);
    if (!manager.CreateCodeTable(table)) {
        m_lastError = manager.LastError();
        m_prompter.ShowInfo(QStringLiteral("代码集：") + name
                            + QStringLiteral(" 保存失败！请检查数据库连接情况！"));
        return nullptr;
    }
    m_prompter.ShowInfo(QStringLiteral("新代码集：") + name + QStringLiteral(" 添加成功！"));
    return business.FindTable(upper);
}

// Passes UpdateCodeTable a separate TDBTable holding only the name, the new caption and the
// remarks. Caption and remarks are copied onto the model table only after the write succeeds, so a
// failure leaves the model as it was. Here only emptiness of number and caption is checked.
bool TCodeSetEditor::ChangeCodeSet(TDBTable &table, const TCodeSetInput &input)
{
    m_refusedControl.clear();
    m_lastError.clear();
    const QString name = input.Name.trimmed();
    if (table.Name.trimmed().isEmpty())
        return Refuse(QStringLiteral("代码集编号不能为空，请输入！"), QStringLiteral("edtNumber"));
    if (name.isEmpty())
        return Refuse(QStringLiteral("代码集名称不能为空，请输入！"), QStringLiteral("edtName"));
    TDBTable changed;
    changed.Name = table.Name;
    changed.Caption = name;
    changed.Remarks = input.Remarks.trimmed();
    TStructureDBManager manager(m_db);
    if (!manager.UpdateCodeTable(&changed)) {
        m_lastError = manager.LastError();
        m_prompter.ShowInfo(QStringLiteral("代码集：") + name
                            + QStringLiteral(" 修改失败！请检查数据库连接情况！"));
        return false;
    }
    table.Caption = changed.Caption;
    table.Remarks = changed.Remarks;
    m_prompter.ShowInfo(QStringLiteral("代码集：") + name + QStringLiteral(" 修改成功！"));
    return true;
}

// Checks run in this order: table, number, name, order digits, then (inside the try) that the set
// exists, then that number and name are unique. The first failure names its box; only after all of
// them is one row inserted, inside a transaction.
bool TCodeSetEditor::AddCode(const TCodeInput &input)
{
    m_refusedControl.clear();
    m_lastError.clear();
    const QString code = input.Code.trimmed();
    const QString name = input.Name.trimmed();
    if (input.TableName.trimmed().isEmpty())
        return Refuse(QStringLiteral("所属信息集不能为空!请检查！"), QStringLiteral("edtTable"));
    if (code.isEmpty())
        return Refuse(QStringLiteral("代码项编号不能为空！请检查！"), QStringLiteral("edtCode"));
    if (name.isEmpty())
        return Refuse(QStringLiteral("代码项名称不能为空！请检查！"), QStringLiteral("edtName"));
    if (!OnlyDigits(input.Order.trimmed()))
        return Refuse(QStringLiteral("代码项序号内容为数字，请输入数字！"), QStringLiteral("edtOrder"));
    try {
        const QString table = CheckedCodeTable(input.TableName);
        if (Count(QStringLiteral("select count(CODE) as NUM from ") + table
                      + QStringLiteral(" where  CODE=:V "), code) > 0)
            return Refuse(QStringLiteral("代码项编号为：") + code
                              + QStringLiteral(" 已经存在！不能重复！请检查！"), QStringLiteral("edtCode"));
        if (Count(QStringLiteral("select count(CODE) as NUM from ") + table
                      + QStringLiteral(" where CODE_NAME=:V "), name) > 0)
            return Refuse(QStringLiteral("代码项名称为：") + name
                              + QStringLiteral(" 已经存在！不能重复！请检查！"), QStringLiteral("edtName"));
        // Initials are computed before the transaction starts. The name is written alike to
        // CODE_NAME and both abbreviation columns.
        const QString initials = Initials(name);
        SqlTransaction transaction(m_db);
        // A new code is stored with CODE_LEAF "1", which LoadCodes shows as yes, and INVALID "1".
        // The parent row is not touched here. If the insert throws, control goes to the catch
        // without reaching Commit.
        Sql::Exec(m_db,
                  QStringLiteral(" insert into ") + table
                      + QStringLiteral("(CODE, CODE_NAME,CODE_ABR1,CODE_ABR2,SUP_CODE, ININO,CODE_LEAF,"
                                       "INVALID,CODE_SPELLING) values(:CODE,:CODE_NAME, :CODE_ABR1,"
                                       ":CODE_ABR2,:SUP_CODE, :ININO,:CODE_LEAF,:INVALID,:CODE_SPELLING)"),
                  {{QStringLiteral("CODE"), code},
                   {QStringLiteral("CODE_NAME"), name},
                   {QStringLiteral("CODE_ABR1"), name},
                   {QStringLiteral("CODE_ABR2"), name},
                   {QStringLiteral("SUP_CODE"), Sql::Text(input.ParentCode.trimmed())},
                   {QStringLiteral("ININO"), OrderValue(input.Order)},
                   {QStringLiteral("CODE_LEAF"), QStringLiteral("1")},
                   {QStringLiteral("INVALID"), QStringLiteral("1")},
                   {QStringLiteral("CODE_SPELLING"), Sql::Text(initials)}});
        transaction.Commit();
    } catch (const DatabaseError &error) {
        m_lastError = error.text();
        m_prompter.ShowInfo(QStringLiteral("新代码项：") + name + QStringLiteral(" 保存失败！"));
        return false;
    }
    m_prompter.ShowInfo(QStringLiteral("新代码项:") + name + QStringLiteral(" 保存成功！"));
    return true;
}

// Same input checks as AddCode. The number typed in the dialog is the key of the update rather
// than a new value, so it must already exist.
bool TCodeSetEditor::ChangeCode(const TCodeInput &input)
{
    m_refusedControl.clear();
    m_lastError.clear();
    const QString code = input.Code.trimmed();
    const QString name = input.Name.trimmed();
    if (input.TableName.trimmed().isEmpty())
        return Refuse(QStringLiteral("所属信息集不能为空!请检查！"), QStringLiteral("edtTable"));
    if (code.isEmpty())
        return Refuse(QStringLiteral("代码项编号不能为空！请检查！"), QStringLiteral("edtCode"));
    if (name.isEmpty())
        return Refuse(QStringLiteral("代码项名称不能为空！请检查！"), QStringLiteral("edtName"));
    if (!OnlyDigits(input.Order.trimmed()))
        return Refuse(QStringLiteral("代码项序号内容为数字，请输入数字！"), QStringLiteral("edtOrder"));
    const QString failed = QStringLiteral("代码项：") + name + QStringLiteral(" 修改失败！请检查数据库连接情况！");
    try {
        const QString table = CheckedCodeTable(input.TableName);
        // A missing code counts as a failure, not a refusal: m_lastError names the set and the
        // code, and no box is named.
        const std::optional<TCodeRow> stored = ReadCode(table, code);
        if (!stored) {
            m_lastError = QStringLiteral("代码集%1中没有代码%2").arg(table, code);
            m_prompter.ShowInfo(kCheckFailed);
            return false;
        }
        // Here the code is expected to appear once, so only two or more rows with this number
        // refuse.
        if (Count(QStringLiteral("select count(CODE) as NUM from ") + table
                      + QStringLiteral(" where  CODE=:V "), code) >= 2)
            return Refuse(QStringLiteral("代码项编号为：") + code
                              + QStringLiteral(" 已经存在！不能重复！请检查！"), QStringLiteral("edtCode"));
        // The name must be unique among the other codes. The row being changed is left out by its
        // stored code, so keeping the same name passes.
        TAdoQuery others = Sql::Open(m_db,
                                     QStringLiteral("select count(CODE) as NUM from ") + table
                                         + QStringLiteral(" where CODE_NAME=:NAME and CODE<>:CODE"),
                                     {{QStringLiteral("NAME"), name}, {QStringLiteral("CODE"), stored->Code}});
        others.first();
        if (!others.eof() && others.value(0).toInt() > 0)
            return Refuse(QStringLiteral("代码项名称为：") + name
                              + QStringLiteral(" 已经存在！不能重复！请检查！"), QStringLiteral("edtName"));
        const QString initials = Initials(name);
        // The dialog offers no setting for the parent and the two flags: they stay as stored.
        Sql::Exec(m_db,
                  QStringLiteral("update ") + table
                      + QStringLiteral(" set CODE_NAME=:CODE_NAME,CODE_ABR1=:CODE_ABR1,CODE_ABR2=:CODE_ABR2,"
                                       "SUP_CODE=:SUP_CODE,ININO=:ININO,CODE_LEAF=:CODE_LEAF,"
                                       "INVALID=:INVALID,CODE_SPELLING=:CODE_SPELLING where CODE=:CODE"),
                  {{QStringLiteral("CODE_NAME"), name},
                   {QStringLiteral("CODE_ABR1"), name},
                   {QStringLiteral("CODE_ABR2"), name},
                   {QStringLiteral("SUP_CODE"), Sql::Text(stored->SupCode)},
                   {QStringLiteral("ININO"), OrderValue(input.Order)},
                   {QStringLiteral("CODE_LEAF"), Sql::Text(stored->Leaf)},
                   {QStringLiteral("INVALID"), Sql::Text(stored->Invalid)},
                   {QStringLiteral("CODE_SPELLING"), Sql::Text(initials)},
                   {QStringLiteral("CODE"), stored->Code}});
    } catch (const DatabaseError &error) {
        // failed was built before the try, so it can be shown here with the trimmed name. The
        // update runs without a transaction: it either completed or threw.
        m_lastError = error.text();
        m_prompter.ShowInfo(failed);
        return false;
    }
    m_prompter.ShowInfo(QStringLiteral("代码项:") + name + QStringLiteral(" 修改保存成功！"));
    return true;
}

// Refuses when any row names this code as its SUP_CODE, so only codes without children are
// removed; that refusal names no box. DeleteCodeItem gets only the set and the code. A
// DatabaseError raised inside the try is shown with its own text.
bool TCodeSetEditor::DeleteCode(const QString &tableName, const QString &code)
{
    m_refusedControl.clear();
    m_lastError.clear();
    try {
        const QString table = CheckedCodeTable(tableName);
        if (Count(QStringLiteral("select count(CODE) as NUM from ") + table
                      + QStringLiteral(" where SUP_CODE=:V"), code) > 0)
            return Refuse(QStringLiteral("只能删除叶结点！"), QString());
        TStructureDBManager manager(m_db);
        manager.DeleteCodeItem({table, code, QString(), QString(), QString()});
    } catch (const DatabaseError &error) {
        m_lastError = error.text();
        m_prompter.ShowInfo(QStringLiteral("删除失败：") + error.text());
        return false;
    }
    m_prompter.ShowInfo(QStringLiteral("删除成功"));
    return true;
}
