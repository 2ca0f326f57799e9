#pragma once

#include "codes/TSelection.h"

#include <QHash>
#include <QList>
#include <QString>

// One row of a code query as the search sees it.
struct TCodeRow
{
    QString Code;
    QString SupCode;
    QString Name;     // CODE_ABR2
    QString Spelling; // CODE_SPELLING: the pinyin initials of the name
    QString Leaf;     // CODE_LEAF

    bool IsGroup() const { return Leaf == QLatin1String("0"); }
};

// The quick search of the code picker over rows already fetched: a row matches when its code,
// its name or its pinyin initials contain the typed text, letters compared without regard to
// case. The text is taken literally (no wildcards, quotes are plain characters). The keys are
// folded once when the rows are taken, and a text that extends the previous one searches only
// the previous matches, so a keystroke never goes back to the server or over the whole set.
class TCodeSearch
{
public:
    // Takes the rows of a load of that generation and switches the search off. A row without
    // stored initials takes those spellings gives for its code (the organisations, whose table
    // stores none).
    void Load(const QList<TCodeRow> &rows, quint64 generation,
              const QHash<QString, QString> &spellings = {});
    // The generation of the load the rows were taken from (0 before the first Load).
    quint64 Generation() const { return m_generation; }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    const TCodeRow &Row(int index) const { return m_rows.at(index); }

    // An empty (or blank) text switches the search off: every row shows again.
    void SetText(const QString &text);
    void Clear() { SetText(QString()); }
    QString Text() const { return m_text; }
    bool Filtered() const { return m_filtered; }

    // Indexes of the rows shown, in query order: the matches while filtered, else every row.
    QList<int> Shown() const;
    int ShownCount() const;
    // The row shown at that place; nullptr out of range.
    const TCodeRow *ShownRow(int place) const;
    // The selection a shown row gives; a grouping code keeps its flag, so confirming refuses it.
    TSelection SelectionAt(int place) const;

private:
    struct Keys
    {
        QString code;
        QString name;
        QString spelling;
    };

    QList<TCodeRow> m_rows;
    QList<Keys> m_keys; // folded (lower-case) forms of the searched columns, one per row
    QList<int> m_matches;
    QString m_text;
    QString m_foldedText;
    bool m_filtered = false;
    quint64 m_generation = 0;
};
