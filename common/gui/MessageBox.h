#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

// Every message box of the programs goes through here. Tests queue the answer of the next box
// with setNextAnswer(); that box is then not shown at all, and its text is kept for the test to
// read. Boxes stay on top of other windows.
class MessageBox
{
public:
    static QMessageBox::StandardButton show(QWidget *owner, QMessageBox::Icon icon,
                                            const QString &caption, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);

    // The next box answers this button at once instead of showing itself.
    static void setNextAnswer(QMessageBox::StandardButton button);
    static void clearNextAnswer();

    // What the last box (shown or answered ahead) said.
    static QString lastText();
    static QString lastCaption();
    static QMessageBox::Icon lastIcon();
    static QMessageBox::StandardButtons lastButtons();

private:
    static std::optional<QMessageBox::StandardButton> s_nextAnswer;
    static QString s_lastText;
    static QString s_lastCaption;
    static QMessageBox::Icon s_lastIcon;
    static QMessageBox::StandardButtons s_lastButtons;
};
