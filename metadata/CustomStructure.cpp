/*
 * Implements the in-use selection. The DataKind helpers map business codes to data kinds, captions
 * and key items. A TCustomBusiness owns its TCustomDBTable entries and each table owns its
 * TCustomDBField entries through shared pointers, while the links from field to table and from
 * table to business are weak, so parent and child do not keep each other alive. TCustomStructure
 * holds the businesses and the shared model; AddTableRow and AddFieldRow look a stored name up in
 * the model before wrapping it. Every lookup compares with SameName and returns the first match.
 */
#include "metadata/CustomStructure.h"

#include <algorithm>

namespace DataKind {

QString OfBusiness(const QString &businessType)
{
    // Only "A" and "C" are tested, so any other code, the empty one included, counts as PartyOrg.
    if (SameName(businessType, QStringLiteral("A")))
        return PartyMember;
    if (SameName(businessType, QStringLiteral("C")))
        return ApplyPartyMember;
    return PartyOrg;
}

QString Caption(const QString &dataKind)
{
    // This is plain QString equality, unlike OfBusiness. A kind that is none of the three falls
    // through to the PartyOrg caption.
    if (dataKind == PartyMember)
        return QStringLiteral("党员信息");
    if (dataKind == ApplyPartyMember)
        return QStringLiteral("申请入党人信息");
    return QStringLiteral("党组织信息");
}

QString KeyField(const QString &dataKind)
{
    // Any kind other than PartyOrg, an unknown one included, gets A0000.
    return dataKind == PartyOrg ? QStringLiteral("D0107") : QStringLiteral("A0000");
}

} // namespace DataKind

// ---- TCustomDBField -----------------------------------------------------------------------

TCustomDBField::TCustomDBField(TDBField &field, int ownOrderNum)
    : m_field(&field)
    , m_orderNum(ownOrderNum)
{
}

int TCustomDBField::OrderNum() const
{
    // An own number of 0 counts and is used. Any negative number falls back to the model's number:
    // own -1 with the item's OrderNum 7 gives 7.
    return m_orderNum >= 0 ? m_orderNum : m_field->OrderNum;
}

// ---- TCustomDBTable -----------------------------------------------------------------------

TCustomDBTable::TCustomDBTable(TDBTable &table, int ownOrderNum)
    : m_table(&table)
    , m_orderNum(ownOrderNum)
{
}

int TCustomDBTable::OrderNum() const
{
    return m_orderNum >= 0 ? m_orderNum : m_table->OrderNum;
}

void TCustomDBTable::AddField(const std::shared_ptr<TCustomDBField> &field)
{
    // shared_from_this on a table not held by a shared_ptr throws std::bad_weak_ptr, so the field
    // is never added then.
    field->SetTable(shared_from_this());
    m_fields.push_back(field);
}

void TCustomDBTable::InsertFieldOrdered(const std::shared_ptr<TCustomDBField> &field)
{
    // Only own numbers are compared, never the fallback, and the list need not be sorted. With own
    // numbers [1, 5, 3, 5], inserting 4 finds 5 at index 1 and 5 at index 3; the strict < keeps
    // index 1, giving [1, 4, 5, 3, 5]. Inserting 6 finds nothing and appends.
    const int number = field->OwnOrderNum();
    auto before = m_fields.end();
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const int own = (*it)->OwnOrderNum();
        if (own >= number && (before == m_fields.end() || own < (*before)->OwnOrderNum()))
            before = it;
    }
    field->SetTable(shared_from_this());
    m_fields.insert(before, field);
}

std::shared_ptr<TCustomDBField> TCustomDBTable::FindField(const QString &name) const
{
    const auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) {
        // With two entries of the same name, only the first can be found or removed by name.
        return SameName(f->Field()->FieldName, name);
    });
    return it == m_fields.end() ? nullptr : *it;
}

std::shared_ptr<TCustomDBField> TCustomDBTable::RemoveField(const QString &name)
{
    const auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) {
        return SameName(f->Field()->FieldName, name);
    });
    if (it == m_fields.end())
        return nullptr;
    // The copy keeps the entry alive past erase. Its weak table link is not cleared and still
    // names this table until AddField or InsertFieldOrdered sets another.
    std::shared_ptr<TCustomDBField> taken = *it;
    m_fields.erase(it);
    return taken;
}

// ---- TCustomBusiness ----------------------------------------------------------------------

TCustomBusiness::TCustomBusiness(const QString &businessType, const QString &caption)
    : BusinessType(businessType)
    , Caption(caption)
{
}

void TCustomBusiness::AddTable(const std::shared_ptr<TCustomDBTable> &table)
{
    table->SetBusiness(shared_from_this());
    m_tables.push_back(table);
}

std::shared_ptr<TCustomDBTable> TCustomBusiness::FindTable(const QString &name) const
{
    const auto it = std::find_if(m_tables.begin(), m_tables.end(), [&](const auto &t) {
        return SameName(t->Table()->Name, name);
    });
    return it == m_tables.end() ? nullptr : *it;
}

std::shared_ptr<TCustomDBTable> TCustomBusiness::RemoveTable(const QString &name)
{
    const auto it = std::find_if(m_tables.begin(), m_tables.end(), [&](const auto &t) {
        return SameName(t->Table()->Name, name);
    });
    if (it == m_tables.end())
        return nullptr;
    std::shared_ptr<TCustomDBTable> taken = *it;
    m_tables.erase(it);
    return taken;
}

// ---- TCustomStructure ---------------------------------------------------------------------

TCustomStructure::TCustomStructure(std::shared_ptr<TOpenStructure> structure)
    : m_structure(std::move(structure))
{
}

void TCustomStructure::AddBusiness(const std::shared_ptr<TCustomBusiness> &business)
{
    // There is no duplicate check and no back-link; FindBusiness returns the first business of a
    // type.
    m_businesses.push_back(business);
}

std::shared_ptr<TCustomBusiness> TCustomStructure::FindBusiness(const QString &businessType) const
{
    const auto it = std::find_if(m_businesses.begin(), m_businesses.end(), [&](const auto &b) {
        return SameName(b->BusinessType, businessType);
    });
    return it == m_businesses.end() ? nullptr : *it;
}

std::shared_ptr<TCustomDBTable> TCustomStructure::AddTableRow(const QString &businessType,
                                                              const QString &tableName,
                                                              int orderNum)
{
    const std::shared_ptr<TCustomBusiness> business = FindBusiness(businessType);
    // The set is looked up across the whole model, not only under that business. A null model
    // gives a null result.
    TDBTable *table = m_structure ? m_structure->FindTable(tableName) : nullptr;
    if (!business || !table)
        return nullptr;
    auto custom = std::make_shared<TCustomDBTable>(*table, orderNum);
    business->AddTable(custom);
    return custom;
}

std::shared_ptr<TCustomDBField> TCustomStructure::AddFieldRow(TCustomDBTable &table,
                                                              const QString &fieldName,
                                                              int orderNum)
{
    // Only the custom set's own model set is searched for the item.
    TDBField *field = table.Table()->FindField(fieldName);
    if (!field)
        return nullptr;
    auto custom = std::make_shared<TCustomDBField>(*field, orderNum);
    // AddField calls shared_from_this, so the table passed by reference must still be owned by a
    // shared_ptr.
    table.AddField(custom);
    return custom;
}
