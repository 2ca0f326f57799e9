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

    m_labInfo = new QLabel(m_panel);
    m_labInfo->setObjectName(QStringLiteral("LabInfo"));
    m_labInfo->setGeometry(17, 12, 369, 25);

    m_gauge = new QProgressBar(m_panel);
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    m_gauge->setGeometry(17, 43, 369, 23);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setAlignment(Qt::AlignCenter);
    m_gauge->setFormat(QStringLiteral("%p%"));
    m_gauge->setStyleSheet(QStringLiteral(
        "QProgressBar { color: blue; border: 1px solid gray; background: white; }"
        "QProgressBar::chunk { background: blue; }"));

    m_btnCancel = new QPushButton(QStringLiteral("取消"), m_panel);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setGeometry(164, 76, 75, 25);
    m_btnCancel->setVisible(false);
    connect(m_btnCancel, &QPushButton::clicked, this, &TFmProgressBar::btnCancelClick);
}

void TFmProgressBar::ShowCancel(bool visible)
{
    m_btnCancel->setVisible(visible);
}

void TFmProgressBar::setText(const QString &text)
{
    m_labInfo->setText(text);
}

void TFmProgressBar::setRange(int minimum, int maximum)
{
    m_gauge->setRange(minimum, maximum);
}

void TFmProgressBar::setValue(int value)
{
    m_gauge->setValue(value);
}

void TFmProgressBar::processEvents()
{
    QApplication::processEvents();
}

bool TFmProgressBar::Run(TWorker &worker, TWorkJob job)
{
    // Modality only takes effect when a window is shown.
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    const QList<QMetaObject::Connection> links = {
        connect(&worker.progress(), &TForwardingProgressSink::textChanged, this,
                &TFmProgressBar::setText),
        connect(&worker.progress(), &TForwardingProgressSink::rangeChanged, this,
                &TFmProgressBar::setRange),
        connect(&worker.progress(), &TForwardingProgressSink::valueChanged, this,
                &TFmProgressBar::setValue),
    };
    m_worker = &worker;
    const bool done = worker.start(std::move(job)) && worker.wait();
    m_worker = nullptr;
    for (const QMetaObject::Connection &link : links)
        disconnect(link);
    hide();
    setWindowModality(Qt::NonModal);
    return done;
}

void TFmProgressBar::btnCancelClick()
{
    m_cancelled = true;
    if (m_worker != nullptr)
        m_worker->cancel();
}

void TFmProgressBar::showEvent(QShowEvent *event)
{
    m_cancelled = false;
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
