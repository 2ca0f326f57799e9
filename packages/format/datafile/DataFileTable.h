#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

// The rows of one table of one organisation's data file, held as values only: the texts one
// after the other in one string, an end offset per value and a first value per row. A value
// costs its characters and four bytes, an empty <f/> four bytes, a row four more, so a file of
// nothing but empty elements takes no more memory than its own size; values past the table's
// column count are not kept at all.
class DataFileTable
{
public:
    // Reads the <t> element that starts at 'offset' of 'device': each <r> child is a row, each
    // <f> child of a row a value (its text and CDATA up to its first child element). False, with
    // no rows, when the element is malformed; 'error' then says why.
    bool load(QIODevice &device, qint64 offset, int columns, QString *error);
    void clear();

    int rowCount() const { return static_cast<int>(m_rowFirst.size()); }
    // Empty when the row holds fewer values.
    QString value(int row, int column) const;
    // The same as a view into the table, valid until the next load or clear.
    QStringView view(int row, int column) const;
    // The memory the rows take (what the containers hold, not their spare capacity).
    qsizetype heldBytes() const;

private:
    void endValue();
    void decodePending();

    int m_columns = 0;
    QString m_chars;
    std::vector<quint32> m_valueEnd;
    std::vector<quint32> m_rowFirst;
    // Raw GBK bytes of values not yet decoded, each followed by '<' (which no raw value holds:
    // CDATA content is stored escaped); decoding them in blocks keeps the converter's set-up
    // away from every value.
    QByteArray m_pending;
    quint32 m_pendingValues = 0;
};
