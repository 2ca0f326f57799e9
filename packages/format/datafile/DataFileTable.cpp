/*
 * Loads one table element and keeps all its values in a single UTF-16 string with end offsets.
 * load() pulls tokens from DataFileScanner and gathers the raw GBK text of each kept value into
 * m_pending, with a '<' after each one. decodePending() decodes that text in bulk, splits it at
 * each '<', unescapes it and appends it to m_chars, recording each value's end in m_valueEnd.
 * m_rowFirst holds the number of the first value of each row, so view() finds a cell with two
 * index lookups.
 */
#include "packages/format/datafile/DataFileTable.h"

#include "common/GbkText.h"
#include "packages/format/datafile/DataFileScanner.h"
#include "packages/format/datafile/XmlLayout.h"

#include <QIODevice>

namespace {

// Decoding waits until this many raw bytes have gathered.
constexpr qsizetype kDecodeBlock = 1024 * 1024;

bool named(QByteArrayView name, char letter)
{
    // OR-ing with 0x20 lowers an ASCII capital, so both "R" and "r" match 'r'.
    return name.size() == 1 && (name[0] | 0x20) == letter;
}

// CDATA content joins the raw text escaped, so that '<' stays the separator and the one
// unescaping pass gives it back unchanged.
void appendEscapedRaw(QByteArray &out, QByteArrayView content)
{
    for (const char c : content) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        default: out.append(c);
        }
    }
}

} // namespace

void DataFileTable::clear()
{
    m_chars.clear();
    // Releasing the capacity matters here: a table that has been loaded may hold many megabytes.
    m_chars.squeeze();
    m_valueEnd = {};
    m_rowFirst = {};
    m_pending.clear();
    m_pendingValues = 0;
}

bool DataFileTable::load(QIODevice &device, qint64 offset, int columns, QString *error)
{
    clear();
    m_columns = columns;
    if (!device.seek(offset)) {
        if (error)
            *error = device.errorString();
        return false;
    }
    // This is not a whole-document scan: the table starts partway into the file and scanning stops
    // at its end tag, so what follows is never read.
    DataFileScanner scanner(device, false);
    if (scanner.next() != DataFileScanner::Token::StartTag || !named(scanner.name(), 't')) {
        if (error)
            *error = QStringLiteral("表的位置不对");
        clear();
        return false;
    }
    if (scanner.selfClosing())
        return true;

    // Depth 1 is the <t>, 2 its rows, 3 their values.
    bool inRow = false;
    bool inValue = false;      // inside an <f> whose value is kept
    bool valueClosed = false;  // a child element ended the value's text
    int rowValues = 0;
    for (;;) {
        switch (scanner.next()) {
        case DataFileScanner::Token::StartTag:
            if (scanner.depth() == 2 && named(scanner.name(), 'r')) {
                // Counting the values still pending keeps each row start in the final numbering of
                // m_valueEnd.
                m_rowFirst.push_back(quint32(m_valueEnd.size() + m_pendingValues));
                // A self-closing row opens nothing and so gets no values; view() then finds that
                // row's first value index equal to its last.
                inRow = !scanner.selfClosing();
                rowValues = 0;
            } else if (scanner.depth() == 3 && inRow && named(scanner.name(), 'f')
                       && rowValues < m_columns) {
                ++rowValues;
                if (scanner.selfClosing()) {
                    endValue();
                } else {
                    inValue = true;
                    valueClosed = false;
                }
            } else if (inValue && scanner.depth() == 4) {
                // Text that follows a child element of a value is no longer kept, while text
                // before the child stays.
                valueClosed = true;
            }
            break;
        case DataFileScanner::Token::EndTag:
            // Only the </t> ends at depth 1; the values still pending are decoded before
            // returning.
            if (scanner.depth() == 1) {
                decodePending();
                return true;
            }
            if (scanner.depth() == 2)
                inRow = false;
            else if (scanner.depth() == 3 && inValue) {
                inValue = false;
                endValue();
            }
            break;
        case DataFileScanner::Token::Text:
            // The depth check leaves out text inside a value's child elements.
            if (inValue && !valueClosed && scanner.depth() == 3) {
                if (scanner.cdata())
                    appendEscapedRaw(m_pending, scanner.text());
                else
                    m_pending.append(scanner.text());
            }
            break;
        case DataFileScanner::Token::End:
        case DataFileScanner::Token::Error:
            if (error)
                *error = scanner.errorText();
            clear();
            return false;
        }
    }
}

void DataFileTable::endValue()
{
    // A value's raw text never holds '<': the scanner ends text at each '<', and CDATA has its '<'
    // escaped. The separator therefore cannot be mistaken for content.
    m_pending.append('<');
    ++m_pendingValues;
    // Decoding happens only at value boundaries, so a GBK character is never split between two
    // decodes.
    if (m_pending.size() >= kDecodeBlock)
        decodePending();
}

void DataFileTable::decodePending()
{
    if (m_pendingValues == 0)
        return;
    const QString decoded = GbkText::decode(m_pending);
    m_pending.clear();
    m_pendingValues = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = decoded.indexOf(QChar(u'<'), start);
        if (end < 0)
            break;
        const QStringView raw = QStringView(decoded).sliced(start, end - start);
        // Only values that contain '&' pay for unescaping.
        if (raw.contains(QChar(u'&')))
            m_chars.append(XmlLayout::unescape(raw));
        else
            m_chars.append(raw);
        // Each entry is the cumulative end, so value i spans from entry i-1, or from 0 for the
        // first value, up to entry i.
        m_valueEnd.push_back(quint32(m_chars.size()));
        start = end + 1;
    }
}

QString DataFileTable::value(int row, int column) const
{
    return view(row, column).toString();
}

QStringView DataFileTable::view(int row, int column) const
{
    // Say row 0 holds "ab" and "c" and row 1 holds "de". Then m_chars is "abcde", m_valueEnd is
    // [2,3,5] and m_rowFirst is [0,2]. view(1,0) takes index 2, which begins at 3 and ends at 5,
    // giving "de". view(0,2) reaches index 2, which is not below row 0's last index of 2, so it
    // returns a null view.
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const size_t first = m_rowFirst[size_t(row)];
    const size_t last = size_t(row) + 1 < m_rowFirst.size() ? m_rowFirst[size_t(row) + 1]
                                                              : m_valueEnd.size();
    const size_t index = first + size_t(column);
    if (index >= last)
        return {};
    const quint32 begin = index == 0 ? 0 : m_valueEnd[index - 1];
    return QStringView(m_chars).sliced(begin, m_valueEnd[index] - begin);
}

qsizetype DataFileTable::heldBytes() const
{
    // UTF-16 characters take two bytes each, and every index entry takes four.
    return m_chars.size() * qsizetype(sizeof(QChar))
        + qsizetype((m_valueEnd.size() + m_rowFirst.size()) * sizeof(quint32));
}
