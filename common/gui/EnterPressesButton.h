#pragma once

class QAbstractButton;

// Enter (Return, or Enter on the keypad) on the focused button presses it, as Space does. A
// dialog does this by itself for its auto-default buttons only; windows that are not dialogs, and
// dialogs whose buttons must not turn default, call this for each of their buttons.
void EnterPressesButton(QAbstractButton &button);
