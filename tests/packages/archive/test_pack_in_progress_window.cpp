// Packing as the windows will run it: on a worker, shown by the progress window, which follows
// the gauge while the pack runs and whose cancel button stops it.

#include "tests/packages/archive/ArchiveTestSupport.h"

#include "common/gui/uProgressBar.h"
#include "packages/format/archive/FileCompress.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace ArchiveTest;

namespace {

const QString kPassword = QString::fromLatin1(kDefaultArchivePassword);

class PackInProgressWindowTest : public ::testing::Test
{
protected:
    // A package folder of the given size in files of 8 MiB, of bytes that do not compress (the
    // slowest case for the packer).
    void makePackage(qint64 megabytes)
    {
        QRandomGenerator random(7);
        QByteArray bytes(8 * 1024 * 1024, Qt::Uninitialized);
        for (qint64 i = 0; i * 8 < megabytes; ++i) {
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            ASSERT_TRUE(writeFile(folder() + QStringLiteral("/%1/MemberPic/%2.jpg").arg(i / 4).arg(i),
                                  bytes));
        }
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("P")); }
    QString archive() const { return m_dir.filePath(QStringLiteral("P.sue")); }
    QStringList leftovers() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    RecordingPrompter m_prompter;
};

TEST_F(PackInProgressWindowTest, ProgressArrivesAndCancelIsHonouredWhileALargePackRuns)
{
    makePackage(128);
    TFmProgressBar window;
    window.ShowCancel(true);
    window.setText(QStringLiteral("正在压缩数据......."));
    auto *gauge = window.findChild<QProgressBar *>(QStringLiteral("Gauge1"));
    auto *cancel = window.findChild<QPushButton *>(QStringLiteral("btnCancel"));
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(cancel, nullptr);

    TWorker worker(m_prompter);
    QList<int> seen;
    bool runningWhenSeen = false;
    QObject::connect(gauge, &QProgressBar::valueChanged, &window, [&](int value) {
        seen << value;
        // The first percent of a 128 MiB pack: the work is under way, and the user
        // gives up.
        if (value >= 1 && !runningWhenSeen) {
            runningWhenSeen = worker.isRunning() && window.isVisible();
            cancel->click();
        }
    });
    QThread *packThread = nullptr;
    const bool packed = window.Run(worker, [&](TWorkContext &work) {
        packThread = QThread::currentThread();
        return PackArchive(folder(), archive(), kPassword, work.prompter(), &work.progress());
    });

    EXPECT_FALSE(packed);
    EXPECT_TRUE(worker.wasCancelled());
    EXPECT_TRUE(runningWhenSeen);
    EXPECT_NE(packThread, QThread::currentThread());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_GE(seen.last(), 1);
    EXPECT_LT(seen.last(), 100) << "the pack stopped on the cancel, not at its end";
    EXPECT_EQ(gauge->maximum(), 100);
    EXPECT_TRUE(m_prompter.isEmpty());
    // No archive and no half-written file; the working folder goes as after any pack.
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(PackInProgressWindowTest, APackThatRunsThroughFillsTheGaugeAndItsMessagesReachTheWindowThread)
{
    makePackage(8);
    const QMap<QString, QByteArray> expected = tree(folder());
    TFmProgressBar window;
    auto *gauge = window.findChild<QProgressBar *>(QStringLiteral("Gauge1"));
    ASSERT_NE(gauge, nullptr);
    TWorker worker(m_prompter);
    ASSERT_TRUE(window.Run(worker, [&](TWorkContext &work) {
        return PackArchive(folder(), archive(), kPassword, work.prompter(), &work.progress());
    }));
    EXPECT_EQ(gauge->value(), 100);
    ASSERT_TRUE(window.Run(worker, [&](TWorkContext &work) {
        return UnpackArchive(archive(), folder(), kPassword, work.prompter(), &work.progress());
    }));
    EXPECT_EQ(tree(folder()), expected);
    EXPECT_TRUE(m_prompter.isEmpty());

    // A path too long for the archive stops the pack with the packer's own message, shown
    // through the window thread's prompter.
    ASSERT_TRUE(writeFile(folder() + u'/' + QString(200, u'd') + u'/' + QString(60, u'f'), "x"));
    EXPECT_FALSE(window.Run(worker, [&](TWorkContext &work) {
        return PackArchive(folder(), archive(), kPassword, work.prompter(), &work.progress());
    }));
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("写文件头信息到目标文件错误！")});
    EXPECT_EQ(leftovers(), QStringList());
}

} // namespace
