/*
 * Checks two things: how the photo folder is looked up from a registry file, and which photo files
 * TQryXml::SaveOrg copies into a package. ScopedRegistry writes a .reg text file into its own
 * temporary directory and points MARROWFIELD_REGISTRY at it. When it is destroyed, it puts the
 * variable back as it was. Each lookup case builds a new ScopedRegistry, so PhotoFolderLookup and
 * PhotoFolder see only that case's keys. The copy test builds one photo tree that holds a
 * sub-organisation folder, a stray file and two symbolic links, then compares every file below
 * each package folder.
 */
#include "tests/packages/datafile/DatafileTestSupport.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/format/datafile/QryXml.h"

#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// The two uninstall keys in the bracketed form a .reg file uses. The cases expect the first key to
// be looked up before the second.
const QString kFirstKey = QStringLiteral(
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}_is1]");
const QString kSecondKey = QStringLiteral(
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "{5F4E3D2C-1B0A-4987-A6B5-C4D3E2F1A0B9}_is1]");
// Appended to each found InstallLocation to give the expected result; with "/opt/装", which has no
// trailing "/", the lookup inserts one and gives "/opt/装/" + kPhoto.
const QString kPhoto = QStringLiteral("qrlService/applications/qrlWeb.war/photo");

// "/a/" as an expandable string: UTF-16LE bytes with the closing NUL, in hex.
const QString kExpandableA = QStringLiteral("\"InstallLocation\"=hex(2):2f,00,61,00,2f,00,00,00");

// Builds a plain string value line for the registry file; for example, plain("/a/") gives
// "InstallLocation"="/a/".
QString plain(const QString &folder)
{
    return QStringLiteral("\"InstallLocation\"=\"%1\"").arg(folder);
}

// Points the registry layer at a file of our own for the life of the object.
class ScopedRegistry
{
public:
    // Saves the old value and whether the variable was set before overwriting it, so the
    // destructor can restore either state.
    explicit ScopedRegistry(const QStringList &lines)
        : m_old(qgetenv("MARROWFIELD_REGISTRY")), m_hadOld(qEnvironmentVariableIsSet("MARROWFIELD_REGISTRY"))
    {
        const QString path = m_dir.filePath(QStringLiteral("registry.reg"));
        // A header line and CRLF line ends, with a CRLF after the last line as well. An empty list
        // still yields a valid file with no keys.
        writeBytes(path, (QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n")
                          + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
                             .toUtf8());
        qputenv("MARROWFIELD_REGISTRY", QFile::encodeName(path));
    }
    ~ScopedRegistry()
    {
        // m_hadOld separates an unset variable from one set to an empty value. Without it, an
        // unset variable would come back set to an empty value.
        if (m_hadOld)
            qputenv("MARROWFIELD_REGISTRY", m_old);
        else
            qunsetenv("MARROWFIELD_REGISTRY");
    }
    // Copying is deleted so that only one object ever restores the variable.
    ScopedRegistry(const ScopedRegistry &) = delete;
    ScopedRegistry &operator=(const ScopedRegistry &) = delete;

private:
    // Holds registry.reg. The destructor body restores the variable before this member removes the
    // directory.
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace

// A 32-bit process on 64-bit Windows reads plain strings, the first key first; every other
// process reads both keys, a value under the second replacing the first's.
TEST(PhotoFolder, LooksUpBothUninstallKeysInOrder)
{
    // wow64 is what PhotoFolderLookup(true) must answer; ordinary is what PhotoFolderLookup(false)
    // and PhotoFolder() must answer. Take "both keys": the first-key-first reading stops at /a/,
    // while reading both lets /b/ replace it. Take "only an expandable string": the reading that
    // takes plain strings only finds nothing.
    struct Case
    {
        const char *name;
        QStringList registry;
        QString wow64, ordinary;
    };
    const QList<Case> cases = {
        {"no key", {}, u""_s, u""_s},
        {"first key", {kFirstKey, plain(u"/a/"_s)}, u"/a/"_s + kPhoto, u"/a/"_s + kPhoto},
        {"second key", {kSecondKey, plain(u"/b/"_s)}, u"/b/"_s + kPhoto, u"/b/"_s + kPhoto},
        {"both keys", {kFirstKey, plain(u"/a/"_s), kSecondKey, plain(u"/b/"_s)}, u"/a/"_s + kPhoto, u"/b/"_s + kPhoto},
        {"second key without the value", {kFirstKey, plain(u"/a/"_s), kSecondKey, u"\"Other\"=\"x\""_s}, u"/a/"_s + kPhoto, u"/a/"_s + kPhoto},
        {"first key expandable", {kFirstKey, kExpandableA, kSecondKey, plain(u"/b/"_s)}, u"/b/"_s + kPhoto, u"/b/"_s + kPhoto},
        {"only an expandable string", {kFirstKey, kExpandableA}, u""_s, u"/a/"_s + kPhoto},
        {"no trailing separator", {kFirstKey, plain(u"/opt/装"_s)}, u"/opt/装/"_s + kPhoto, u"/opt/装/"_s + kPhoto},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so each case's registry is gone and the variable restored before
        // the next case starts.
        ScopedRegistry registry(c.registry);
        EXPECT_EQ(PhotoFolderLookup(true), c.wow64);
        EXPECT_EQ(PhotoFolderLookup(false), c.ordinary);
        EXPECT_EQ(PhotoFolder(), c.ordinary);
    }
    // The default does not depend on the registry, so it is checked once, outside the cases.
    EXPECT_EQ(DefaultPhotoFolder(),
              QStringLiteral("/opt/Marrowfield（单机版）/qrlService/applications/qrlWeb.war/photo"));
}

// SaveOrg copies the organisation's picture and its three photo trees, and nothing else: not
// the folders of sub-organisations, not what symbolic links point at.
TEST(PhotoFolder, SaveOrgCopiesTheOrganisationsPhotos)
{
    // Each file holds its own relative path as bytes, so a copied file can later be matched to its
    // source.
    QTemporaryDir photos;
    for (const char *file : {"001/org.jpg", "001/MemberPic/m@1.jpg", "001/home/a/b.txt",
                             "001/orglife/L1/att1", "001/002/org.jpg", "001/other.txt"})
        writeBytes(photos.filePath(QString::fromLatin1(file)), QByteArray(file));
    // A file link in MemberPic and a directory link under home. The expected list below has
    // neither, nor anything from /etc.
    QFile::link(QStringLiteral("/etc/hostname"), photos.filePath(QStringLiteral("001/MemberPic/link.jpg")));
    QFile::link(QStringLiteral("/etc"), photos.filePath(QStringLiteral("001/home/etc")));
    // The files expected after a save with photos. data.xml and info.xml come from SaveOrg and
    // SaveInfo; "001/002/org.jpg" and "001/other.txt" must stay behind.
    const QStringList copied = {u"001/MemberPic/m@1.jpg"_s, u"001/data.xml"_s, u"001/home/a/b.txt"_s,
                                u"001/org.jpg"_s, u"001/orglife/L1/att1"_s, u"info.xml"_s};

    struct Case
    {
        const char *name;
        QString outphoto; // null: not set
        bool withPhotoFolder;
        QStringList files;
    };
    // An unset outphoto behaves like "1". Both "0" and an empty photo folder leave only the two
    // data files.
    const QList<Case> cases = {
        {"photos included", u"1"_s, true, copied},
        {"outphoto not set", QString(), true, copied},
        {"photos excluded", u"0"_s, true, {u"001/data.xml"_s, u"info.xml"_s}},
        {"no photo folder", u"1"_s, false, {u"001/data.xml"_s, u"info.xml"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir package;
        TQryXml xml(true);
        // An empty photo folder string stands for no photo folder at all.
        xml.SetPath(package.path() + QStringLiteral("/"), c.withPhotoFolder ? photos.path() : QString());
        xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
        if (!c.outphoto.isNull())
            xml.SetInfo(QStringLiteral("outphoto"), c.outphoto);
        xml.AddOrg(QStringLiteral("001"), QStringLiteral("n"));
        ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml")));
        ASSERT_TRUE(xml.SaveInfo());
        EXPECT_EQ(filesBelow(package.path()), c.files);
    }
    // A second save overwrites what the first copied.
    QTemporaryDir package;
    // A file is already in place before saving. Afterwards it must hold the source's bytes, not
    // "old".
    writeBytes(package.filePath(QStringLiteral("001/org.jpg")), "old");
    TQryXml xml(true);
    xml.SetPath(package.path() + QStringLiteral("/"), photos.path());
    xml.SetInfo(QStringLiteral("orgcode"), QStringLiteral("001"));
    xml.AddOrg(QStringLiteral("001"), QStringLiteral("n"));
    ASSERT_TRUE(xml.SaveOrg(QStringLiteral("data.xml")));
    EXPECT_EQ(readBytes(package.filePath(QStringLiteral("001/org.jpg"))), QByteArray("001/org.jpg"));
}
