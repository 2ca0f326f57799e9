// Manifest-headed packages written and read through the real archiver.

#include "packages/manifest/ManifestPackage.h"

#include "packages/format/datafile/PackageHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The same password is used for packing and unpacking; Archiver takes a different one for the
// wrong-password case.
const QString kPassword = u"Kq4#Tz8!Mw2&Rb6%"_s;

// Builds an archiver from the program path given at build time by QZV_PROGRAM, plus the password.
TManifestArchiver Archiver(const QString &password = kPassword)
{
    TManifestArchiver archiver;
    archiver.program = QStringLiteral(QZV_PROGRAM);
    archiver.password = password;
    return archiver;
}

// Parent folders are created first. The result is true only when the whole array was written.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so comparing against a missing file
    // sees no bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ManifestPackageTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // A data folder with one file per table and a manifest listing them.
    QString DataFolder(const QStringList &tables)
    {
        // m_folders gives every call a fresh folder (data-1, data-2, ...), because packing removes
        // the files it adds. Each table file holds "<rows of NAME>", so every table's content can
        // be checked after unpacking.
        const QString folder = Path(u"data-%1"_s.arg(++m_folders));
        for (const QString &table : tables)
            EXPECT_TRUE(WriteFile(folder + u'/' + table + u".xml"_s, "<rows of " + table.toUtf8() + ">"));
        return folder;
    }

    TPackageInfo Info(const QStringList &tables)
    {
        TPackageInfo info;
        info.SetOrgName(u"上级党委"_s);
        info.SetOrgCode(u"001.002"_s);
        info.SetDataType(u"信息体系结构"_s);
        info.SetSendDate(u"2013.03.01"_s);
        info.SetTables(tables);
        return info;
    }

    // The manifest lists exactly the tables whose files are written.
    bool Send(const QString &target, const QStringList &tables, QString *error = nullptr,
              const TManifestArchiver &archiver = Archiver())
    {
        TPackageInfo info = Info(tables);
        return WriteManifestPackage(target, info, DataFolder(tables), archiver, nullptr, error);
    }

    QTemporaryDir m_dir;
    int m_folders = 0;
};

TEST_F(ManifestPackageTest, RoundTripKeepsManifestAndEveryFile)
{
    const QStringList tables{u"OS_TABLE"_s, u"OS_FIELD"_s, u"KZ91"_s};
    const QString target = Path(u"out/上级_002_信息体系结构_2013.03.01.rar"_s);
    const QString folder = DataFolder(tables);
    TPackageInfo info = Info(tables);
    QString error;
    ASSERT_TRUE(WriteManifestPackage(target, info, folder, Archiver(), nullptr, &error)) << error.toStdString();

    // The archiver takes the added files away, and only the package stays in the target folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    // Hidden entries and folders are listed too, so any leftover working file or folder beside the
    // package would make this fail.
    EXPECT_EQ(QDir(Path(u"out"_s)).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(target).fileName()});

    TReceivedPackage package;
    ASSERT_TRUE(package.Open(target)) << package.ErrorText().toStdString();
    EXPECT_EQ(package.Info().DataType(), u"信息体系结构"_s);
    EXPECT_EQ(package.Info().OrgCode(), u"001.002"_s);
    EXPECT_EQ(package.Info().Tables(), tables);
    // After Unpack, TableFile finds a listed table whatever its case and gives an empty path for a
    // table that is not listed.
    ASSERT_TRUE(package.Unpack(Archiver(), nullptr)) << package.ErrorText().toStdString();
    for (const QString &table : tables)
        EXPECT_EQ(ReadFile(package.TableFile(table)), "<rows of " + table.toUtf8() + ">");
    EXPECT_EQ(package.TableFile(u"os_table"_s), package.TableFile(u"OS_TABLE"_s));
    EXPECT_TRUE(package.TableFile(u"A01"_s).isEmpty());

    // The working folder is private and goes with the package object.
    const QString work = package.Folder();
    EXPECT_TRUE(QFileInfo(work).isDir());
    package.Open(target);
    // Opening again with Open(target) removed the earlier working folder.
    EXPECT_FALSE(QFileInfo(work).exists());
}

TEST_F(ManifestPackageTest, SendingAgainReplacesThePackageWhole)
{
    const QString target = Path(u"p.rar"_s);
    ASSERT_TRUE(Send(target, {u"OS_TABLE"_s, u"OS_FIELD"_s}));
    ASSERT_TRUE(Send(target, {u"OS_LOOKUP"_s}));
    TReceivedPackage package;
    ASSERT_TRUE(package.Open(target));
    EXPECT_EQ(package.Info().Tables(), QStringList{u"OS_LOOKUP"_s});
    ASSERT_TRUE(package.Unpack(Archiver(), nullptr)) << package.ErrorText().toStdString();
    // Only the second send's file is present, so nothing from the first package survives.
    EXPECT_EQ(QDir(package.Folder()).entryList(QDir::Files), QStringList{u"OS_LOOKUP.xml"_s});
}

TEST_F(ManifestPackageTest, AFailedSendLeavesTheOldPackage)
{
    const QString target = Path(u"p.rar"_s);
    ASSERT_TRUE(Send(target, {u"OS_TABLE"_s}));
    const QByteArray before = ReadFile(target);

    TManifestArchiver missing = Archiver();
    // An archiver program that cannot be started gives a fixed message.
    missing.program = Path(u"no-such-archiver"_s);
    QString error;
    EXPECT_FALSE(Send(target, {u"OS_FIELD"_s}, &error, missing));
    EXPECT_EQ(error, u"压缩文件失败，请重试！"_s);

    // An archiver that fails after starting ("-df" on an empty folder makes nothing to add).
    TPackageInfo info = Info({u"OS_FIELD"_s});
    const QString empty = Path(u"empty"_s);
    QDir().mkpath(empty);
    // Here the archiver starts but packs nothing, and its own failure comes back as an error with
    // the "错误：" prefix.
    EXPECT_FALSE(WriteManifestPackage(target, info, empty, Archiver(), nullptr, &error));
    EXPECT_TRUE(error.startsWith(u"错误："_s)) << error.toStdString();

    // After both failures the old package is unchanged byte for byte, and no ".send-*" working
    // folder is left beside it.
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QStringList{u".send-*"_s}, QDir::Dirs | QDir::Hidden),
              QStringList());
}

TEST_F(ManifestPackageTest, OnlyATrailingRarIsTakenOffAName)
{
    // Only a final ".rar", in any case, is treated as the extension. For example "/x/a.RAR" gives
    // file "/x/a.rar" and base "/x/a", while "/x/a.rar.old" keeps its name and gets ".rar"
    // appended.
    const struct { QString chosen, file, base; } cases[] = {
        {u"/x/a.rar"_s, u"/x/a.rar"_s, u"/x/a"_s},
        {u"/x/a.RAR"_s, u"/x/a.rar"_s, u"/x/a"_s},
        {u"/x/a"_s, u"/x/a.rar"_s, u"/x/a"_s},
        {u"/x/a.rar.old"_s, u"/x/a.rar.old.rar"_s, u"/x/a.rar.old"_s},
        {u"/x/a.xml"_s, u"/x/a.xml.rar"_s, u"/x/a.xml"_s},
        {u"/x/a.b.rar"_s, u"/x/a.b.rar"_s, u"/x/a.b"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PackageFilePath(c.chosen), c.file) << c.chosen.toStdString();
        EXPECT_EQ(PackageBaseName(c.chosen), c.base) << c.chosen.toStdString();
    }
}

TEST_F(ManifestPackageTest, DamagedOrForeignPackagesAreRefused)
{
    const QString target = Path(u"p.rar"_s);
    ASSERT_TRUE(Send(target, {u"OS_TABLE"_s, u"OS_FIELD"_s}));
    const QByteArray good = ReadFile(target);
    // As read here, the package starts with a 4-byte little-endian manifest length, then the
    // manifest, then the archive bytes.
    const qint64 manifestLength = qFromLittleEndian<quint32>(good.constData());

    {   // a wrong password
        TReceivedPackage package;
        ASSERT_TRUE(package.Open(target));
        EXPECT_FALSE(package.Unpack(Archiver(u"another password"_s), nullptr));
        // A failed Unpack leaves no working folder behind.
        EXPECT_TRUE(package.Folder().isEmpty());
        EXPECT_FALSE(package.ErrorText().isEmpty());
    }
    {   // the archive's bytes damaged
        QByteArray damaged = good;
        // Every seventh byte is XORed with 0x5a, from 40 bytes into the archive to 30 bytes before
        // the end, so the start and end of the archive stay intact.
        for (qint64 i = 4 + manifestLength + 40; i < damaged.size() - 30; i += 7)
            damaged[i] = char(damaged[i] ^ 0x5a);
        const QString path = Path(u"damaged.rar"_s);
        ASSERT_TRUE(WriteFile(path, damaged));
        TReceivedPackage package;
        ASSERT_TRUE(package.Open(path));
        EXPECT_FALSE(package.Unpack(Archiver(), nullptr));
    }
    {   // the archive cut short inside its entries
        const QString path = Path(u"short.rar"_s);
        // This keeps the manifest and half of the archive. For a 1000-byte file with a 100-byte
        // manifest, 4 + 100 + 896/2 = 552 bytes remain.
        ASSERT_TRUE(WriteFile(path, good.left(4 + manifestLength + (good.size() - 4 - manifestLength) / 2)));
        TReceivedPackage package;
        ASSERT_TRUE(package.Open(path));
        EXPECT_FALSE(package.Unpack(Archiver(), nullptr));
    }
    {   // no archive at all after the manifest, and a file too short for a manifest
        const QString noArchive = Path(u"manifest-only.rar"_s);
        // Open only needs the manifest, so it succeeds; Unpack fails because no archive follows.
        ASSERT_TRUE(WriteFile(noArchive, good.left(4 + manifestLength)));
        TReceivedPackage package;
        ASSERT_TRUE(package.Open(noArchive));
        EXPECT_FALSE(package.Unpack(Archiver(), nullptr));
        const QString tiny = Path(u"tiny.rar"_s);
        ASSERT_TRUE(WriteFile(tiny, "ab"));
        // Two bytes are fewer than the 4-byte length prefix, so Open fails with
        // InvalidPackageText. A file that does not exist also fails to open.
        EXPECT_FALSE(package.Open(tiny));
        EXPECT_EQ(package.ErrorText(), InvalidPackageText());
        EXPECT_FALSE(package.Open(Path(u"missing.rar"_s)));
    }
}

TEST_F(ManifestPackageTest, EveryListedTableMustArriveAndNameNoPath)
{
    // The manifest lists a table the archive does not hold.
    const QString target = Path(u"p.rar"_s);
    TPackageInfo info = Info({u"OS_TABLE"_s, u"OS_FIELD"_s});
    // Writing succeeds even though OS_FIELD has no file; the gap is found only at Unpack, whose
    // error names the missing table.
    ASSERT_TRUE(WriteManifestPackage(target, info, DataFolder({u"OS_TABLE"_s}), Archiver(), nullptr, nullptr));
    TReceivedPackage package;
    ASSERT_TRUE(package.Open(target));
    EXPECT_FALSE(package.Unpack(Archiver(), nullptr));
    EXPECT_TRUE(package.ErrorText().contains(u"OS_FIELD"_s)) << package.ErrorText().toStdString();

    // A table name that would be a path is refused before anything is unpacked.
    TPackageInfo hostile = Info({u"../OS_TABLE"_s});
    // Writing also accepts the table name "../OS_TABLE"; only Unpack refuses it.
    ASSERT_TRUE(WriteManifestPackage(target, hostile, DataFolder({u"OS_TABLE"_s}), Archiver(), nullptr, nullptr));
    ASSERT_TRUE(package.Open(target));
    EXPECT_FALSE(package.Unpack(Archiver(), nullptr));
}

} // namespace
