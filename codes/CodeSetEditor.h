#pragma once

#include "common/AdoQuery.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class IPrompter;
class TBusiness;
class TDBTable;
class TOpenStructure;

// The logic of the code-set window and its two dialogs: the own code sets it lists, the codes
// of a set, creating and changing a code set, adding, changing and deleting codes. Messages go
// through the prompter in the system's words; values are bound and the set's name passes the
// identifier check and the catalogue before it reaches a statement.

// One entry of the window's left tree: a code-set business ("business") or an own set
// ("table"); "GB" and "ZB" never show.
struct TCodeSetTreeEntry
{
    QString Id;
    QString ParentId;
    QString Caption;
    QString Kind;
    TDBTable *Table = nullptr;
};
QList<TCodeSetTreeEntry> CodeSetTreeEntries(const TOpenStructure &structure);

// One code as the codes query answers it (CODE_LEAF as "是"/"否").
struct TCodeRow
{
    QString Code;
    QString Name;
    QString Abr1;
    QString Abr2;
    QString Leaf;
    QString Level;
    QString SupCode;
    QString Inino;
    QString Invalid;
};

// What the code-set dialog holds.
struct TCodeSetInput
{
    QString Number;
    QString Name;
    QString Remarks;
};

// What the code dialog holds. Order may be empty (then "1").
struct TCodeInput
{
    QString TableName;
    QString Code;
    QString Name;
    QString Order;
    QString ParentCode; // adding only: the chosen parent, empty for a top code
};

class TCodeSetEditor
{
public:
    TCodeSetEditor(const QSqlDatabase &db, IPrompter &prompter);

    // Every code of the set, in use or not, by ININO. Rises (also for a name that is no table).
    QList<TCodeRow> LoadCodes(const QString &tableName);
    // One code as stored; nothing when the set has no such code. Rises.
    std::optional<TCodeRow> ReadCode(const QString &tableName, const QString &code);

    // The checks of the code-set dialog, then the new set with its table; it enters the
    // business. Null on a refusal or failure (shown).
    TDBTable *CreateCodeSet(TBusiness &business, const TCodeSetInput &input);
    // Writes the set's caption and description; the model takes them after the write.
    bool ChangeCodeSet(TDBTable &table, const TCodeSetInput &input);

    // The checks of the code dialog, then the code stored with its trimmed number and name.
    bool AddCode(const TCodeInput &input);
    // The code keeps its number, parent, INVALID and CODE_LEAF; name and order change.
    bool ChangeCode(const TCodeInput &input);
    // Refuses a code with codes below it ("只能删除叶结点！"); otherwise deletes it and says
    // "删除成功". False when nothing was deleted.
    bool DeleteCode(const QString &tableName, const QString &code);

    // The box the last refusal named (empty after a failure or success).
    QString RefusedControl() const { return m_refusedControl; }
    // The database's reason for the last failure.
    QString LastError() const { return m_lastError; }

private:
    bool Refuse(const QString &message, const QString &control);
    QString CheckedCodeTable(const QString &tableName) const;
    int Count(const QString &sql, const QString &value) const;
    QString Initials(const QString &name);

    QSqlDatabase m_db;
    IPrompter &m_prompter;
    TAdoQuery m_pinyin;
    QString m_refusedControl;
    QString m_lastError;
};
