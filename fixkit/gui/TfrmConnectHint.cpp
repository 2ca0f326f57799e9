#include "fixkit/gui/TfrmConnectHint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QWindow>

TfrmConnectHint::TfrmConnectHint(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmConnectHint"));
    // Without a frame of its own the window needs an edge to stand out from what is behind it.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *edge = new QFrame(this);
    edge->setFrameShape(QFrame::Box);
    outer->addWidget(edge);
    auto *layout = new QHBoxLayout(edge);
    layout->setContentsMargins(40, 24, 40, 24);
    auto *label = new QLabel(kHintText, edge);
    label->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(label);
    adjustSize();
    if (const QScreen *screen = QApplication::primaryScreen()) {
        QRect area = geometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
}

void TfrmConnectHint::ShowAndPaint()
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

void TfrmConnectHint::processEvents()
{
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
