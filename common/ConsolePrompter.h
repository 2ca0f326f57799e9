#pragma once

#include "common/Prompter.h"

#include <cstdio>

// The prompter of the command-line companion. Messages go to standard error as
// "caption: text" lines, so that standard output carries only a command's data. A question is
// put to the user when the input is a terminal ("y"/"yes"/"是" answer Yes, "o"/"ok"/"确定" OK;
// anything else, an empty line or the end of input is No or Cancel); otherwise, as in scripts,
// it is answered with the configured default and the answer is printed after it.
class ConsolePrompter final : public IPrompter
{
public:
    // 'interactive' -1 asks the input whether it is a terminal; 0 and 1 decide it.
    explicit ConsolePrompter(bool defaultAnswer = false, std::FILE *out = stderr,
                             std::FILE *in = stdin, int interactive = -1);

    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override;
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override;
    void ShowText(const QString &text) override;

private:
    void print(const QString &line);

    bool m_defaultAnswer;
    std::FILE *m_out;
    std::FILE *m_in;
    bool m_interactive;
};
