#pragma once

#include "tests/support/TestDatabase.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A statistics.ini for the test server (or for settings a test spoils on purpose), written by
// the programs' own settings writer, so it holds exactly what an installation's file holds.
struct TestSettings
{
    QString server = QStringLiteral("127.0.0.1");
    QString port = TestDatabase::port();
    QString user = TestDatabase::user();
    QString password = TestDatabase::password();
    QString database = TestDatabase::sharedName();
    QString versionType = QStringLiteral("vtSingle");

    // dir/statistics.ini; empty when a value cannot be stored (the scrambled password may not
    // fit in an INI line) or the file cannot be written.
    QString write(const QTemporaryDir &dir) const;
    QString writeTo(const QString &path) const;
};

// The environment for a program a test starts: the test's own, with MARROWFIELD_INI naming the
// given settings file, or without MARROWFIELD_INI when none is given, so the program reads the
// statistics.ini beside itself (not the file the test script made for the whole run).
QProcessEnvironment ProgramEnvironment(const QString &iniPath = QString());
