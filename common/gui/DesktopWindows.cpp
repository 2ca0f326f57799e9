/*
 * Start-up helpers for the desktop programs: a progress window drawn before slow work, and an
 * unattended mode that announces waiting windows on standard error and closes them.
 */
#include "common/gui/DesktopWindows.h"

#include "common/gui/uProgressBar.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

std::unique_ptr<IProgressSink> ShowStartUpProgress()
{
    auto window = std::make_unique<TFmProgressBar>();
    window->ShowAndPaint();
    return window;
}

void CloseWhenIdleIfUnattended(QWidget &window)
{
    if (qEnvironmentVariable("MARROWFIELD_PROMPTER") != QLatin1String("stderr"))
        return;
    // The zero delay fires once the event loop is idle, and because the timer is tied to the
    // window it is dropped if the window goes first.
    QTimer::singleShot(0, &window, [&window] {
        std::fprintf(stderr, "窗口: %s\n", window.windowTitle().toUtf8().constData());
        std::fflush(stderr);
        window.close();
    });
}
