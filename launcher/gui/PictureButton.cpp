/*
 * Draws one of two pixmaps stretched over the button, chosen by the highlighted flag, plus a
 * dashed frame while focused. Mouse entry and keyboard focus both emit hovered so the owner can
 * move the highlight; Return or Enter clicks it.
 */
#include "launcher/gui/PictureButton.h"

#include <QKeyEvent>
#include <QPainter>

TPictureButton::TPictureButton(const QPixmap &normal, const QPixmap &highlighted, QWidget *parent)
    : QAbstractButton(parent)
    , m_normal(normal)
    , m_highlight(highlighted)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Starts at the normal picture's device-independent size.
    resize(sizeHint());
}

void TPictureButton::setHighlighted(bool on)
{
    // Equal values return early, so there is no repaint.
    if (m_highlighted == on)
        return;
    m_highlighted = on;
    update();
}

void TPictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_highlighted ? m_highlight : m_normal);
    if (hasFocus()) {
        QPen pen(QColor(0xff, 0xf3, 0xc4), 1, Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void TPictureButton::enterEvent(QEnterEvent *event)
{
    // The base handler runs first, before the signal is emitted.
    QAbstractButton::enterEvent(event);
    Q_EMIT hovered();
}

void TPictureButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // Reaching a button by Tab shows it as the mouse would.
    Q_EMIT hovered();
}

void TPictureButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
