#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class IPrompter;
class TEnumMapping;

// The logic of the information-set window and its two dialogs: which sets the window lists,
// the items of a set, the checks of the dialogs and the saving of a set or an item together
// with the in-use selection. Every write runs in one transaction; the model and the selection
// change only after the database took the change, so a failed write leaves both as they were.

// One entry of the window's tree: a data kind ("business") or an own set below it ("table").
struct TEditorTreeEntry
{
    QString Id;
    QString ParentId;
    QString Caption;
    QString Kind;
    TDBTable *Table = nullptr;
};

// A data kind per business that is not a code-set business (first business of a kind wins),
// each followed by its businesses' otSelf sets.
QList<TEditorTreeEntry> InfoSetTreeEntries(const TOpenStructure &structure);

// One line of the items grid.
struct TItemLine
{
    QString TableName;
    QString FieldName;
    QString Caption;
    QString FieldSize;
    QString FieldTypeText; // the TEXT of the FIELDTYPE in the mapping
    QString InUseText;     // KZ40's CODE_NAME for "in use"
};

// The set's items that are not system managed, by order number. Rises.
QList<TItemLine> LoadSetItems(const QSqlDatabase &db, const TEnumMapping &mapping,
                              const QString &tableName);

// A refusal of a dialog: the message and the box that gets the focus.
struct TInputRefusal
{
    QString Message;
    QString Control;
};

// What the set dialog holds.
struct TTableInput
{
    QString Name;
    QString Caption;
    QString Remarks;
    QString OrderNum;
    bool SingleRecord = false;
};

// The set dialog's checks in their order; nothing when the input may be saved.
std::optional<TInputRefusal> CheckTableInput(const TTableInput &input);

// What the item dialog holds.
struct TFieldInput
{
    QString FieldName;
    QString Caption;
    QString FieldSize;
    QString OrderNum;
    QString Remarks;
    TDBFieldType FieldType = dbftString;
    TOwnerType OwnerType = otSelf;
    bool IsKey = false;
    bool IsNullable = false;
    bool IsStatRequired = false;
    bool InUse = false;
    QString LookupTable; // empty for "[无代码表]"
};

// The input of an item as it stands (the dialog starts from it).
TFieldInput FieldInputOf(const TDBField &field);
// The item dialog's checks in their order.
std::optional<TInputRefusal> CheckFieldInput(const TFieldInput &input);

// The item dialog's code-table choices: "[无代码表]" (value empty), every set of every code-set
// business as "NAME:CAPTION", then "D01:党组织表".
struct TChoice
{
    QString Value;
    QString Text;
};
QList<TChoice> LookupChoices(const TOpenStructure &structure);
inline const QString kNoCodeTable = QStringLiteral("[无代码表]");

class TStructureEditor
{
public:
    // The selection may be null (then only the set and its items are written).
    TStructureEditor(const QSqlDatabase &db, std::shared_ptr<TCustomStructure> selection,
                     IPrompter &prompter);

    // Checks (showing the refusal), writes the set's row and then takes the input into the
    // model. False on a refusal or failure (the failure is shown; the model is unchanged).
    bool SaveTable(TDBTable &table, const TTableInput &input);

    // Checks, then in one transaction writes the item's row and look-up and brings the in-use
    // selection of the data kind in step; the model and the selection take the change after
    // the commit. False on a refusal or failure, with everything as it was.
    bool SaveField(TDBField &field, const TFieldInput &input, const QString &dataKind);

    // The box the last refusal named (empty after a failure or success).
    QString RefusedControl() const { return m_refusedControl; }
    QString LastError() const { return m_lastError; }

private:
    bool Refuse(const TInputRefusal &refusal);
    void Fail(const QString &text);

    QSqlDatabase m_db;
    std::shared_ptr<TCustomStructure> m_selection;
    IPrompter &m_prompter;
    QString m_refusedControl;
    QString m_lastError;
};
