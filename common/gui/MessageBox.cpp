#include "common/gui/MessageBox.h"

std::optional<QMessageBox::StandardButton> MessageBox::s_nextAnswer;
QString MessageBox::s_lastText;
QString MessageBox::s_lastCaption;
QMessageBox::Icon MessageBox::s_lastIcon = QMessageBox::NoIcon;
QMessageBox::StandardButtons MessageBox::s_lastButtons;

QMessageBox::StandardButton MessageBox::show(QWidget *owner, QMessageBox::Icon icon,
                                             const QString &caption, const QString &text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    s_lastText = text;
    s_lastCaption = caption;
    s_lastIcon = icon;
    s_lastButtons = buttons;
    if (s_nextAnswer) {
        const QMessageBox::StandardButton answer = *s_nextAnswer;
        s_nextAnswer.reset();
        return answer;
    }
    QMessageBox box(icon, caption, text, buttons, owner);
    box.setDefaultButton(defaultButton);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton button)
{
    s_nextAnswer = button;
}

void MessageBox::clearNextAnswer()
{
    s_nextAnswer.reset();
}

QString MessageBox::lastText()
{
    return s_lastText;
}

QString MessageBox::lastCaption()
{
    return s_lastCaption;
}

QMessageBox::Icon MessageBox::lastIcon()
{
    return s_lastIcon;
}

QMessageBox::StandardButtons MessageBox::lastButtons()
{
    return s_lastButtons;
}
