#pragma once

#include <QList>
#include <QString>

// The insert statement of one package table and, per column that takes part, where its value
// sits in the package's field list and whether the target column is not a character column
// (an empty value then becomes NULL rather than '').
class TSqlParPosition
{
public:
    QString SqlText;

    // Appends one column; returns its position in the two lists.
    int Add(int index, bool notText);

    int Count() const { return static_cast<int>(m_indexes.size()); }
    // Field-list index / non-character flag of the column at 'position' (-1 / false outside).
    int Index(int position) const;
    bool NotText(int position) const;

private:
    QList<int> m_indexes;
    QList<bool> m_notText;
};
