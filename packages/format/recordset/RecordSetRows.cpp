/*
 * Reads values back out of RecordSetRows' table of places, and builds that table.
 * RecordSetRowsBuilder takes the file's text, then the column types, then one row of places after
 * another. Each place points into the text when the value lies inside it, and otherwise into the
 * decoded buffer. RecordSetRows turns a place back into bytes, text or a QVariant only when asked.
 */
#include "packages/format/recordset/RecordSetRows.h"

#include "packages/format/recordset/RecordSetRowsBuilder.h"
#include "packages/format/recordset/RecordSetValueText.h"
#include "packages/format/recordset/WideUtf8.h"

#include <algorithm>

QByteArrayView RecordSetRows::bytes(int row, int column) const
{
    const Place &at = place(row, column);
    // A NULL place, including the shared null given for any column past a row's stored end, has no
    // bytes.
    if (at.size == NullSize)
        return {};
    // DecodedBit chooses the buffer: when it is set, the rest of the offset indexes m_decoded.
    if (at.offset & DecodedBit)
        return QByteArrayView(m_decoded.data() + (at.offset & ~DecodedBit), at.size);
    return QByteArrayView(m_text.constData() + at.offset, at.size);
}

QString RecordSetRows::textOf(QByteArrayView bytes) const
{
    return m_wide ? fromWideUtf8(bytes) : QString::fromUtf8(bytes);
}

QString RecordSetRows::text(int row, int column) const
{
    if (isNull(row, column))
        return QString();
    return RecordSetValueText::nonNull(textOf(bytes(row, column)));
}

QVariant RecordSetRows::value(int row, int column) const
{
    if (isNull(row, column))
        return QVariant();
    const QByteArrayView text = bytes(row, column);
    const FieldType type = m_types.at(column);
    if (m_base64.at(column))
        return QVariant(QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors).decoded);
    // Text is its characters: one string, made straight from the file's bytes.
    if (RecordSetValueText::isPlainText(type))
        return QVariant(RecordSetValueText::nonNull(textOf(text)));
    // The value was taken as one of its type when the file was read.
    QVariant out;
    // The value was checked when it was read, so parse's result is not tested here. Wide text must
    // pass through QString to restore unpaired surrogates; plain UTF-8 is parsed from its bytes
    // directly.
    if (m_wide)
        RecordSetValueText::parse(textOf(text), type, out);
    else
        RecordSetValueText::parseUtf8(text, type, out);
    return out;
}

QList<QList<QVariant>> RecordSetRows::toVariantRows(bool full) const
{
    QList<QList<QVariant>> rows;
    rows.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r) {
        // Without `full`, a row ends at its last stored place: with 5 columns and places for 3,
        // the row gives 3 values.
        const int width = full ? m_columns : static_cast<int>(m_rowStarts[size_t(r) + 1] - m_rowStarts[size_t(r)]);
        QList<QVariant> row;
        row.reserve(width);
        for (int c = 0; c < width; ++c)
            row.append(value(r, c));
        rows.append(std::move(row));
    }
    return rows;
}

RecordSetRowsBuilder::RecordSetRowsBuilder(RecordSetRows &rows, const QByteArray &owner, bool wide)
    : m_rows(rows)
{
    // Resets the target first, so nothing from an earlier read survives.
    m_rows = RecordSetRows();
    // Bytes Qt does not own (QByteArray::fromRawData) may go away with the caller's buffer.
    m_rows.m_text = const_cast<QByteArray &>(owner).data_ptr().d_ptr() == nullptr && !owner.isEmpty()
                        ? QByteArray(owner.constData(), owner.size())
                        : owner;
    m_rows.m_wide = wide;
    m_begin = m_rows.m_text.constData();
    m_end = m_begin + m_rows.m_text.size();
}

void RecordSetRowsBuilder::setColumns(const QList<FieldType> &types, const QList<bool> &base64)
{
    m_rows.m_types = types;
    m_rows.m_base64 = base64;
    m_rows.m_columns = static_cast<int>(types.size());
}

void RecordSetRowsBuilder::reserveLike(qsizetype read, qsizetype total)
{
    // Nothing is reserved before any text has been read, or once all of it has.
    if (read <= 0 || total <= read)
        return;
    // Scales what has been gathered so far by total/read: 1000 rows read from a tenth of the text
    // reserves 1000·10·1.05 + 64 = 10564 rows.
    const double share = static_cast<double>(total) / static_cast<double>(read);
    // A little more than the estimate: the rows at the end are those of more digits.
    const auto places = static_cast<size_t>(static_cast<double>(m_rows.m_places.size()) * share * 1.05) + 64;
    const auto rows = static_cast<size_t>(static_cast<double>(m_rows.m_rowCount) * share * 1.05) + 64;
    m_rows.m_places.reserve(places);
    m_rows.m_rowStarts.reserve(rows + 1);
}

RecordSetRowsBuilder::Place RecordSetRowsBuilder::placeOf(QByteArrayView value)
{
    Place at;
    at.size = static_cast<std::uint32_t>(value.size());
    // A view inside the text is kept as its offset. Anything else is appended to m_decoded and
    // marked with DecodedBit.
    if (value.data() >= m_begin && value.data() + value.size() <= m_end) {
        at.offset = static_cast<std::uint32_t>(value.data() - m_begin);
        return at;
    }
    at.offset = static_cast<std::uint32_t>(m_rows.m_decoded.size()) | RecordSetRows::DecodedBit;
    m_rows.m_decoded.append(value.data(), static_cast<size_t>(value.size()));
    return at;
}

void RecordSetRowsBuilder::appendRow(const std::vector<Place> &row, int width)
{
    std::vector<Place> &places = m_rows.m_places;
    // Only the first `width` places of the buffer are taken, so a row's trailing NULLs need no
    // places.
    places.insert(places.end(), row.begin(), row.begin() + width);
    // Records where this row ends, which is also where the next one starts. Since m_rowStarts
    // begins with 0, row r spans m_rowStarts[r] up to m_rowStarts[r+1].
    m_rows.m_rowStarts.push_back(places.size());
    ++m_rows.m_rowCount;
}
