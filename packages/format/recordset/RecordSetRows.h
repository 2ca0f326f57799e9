#pragma once

#include "packages/format/recordset/RecordSetField.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

// The rows of a record-set file as they were read: every value is a place in the file's text
// (or, for a value that held character references, in a buffer of decoded values), one table
// of places for all rows. Nothing is converted while reading beyond checking that each value
// is one of its column's type; a value becomes a QVariant (in its column's form, see
// RecordSetField.h) or a QString only when asked for. Reading a large file thus costs one pass
// over its bytes and a table of 8 bytes per value; a row holds places only up to its last
// value, so that NULLs at its end take none.
//
// Every row has a value or NULL for every column. An empty value of a column that holds
// neither text nor bytes is NULL, as it reads; an empty text is a value.
class RecordSetRows
{
public:
    // The most text a set can be read from: places in it take 31 bits.
    static constexpr qint64 MaxTextSize = qint64(1) << 31;

    RecordSetRows() = default;

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columns; }

    bool isNull(int row, int column) const { return place(row, column).size == NullSize; }
    // The value's characters as UTF-8 (references decoded), as the file spells it; empty for
    // NULL. For a file that held unpaired surrogates (UTF-16 only) these are spelt as three
    // bytes each, as no valid UTF-8 can hold them: text() gives them back.
    QByteArrayView bytes(int row, int column) const;
    // The value's characters; a null QString for NULL.
    QString text(int row, int column) const;
    // The value in its column's form, exactly as converting the whole file at once gives it;
    // an invalid QVariant for NULL.
    QVariant value(int row, int column) const;

    // Every row as values in their columns' forms, each row ending after the last value the
    // file gave it (the form RecordSetXml::read gives), or holding every column when `full`.
    QList<QList<QVariant>> toVariantRows(bool full = false) const;

private:
    friend class RecordSetRowsBuilder;

    static constexpr std::uint32_t NullSize = 0xFFFFFFFFu;
    // Offsets with this bit set are into m_decoded, others into m_text.
    static constexpr std::uint32_t DecodedBit = std::uint32_t(MaxTextSize);
    struct Place
    {
        std::uint32_t offset = 0;
        std::uint32_t size = NullSize;
    };
    const Place &place(int row, int column) const
    {
        static const Place null;
        const size_t start = m_rowStarts[static_cast<size_t>(row)];
        const size_t at = start + static_cast<size_t>(column);
        return at < m_rowStarts[static_cast<size_t>(row) + 1] ? m_places[at] : null;
    }
    QString textOf(QByteArrayView bytes) const;

    QByteArray m_text;    // the file's text as UTF-8; shares the bytes read where it can
    std::string m_decoded; // values that held references, decoded
    // Row by row, one per column up to the row's last value that the file gave (not NULL),
    // or that an update kept; the rest are NULL. Row r holds m_places[m_rowStarts[r]] up to
    // the start of the next.
    std::vector<Place> m_places;
    std::vector<size_t> m_rowStarts{0};
    int m_columns = 0;
    int m_rowCount = 0;
    QList<FieldType> m_types;
    QList<bool> m_base64; // the column's values are base64, not hex
    bool m_wide = false;  // the text spells unpaired surrogates (see bytes())
};
