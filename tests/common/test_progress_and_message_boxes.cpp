#include "common/gui/MessageBox.h"
#include "common/gui/MessageBoxPrompter.h"
#include "common/gui/ProgramStart.h"
#include "common/gui/uProgressBar.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

struct ProgressControls
{
    explicit ProgressControls(const TFmProgressBar &window)
        : labInfo(window.findChild<QLabel *>(QStringLiteral("LabInfo"))),
          gauge(window.findChild<QProgressBar *>(QStringLiteral("Gauge1"))),
          btnCancel(window.findChild<QPushButton *>(QStringLiteral("btnCancel")))
    {
    }
    bool found() const { return labInfo != nullptr && gauge != nullptr && btnCancel != nullptr; }

    QLabel *labInfo;
    QProgressBar *gauge;
    QPushButton *btnCancel;
};

TEST(TFmProgressBar, ShowsItsStepsAndOnlyRecordsACancel)
{
    TFmProgressBar window;
    const ProgressControls controls(window);
    ASSERT_TRUE(controls.found());
    EXPECT_EQ(window.size(), QSize(403, 112));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(controls.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(controls.labInfo->size(), QSize(369, 25));
    EXPECT_EQ(controls.gauge->size(), QSize(369, 23));

    IProgressSink &sink = window;
    sink.setText(QStringLiteral("程序正在启动..."));
    sink.setRange(0, 150);
    sink.setValue(145);
    EXPECT_EQ(controls.labInfo->text(), QStringLiteral("程序正在启动..."));
    EXPECT_EQ(controls.gauge->maximum(), 150);
    EXPECT_EQ(controls.gauge->value(), 145);

    window.show();
    EXPECT_FALSE(controls.btnCancel->isVisible());
    window.ShowCancel(true);
    EXPECT_TRUE(controls.btnCancel->isVisible());
    controls.btnCancel->click();
    EXPECT_TRUE(sink.cancelled());
    EXPECT_TRUE(window.isVisible()); // the click does nothing else
    window.hide();
    window.show();
    EXPECT_FALSE(sink.cancelled()); // showing starts a fresh operation
}

// The work runs on its worker while the window, on this thread, follows it: text and gauge
// move as the job reports, nothing else of the program takes input, and "取消" stops the job.
TEST(TFmProgressBar, RunFollowsTheWorkAndItsCancelButtonStopsIt)
{
    QWidget owner;
    owner.show();
    TFmProgressBar window(&owner);
    window.ShowCancel(true);
    window.setText(QStringLiteral("正在导出数据..."));
    const ProgressControls controls(window);
    ASSERT_TRUE(controls.found());

    RecordingPrompter prompter;
    TWorker worker(prompter);
    QList<int> seen;
    bool shownModal = false;
    QObject::connect(controls.gauge, &QProgressBar::valueChanged, &window, [&](int value) {
        seen << value;
        if (value != 3)
            return;
        // The job is still running, and is seen running: now the user gives up.
        shownModal = window.isVisible() && QApplication::activeModalWidget() == &window;
        controls.btnCancel->click();
    });

    const bool done = window.Run(worker, [](TWorkContext &work) {
        work.progress().setRange(0, 100000);
        for (int step = 1; step < 100000; ++step) { // a lost cancel fails instead of hanging
            if (work.cancelled())
                return false;
            work.progress().setValue(step);
            QThread::msleep(1);
        }
        return true;
    });
    EXPECT_FALSE(done);
    EXPECT_TRUE(worker.wasCancelled());
    EXPECT_TRUE(shownModal);
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.mid(0, 3), (QList<int>{1, 2, 3})) << "every step arrives, in order";
    EXPECT_LT(seen.last(), 99999);
    EXPECT_EQ(controls.labInfo->text(), QStringLiteral("正在导出数据...")) << "the caller's text stays";
    EXPECT_EQ(controls.gauge->maximum(), 100000);
    EXPECT_FALSE(window.isVisible()) << "hidden when the work has ended";
    EXPECT_EQ(window.windowModality(), Qt::NonModal);
    EXPECT_TRUE(prompter.isEmpty());

    // The next run starts afresh.
    EXPECT_TRUE(window.Run(worker, [](TWorkContext &work) {
        work.progress().setText(QStringLiteral("操作完成"));
        return true;
    }));
    EXPECT_EQ(controls.labInfo->text(), QStringLiteral("操作完成"));
}

TEST(MessageBoxPrompter, AsksWithTheRightButtonsAndAnswersFromTheHook)
{
    MessageBoxPrompter prompter;
    const struct
    {
        bool yesNo;
        QMessageBox::StandardButton pressed;
        QMessageBox::StandardButtons offered;
        bool answer;
    } cases[] = {
        {true, QMessageBox::Yes, QMessageBox::Yes | QMessageBox::No, true},
        {true, QMessageBox::No, QMessageBox::Yes | QMessageBox::No, false},
        {false, QMessageBox::Ok, QMessageBox::Ok | QMessageBox::Cancel, true},
        {false, QMessageBox::Cancel, QMessageBox::Ok | QMessageBox::Cancel, false},
    };
    for (const auto &c : cases) {
        MessageBox::setNextAnswer(c.pressed);
        EXPECT_EQ(prompter.AskConfirm(QStringLiteral("继续吗？"), c.yesNo), c.answer);
        EXPECT_EQ(MessageBox::lastButtons(), c.offered);
        EXPECT_EQ(MessageBox::lastIcon(), QMessageBox::Question);
        EXPECT_EQ(MessageBox::lastCaption(), QStringLiteral("提示"));
    }
    MessageBox::setNextAnswer(QMessageBox::Ok);
    prompter.ShowInfo(QStringLiteral("数据库未启动或连接设置错误"));
    EXPECT_EQ(MessageBox::lastText(), QStringLiteral("数据库未启动或连接设置错误"));
    EXPECT_EQ(MessageBox::lastIcon(), QMessageBox::Information);
    EXPECT_EQ(MessageBox::lastButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));

    StartDesktopProgram(QStringLiteral("Ledgerhall"), QStringLiteral("Marrowfield系统工具"));
    MessageBox::setNextAnswer(QMessageBox::Ok);
    prompter.ShowText(QStringLiteral("完成"));
    EXPECT_EQ(MessageBox::lastCaption(), QStringLiteral("Marrowfield系统工具"));
}

// Without an answer queued the box really shows: on top of other windows, with its caption, text,
// icon, buttons and default, and it answers the button the user presses.
TEST(MessageBox, ShowsItsBoxOnTopAndAnswersTheButtonPressed)
{
    MessageBox::clearNextAnswer();
    const struct
    {
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton pressed;
    } cases[] = {
        {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
        {QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Ok},
        {QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pressed));
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool onTop = false;
        bool defaultAsAsked = false;
        // Runs inside the box's own event loop, as the user would act on it.
        QTimer::singleShot(0, [&] {
            QMessageBox *box = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QMessageBox *>(window); candidate && candidate->isVisible())
                    box = candidate;
            }
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            defaultAsAsked = box->defaultButton() == box->button(c.defaultButton);
            box->button(c.pressed)->click();
        });
        const QMessageBox::StandardButton answer =
            MessageBox::show(nullptr, c.icon, QStringLiteral("提示"), QStringLiteral("继续吗？"), c.buttons,
                             c.defaultButton);
        EXPECT_EQ(answer, c.pressed);
        EXPECT_EQ(title, QStringLiteral("提示"));
        EXPECT_EQ(text, QStringLiteral("继续吗？"));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_TRUE(onTop);
        EXPECT_TRUE(defaultAsAsked);
        EXPECT_EQ(MessageBox::lastText(), QStringLiteral("继续吗？"));
    }
}

// The boxes speak the system's words whatever language Qt's texts are in, Enter presses the
// button that has the keyboard (not only the default one), and a short text still leaves the
// title bar room for the whole caption.
TEST(MessageBox, SaysTheSystemsWordsAndEnterPressesTheFocusedButton)
{
    MessageBox::clearNextAnswer();
    const struct
    {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton focused;
        QStringList texts; // of the buttons, in the order Ok, Cancel, Yes, No where offered
    } cases[] = {
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, {QStringLiteral("是"), QStringLiteral("否")}},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, {QStringLiteral("是"), QStringLiteral("否")}},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, {QStringLiteral("确定"), QStringLiteral("取消")}},
        {QMessageBox::Ok, QMessageBox::Ok, {QStringLiteral("确定")}},
    };
    const QString caption = QStringLiteral("Marrowfield系统工具 — 信息库维护提示");
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.focused));
        QStringList texts;
        int boxWidth = 0;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (const QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No})
                if (box->button(b) != nullptr)
                    texts << box->button(b)->text();
            boxWidth = box->width();
            box->button(c.focused)->setFocus();
            QTest::keyClick(box->button(c.focused), Qt::Key_Return);
        });
        const QMessageBox::StandardButton answer = MessageBox::show(
            nullptr, QMessageBox::Question, caption, QStringLiteral("完成"), c.buttons,
            c.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        EXPECT_EQ(answer, c.focused);
        EXPECT_EQ(texts, c.texts);
        QFont bold = QApplication::font();
        bold.setBold(true);
        EXPECT_GT(boxWidth, QFontMetrics(bold).horizontalAdvance(caption));
    }
}

// The percentage is drawn in a colour that stands out from whatever lies under it, at every
// value: the pixels the text changes differ clearly from those without it.
TEST(TFmProgressBar, GaugePercentageIsReadableAtEveryValue)
{
    TFmProgressBar window;
    QProgressBar *gauge = ProgressControls(window).gauge;
    ASSERT_NE(gauge, nullptr);
    for (const int value : {0, 30, 50, 70, 100}) {
        SCOPED_TRACE(value);
        gauge->setValue(value);
        gauge->setFormat(QStringLiteral("%p%"));
        const QImage withText = gauge->grab().toImage();
        gauge->setFormat(QString());
        const QImage bare = gauge->grab().toImage();
        gauge->setFormat(QStringLiteral("%p%"));
        ASSERT_EQ(withText.size(), bare.size());
        int strongPixels = 0; // text pixels far from the colour beneath them
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x) {
                const QColor a = withText.pixelColor(x, y);
                const QColor b = bare.pixelColor(x, y);
                const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                                     + std::abs(a.blue() - b.blue());
                if (distance > 300)
                    ++strongPixels;
            }
        EXPECT_GT(strongPixels, 20);
    }
}

// The start-up window is on the screen and drawn when ShowAndPaint returns, before the caller
// blocks the window thread; its later steps are drawn by processEvents.
TEST(TFmProgressBar, ShowAndPaintReturnsWithTheWindowOnTheScreen)
{
    TFmProgressBar window;
    window.setText(QStringLiteral("程序正在启动..."));
    window.ShowAndPaint();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->isExposed());
    EXPECT_TRUE(window.isVisible());
}
