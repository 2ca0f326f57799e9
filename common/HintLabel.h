#pragma once

#include <QString>

// The one place long database operations tell the user how far they are when no progress
// window is shown: the main window's hint line. The main window registers its label while it
// exists; an operation asks HintLabel() and writes nothing when no window is there (the
// command-line companion, the tests).
class IHintLabel
{
public:
    virtual ~IHintLabel() = default;

    // Shows the text (the label becomes visible).
    virtual void ShowHint(const QString &text) = 0;
    // Empties the text and hides the label.
    virtual void ClearHint() = 0;
    // Lets the window paint the new text between two steps of the operation.
    virtual void ProcessEvents() {}
};

// Makes the label the process-wide hint label, replacing any earlier one.
void RegisterHintLabel(IHintLabel *label);
// Forgets the label, but only when it is still the registered one, so a window that closes
// after another took over does not take the other's label away.
void UnregisterHintLabel(const IHintLabel *label);
// The registered label, or null.
IHintLabel *HintLabel();
