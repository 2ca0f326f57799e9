#include "tests/common/DataModuleFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The programs log in as the database's owner, an ordinary role. Whatever SQL reaches the
// server through their connection (a fragment that slipped through a check, say), it cannot
// read or write the server's files, run programs there, or make itself more.
using DatabaseRole = DataModuleFixture;

TEST_F(DatabaseRole, TheProgramsConnectionIsAnOrdinaryOwner)
{
    REQUIRE_TEST_DATABASE();
    QSqlQuery query(m_dataModule->ADOConParty());
    ASSERT_TRUE(query.exec(QStringLiteral(
        "SELECT r.rolsuper, r.rolcreaterole, pg_get_userbyid(d.datdba) = current_user, "
        "pg_has_role('pg_read_server_files', 'MEMBER'), pg_has_role('pg_write_server_files', 'MEMBER'), "
        "pg_has_role('pg_execute_server_program', 'MEMBER') "
        "FROM pg_roles r, pg_database d WHERE r.rolname = current_user AND d.datname = current_database()")))
        << query.lastError().text().toStdString();
    ASSERT_TRUE(query.next());
    EXPECT_FALSE(query.value(0).toBool()) << "superuser";
    EXPECT_FALSE(query.value(1).toBool()) << "may create roles";
    EXPECT_TRUE(query.value(2).toBool()) << "does not own the database it works on";
    EXPECT_FALSE(query.value(3).toBool()) << "may read server files";
    EXPECT_FALSE(query.value(4).toBool()) << "may write server files";
    EXPECT_FALSE(query.value(5).toBool()) << "may run server programs";
}

TEST_F(DatabaseRole, CannotReachTheServersFilesOrRaiseItself)
{
    REQUIRE_TEST_DATABASE();
    // A place the server's own user could write to, were it allowed to.
    const QString target = QDir::tempPath() + QStringLiteral("/marrowfield-role-")
        + QUuid::createUuid().toString(QUuid::Id128);
    const struct
    {
        const char *label;
        QString sql;
    } cases[] = {
        {"read a file", QStringLiteral("SELECT pg_read_file('/etc/passwd')")},
        {"read a file as bytes", QStringLiteral("SELECT pg_read_binary_file('/etc/passwd')")},
        {"list a folder", QStringLiteral("SELECT pg_ls_dir('/')")},
        {"copy rows to a file", QStringLiteral("COPY (SELECT USERID, USERPWD FROM PLATUSER) TO '%1'").arg(target)},
        {"copy a file into a table", QStringLiteral("COPY T_DICT_HZ FROM '/etc/passwd'")},
        {"copy rows to a program", QStringLiteral("COPY (SELECT 1) TO PROGRAM 'touch %1'").arg(target)},
        {"export a large object", QStringLiteral("SELECT lo_export(lo_from_bytea(0, 'x'), '%1')").arg(target)},
        {"import a file as a large object", QStringLiteral("SELECT lo_import('/etc/passwd')")},
        {"make itself a superuser", QStringLiteral("ALTER ROLE CURRENT_USER SUPERUSER")},
        {"grant itself the file roles", QStringLiteral("GRANT pg_write_server_files TO CURRENT_USER")},
    };
    QSqlDatabase db = m_dataModule->ADOConParty();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each in a transaction of its own that is rolled back, so that what might succeed
        // leaves nothing behind in the shared database.
        ASSERT_TRUE(db.transaction());
        QSqlQuery query(db);
        EXPECT_FALSE(query.exec(c.sql)) << c.sql.toStdString();
        const QString error = query.lastError().text();
        EXPECT_TRUE(error.contains(QStringLiteral("permission denied"))
                    || error.contains(QStringLiteral("must be superuser"))
                    || error.contains(QStringLiteral("must have admin option")))
            << error.toStdString();
        query.finish();
        db.rollback();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    QFile::remove(target);
}
