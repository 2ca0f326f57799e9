#pragma once

#include "shell/PSMModules.h"

#include <QString>

#include <span>

// What a command needs before it runs.
enum class TPSMCheck {
    None,
    // The configured database server must be this machine.
    ServerMachine,
    // Only the user "admin" (an operation's own check, worded as the operation words it).
    Administrator,
};

enum class TPSMCommandKind {
    Button,     // a button of a module's row
    MenuButton, // the button that drops down the information-set menu
    MenuItem,   // an item of that menu
};

// One command of the main window: a module button or a menu item, what it checks and what it
// opens. The target names a window class, or an operation that works without a window of its
// own; it is offered only once something has registered under that name.
struct TPSMCommand
{
    const char *name;    // the control's name
    const char *caption; // as shown (UTF-8)
    TPSMModule module;
    TPSMCommandKind kind;
    TPSMCheck check;
    const char *target;  // empty for the menu button
    const char *mode;    // passed to the opened window; empty when it takes none
};

// Every button of every module in the order they are laid out on the strip, then the items of
// the information-set menu in menu order.
std::span<const TPSMCommand> PSMCommands();
// The command of that control name (case counts), or null.
const TPSMCommand *FindPSMCommand(const QString &name);

inline constexpr char kInitDBOperation[] = "InitDB";
inline constexpr char kInfoTidyOperation[] = "InfoTidy";
