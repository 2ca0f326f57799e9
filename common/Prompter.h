#pragma once

#include <QString>

// Every message and question of the system goes through one prompter, so that logic classes
// never touch a window. The GUI form shows message boxes, the command-line form prints, and
// the test form records what was said and answers from a queue.
class IPrompter
{
public:
    virtual ~IPrompter() = default;

    // A message with an OK button and the information icon, kept on top; caption "提示" by default.
    virtual void ShowInfo(const QString &text, const QString &caption) = 0;
    void ShowInfo(const QString &text) { ShowInfo(text, QStringLiteral("提示")); }

    // A question: Yes/No when yesNo is set, otherwise OK/Cancel. True for Yes or OK.
    virtual bool AskConfirm(const QString &text, bool yesNo, const QString &caption) = 0;
    bool AskConfirm(const QString &text, bool yesNo = true)
    {
        return AskConfirm(text, yesNo, QStringLiteral("提示"));
    }

    // A plain message with an OK button, captioned with the application title.
    virtual void ShowText(const QString &text) = 0;
};
