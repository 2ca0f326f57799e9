#pragma once

#include "metadata/StructureManager.h"

#include <QSqlDatabase>
#include <QString>

// The structure manager over a live connection (the shared connection ADOConParty in the
// programs, a scratch database in the tests). An operation that runs in a transaction joins one
// the caller already began, so an editor can put several of them in one.
class TStructureDBManager final : public IStructureManager
{
public:
    explicit TStructureDBManager(const QSqlDatabase &connection);

    std::shared_ptr<TOpenStructure> LoadStructure() override;
    TDBTable *CreateTable(std::unique_ptr<TDBTable> &table) override;
    TDBTable *UpdateTable(TDBTable *table) override;
    TDBField *AddField(std::unique_ptr<TDBField> &field) override;
    TDBField *AddFieldEx(std::unique_ptr<TDBField> &field, bool addColumn) override;
    TDBField *UpdateField(TDBField *field) override;
    bool DropField(TDBField *field) override;
    void DeleteCodeItem(const TCodeItem &item) override;
    void DeleteCustomTable(const TCustomDBTable &table) override;
    void DeleteCustomField(const TCustomDBField &field) override;
    bool SaveCustomTable(const TCustomDBTable &table, bool rewrite) override;
    bool CreateCodeTable(std::unique_ptr<TDBTable> &table) override;
    bool UpdateCodeTable(TDBTable *table) override;
    bool DropTable(TDBTable *table) override;
    void SaveCustomTableOrder(const std::vector<std::shared_ptr<TCustomDBTable>> &tables) override;

    // Puts one item in use for its custom set's data kind, with the entry's order number. The
    // information-set editor calls it right after DeleteCustomField. Rises.
    void InsertCustomField(const TCustomDBField &field);

    // The model the last LoadStructure answered.
    std::shared_ptr<TOpenStructure> Structure() const { return m_structure; }
    // Why the last operation that answers false or null failed.
    QString LastError() const { return m_lastError; }

private:
    TDBField *AddFieldInTransaction(std::unique_ptr<TDBField> &field, bool addColumn);
    void SaveLookup(const TDBField &field);
    void DeleteCustomFieldRows(const QString &dataKind, const QString &tableName);
    void Fail(const QString &text) { m_lastError = text; }

    QSqlDatabase m_db;
    std::shared_ptr<TOpenStructure> m_structure;
    QString m_lastError;
};

// The statement that creates a code table with the fixed layout every code set shares.
QString CodeTableCreateSql(const QString &tableName);
