#pragma once

#include "common/Prompter.h"

class QWidget;

// The prompter of the windows: system message boxes through MessageBox (MessageBox.h), kept on
// top, owned by the given window (none: the box has no owner).
class MessageBoxPrompter final : public IPrompter
{
public:
    explicit MessageBoxPrompter(QWidget *owner = nullptr) : m_owner(owner) {}

    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override;
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override;
    // Captioned with the program's title (ProgramTitle()).
    void ShowText(const QString &text) override;

private:
    QWidget *m_owner = nullptr;
};
