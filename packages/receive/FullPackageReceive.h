#pragma once

#include "common/OdbcBulk.h"
#include "packages/receive/ReceiveReport.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IProgressSink;
class TChosenPackage;
class TQryXml;
template <typename T>
class TBoundedQueue;

enum class TReceiveOutcome { Done, Failed, Cancelled };

// The receive of a full package: an upload (type "0") from a subordinate organisation or a
// return (type "1") from the superior, into the live tables of 'db'.
//
// It runs inside the transaction the caller began and neither commits nor rolls back: the
// caller writes the version row in the same transaction and ends it. Its working tables are
// the session's own temporary tables (A01_TMP1, A01_TMP, A01_TMP2 and T + suffix), so two
// receives at once never see each other's rows, and a killed process leaves none behind.
// Names reach SQL text only after the content checks (PackageChecks.h) and the live catalogue;
// the package organisation goes in as a bound value, and its subtree is "code = O or code LIKE
// O.%".
class TFullPackageReceive
{
public:
    TFullPackageReceive(const TChosenPackage &package, QSqlDatabase db, IProgressSink &progress);

    // The whole receive up to the merge. Failed: ErrorText() says why.
    TReceiveOutcome Run();
    QString ErrorText() const { return m_error; }

    // Per table, how many rows were removed from and added to the live tables; filled by Run.
    const QHash<QString, qint64> &Removed() const { return m_removed; }
    const QHash<QString, qint64> &Added() const { return m_added; }
    // The organisation codes whose photos the package carries (read before the commit).
    const QStringList &PhotoOrgCodes() const { return m_photoOrgs; }
    // Drops the temporary tables (also done by the server when the session ends).
    void DropTempTables();

private:
    struct Template
    {
        QString Table;         // package table (as the live catalogue spells it in upper case)
        QString Target;        // where its rows go
        QStringList Columns;   // live column names, in package order
        QList<int> Fields;     // package field index per column
        QList<bool> NotText;   // per column
        int CodeColumn = -1;   // D0107 of D01 rows: checked before it is written
        OdbcBulk::TextRows Pending{0}; // rows read and not yet handed on (the reading thread's)
    };
    struct ReadPiece;

    bool Upload() const;
    QString TempName(const QString &table) const;
    int Exec(const QString &sql, const QString &countAs = QString());
    void CreateTempTables();
    void PrepareInsertTemplates();
    void DelOldDate();
    void DelOldRetrunDate();
    TReceiveOutcome ReadOrganisations(bool a01, bool steps);
    void ReadAhead(bool a01, TBoundedQueue<ReadPiece> &queue);
    bool ReadTableRows(int index, int org, TBoundedQueue<ReadPiece> &queue, QString *error);
    // The message for the first of organisations 0 .. lastOrg whose data file is there and
    // malformed; empty when there is none.
    QString MalformedDataFile(int lastOrg);
    bool Flush(const Template &t, const OdbcBulk::TextRows &rows);
    void AfterTableRows();
    void RemoveDuplicateRows(const QString &table);
    void RenewGuids();
    void DealOldPersonData();
    void MergeTempTables();
    void MergeReturn();
    void ReadPhotoOrgs();
    bool TempTableExists(const QString &name) const;
    bool Cancelled();

    const TChosenPackage &m_package;
    TQryXml &m_reader;
    QSqlDatabase m_db;
    IProgressSink &m_progress;
    QString m_error;
    QString m_org;
    QStringList m_tables;          // package tables (upper case), in package order
    QList<Template> m_templates;   // in package order; A01 first for a return
    QStringList m_temps;           // temporary tables made
    QHash<QString, qint64> m_removed;
    QHash<QString, qint64> m_added;
    QStringList m_photoOrgs;
    int m_step = 0;
    int m_failedOrg = -1; // the organisation being read when the last fault arose
    qint64 m_writeNs = 0; // time spent writing rows since the last phase ended
    QHash<QString, qint64> m_writeNsByTable;
};
