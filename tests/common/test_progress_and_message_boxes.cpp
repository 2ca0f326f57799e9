#include "common/gui/MessageBox.h"
#include "common/gui/MessageBoxPrompter.h"
#include "common/gui/uProgressBar.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(TFmProgressBar, ShowsItsStepsAndOnlyRecordsACancel)
{
    TFmProgressBar window;
    EXPECT_EQ(window.size(), QSize(403, 112));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.btnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(window.LabInfo->size(), QSize(369, 25));
    EXPECT_EQ(window.Gauge1->size(), QSize(369, 23));

    IProgressSink &sink = window;
    sink.setText(QStringLiteral("程序正在启动..."));
    sink.setRange(0, 150);
    sink.setValue(145);
    EXPECT_EQ(window.LabInfo->text(), QStringLiteral("程序正在启动..."));
    EXPECT_EQ(window.Gauge1->maximum(), 150);
    EXPECT_EQ(window.Gauge1->value(), 145);

    window.Cancelled = true;
    window.show();
    EXPECT_FALSE(window.Cancelled); // showing starts a fresh operation
    EXPECT_FALSE(window.btnCancel->isVisible());
    window.ShowCancel(true);
    EXPECT_TRUE(window.btnCancel->isVisible());
    window.btnCancel->click();
    EXPECT_TRUE(sink.cancelled());
    EXPECT_TRUE(window.isVisible()); // the click does nothing else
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

    QApplication::setApplicationDisplayName(QStringLiteral("Marrowfield系统工具"));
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
