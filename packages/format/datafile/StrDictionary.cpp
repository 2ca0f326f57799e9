/*
 * Stores entries in insertion order in a list and keeps a hash from each case-folded key to the
 * position of its first entry, so IndexOf finds a key without scanning and without regard to case.
 */
#include "packages/format/datafile/StrDictionary.h"

void TStrDictionary::Add(const QString &key, const TDicValue &value)
{
    const QString folded = key.toCaseFolded();
    // Only the first entry of a key is indexed; a later duplicate is still appended and can be
    // reached only by position.
    if (!m_firstByKey.contains(folded))
        m_firstByKey.insert(folded, Count());
    m_entries.append({key, value});
}

TDicValue TStrDictionary::Item(int index) const
{
    return index >= 0 && index < Count() ? m_entries.at(index).second : TDicValue{};
}

QString TStrDictionary::Key(int index) const
{
    return index >= 0 && index < Count() ? m_entries.at(index).first : QString();
}

int TStrDictionary::IndexOf(const QString &key) const
{
    return m_firstByKey.value(key.toCaseFolded(), -1);
}

void TStrDictionary::Clear()
{
    m_entries.clear();
    m_firstByKey.clear();
}
