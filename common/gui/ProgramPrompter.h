#pragma once

#include "common/Prompter.h"

#include <memory>

class QWidget;

// The prompter a desktop program uses: message boxes, or, when the environment variable
// MARROWFIELD_PROMPTER is "stderr", the console prompter's "caption: text" lines on standard
// error, so that a test can run the real program and read what it would have said. Questions
// are then answered from MARROWFIELD_PROMPTER_ANSWER ("yes" answers Yes/OK; anything else
// No/Cancel) without reading the input.
std::unique_ptr<IPrompter> MakeProgramPrompter(QWidget *owner = nullptr);
