/*
 * Checks TDetachedRemoval, which deletes named subfolders of one folder in a separate process. The
 * first test builds two old trees full of awkward entries beside a newer sibling tree and a folder
 * outside them, starts the removal, waits, and expects only the sibling tree and the outside file
 * to remain. The second test passes names that are empty or lead out of the folder, and a folder
 * that does not exist, and expects start to refuse every call and delete nothing.
 */
#include "backup/DetachedRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Parent folders are made first, so a deep path like a/b/c/d/e/f/deep.jpg can be written in one
// call. A failed ASSERT here returns only from this helper, not from the calling test.
void WriteFile(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

QStringList Entries(const QString &folder)
{
    // Hidden and System widen the listing so dot-named folders and special entries count too.
    // NoDotAndDotDot keeps "." and ".." out, so an emptied folder lists as empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// The old photo tree of a restore goes in a detached process: all of it (deep folders, hidden
// and empty ones, links), and nothing outside it, links into other places included.
TEST(DetachedRemoval, RemovesTheNamedTreesWholeAndNothingElse)
{
    QTemporaryDir sandbox;
    const QString parent = sandbox.filePath(QStringLiteral("photo"));
    const QString outside = sandbox.filePath(QStringLiteral("outside"));
    WriteFile(outside + QStringLiteral("/keep.jpg"), "not ours");
    // Each old tree gets 50 photos, a six-level path, a hidden folder, an empty folder, links to
    // the outside folder and file, and a dangling link. Following a link instead of removing it
    // would take outside/keep.jpg with it.
    for (const char *tree : {".001.old-1", ".001.old-2"}) {
        const QString root = parent + u'/' + QLatin1String(tree);
        for (int i = 0; i < 50; ++i)
            WriteFile(root + QStringLiteral("/MemberPic/%1.jpg").arg(i), "photo");
        WriteFile(root + QStringLiteral("/a/b/c/d/e/f/deep.jpg"), "deep");
        WriteFile(root + QStringLiteral("/.hidden/x"), "hidden");
        QDir().mkpath(root + QStringLiteral("/empty"));
        ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link-to-folder")));
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.jpg"), root + QStringLiteral("/link-to-file")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), root + QStringLiteral("/dangling")));
    }
    // The sibling "001" shares the parent with the old trees and must survive their removal.
    WriteFile(parent + QStringLiteral("/001/org.jpg"), "the new tree");

    TDetachedRemoval removal;
    // The names are taken relative to the parent folder, and start answers whether the removal
    // could be begun.
    ASSERT_TRUE(removal.start(parent, {QStringLiteral(".001.old-1"), QStringLiteral(".001.old-2")}));
    removal.wait();
    EXPECT_EQ(Entries(parent), QStringList{QStringLiteral("001")});
    EXPECT_EQ(Entries(parent + QStringLiteral("/001")), QStringList{QStringLiteral("org.jpg")});
    EXPECT_EQ(Entries(outside), QStringList{QStringLiteral("keep.jpg")});
    removal.wait(); // waiting again answers at once
}

TEST(DetachedRemoval, RefusesNamesThatLeaveTheFolderAndStartsNothing)
{
    QTemporaryDir sandbox;
    WriteFile(sandbox.filePath(QStringLiteral("photo/x/file")), "kept");
    TDetachedRemoval removal;
    // Each call pairs the valid name "x" with one bad one: empty, ".", "..", a path that climbs
    // out, and one that folds back to the folder itself. Because photo/x/file survives every call,
    // the valid "x" is not removed either when another name is refused.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../photo"), QStringLiteral("x/..")})
        EXPECT_FALSE(removal.start(sandbox.filePath(QStringLiteral("photo")), {QStringLiteral("x"), name})) << name.toStdString();
    // A parent folder that does not exist is refused as well.
    EXPECT_FALSE(removal.start(sandbox.filePath(QStringLiteral("missing")), {QStringLiteral("x")}));
    EXPECT_TRUE(QFileInfo::exists(sandbox.filePath(QStringLiteral("photo/x/file"))));
}
