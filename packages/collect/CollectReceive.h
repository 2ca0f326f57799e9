#pragma once

#include "packages/increment/ReceiveEnding.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class IPrompter;
class IProgressSink;

// The two windows that receive a collection package differ only in their table list and in
// how far they adjust a party group's rows.
enum class TCollectVariant {
    ReceiveWindow, // the package receive window (type "9"): every table, every adjustment
    ImportCollect  // TfrmImportCollect: the shorter list, a party group's A01 only
};

struct TCollectReceiveRequest
{
    QString workFolder; // the unpacked package: info.txt, T.xml files, picture/
    QString orgCode;    // line 2 of info.txt
    QString photoRoot;  // the web application's photo folder
    TCollectVariant variant = TCollectVariant::ReceiveWindow;
    // Runs every check and every statement, then rolls the transaction back instead of
    // committing and writes no file: the outcome says what a receive would have done.
    bool checkOnly = false;
};

// ok, cancelled, error and the files (photos) as TReceiveEnding.
struct TCollectReceiveOutcome : TReceiveEnding
{
    int membersReceived = 0;
    int membersSkipped = 0; // already known by name, birth date and sex
    QMap<QString, qint64> rowsInserted; // per live table
};

// The collection tables of a variant, in processing order (A01 first).
QStringList CollectionTables(TCollectVariant variant);

// Receives a collection package in one transaction through temporary tables T_CJTMP: the rows
// of each table file, columns matched by name (without regard to case; unknown ones skipped);
// members the database already knows are dropped with all their rows; a party group's members
// go to its parent branch; sort numbers follow the branch's highest one. Photos are copied
// after the commit. Answers 1 after "接收完成！", -1 after a message (silently when cancelled).
// Checked only, a receive that would succeed says nothing and answers 1.
int ReceiveCollectionPackage(const TCollectReceiveRequest &request, const QSqlDatabase &db,
                             IProgressSink &progress, IPrompter &prompter,
                             TCollectReceiveOutcome *outcome = nullptr);
