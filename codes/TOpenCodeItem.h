#pragma once

#include "codes/TCodeSearch.h"
#include "codes/TOpenCode.h"
#include "codes/TSelection.h"

#include "common/AdoQuery.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One code table loaded with one demand: the code query, the frequently used query, the tree
// built from the codes and the picker's quick search over them. Made and kept by TOpenCodeTree.
class TOpenCodeItem
{
public:
    // The queries' texts are fixed here; table must already be checked against the live
    // database (TOpenCodeTree does so). orgPrefix is used for the organisation table only.
    TOpenCodeItem(const QString &connectionName, const QString &table, const QString &demand,
                  const QString &filter, const QString &orgPrefix = QString());
    TOpenCodeItem(const TOpenCodeItem &) = delete;
    TOpenCodeItem &operator=(const TOpenCodeItem &) = delete;

    // The code rows of the last load in query order (CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING,
    // CODE_LEAF); empty after a failed one.
    const QList<TCodeRow> &CodeRows() const { return m_rows; }
    // Changes with every load (and no two loads of any items share a value), so that what is
    // built from the rows can tell when it is stale.
    quint64 Generation() const { return m_generation; }
    TOpenCode &Code() { return m_code; }
    const TOpenCode &Code() const { return m_code; }
    QString TableName() const { return m_table; }
    QString Demand() const { return m_demand; }
    // The demand's SQL fragment as appended, "$" already replaced by the table name.
    QString Filter() const { return m_filter; }
    bool IsOrganisation() const;

    // Reloads the code rows and rebuilds the tree (which notifies the bound views). Database
    // errors rise as DatabaseError; the tree is then empty. Both loads run read only.
    // Organisations get the pinyin initials of their names here (PinyinInitials over T_DICT_HZ),
    // as the code sets store theirs, so the quick search finds them by initials too.
    void OpenCodes();
    // Reopens the frequently used codes. Database errors rise as DatabaseError.
    void OpenFrequence();

    // The frequently used codes in slot order, only codes still in the loaded set and never a
    // grouping code.
    QList<TSelection> FrequentCodes();

    // The quick search over the code query's rows, taken afresh after every reload.
    TCodeSearch &Search();
    // Switches off what an earlier search left on.
    void SwitchOffSearch();

    // Records that the choice was made from this set under this demand, among the frequently
    // used codes (CodeFrequence::RememberUse on the set's own connection), and answers the slot.
    // A grouping code is never remembered: -1. Errors rise as DatabaseError. The list shown
    // changes with the next OpenFrequence.
    int RememberUse(const TSelection &choice);

private:
    QString m_table;
    QString m_demand;
    QString m_filter;
    QString m_connectionName;
    QString m_codeSql;          // with '?' marks for m_codeValues, in order
    QStringList m_codeValues;
    QList<TCodeRow> m_rows;
    quint64 m_generation = 0;
    QString m_frequenceSql;     // with '?' marks for the table and the demand
    QList<TSelection> m_frequence; // the stored list of the last load, in slot order
    TAdoQuery m_pinyinQuery;
    QHash<QString, QString> m_spellings; // organisation code -> initials of its name
    TOpenCode m_code;
    TCodeSearch m_search;
};
