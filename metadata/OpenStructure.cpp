/*
 * Implements the metadata model. TOpenStructure owns the businesses, each business owns its sets
 * (TDBTable), and each set owns its items (TDBField) through unique pointers, with raw pointers
 * back up the chain. The structure also keeps name indexes for sets and items, filled as things
 * are added or found, and two link lists in which each added link is paired with its mirror.
 * Adding a set or item indexes it when its owner is already attached to a structure. Removing one
 * gives ownership back to the caller and, when there is a structure, has it drop the object from
 * the indexes and links.
 */
#include "metadata/OpenStructure.h"

#include <algorithm>

namespace {

template <typename Owned, typename Pred>
Owned *FindFirst(const std::vector<std::unique_ptr<Owned>> &list, Pred pred)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const std::unique_ptr<Owned> &p) { return pred(*p); });
    // The pointer stays owned by the list; null means no match.
    return it == list.end() ? nullptr : it->get();
}

template <typename Owned>
std::unique_ptr<Owned> TakeOut(std::vector<std::unique_ptr<Owned>> &list, const Owned *item)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const std::unique_ptr<Owned> &p) { return p.get() == item; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<Owned> taken = std::move(*it);
    list.erase(it);
    return taken;
}

QString LinkKey(const TTableLink &link)
{
    // Both sets are dereferenced, so a link must name both sets before AddLink is called.
    return NameKey(link.FromTable->Name) + QLatin1Char('_') + NameKey(link.ToTable->Name);
}

} // namespace

// ---- TDBField -----------------------------------------------------------------------------

QString TDBField::SelectExpression(bool /*withAlias*/) const
{
    // An item without a set gives its bare name. withAlias only matters in TComputeDBField.
    if (!m_table)
        return FieldName;
    return m_table->Name + QLatin1Char('.') + FieldName;
}

void TDBField::SetOwnerTypeText(const QString &text)
{
    OwnerType = OwnerTypeFromName(text);
    // When the parsed type has no name, the trimmed raw text is kept so OwnerTypeText gives it
    // back unchanged. A known type clears it, so the canonical name is returned instead.
    m_unknownOwnerType = OwnerTypeName(OwnerType).isEmpty() ? text.trimmed() : QString();
}

QString TDBField::OwnerTypeText() const
{
    const QString name = OwnerTypeName(OwnerType);
    return name.isEmpty() ? m_unknownOwnerType : name;
}

void TDBField::SetFieldTypeText(const QString &text)
{
    FieldType = FieldTypeFromName(text);
    m_unknownFieldType = FieldTypeName(FieldType).isEmpty() ? text.trimmed() : QString();
}

QString TDBField::FieldTypeText() const
{
    const QString name = FieldTypeName(FieldType);
    return name.isEmpty() ? m_unknownFieldType : name;
}

QString TComputeDBField::SelectExpression(bool withAlias) const
{
    // With the alias the result is "<ComputeSql> as <FieldName>".
    if (withAlias)
        return ComputeSql + QStringLiteral(" as ") + FieldName;
    return ComputeSql;
}

// ---- TDBTable -----------------------------------------------------------------------------

TOpenStructure *TDBTable::Structure() const
{
    return m_business ? m_business->Structure() : nullptr;
}

TDBField *TDBTable::AddField(std::unique_ptr<TDBField> field)
{
    TDBField *added = field.get();
    // The back-pointer must be set before indexing, because Structure() is reached through it. A
    // set added while unattached has its items indexed only later, when FindField finds them,
    // because AddBusiness indexes sets but not items.
    added->SetTable(this);
    m_fields.push_back(std::move(field));
    if (const TOpenStructure *structure = Structure())
        structure->IndexField(added);
    return added;
}

TDBField *TDBTable::FindField(const QString &name) const
{
    return FindFirst(m_fields, [&](const TDBField &f) { return SameName(f.FieldName, name); });
}

std::unique_ptr<TDBField> TDBTable::RemoveField(TDBField *field)
{
    std::unique_ptr<TDBField> taken = TakeOut(m_fields, field);
    if (!taken)
        return nullptr;
    // The raw pointer is still valid here because taken owns the object.
    if (TOpenStructure *structure = Structure())
        structure->ForgetField(field);
    // A removed item's SelectExpression then gives the bare name.
    taken->SetTable(nullptr);
    return taken;
}

void TDBTable::SetOwnerTypeText(const QString &text)
{
    OwnerType = OwnerTypeFromName(text);
    m_unknownOwnerType = OwnerTypeName(OwnerType).isEmpty() ? text.trimmed() : QString();
}

QString TDBTable::OwnerTypeText() const
{
    const QString name = OwnerTypeName(OwnerType);
    return name.isEmpty() ? m_unknownOwnerType : name;
}

// ---- TBusiness ----------------------------------------------------------------------------

TDBTable *TBusiness::AddTable(std::unique_ptr<TDBTable> table)
{
    TDBTable *added = table.get();
    added->SetBusiness(this);
    m_tables.push_back(std::move(table));
    if (m_structure)
        m_structure->IndexTable(added);
    return added;
}

TDBTable *TBusiness::FindTable(const QString &name) const
{
    return FindFirst(m_tables, [&](const TDBTable &t) { return SameName(t.Name, name); });
}

std::unique_ptr<TDBTable> TBusiness::RemoveTable(TDBTable *table)
{
    std::unique_ptr<TDBTable> taken = TakeOut(m_tables, table);
    if (!taken)
        return nullptr;
    // ForgetTable also forgets each item of the set, so the set's items leave the field index and
    // links as well.
    if (m_structure)
        m_structure->ForgetTable(table);
    taken->SetBusiness(nullptr);
    return taken;
}

// ---- TOpenStructure -----------------------------------------------------------------------

TOpenStructure::~TOpenStructure()
{
    // Links point into the businesses' sets: let them go first.
    m_reverseLinks.clear();
    m_links.clear();
    m_businesses.clear();
}

TBusiness *TOpenStructure::AddBusiness(std::unique_ptr<TBusiness> business)
{
    TBusiness *added = business.get();
    // The pointer is set before indexing, and the sets already present are indexed by name; their
    // items are not.
    added->m_structure = this;
    m_businesses.push_back(std::move(business));
    for (const auto &table : added->m_tables)
        IndexTable(table.get());
    return added;
}

TBusiness *TOpenStructure::FindBusiness(const QString &businessType) const
{
    return FindFirst(m_businesses,
                     [&](const TBusiness &b) { return SameName(b.BusinessType, businessType); });
}

TDBTable *TOpenStructure::FindTable(const QString &name) const
{
    // A miss scans the businesses in order and caches what it finds. Because IndexTable never
    // overwrites, with two sets of the same name the first one indexed keeps answering.
    if (TDBTable *cached = m_tableIndex.value(NameKey(name)))
        return cached;
    for (const auto &business : m_businesses) {
        if (TDBTable *table = business->FindTable(name)) {
            IndexTable(table);
            return table;
        }
    }
    return nullptr;
}

TDBField *TOpenStructure::FindField(const QString &fieldName) const
{
    const auto cached = m_fieldIndex.constFind(NameKey(fieldName));
    // One name can list items of several sets; the first indexed is returned. A list that
    // ForgetField left empty counts as a miss and leads to a scan.
    if (cached != m_fieldIndex.cend() && !cached->isEmpty())
        return cached->front();
    for (const auto &business : m_businesses) {
        for (const auto &table : business->m_tables) {
            if (TDBField *field = table->FindField(fieldName)) {
                IndexField(field);
                return field;
            }
        }
    }
    return nullptr;
}

TDBField *TOpenStructure::FindField(const QString &tableName, const QString &fieldName) const
{
    // An empty set name searches every set.
    if (tableName.isEmpty())
        return FindField(fieldName);
    const TDBTable *table = FindTable(tableName);
    return table ? table->FindField(fieldName) : nullptr;
}

TTableLink *TOpenStructure::AddLink(std::unique_ptr<TTableLink> link)
{
    // The mirror swaps the two ends: a link P.A to Q.B is stored with Q.B to P.A in the reverse
    // list. The structure owns both, and the caller gets the original.
    auto mirrored = std::make_unique<TTableLink>();
    mirrored->FromTable = link->ToTable;
    mirrored->FromField = link->ToField;
    mirrored->ToTable = link->FromTable;
    mirrored->ToField = link->FromField;
    mirrored->LinkType = link->LinkType;
    TTableLink *added = link.get();
    m_links.push_back({LinkKey(*link), std::move(link)});
    m_reverseLinks.push_back({LinkKey(*mirrored), std::move(mirrored)});
    return added;
}

QList<TTableLink *> TOpenStructure::LinksOf(const QString &tableName, bool bothDirections) const
{
    QList<TTableLink *> found;
    const auto collect = [&](const std::vector<KeyedLink> &links) {
        for (const KeyedLink &entry : links) {
            // Only FromTable is matched. For a link P to Q, LinksOf("Q", false) is empty, while
            // LinksOf("Q", true) returns the mirror Q to P.
            if (SameName(entry.link->FromTable->Name, tableName))
                found.append(entry.link.get());
        }
    };
    collect(m_links);
    if (bothDirections)
        collect(m_reverseLinks);
    return found;
}

void TOpenStructure::IndexTable(TDBTable *table) const
{
    const QString key = NameKey(table->Name);
    // The first set indexed under a key stays; later sets of the same name are not stored.
    if (!m_tableIndex.contains(key))
        m_tableIndex.insert(key, table);
}

void TOpenStructure::IndexField(TDBField *field) const
{
    QList<TDBField *> &entries = m_fieldIndex[NameKey(field->FieldName)];
    // The contains check keeps a repeated lookup from listing the same item twice.
    if (!entries.contains(field))
        entries.append(field);
}

void TOpenStructure::ForgetField(TDBField *field)
{
    // Every key is searched, and the lists left empty stay in the hash.
    for (auto it = m_fieldIndex.begin(); it != m_fieldIndex.end(); ++it)
        it->removeAll(field);
    // A link whose column went away keeps its sets, as a link naming a missing column does.
    for (auto *links : {&m_links, &m_reverseLinks}) {
        for (KeyedLink &entry : *links) {
            if (entry.link->FromField == field)
                entry.link->FromField = nullptr;
            if (entry.link->ToField == field)
                entry.link->ToField = nullptr;
        }
    }
}

void TOpenStructure::ForgetTable(TDBTable *table)
{
    // The items are forgotten first, so the indexes and links drop the item pointers before the
    // set's own entries go.
    for (int i = 0; i < table->FieldCount(); ++i)
        ForgetField(table->Fields(i));
    for (auto it = m_tableIndex.begin(); it != m_tableIndex.end();) {
        if (it.value() == table)
            it = m_tableIndex.erase(it);
        else
            ++it;
    }
    // A link always names two sets of the model: links of a set that leaves go with it.
    for (auto *links : {&m_links, &m_reverseLinks}) {
        // Erase-remove destroys the owned links of the set. A link and its mirror name the same
        // two sets, so both leave together.
        links->erase(std::remove_if(links->begin(), links->end(),
                                    [&](const KeyedLink &entry) {
                                        return entry.link->FromTable == table
                                            || entry.link->ToTable == table;
                                    }),
                     links->end());
    }
}
