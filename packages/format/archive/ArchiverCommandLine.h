#pragma once

#include "common/CommandLine.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The archiver "qzv.qzv" is started hidden (common/CommandLine.h) with the command lines the
// system builds, among them "-hp<password>". On Linux every user can read a program's command
// line in the process list; the archiver reads a bare "-hp" as "the password is in
// QZV_PASSWORD", an environment only its owner can read.

// The setup for RunHidden that does this: for the archiver, every "-hp<password>" becomes "-hp"
// and the password goes into QZV_PASSWORD; no other program gets a QZV_PASSWORD from us.
void PrepareArchiverStart(const QString &programPath, QStringList &arguments,
                          QProcessEnvironment &environment);

// Runs one of the archiver's command lines hidden, with that setup, and answers how it ended:
// a caller takes the work as done only when it succeeded() and the file it should make exists.
ProgramOutcome RunArchiver(const QString &CommandLine, const ProgramLimits &limits = {});
