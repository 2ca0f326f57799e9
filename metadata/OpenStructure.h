#pragma once

#include "metadata/StructureTypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The in-memory model of the metadata tables: businesses own their information sets, sets own
// their items, the structure owns the businesses and the links between sets. Every name look-up
// ignores case and every list keeps the order things were added in; nothing is sorted. The model
// is loaded once after login and then changed in place by the editors, in step with their
// database writes, so the exports always see what the database holds.

class TBusiness;
class TDBTable;
class TOpenStructure;

// Where an item takes its values from: a code table (CODE shown as CODE_ABR2) or D01 (D0107
// shown as D0101).
struct TLookupInfo
{
    QString DisplayField;
    QString FromField;
    QString FromTable;
    QString ParentFieldName = QStringLiteral("SUP_CODE");
};

// One information item (a column of a business table).
class TDBField
{
public:
    TDBField() = default;
    virtual ~TDBField() = default;
    TDBField(const TDBField &) = delete;
    TDBField &operator=(const TDBField &) = delete;

    TOwnerType OwnerType = otZZB;
    TDBFieldType FieldType = dbftString;
    bool NotUsedByAdmin = false;
    bool IsNullable = false;
    bool IsKey = false;
    bool IsSystemManaged = false;
    bool IsStatRequired = false;
    int OrderNum = 0;
    int FieldSize = 0;
    std::unique_ptr<TLookupInfo> Lookup; // none for an item without a code table
    QString Caption;
    QString FieldName;
    QString Remarks;

    // The owning set. A new item names its set before the structure manager adds it.
    TDBTable *Table() const { return m_table; }
    void SetTable(TDBTable *table) { m_table = table; }

    // What a query selects for this item: "SET.ITEM" for a stored item.
    virtual QString SelectExpression(bool withAlias) const;
    virtual bool IsComputed() const { return false; }

    // The stored texts of the enumerations. A text naming no value loads as an undefined value
    // and is written back unchanged, so a newer peer's value survives an edit here.
    void SetOwnerTypeText(const QString &text);
    QString OwnerTypeText() const;
    void SetFieldTypeText(const QString &text);
    QString FieldTypeText() const;

private:
    TDBTable *m_table = nullptr;
    QString m_unknownOwnerType;
    QString m_unknownFieldType;
};

// An item without a stored column: its expression stands in its place in queries.
class TComputeDBField final : public TDBField
{
public:
    QString ComputeSql;

    QString SelectExpression(bool withAlias) const override;
    bool IsComputed() const override { return true; }
};

// One information set (a business table or a code table).
class TDBTable
{
public:
    TDBTable() = default;
    TDBTable(const TDBTable &) = delete;
    TDBTable &operator=(const TDBTable &) = delete;

    QString Name;
    QString Caption;
    QString Remarks;
    TOwnerType OwnerType = otZZB;
    int OrderNum = 0;
    bool IsMainTable = false;
    bool NotUsedByAdmin = false;
    bool IsSingleRecord = false;

    // The owning business. A new set names its business before the structure manager creates it.
    TBusiness *Business() const { return m_business; }
    void SetBusiness(TBusiness *business) { m_business = business; }
    // The structure of the owning business, if the set already belongs to one.
    TOpenStructure *Structure() const;

    // Appends, becomes the item's owner and, once the set belongs to a structure, enters the
    // item in the structure's item index.
    TDBField *AddField(std::unique_ptr<TDBField> field);
    TDBField *FindField(const QString &name) const;
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TDBField *Fields(int index) const { return m_fields.at(static_cast<std::size_t>(index)).get(); }
    // Takes the item out of the set and out of every cache and link of the structure; the caller
    // gets it back (null when it is not an item of this set).
    std::unique_ptr<TDBField> RemoveField(TDBField *field);

    void SetOwnerTypeText(const QString &text);
    QString OwnerTypeText() const;

private:
    TBusiness *m_business = nullptr;
    QString m_unknownOwnerType;
    std::vector<std::unique_ptr<TDBField>> m_fields;
};

// A business: the sets of one kind of data, or a group of code sets.
class TBusiness
{
public:
    TBusiness() = default;
    TBusiness(const TBusiness &) = delete;
    TBusiness &operator=(const TBusiness &) = delete;

    QString BusinessType;
    QString Caption;
    QString Remarks;
    int OrderNum = 0;
    bool IsCodeGroup = false;

    TOpenStructure *Structure() const { return m_structure; }

    // Appends, becomes the set's owner and enters the set in the structure's table index.
    TDBTable *AddTable(std::unique_ptr<TDBTable> table);
    TDBTable *FindTable(const QString &name) const;
    int TableCount() const { return static_cast<int>(m_tables.size()); }
    TDBTable *Tables(int index) const { return m_tables.at(static_cast<std::size_t>(index)).get(); }
    // Takes the set out of the business, the structure's caches and every link naming it.
    std::unique_ptr<TDBTable> RemoveTable(TDBTable *table);

private:
    friend class TOpenStructure;
    TOpenStructure *m_structure = nullptr;
    std::vector<std::unique_ptr<TDBTable>> m_tables;
};

// A join between two sets. A field reference is empty when the link names a column the set
// lacks; the set references are never empty.
struct TTableLink
{
    TDBTable *FromTable = nullptr;
    TDBField *FromField = nullptr;
    TDBTable *ToTable = nullptr;
    TDBField *ToField = nullptr;
    TLinkType LinkType = ltLeftJoin;
};

class TOpenStructure
{
public:
    TOpenStructure() = default;
    ~TOpenStructure();
    TOpenStructure(const TOpenStructure &) = delete;
    TOpenStructure &operator=(const TOpenStructure &) = delete;

    TBusiness *AddBusiness(std::unique_ptr<TBusiness> business);
    TBusiness *FindBusiness(const QString &businessType) const;
    int BusinessCount() const { return static_cast<int>(m_businesses.size()); }
    TBusiness *Businesses(int index) const
    {
        return m_businesses.at(static_cast<std::size_t>(index)).get();
    }

    // The table index first, then every business in order; a set found so joins the index.
    TDBTable *FindTable(const QString &name) const;
    // The first item of that name in the order items entered the index (at load: by set name,
    // then order number); failing that, the businesses and their sets in order.
    TDBField *FindField(const QString &fieldName) const;
    // With an empty set name the same as FindField(fieldName).
    TDBField *FindField(const QString &tableName, const QString &fieldName) const;

    // Stores the link and a mirrored copy (from and to exchanged); both are owned.
    TTableLink *AddLink(std::unique_ptr<TTableLink> link);
    // The links that start from the named set; with bothDirections also the mirrored ones, so
    // every neighbour of the set. The list owns nothing.
    QList<TTableLink *> LinksOf(const QString &tableName, bool bothDirections) const;
    int LinkCount() const { return static_cast<int>(m_links.size()); }

private:
    friend class TBusiness;
    friend class TDBTable;

    struct KeyedLink
    {
        QString key; // FROM_TO, upper case
        std::unique_ptr<TTableLink> link;
    };

    void IndexTable(TDBTable *table) const;
    void IndexField(TDBField *field) const;
    void ForgetField(TDBField *field);
    void ForgetTable(TDBTable *table);

    std::vector<std::unique_ptr<TBusiness>> m_businesses;
    std::vector<KeyedLink> m_links;
    std::vector<KeyedLink> m_reverseLinks;
    // Look-up caches by upper-case name; the item index keeps every item of a name in the order
    // they were entered, because many sets share item names such as A0000.
    mutable QHash<QString, TDBTable *> m_tableIndex;
    mutable QHash<QString, QList<TDBField *>> m_fieldIndex;
};
