#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The seven repairs of the fix-up tool, in the order of its buttons. Four run fixed statements
// against the report tables, three write carried files over an installed copy.
enum class TRepairKind { Sql, Files };

// Where a carried file goes, below the installation folder.
enum class TInstallPart { SystemManager, ReportManager };

struct TCarriedFile
{
    QString resource;      // the name it is carried under (compared without regard to case)
    TInstallPart part;
    QString fileName;      // the file it becomes
    bool executable;       // a program (mode 0755 when the file is new) or a library (0644)
};

struct TRepair
{
    int number;            // 1..7, as on the buttons and on the command line
    QString buttonName;    // the object name of its button
    QString caption;       // without the padding blanks of the button
    TRepairKind kind;
    QStringList statements;       // Sql: run in this order
    QList<TCarriedFile> files;    // Files: written in this order
    QString successText;
    QString explanation;          // what the repair mends and what the user does afterwards
};

const QList<TRepair> &Repairs();
// Null for a number outside 1..7.
const TRepair *RepairNumber(int number);
