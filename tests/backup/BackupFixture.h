/*
 * Test fixture that gives each backup test its own scratch database, a temporary folder, a
 * registry file naming the built bin folder as the server home, a cache folder and a photo tree
 * seeded with four files, one of them in uploadtemp. SetUp's order matters: the scratch copy must
 * exist before config and db point at it, and the environment variables are set before a test runs
 * anything. Tests take snapshots with DatabaseState and TreeState before and after an operation,
 * then compare them, naming mismatching tables through Differences.
 */
#pragma once

#include "backup/TableCounts.h"
#include "common/SqlQuery.h"
#include "common/uPublic.h"
#include "packages/format/archive/FileCompress.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// A private copy of the demo database, a photo folder of its own and a registry file that names
// the built dump and restore programs as the server's, for one test.
class BackupFixture : public ::testing::Test
{
public:
    // Missing parent folders are made first. The ASSERT works because the function returns void; a
    // failed open ends this call and is recorded as a failure of the test.
    static void WriteFile(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        ASSERT_TRUE(m_dir.isValid());
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("backup"));
        ASSERT_TRUE(m_scratch->ok());
        // Starts from the shared settings and changes only the database and the version, so host,
        // port and login stay those of the shared server.
        config = ReadDatabaseConfig(TestDatabase::iniPath());
        config.Database = m_scratch->name();
        // Must match the version key under which WriteRegistry records the server home.
        config.KBVersionNo = QStringLiteral("6.1");
        db = TestDatabase::open(QStringLiteral("backup-test"), m_scratch->name());
        WriteRegistry(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin"));
        // The program's working files land inside the temporary folder, where the tests check that
        // they are gone afterwards.
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        photos = path(QStringLiteral("photo"));
        WriteFile(photos + QStringLiteral("/001/org.jpg"), "top organisation");
        WriteFile(photos + QStringLiteral("/001/MemberPic/QS@0001.jpg"), "member one");
        WriteFile(photos + QStringLiteral("/001/001/org.jpg"), "town");
        WriteFile(photos + QStringLiteral("/001/uploadtemp/x.tmp"), "left by the web application");
    }

    void TearDown() override
    {
        // The handle is released before removeDatabase, since the connection name is still in use
        // while a QSqlDatabase refers to it. The scratch copy goes last.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("backup-test"));
        m_scratch.reset();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void WriteRegistry(const QString &serverHome)
    {
        const QString file = path(QStringLiteral("registry.reg"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every call rewrites the whole file, but only the first sets MARROWFIELD_REGISTRY, so
        // later calls just change the home that the same file names.
        out.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\basesoft\\KingbaseES\\6.1]\n\"home\"=\"");
        out.write(serverHome.toUtf8() + "\"\n");
        out.close();
        if (!m_registry)
            m_registry = std::make_unique<ScopedEnvironment>("MARROWFIELD_REGISTRY", file.toUtf8());
    }

    // A missing or unreadable file reads as empty and hashes like an empty file.
    static QByteArray ReadFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Every business table's rows as one digest per table.
    QMap<QString, QString> DatabaseState() const
    {
        // Each table's rows are cast to text, sorted and joined with '|' before md5, so the digest
        // ignores physical row order. coalesce gives an empty table a fixed digest rather than
        // null.
        QMap<QString, QString> state;
        for (const TTableCount &table : CountBusinessTables(db)) {
            TAdoQuery rows = Sql::Open(db, QStringLiteral("SELECT md5(coalesce(string_agg(t::text, '|' ORDER BY t::text), '')) AS H FROM ")
                                               + table.table + QStringLiteral(" t"));
            state.insert(table.table, rows.value(QStringLiteral("H")).toString());
        }
        return state;
    }

    // The tables whose rows differ between two states, for failure messages.
    static std::string Differences(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
    {
        QStringList names;
        // Walks only a's keys, so a table present only in b is not named.
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (b.value(it.key()) != it.value())
                names << it.key();
        }
        return names.join(QLatin1Char(' ')).toStdString();
    }

    // Every file below the folder with its bytes' digest.
    static QMap<QString, QByteArray> TreeState(const QString &folder)
    {
        QMap<QString, QByteArray> state;
        // Hidden files count too. Keys are paths relative to the folder, so trees compare by
        // content and layout.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            state.insert(QDir(folder).relativeFilePath(file),
                         QCryptographicHash::hash(ReadFile(file), QCryptographicHash::Md5).toHex());
        }
        return state;
    }

    TDatabaseConfig config;
    QSqlDatabase db;
    QString photos;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    std::unique_ptr<ScopedEnvironment> m_registry;
    std::unique_ptr<ScopedEnvironment> m_cache;
};
