#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

// Where one organisation's photos sit: below the photo folder (the whole code as a path) and
// below the package organisation's folder of a package (the part of the code under it).
struct TDicValue
{
    QString FullPath;
    QString SubPath;
};

// Values by string key in the order they were added, with a hashed lookup by key (keys compare
// without regard to case). Adding a key twice keeps both entries; lookup finds the first.
class TStrDictionary
{
public:
    void Add(const QString &key, const TDicValue &value);
    int Count() const { return static_cast<int>(m_entries.size()); }
    // A copy of the I-th value; an empty value outside the range.
    TDicValue Item(int index) const;
    QString Key(int index) const;
    // Position of the first entry with this key, or -1.
    int IndexOf(const QString &key) const;
    void Clear();

private:
    QList<std::pair<QString, TDicValue>> m_entries;
    QHash<QString, int> m_firstByKey;
};
