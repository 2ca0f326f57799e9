#pragma once

#include <QString>

class TQryXml;

// One column of the table a TQryXml reader has open. Rows of a data file do not repeat column
// names, so a field knows only its position; it reads the current row's value through its
// owner.
class TXmlField
{
public:
    TXmlField(const QString &name, int index, const TQryXml *owner)
        : m_name(name), m_index(index), m_owner(owner)
    {
    }

    const QString &Name() const { return m_name; }
    int Index() const { return m_index; }

    // The value at this field's position in the owner's current row; empty when the field has
    // no owner, the row has fewer values or there is no current row.
    QString AsString() const;

private:
    QString m_name;
    int m_index;
    const TQryXml *m_owner;
};
