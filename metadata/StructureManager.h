#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"

#include <QString>

#include <memory>
#include <vector>

// One code of a code set, as the code-set window hands it around: the set, the code, the
// caption of its node and its parent.
struct TCodeItem
{
    QString TableName;
    QString Code;
    QString Caption;
    QString ParentCode;
    QString ParentCaption;
};

// The operations that keep the business tables and the metadata rows in step. Managers are
// short-lived: create one on a connection, call an operation or two, drop it. None of them
// shows a message; where an operation "rises", a DatabaseError reaches the caller, which words
// the failure for the user.
//
// New sets and items are handed over in a unique_ptr that names their business or set already.
// On success the model takes them over (the pointer is emptied) and the answer points at them;
// on failure the caller keeps them.
class IStructureManager
{
public:
    virtual ~IStructureManager() = default;

    // Reads the metadata tables into a new model. Rises.
    virtual std::shared_ptr<TOpenStructure> LoadStructure() = 0;
    // Creates the table with its key column, its OS_TABLE row, the key item and the link from
    // the business's main set, in one transaction. Null when it failed (see LastError); then
    // nothing of it is in the database or the model.
    virtual TDBTable *CreateTable(std::unique_ptr<TDBTable> &table) = 0;
    // Writes the set's caption, remarks and flags. Rises.
    virtual TDBTable *UpdateTable(TDBTable *table) = 0;
    // AddFieldEx with the physical column.
    virtual TDBField *AddField(std::unique_ptr<TDBField> &field) = 0;
    // The OS_FIELD row and the look-up row, with the column when addColumn is set, all or
    // nothing. Rises.
    virtual TDBField *AddFieldEx(std::unique_ptr<TDBField> &field, bool addColumn) = 0;
    // Writes the item's row and its look-up; the column itself is never altered. Rises.
    virtual TDBField *UpdateField(TDBField *field) = 0;
    // Drops the column and every metadata row naming it, in one transaction. The model is left
    // alone: taking the item out of it is the caller's task.
    virtual bool DropField(TDBField *field) = 0;
    // Deletes one code of a code table. Rises.
    virtual void DeleteCodeItem(const TCodeItem &item) = 0;
    // Takes a set out of the in-use selection of its data kind. Rises.
    virtual void DeleteCustomTable(const TCustomDBTable &table) = 0;
    // Takes an item out of the in-use selection of its data kind. Rises.
    virtual void DeleteCustomField(const TCustomDBField &field) = 0;
    // Rewrites the set's in-use items, and its own row when rewrite is set. False on failure,
    // with nothing changed.
    virtual bool SaveCustomTable(const TCustomDBTable &table, bool rewrite) = 0;
    // Creates a code table with the fixed layout and items copied from GB10301.
    virtual bool CreateCodeTable(std::unique_ptr<TDBTable> &table) = 0;
    // Writes a code set's caption and remarks.
    virtual bool UpdateCodeTable(TDBTable *table) = 0;
    // Deletes every metadata row of the set and its table, all or nothing. The model is left
    // alone.
    virtual bool DropTable(TDBTable *table) = 0;
    // Writes the order numbers of the sets to every data kind's row of them. Rises.
    virtual void SaveCustomTableOrder(const std::vector<std::shared_ptr<TCustomDBTable>> &tables) = 0;
};
