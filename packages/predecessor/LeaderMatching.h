#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IPrompter;

// One line of the leadership matching: an entry of D30_TMP (organisation and name) paired with a
// received member of that name and a status of at least '4'.
struct TLeaderCandidate
{
    QString entryOrg;      // D0107 of the entry
    QString entryOrgName;  // its name (任职党组织)
    QString name;          // D3004
    QString sex;           // "男" / "女"
    QString born;          // A0107
    QString idCard;        // A0184
    QString memberId;      // A0000
    QString memberOrgName; // the member's own organisation (所在党组织)
};

// How an import of the matching went.
struct TLeaderMatchOutcome
{
    enum class Result { Imported, NothingChecked, Refused, Failed };
    Result result = Result::NothingChecked;
    QStringList members; // every line's member (the follow-up redoes their party positions)
    QString error;
};

// The logic of TfrmImportUnitMember: the leadership entries the predecessor receive could not
// tie to exactly one member, and the user's choice among the namesakes.
class TLeaderMatching
{
public:
    explicit TLeaderMatching(QSqlDatabase db);

    // The candidate lines, ordered by entry organisation and name. Database errors rise.
    QList<TLeaderCandidate> Candidates() const;

    // The name of the first entry for which two checked lines name different members (two
    // checked namesakes for one entry, wherever they stand in the list); empty when none.
    static QString Conflict(const QList<TLeaderCandidate> &lines, const QList<bool> &checked);

    // Ties every checked line's member to its entry and moves those entries into D30, in one
    // transaction; the matched members travel as a bound list. Refuses two checked namesakes
    // for one entry (name + " 只能选择一个"), does nothing without a checked line, and reports a
    // failure through the prompter with nothing changed.
    TLeaderMatchOutcome Import(const QList<TLeaderCandidate> &lines, const QList<bool> &checked, IPrompter &prompter);

private:
    QSqlDatabase m_db;
};
