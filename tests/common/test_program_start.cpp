#include "common/gui/EnterPressesButton.h"
#include "common/gui/ProgramStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// A program's first call: Qt's own texts in Chinese, the program's icon on every window, and
// window titles left exactly as the windows set them (no display name for Qt to append).
TEST(DesktopProgram, StartsInChineseWithItsIconAndUnsuffixedTitles)
{
    StartDesktopProgram(QStringLiteral("Ledgerhall"), QStringLiteral("Marrowfield系统工具"));
    ASSERT_TRUE(QtChineseLoaded()) << "qt6-translations-l10n is installed by scripts/setup.sh";
    // The context menu of every text field and the buttons of Qt's own dialogs.
    const struct
    {
        const char *context;
        const char *english;
    } texts[] = {
        {"QWidgetTextControl", "&Copy"},
        {"QLineEdit", "&Paste"},
        {"QLineEdit", "&Undo"},
        {"QPlatformTheme", "Cancel"},
    };
    for (const auto &t : texts) {
        SCOPED_TRACE(t.english);
        const QString translated = QCoreApplication::translate(t.context, t.english);
        EXPECT_NE(translated, QString::fromLatin1(t.english));
    }
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Ledgerhall"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName())
        << "a display name of its own would be appended to every title";
    EXPECT_EQ(ProgramTitle(), QStringLiteral("Marrowfield系统工具"));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 64, 128})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

// Enter presses the focused button it is set up for, once, in a plain window and in a dialog
// whose default button would otherwise take it; a disabled button stays unpressed.
TEST(EnterPressesButton, PressesTheFocusedButtonOnly)
{
    const struct
    {
        const char *name;
        bool inDialog;
        bool enabled;
        Qt::Key key;
        int pressed;        // clicks of the focused button
        int defaultPressed; // clicks of the dialog's default button
    } cases[] = {
        {"window, Return", false, true, Qt::Key_Return, 1, 0},
        {"window, keypad Enter", false, true, Qt::Key_Enter, 1, 0},
        {"dialog, Return", true, true, Qt::Key_Return, 1, 0},
        {"dialog, disabled", true, false, Qt::Key_Return, 0, 0},
        {"window, Escape", false, true, Qt::Key_Escape, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.inDialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *defaultButton = new QPushButton(QStringLiteral("确定"), window.get());
        auto *button = new QPushButton(QStringLiteral("取消"), window.get());
        layout->addWidget(defaultButton);
        layout->addWidget(button);
        defaultButton->setDefault(true);
        button->setAutoDefault(false);
        EnterPressesButton(*button);
        EnterPressesButton(*button); // a second call adds nothing
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        button->setFocus();
        button->setEnabled(c.enabled);
        QSignalSpy pressed(button, &QPushButton::clicked);
        QSignalSpy defaultPressed(defaultButton, &QPushButton::clicked);
        QTest::keyClick(button, c.key);
        EXPECT_EQ(pressed.count(), c.pressed);
        EXPECT_EQ(defaultPressed.count(), c.defaultPressed);
    }
}
