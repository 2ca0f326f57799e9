/*
 * Gives each export test a scratch copy of the test database under the connection name
 * "export-test", plus a temporary folder that holds an output folder, a photo tree with two seeded
 * files, and a cache folder that XDG_CACHE_HOME points at for the test's lifetime. Tests build a
 * request with Request, run FullPackageExporter through Export, and then inspect the result with
 * Unpack, OutputFiles, ReadFile and Count. SetUp must finish before any helper is used, because
 * db, out and photos are only filled there. TearDown releases the connection handle, removes the
 * named connection, and then drops the scratch database.
 */
#pragma once

#include "common/SqlQuery.h"
#include "packages/export/FullPackageExport.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/QryXml.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "tests/support/doubles/RecordingProgressSink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// A private copy of the demo county, a photo folder and an output folder of its own, for one
// export test.
class ExportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Subclasses check IsSkipped() after calling this SetUp, so a skip here also stops their
        // own extra setup.
        REQUIRE_TEST_DATABASE();
        ASSERT_TRUE(m_dir.isValid());
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("export"));
        ASSERT_TRUE(m_scratch->ok());
        db = TestDatabase::open(QStringLiteral("export-test"), m_scratch->name());
        // The cache override lasts as long as m_cache, which lets the cancel test check that no
        // working file was left under "cache".
        m_cache = std::make_unique<ScopedEnvironment>("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
        out = path(QStringLiteral("out"));
        photos = path(QStringLiteral("photo"));
        QDir().mkpath(out);
        // These two files are what the upload tests expect to find unpacked: the bureau's org.jpg
        // and one member picture, both below photo path 001/002.
        WriteFile(photos + QStringLiteral("/001/002/org.jpg"), "education bureau");
        WriteFile(photos + QStringLiteral("/001/002/001/MemberPic/QS@0007.jpg"), "member seven");
    }

    void TearDown() override
    {
        // The handle has to be released before removeDatabase, otherwise Qt finds the connection
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("export-test"));
        m_scratch.reset();
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static void WriteFile(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        // A failed ASSERT returns only from this helper, but it still marks a fatal failure, which
        // the subclasses' HasFatalFailure check sees.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray ReadFile(const QString &file)
    {
        QFile f(file);
        // A missing or unreadable file yields an empty array, so a later comparison fails instead
        // of the test stopping here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TFullExportRequest Request(QChar mode, const QString &code, const QString &name) const
    {
        TFullExportRequest request;
        request.mode = mode;
        request.orgCode = code;
        request.orgName = name;
        request.outputFolder = out;
        request.photoRoot = photos;
        // A fixed time makes package names predictable: 2026-12-13 17:30:05 gives the suffix
        // 20261213_173005 that the tests expect.
        request.when = QDateTime(QDate(2026, 12, 13), QTime(17, 30, 5));
        return request;
    }

    TFullExportOutcome Export(const TFullExportRequest &request, IProgressSink *sink = nullptr)
    {
        RecordingProgressSink quiet;
        // Without a sink of its own, progress goes to a local recording sink that nobody reads.
        return FullPackageExporter(db, request).run(sink != nullptr ? *sink : quiet);
    }

    // Unpacks a package into a folder of its own and answers that folder (ending in "/").
    QString Unpack(const QString &package)
    {
        // The counter gives every unpack its own folder (unpacked-1, unpacked-2, and so on), so
        // two packages never mix.
        const QString folder = path(QStringLiteral("unpacked-%1").arg(++m_unpacks)) + QChar(u'/');
        RecordingPrompter prompter;
        EXPECT_TRUE(UnpackArchive(package, folder, ArchivePassword(), prompter));
        return folder;
    }

    // The files of the output folder, hidden ones included.
    QStringList OutputFiles() const
    {
        return QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    int Count(const QString &sql, const Sql::Params &params = {}) const
    {
        TAdoQuery rows = Sql::Open(db, sql, params);
        // Only the first column is read, so the query should yield one value, such as COUNT(*) or
        // a single IVERSION.
        return rows.value(0).toInt();
    }

    QSqlDatabase db;
    QString out;
    QString photos;

private:
    // Declared first, so it is destroyed last, after the environment override and the scratch
    // database.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    std::unique_ptr<ScopedEnvironment> m_cache;
    int m_unpacks = 0;
};
