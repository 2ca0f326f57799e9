#include "fixkit/gui/TfrmConnectHint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QWindow>

TfrmConnectHint::TfrmConnectHint(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmConnectHint"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    auto *label = new QLabel(kHintText, this);
    label->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(label);
    setStyleSheet(QStringLiteral("#frmConnectHint { border: 1px solid palette(dark); }"));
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
