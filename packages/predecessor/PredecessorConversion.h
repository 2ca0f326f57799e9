#pragma once

#include "common/SqlQuery.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class IProgressSink;

// What the conversion of a predecessor package found and did.
struct TConversionResult
{
    bool cancelled = false;
    int membersBefore = 0;        // A01 rows before the receive
    QStringList receivedMembers;  // A0000 of every member the package brought
    QStringList transferredBack;  // members transferred out and back in on the same day
};

// The conversion of a predecessor package: every table of the list passes through T_TMP,
// where Ashgrove's conventions become this system's, and is merged into T. It runs inside the
// caller's transaction on the caller's connection and lets every failure rise as DatabaseError;
// the caller rolls back. The table names must have passed CheckedPredecessorTables; the
// package's rows are read from the unpacked T.xml, and every value is bound.
class TPredecessorConversion
{
public:
    // tableFile answers the unpacked file of a table (empty when the package has none).
    using TableFile = std::function<QString(const QString &table)>;
    TPredecessorConversion(QSqlDatabase db, TableFile tableFile, QString orgCode, IProgressSink &progress);

    // Answers cancelled (and stops) when the sink is cancelled between two tables.
    TConversionResult Run(const QStringList &tables);

private:
    int Exec(const QString &sql);
    int Exec(const QString &sql, const Sql::Params &extra);
    void RecreateTempTable(const QString &table);
    void ClearOldRows(const QStringList &tables);
    void LoadRows(const QString &table);
    void ApplyRules(const QString &table);
    void Merge(const QString &table);
    void RulesA01();
    void RulesA02();
    void RulesC03();
    void RulesC09();
    void RulesD01();
    void RulesD30();
    void DevelopmentSteps();
    void AfterAllTables();
    void PartyGroups();
    void StatusFixes();
    void Finish();

    QSqlDatabase m_db;
    TableFile m_tableFile;
    QString m_org;
    IProgressSink &m_progress;
    TConversionResult m_result;
};
