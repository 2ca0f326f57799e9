#pragma once

#include "common/ProgressSink.h"

#include <memory>

class QWidget;

// What the desktop programs' start-ups share beyond StartDesktopProgram.

// The start-up progress window, shown and drawn before the connection attempt, which may keep
// the window thread for seconds. The factory the data module takes.
std::unique_ptr<IProgressSink> ShowStartUpProgress();

// With MARROWFIELD_PROMPTER=stderr nobody sits at the screen (the process tests): a window that
// would wait for the user says on standard error that it is up ("窗口: " and its caption) and is
// closed as soon as the program is idle, as its close box would close it. Otherwise nothing.
void CloseWhenIdleIfUnattended(QWidget &window);
