#pragma once

#include "Prompter.h"

#include <memory>

class QWidget;

// The prompter a desktop program uses: message boxes, or, when the environment variable
// MARROWFIELD_PROMPTER is "stderr", one printed line per message on standard error, so that a
// test can run the real program and read what it would have said. Questions are then answered
// from MARROWFIELD_PROMPTER_ANSWER ("yes" answers Yes/OK; anything else No/Cancel).
std::unique_ptr<IPrompter> MakeProgramPrompter(QWidget *owner = nullptr);

// The printed form: "<caption>: <text>" per message, UTF-8.
class StderrPrompter final : public IPrompter
{
public:
    explicit StderrPrompter(bool answer) : m_answer(answer) {}

    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override;
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override;
    void ShowText(const QString &text) override;

private:
    bool m_answer = false;
};
