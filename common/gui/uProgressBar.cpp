#include "common/gui/uProgressBar.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

TFmProgressBar::TFmProgressBar(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FmProgressBar"));
    setFixedSize(403, 112);

    m_panel = new QFrame(this);
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setFrameShadow(QFrame::Plain);
    m_panel->setGeometry(0, 0, 403, 112);

    LabInfo = new QLabel(m_panel);
    LabInfo->setObjectName(QStringLiteral("LabInfo"));
    LabInfo->setGeometry(17, 12, 369, 25);

    Gauge1 = new QProgressBar(m_panel);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(17, 43, 369, 23);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setAlignment(Qt::AlignCenter);
    Gauge1->setFormat(QStringLiteral("%p%"));
    Gauge1->setStyleSheet(QStringLiteral(
        "QProgressBar { color: blue; border: 1px solid gray; background: white; }"
        "QProgressBar::chunk { background: blue; }"));

    btnCancel = new QPushButton(QStringLiteral("取消"), m_panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(164, 76, 75, 25);
    btnCancel->setVisible(false);
    connect(btnCancel, &QPushButton::clicked, this, &TFmProgressBar::btnCancelClick);
}

void TFmProgressBar::ShowCancel(bool visible)
{
    btnCancel->setVisible(visible);
}

void TFmProgressBar::setText(const QString &text)
{
    LabInfo->setText(text);
}

void TFmProgressBar::setRange(int minimum, int maximum)
{
    Gauge1->setRange(minimum, maximum);
}

void TFmProgressBar::setValue(int value)
{
    Gauge1->setValue(value);
}

void TFmProgressBar::processEvents()
{
    QApplication::processEvents();
}

void TFmProgressBar::btnCancelClick()
{
    Cancelled = true;
}

void TFmProgressBar::showEvent(QShowEvent *event)
{
    Cancelled = false;
    centreOnOwner();
    QWidget::showEvent(event);
}

void TFmProgressBar::changeEvent(QEvent *event)
{
    // Another window took the activation: come back to the top, without taking the keyboard
    // from a message box that may be asking something.
    // (Platforms without a window stack, such as the offscreen one of the tests, cannot.)
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()
        && QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    QWidget::changeEvent(event);
}

void TFmProgressBar::centreOnOwner()
{
    const QWidget *owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner != nullptr && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = QApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}
