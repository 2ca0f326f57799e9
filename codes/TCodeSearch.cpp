/*
 * Implements the code picker's in-memory filter. Load copies the rows, fills missing initials from
 * a lookup and folds the searched keys once; SetText then narrows or rebuilds a list of matching
 * row indexes. Shown, ShownCount, ShownRow and SelectionAt read through that list while filtered
 * and over the rows directly otherwise, so a place is a position in the current display, not a row
 * index.
 */
#include "codes/TCodeSearch.h"

namespace {

// Case folding rather than lower-casing, so texts equal without regard to case fold to the same
// string; both the keys and the typed text pass through here.
QString Fold(const QString &text)
{
    return text.toCaseFolded();
}

} // namespace

void TCodeSearch::Load(const QList<TCodeRow> &rows, quint64 generation,
                       const QHash<QString, QString> &spellings)
{
    m_generation = generation;
    m_rows = rows;
    m_keys.clear();
    m_keys.reserve(m_rows.size());
    // The rows stay shared with the caller's unless initials are filled in.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // A row keeps its own initials when it has them; a code missing from spellings gets an
        // empty string.
        if (m_rows.at(i).Spelling.isEmpty() && !spellings.isEmpty())
            m_rows[i].Spelling = spellings.value(m_rows.at(i).Code);
        const TCodeRow &row = m_rows.at(i);
        m_keys.append({Fold(row.Code), Fold(row.Name), Fold(row.Spelling)});
    }
    // Loading always drops the filter, so a reload shows every row until SetText is called again.
    m_matches.clear();
    m_text.clear();
    m_foldedText.clear();
    m_filtered = false;
}

void TCodeSearch::SetText(const QString &text)
{
    const QString folded = Fold(text.trimmed());
    if (folded.isEmpty()) {
        m_text.clear();
        m_foldedText.clear();
        m_matches.clear();
        m_filtered = false;
        return;
    }
    // Typing one more character can only narrow the matches: search those alone.
    const bool narrowing = m_filtered && folded.contains(m_foldedText);
    QList<int> candidates;
    if (narrowing) {
        candidates = m_matches;
    } else {
        candidates.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            candidates.append(i);
    }
    QList<int> matches;
    for (int i : candidates) {
        const Keys &keys = m_keys.at(i);
        if (keys.code.contains(folded) || keys.name.contains(folded)
            || keys.spelling.contains(folded))
            matches.append(i);
    }
    m_matches = std::move(matches);
    // m_text keeps the text as typed for Text(), while matching uses the trimmed, folded form.
    m_text = text;
    m_foldedText = folded;
    m_filtered = true;
}

QList<int> TCodeSearch::Shown() const
{
    if (m_filtered)
        return m_matches;
    QList<int> all;
    all.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        all.append(i);
    return all;
}

int TCodeSearch::ShownCount() const
{
    return m_filtered ? static_cast<int>(m_matches.size()) : static_cast<int>(m_rows.size());
}

const TCodeRow *TCodeSearch::ShownRow(int place) const
{
    if (place < 0 || place >= ShownCount())
        return nullptr;
    // While filtered, a place is mapped through m_matches: with matches {2, 7}, place 1 gives row
    // 7.
    return &m_rows.at(m_filtered ? m_matches.at(place) : place);
}

TSelection TCodeSearch::SelectionAt(int place) const
{
    const TCodeRow *row = ShownRow(place);
    if (!row)
        return {};
    // An out-of-range place returns an empty TSelection above.
    return {row->Code, row->Name, row->IsGroup()};
}
