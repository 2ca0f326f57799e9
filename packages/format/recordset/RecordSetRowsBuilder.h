#pragma once

#include "packages/format/recordset/RecordSetRows.h"

// Fills a RecordSetRows while a file is read: the reader hands over each value as a view of
// the text it reads (or of its own buffer of decoded values) and the builder keeps its place.
class RecordSetRowsBuilder
{
public:
    using Place = RecordSetRows::Place;

    // Starts over with the file's text (`owner` holds the bytes `text` is a view of) and the
    // columns' types. A view of bytes that `owner` does not hold is copied.
    RecordSetRowsBuilder(RecordSetRows &rows, const QByteArray &owner, bool wide);
    void setColumns(const QList<FieldType> &types, const QList<bool> &base64);

    // Where a value read as `value` stays; values that are not in the text are copied.
    Place placeOf(QByteArrayView value);
    static Place nullPlace() { return Place(); }

    // A new last row: a place per column, the first `width` of them as the file gave them
    // (see RecordSetRows::toVariantRows).
    void appendRow(const std::vector<Place> &row, int width);
    // Room for rows like those so far up to the end of the text, when `read` of its `total`
    // bytes made them: the table of places then grows once instead of doubling each time.
    void reserveLike(qsizetype read, qsizetype total);

private:
    RecordSetRows &m_rows;
    const char *m_begin = nullptr;
    const char *m_end = nullptr;
};
