/*
 * Shared setup for the incremental-package tests. SetUp makes two scratch database copies, opens
 * them under fixed connection names and creates the photo and output folders inside a temporary
 * directory. It also seeds the version table so the superior holds kOrg at 100, while the sender
 * has neither a version row nor change-log entries. Static helpers write plain files and a type
 * "5" info.xml, read query results back as sorted text, and run statements. AddChange adds
 * change-log rows to the sender. TearDown gives up the database handles before removing the
 * connections, and only then drops the scratch copies.
 */
#pragma once

#include "common/SqlQuery.h"
#include "metadata/StructureDBManager.h"
#include "packages/format/datafile/QryXml.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// Two private copies of the demo county: the sending organisation's database and its
// superior's, which already holds the full data (a full package was received earlier), each
// with a photo folder of its own.
class IncrementFixture : public ::testing::Test
{
public:
    // The package organisation. It is also the key of the INCREMENTVERSION rows both databases are
    // seeded with.
    static inline const QString kOrg = QStringLiteral("001.002");

    static void WriteFile(const QString &file, const QByteArray &bytes)
    {
        // Parent folders are created first, so a path like
        // superior-photo/001/002/001/MemberPic/x.jpg can be written in one call. Truncate replaces
        // any earlier contents.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        // ASSERT inside a void helper returns from WriteFile only, so the calling test carries on
        // after recording the failure.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    // A type "5" package's info.xml in 'folder' (made if missing): the package organisation,
    // whether photos and organisation life travel, and the version when one is given.
    static void WriteIncrementInfo(const QString &folder, bool photos, bool orgLife, const QString &version = {})
    {
        QDir().mkpath(folder);
        TQryXml info(true);
        info.SetPath(folder + u'/', QString());
        info.SetInfo(QStringLiteral("orgcode"), kOrg);
        info.SetInfo(QStringLiteral("outtype"), QStringLiteral("5"));
        info.SetInfo(QStringLiteral("outphoto"), photos ? QStringLiteral("1") : QStringLiteral("0"));
        info.SetInfo(QStringLiteral("outorglife"), orgLife ? QStringLiteral("1") : QStringLiteral("0"));
        // IVERSION is written only when a version is given, so a package can also be built without
        // one.
        if (!version.isEmpty())
            info.SetInfo(QStringLiteral("IVERSION"), version);
        ASSERT_TRUE(info.SaveInfo());
    }
    static QByteArray ReadFile(const QString &file)
    {
        QFile in(file);
        // A missing or unreadable file reads as the marker "<missing>", so a comparison fails
        // showing that marker rather than matching empty bytes.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    // Every row of the statement as text, sorted; NULL and the empty text read alike, because
    // the package files do not tell them apart.
    static QStringList Rows(const QSqlDatabase &db, const QString &sql, const Sql::Params &params = {})
    {
        QSqlQuery query(db);
        query.prepare(sql);
        // Parameter names are given without the colon: {"O", kOrg} binds :O.
        for (const auto &[name, value] : params)
            query.bindValue(u':' + name, value);
        // EXPECT rather than ASSERT, so a failing statement is recorded with its SQL and the
        // helper still returns, with no rows.
        EXPECT_TRUE(query.exec()) << sql.toStdString();
        QStringList rows;
        while (query.next()) {
            QStringList values;
            // Columns are joined with '|'. For example, the row ('QS^0007', '201301') becomes
            // "QS^0007|201301", and a NULL column converts to empty text.
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows << values.join(u'|');
        }
        // Sorting makes two results compare equal whatever order the database returns rows in.
        rows.sort();
        return rows;
    }
    static QString Value(const QSqlDatabase &db, const QString &sql, const Sql::Params &params = {})
    {
        const QStringList rows = Rows(db, sql, params);
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
    }
    static void Exec(const QSqlDatabase &db, const QString &sql, const Sql::Params &params = {})
    {
        Sql::Exec(db, sql, params);
    }

protected:
    void SetUp() override
    {
        REQUIRE_TEST_DATABASE();
        ASSERT_TRUE(m_dir.isValid());
        // Held by pointer so it is created only after the directory check passes. Being declared
        // after m_dir, it is destroyed before the directory.
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        m_senderCopy = std::make_unique<TestDatabase::Scratch>(QStringLiteral("incr_sender"));
        m_superiorCopy = std::make_unique<TestDatabase::Scratch>(QStringLiteral("incr_superior"));
        ASSERT_TRUE(m_senderCopy->ok());
        ASSERT_TRUE(m_superiorCopy->ok());
        // The connection names differ from the scratch database names; TearDown removes these two
        // connection names.
        sender = TestDatabase::open(QStringLiteral("incr-sender"), m_senderCopy->name());
        superior = TestDatabase::open(QStringLiteral("incr-superior"), m_superiorCopy->name());
        senderPhotos = path(QStringLiteral("sender-photo"));
        superiorPhotos = path(QStringLiteral("superior-photo"));
        out = path(QStringLiteral("out"));
        QDir().mkpath(out);
        // The sender starts from no version row; its superior knows the sender at 100.
        Exec(sender, QStringLiteral("DELETE FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}});
        Exec(sender, QStringLiteral("DELETE FROM increment"));
        Exec(superior, QStringLiteral("DELETE FROM INCREMENTVERSION WHERE D0107 = :O"), {{QStringLiteral("O"), kOrg}});
        // The superior is seeded at 100, so a package of version 100 is the one it accepts next.
        Exec(superior, QStringLiteral("insert into INCREMENTVERSION values (:O, 100)"), {{QStringLiteral("O"), kOrg}});
        // The table structure is read from the sender and shared by the exports in the round-trip
        // tests.
        structure = TStructureDBManager(sender).LoadStructure();
        ASSERT_TRUE(structure);
    }

    void TearDown() override
    {
        // The handles are cleared first, because Qt's removeDatabase warns that the connection is
        // still in use while a QSqlDatabase copy of it is alive. The scratch copies are dropped
        // only after both connections are gone.
        sender = QSqlDatabase();
        superior = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("incr-sender"));
        QSqlDatabase::removeDatabase(QStringLiteral("incr-superior"));
        m_senderCopy.reset();
        m_superiorCopy.reset();
    }

    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }

    // The tests pass type as "member", "fee", "org", "life" or "pic". Member, meeting and dues
    // period are optional and go through Sql::Text. The deleted flag defaults to "0".
    void AddChange(const QString &type, const QString &org, const QString &member = {},
                   const QString &life = {}, const QString &fee = {}, const QString &deleted = QStringLiteral("0"))
    {
        Exec(sender, QStringLiteral("INSERT INTO increment (INCTYPE, D0107, A0000, DLIFECODE, C0421, DELTAG) VALUES (:T, :O, :M, :L, :F, :D)"),
             {{QStringLiteral("T"), type}, {QStringLiteral("O"), org}, {QStringLiteral("M"), Sql::Text(member)},
              {QStringLiteral("L"), Sql::Text(life)}, {QStringLiteral("F"), Sql::Text(fee)}, {QStringLiteral("D"), deleted}});
    }

    QSqlDatabase sender;
    QSqlDatabase superior;
    QString senderPhotos;
    QString superiorPhotos;
    QString out;
    std::shared_ptr<TOpenStructure> structure;
    // Shared by every step of a test. The recordings accumulate, so tests clear the prompter
    // before a step whose messages they check alone.
    RecordingPrompter prompter;
    RecordingProgressSink progress;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnvironment> m_cache;
    std::unique_ptr<TestDatabase::Scratch> m_senderCopy;
    std::unique_ptr<TestDatabase::Scratch> m_superiorCopy;
};
