#include "common/gui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

// The system's own words on the buttons, whatever language Qt's texts are in.
void NameButtons(QMessageBox &box)
{
    const struct
    {
        QMessageBox::StandardButton button;
        QString text;
    } names[] = {
        {QMessageBox::Ok, QStringLiteral("确定")},
        {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Yes, QStringLiteral("是")},
        {QMessageBox::No, QStringLiteral("否")},
    };
    for (const auto &name : names)
        if (QAbstractButton *button = box.button(name.button))
            button->setText(name.text);
}

// A box sizes itself to its text; a short text would leave the title bar too narrow for the
// caption, which the window manager then cuts. Room for the caption, the title bar's icon and
// its buttons is kept by a spacer across the box's layout.
void KeepRoomForCaption(QMessageBox &box, const QString &caption)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr)
        return;
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    constexpr int kTitleBarExtras = 150; // icon, the close button and the bar's margins
    const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarExtras;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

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
    NameButtons(box);
    KeepRoomForCaption(box, caption);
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
