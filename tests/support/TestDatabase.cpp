#include "tests/support/TestDatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace TestDatabase {

bool available()
{
    return !qEnvironmentVariableIsEmpty("MARROWFIELD_TEST_PGPORT")
        && !qEnvironmentVariableIsEmpty("MARROWFIELD_TEST_PGPASSWORD");
}

QString port()
{
    return qEnvironmentVariable("MARROWFIELD_TEST_PGPORT");
}

QString user()
{
    return qEnvironmentVariable("MARROWFIELD_TEST_PGUSER", QStringLiteral("ADMIN"));
}

QString password()
{
    return qEnvironmentVariable("MARROWFIELD_TEST_PGPASSWORD");
}

QString sharedName()
{
    return qEnvironmentVariable("MARROWFIELD_TEST_DATABASE", QStringLiteral("TARNBROOK"));
}

QString iniPath()
{
    // Test scripts that give each run a work folder of its own name the file the way the
    // programs find it; older ones wrote it beside the programs.
    for (const char *variable : {"MARROWFIELD_INI", "MARROWFIELD_TEST_INI"}) {
        const QString path = qEnvironmentVariable(variable);
        if (!path.isEmpty())
            return path;
    }
    return QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/statistics.ini");
}

QString connectionString(const QString &database)
{
    return QStringLiteral("DRIVER={KingbaseES 6 ODBC driver};Password=") + password()
        + QStringLiteral(";UID=") + user()
        + QStringLiteral(";MaxVarcharSize=8000;DATABASE=") + database
        + QStringLiteral(";SERVER=127.0.0.1;PORT=") + port() + QStringLiteral(";");
}

QSqlDatabase open(const QString &connectionName, const QString &database)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    db.setDatabaseName(connectionString(database));
    if (!db.isOpen() && !db.open())
        ADD_FAILURE() << "cannot open " << database.toStdString() << ": "
                      << db.lastError().text().toStdString();
    return db;
}

namespace {

// Runs a statement on the server's maintenance database; a statement that may meet a passing
// obstacle gets more attempts before its failure counts.
bool runOnServer(const QString &sql, int attempts = 1)
{
    static QAtomicInt counter;
    const QString conn = QStringLiteral("test-server-%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = open(conn, QStringLiteral("postgres"));
        QSqlQuery query(db);
        for (int attempt = 1; !ok && attempt <= attempts; ++attempt) {
            ok = query.exec(sql);
            if (!ok && attempt < attempts)
                QThread::msleep(200);
        }
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

} // namespace

Scratch::Scratch(const QString &label)
{
    m_name = QStringLiteral("t_%1_%2")
                 .arg(label.toLower(),
                      QUuid::createUuid().toString(QUuid::Id128).left(12));
    const QString templ = qEnvironmentVariable("MARROWFIELD_TEST_TEMPLATE",
                                               QStringLiteral("TARNBROOK_TEMPLATE"));
    m_ok = runOnServer(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(m_name, templ));
}

Scratch::~Scratch()
{
    // FORCE ends our own leftover sessions, but the owner may not end an autovacuum worker that
    // happens to be visiting the database (it runs as no role); such a worker soon moves on.
    if (m_ok)
        runOnServer(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name), 50);
}

} // namespace TestDatabase
