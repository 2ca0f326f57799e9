#pragma once

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

// The database that scripts/test.sh starts: a private PostgreSQL cluster reached through the
// same ODBC driver names as the programs use. Tests read its address from the environment and
// log in as the programs do: as the databases' owner, an ordinary role (it may create
// databases, so scratch copies are its own, but it is no superuser).
namespace TestDatabase {

// True when scripts/test.sh (or a developer) exported the MARROWFIELD_TEST_* variables.
bool available();
QString port();
// The role and its password: $MARROWFIELD_TEST_PGUSER (ADMIN when unset) and $MARROWFIELD_TEST_PGPASSWORD.
QString user();
QString password();
// "TARNBROOK": the loaded demo database, shared by all tests; change it only inside a
// transaction that is rolled back.
QString sharedName();
// Path of the statistics.ini the test script wrote for the shared database: $MARROWFIELD_INI,
// else $MARROWFIELD_TEST_INI, else statistics.ini beside the built programs.
QString iniPath();

// The ODBC connection string for a database of the test server, in the programs' own form.
QString connectionString(const QString &database);

// Opens a QODBC connection under the given connection name. Fails the test on error.
QSqlDatabase open(const QString &connectionName, const QString &database);

// A fresh copy of the loaded database, private to one test, dropped by the destructor.
class Scratch
{
public:
    explicit Scratch(const QString &label);
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const QString &name() const { return m_name; }
    bool ok() const { return m_ok; }

private:
    QString m_name;
    bool m_ok = false;
};

} // namespace TestDatabase

// In CI the server is part of the run: its absence fails a test. Elsewhere the test is skipped.
#define REQUIRE_TEST_DATABASE()                                                              \
    do {                                                                                     \
        if (!TestDatabase::available()) {                                                    \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                         \
                GTEST_FAIL() << "the test database is not running (start it with scripts/test.sh)"; \
            GTEST_SKIP() << "no test database; run the suite through scripts/test.sh";       \
        }                                                                                    \
    } while (false)
