#pragma once

#include "metadata/OpenStructure.h"

#include <QString>

#include <memory>
#include <vector>

// The in-use selection: for each data kind the information sets and items the organisation
// uses, in their order. Exports walk it; the information-set editor keeps it in step with
// OS_CUSTOM_TABLE and OS_CUSTOM_FIELD. Its entries are shared objects: taking one out of a list
// does not destroy it while a caller still holds it, which the editor relies on when it moves an
// entry to a new place.

// The data kinds of the selection and the businesses they stand for.
namespace DataKind {
inline const QString PartyMember = QStringLiteral("PartyMember");
inline const QString ApplyPartyMember = QStringLiteral("ApplyPartyMember");
inline const QString PartyOrg = QStringLiteral("PartyOrg");

// "A" gives PartyMember, "C" ApplyPartyMember, every other business PartyOrg.
QString OfBusiness(const QString &businessType);
// The editors' fixed captions: 党员信息, 申请入党人信息, 党组织信息.
QString Caption(const QString &dataKind);
// The item every set of the data kind is keyed on: D0107 for PartyOrg, else A0000.
QString KeyField(const QString &dataKind);
} // namespace DataKind

// The one interface the three kinds of entries share.
class ICustomOrdered
{
public:
    virtual ~ICustomOrdered() = default;
    virtual int OrderNum() const = 0;
    virtual void SetOrderNum(int orderNum) = 0;
};

class TCustomBusiness;
class TCustomDBTable;

// An item in use. Its own order number is -1 until set; then the item's ORDERNUM is used.
// It points at the model's item: take it out of the selection before the item leaves the model.
class TCustomDBField final : public ICustomOrdered
{
public:
    explicit TCustomDBField(TDBField &field, int ownOrderNum = -1);

    TDBField *Field() const { return m_field; }
    // The owning custom set; a new entry names it before it is saved.
    std::shared_ptr<TCustomDBTable> Table() const { return m_table.lock(); }
    void SetTable(const std::shared_ptr<TCustomDBTable> &table) { m_table = table; }

    int OwnOrderNum() const { return m_orderNum; }
    int OrderNum() const override;
    void SetOrderNum(int orderNum) override { m_orderNum = orderNum; }

private:
    TDBField *m_field;
    std::weak_ptr<TCustomDBTable> m_table;
    int m_orderNum;
};

// A set in use for one data kind. Its own order number is -1 until set; then the set's ORDERNUM
// is used.
class TCustomDBTable final : public ICustomOrdered,
                             public std::enable_shared_from_this<TCustomDBTable>
{
public:
    explicit TCustomDBTable(TDBTable &table, int ownOrderNum = -1);

    TDBTable *Table() const { return m_table; }
    std::shared_ptr<TCustomBusiness> Business() const { return m_business.lock(); }
    void SetBusiness(const std::shared_ptr<TCustomBusiness> &business) { m_business = business; }

    // Appends and becomes the entry's owner. Only for a set held by a shared pointer.
    void AddField(const std::shared_ptr<TCustomDBField> &field);
    // Inserts before the entry with the smallest own order number that is not below the new
    // entry's own number (the first such on ties); appends when there is none.
    void InsertFieldOrdered(const std::shared_ptr<TCustomDBField> &field);
    std::shared_ptr<TCustomDBField> FindField(const QString &name) const;
    // Takes the entry out of the list without destroying it; null when there is none.
    std::shared_ptr<TCustomDBField> RemoveField(const QString &name);
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    std::shared_ptr<TCustomDBField> Fields(int index) const
    {
        return m_fields.at(static_cast<std::size_t>(index));
    }

    int OwnOrderNum() const { return m_orderNum; }
    int OrderNum() const override;
    void SetOrderNum(int orderNum) override { m_orderNum = orderNum; }

private:
    TDBTable *m_table;
    std::weak_ptr<TCustomBusiness> m_business;
    std::vector<std::shared_ptr<TCustomDBField>> m_fields;
    int m_orderNum;
};

// One data kind of the selection ("PartyMember", "ApplyPartyMember", "PartyOrg").
class TCustomBusiness final : public ICustomOrdered,
                              public std::enable_shared_from_this<TCustomBusiness>
{
public:
    TCustomBusiness(const QString &businessType, const QString &caption);

    QString BusinessType;
    QString Caption;

    // Keyed by the selected set's name; becomes the entry's owner. Only for a business held by a
    // shared pointer.
    void AddTable(const std::shared_ptr<TCustomDBTable> &table);
    std::shared_ptr<TCustomDBTable> FindTable(const QString &name) const;
    // Takes the entry out of the list without destroying it; null when there is none.
    std::shared_ptr<TCustomDBTable> RemoveTable(const QString &name);
    int TableCount() const { return static_cast<int>(m_tables.size()); }
    std::shared_ptr<TCustomDBTable> Tables(int index) const
    {
        return m_tables.at(static_cast<std::size_t>(index));
    }

    // The own number (-1 until set).
    int OrderNum() const override { return m_orderNum; }
    // The own number when it is 0 or more, else the default given.
    int OrderNum(int defaultValue) const { return m_orderNum >= 0 ? m_orderNum : defaultValue; }
    void SetOrderNum(int orderNum) override { m_orderNum = orderNum; }

private:
    std::vector<std::shared_ptr<TCustomDBTable>> m_tables;
    int m_orderNum = -1;
};

// The selection over the model it was built on. It shares the model, so the model lives at
// least as long as the selection.
class TCustomStructure
{
public:
    explicit TCustomStructure(std::shared_ptr<TOpenStructure> structure);

    const std::shared_ptr<TOpenStructure> &Structure() const { return m_structure; }

    void AddBusiness(const std::shared_ptr<TCustomBusiness> &business);
    std::shared_ptr<TCustomBusiness> FindBusiness(const QString &businessType) const;
    int BusinessCount() const { return static_cast<int>(m_businesses.size()); }
    std::shared_ptr<TCustomBusiness> Businesses(int index) const
    {
        return m_businesses.at(static_cast<std::size_t>(index));
    }

    // Building the selection from the rows of OS_CUSTOM_TABLE and OS_CUSTOM_FIELD, in their
    // order. A row of an unknown business, or naming a set or item the model lacks, is
    // skipped: the answer is null and nothing is added.
    std::shared_ptr<TCustomDBTable> AddTableRow(const QString &businessType,
                                                const QString &tableName, int orderNum);
    std::shared_ptr<TCustomDBField> AddFieldRow(TCustomDBTable &table, const QString &fieldName,
                                                int orderNum);

private:
    std::shared_ptr<TOpenStructure> m_structure;
    std::vector<std::shared_ptr<TCustomBusiness>> m_businesses;
};
