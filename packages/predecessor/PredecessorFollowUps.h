#pragma once

#include "common/SqlQuery.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IProgressSink;

// The follow-up steps of a predecessor receive, run after its commit on the members below the
// package organisation: each step is its own statement (or a few), so a step that fails leaves
// the others done; every failure is kept, with the step's label, for the report.
class TPredecessorFollowUps
{
public:
    TPredecessorFollowUps(QSqlDatabase db, QString orgCode, IProgressSink &progress, int year);

    // Steps 1 to 5: development members, placeholder dues rows, unit positions, the matched
    // leadership entries, party positions.
    void RunBeforeMatching();
    // Step 5 again for the given members (the leadership matching's result), bound as a list.
    void RedoPartyPositions(const QStringList &members);
    // Step 7: numbers the leaders of each organisation and drops D30_TMP.
    void NumberLeaders();

    // How many leadership entries wait for the matching (rows of D30_TMP; 0 without it).
    int UnmatchedLeaders() const;

    const QStringList &steps() const { return m_steps; }
    const QStringList &failures() const { return m_failures; }

private:
    void Step(const QString &label);
    void Run(const QString &sql, const Sql::Params &params = {});
    Sql::Params Subtree() const;
    void DevelopmentMembers();
    void PlaceholderDues();
    void UnitPositions();
    void PartyPositions(const QStringList &members);

    QSqlDatabase m_db;
    QString m_org;
    IProgressSink &m_progress;
    QString m_year;
    QString m_label;
    QStringList m_steps;
    QStringList m_failures;
};
