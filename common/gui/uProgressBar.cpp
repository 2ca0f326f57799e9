#include "common/gui/uProgressBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

const QColor kGaugeBlue(0x1f, 0x4e, 0xc8);

// The gauge draws its percentage in blue over the empty part and in white over the filled part,
// so the text stays readable wherever the filling edge crosses it.
class TTwoToneGauge final : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(Qt::gray);
        painter.setBrush(Qt::white);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect inner = rect().adjusted(1, 1, -1, -1);
        const int span = maximum() - minimum();
        const double part = span > 0 && value() >= minimum()
                                ? std::clamp(double(value() - minimum()) / span, 0.0, 1.0)
                                : 0.0;
        QRect filled = inner;
        filled.setWidth(qRound(inner.width() * part));
        painter.fillRect(filled, kGaugeBlue);
        const QString label = text();
        if (label.isEmpty())
            return;
        painter.setClipRect(inner);
        painter.setClipRegion(QRegion(inner).subtracted(filled));
        painter.setPen(kGaugeBlue);
        painter.drawText(inner, Qt::AlignCenter, label);
        painter.setClipRect(filled);
        painter.setPen(Qt::white);
        painter.drawText(inner, Qt::AlignCenter, label);
    }
};

} // namespace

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

    m_gauge = new TTwoToneGauge(m_panel);
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    m_gauge->setGeometry(17, 43, 369, 23);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setAlignment(Qt::AlignCenter);
    m_gauge->setFormat(QStringLiteral("%p%"));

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
    // Drawn now, not when the loop next runs: the caller's next step may block (a connection
    // attempt to a server that does not answer) and the window must show what it said.
    if (isVisible())
        repaint();
}

void TFmProgressBar::ShowAndPaint()
{
    show();
    // The window system maps the window a little later; until then nothing can be drawn.
    constexpr int kMappingWaitMs = 1000;
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < kMappingWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    processEvents();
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
