/*
 * Makes Enter click a button. An event filter, owned by the button, turns Return and keypad Enter
 * presses into clicks.
 */
#include "common/gui/EnterPressesButton.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace {

class EnterFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other event passes through unchanged.
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        auto *button = static_cast<QAbstractButton *>(watched);
        // Taken either way: a dialog around the button must not also press its default button.
        if (button->isEnabled() && !key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void EnterPressesButton(QAbstractButton &button)
{
    // A second call finds the existing filter, so one key press never clicks twice.
    if (button.findChild<EnterFilter *>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    button.installEventFilter(new EnterFilter(&button));
}
