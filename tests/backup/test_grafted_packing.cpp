/*
 * Checks that PackArchive packs a folder together with grafts, each of which maps a name inside
 * the archive to a folder elsewhere. Here the photos folder goes in as "photo", and a graft whose
 * folder is missing adds nothing and raises no message. After packing, the pack folder is gone,
 * the photos folder is unchanged, and unpacking with the same password gives the pack's files plus
 * the photos under photo/. Tree reads a folder into a map from relative path to bytes, so whole
 * trees compare in one check.
 */
#include "packages/format/archive/FileCompress.h"

#include "tests/support/doubles/RecordingPrompter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

QMap<QString, QByteArray> Tree(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is left out of the map without an error.
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

} // namespace

// A backup packs its photo folder from where it lies, grafted in under a name: the archive must
// unpack to what packing a real subfolder of that name gives, and the grafted folder must stay.
TEST(GraftedPacking, AGraftUnpacksAsARealSubfolderAndStaysInPlace)
{
    QTemporaryDir sandbox;
    const QString photos = sandbox.filePath(QStringLiteral("photos"));
    WriteFile(photos + QStringLiteral("/001/org.jpg"), "top");
    WriteFile(photos + QStringLiteral("/001/MemberPic/QS@0001.jpg"), "member");
    WriteFile(photos + QStringLiteral("/001/001/org.jpg"), "town");
    const QString pack = sandbox.filePath(QStringLiteral("pack"));
    WriteFile(pack + QStringLiteral("/county.bf"), "dump");
    WriteFile(pack + QStringLiteral("/tablecounts.txt"), "A01 3\n");
    const QMap<QString, QByteArray> photoTree = Tree(photos);

    // The expected map is built before packing, because packing removes the pack folder.
    QMap<QString, QByteArray> expected = Tree(pack);
    for (auto it = photoTree.begin(); it != photoTree.end(); ++it)
        expected.insert(QStringLiteral("photo/") + it.key(), it.value());

    RecordingPrompter prompter;
    const QString archive = sandbox.filePath(QStringLiteral("county.dwbf"));
    // Each graft pairs the name it takes inside the archive with the folder it is read from.
    ASSERT_TRUE(PackArchive(pack,
                            {{QStringLiteral("photo"), photos},
                             {QStringLiteral("gone"), sandbox.filePath(QStringLiteral("missing"))}},
                            archive, QStringLiteral("pw"), prompter));
    // Packing uses up the pack folder but leaves the grafted folder where it was.
    EXPECT_FALSE(QFileInfo::exists(pack));
    EXPECT_EQ(Tree(photos), photoTree);

    const QString unpacked = sandbox.filePath(QStringLiteral("unpacked"));
    ASSERT_TRUE(UnpackArchive(archive, unpacked, QStringLiteral("pw"), prompter));
    EXPECT_EQ(Tree(unpacked), expected);
    // No message is expected from either call, so the missing graft is passed over without a
    // prompt.
    EXPECT_TRUE(prompter.texts().isEmpty());
}
