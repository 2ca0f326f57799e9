#pragma once

#include "shell/PSMDispatcher.h"

#include <QHash>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The windows and operations the main window can open, by target name (the window's class, or
// the operation's name). A command of the main window is shown only when its target is here,
// so a window joins the system tools with one registration (PSMWindowTable.cpp).
class TPSMWindowRegistry
{
public:
    // Makes the window, owned by the main window; it is shown modally and freed when it closes.
    using WindowFactory = std::function<QDialog *(QWidget *owner, const TPSMRequest &request)>;
    // Does the whole work itself (an operation with its own questions and messages).
    using Action = std::function<void(QWidget *owner, const TPSMRequest &request)>;

    static TPSMWindowRegistry &instance();

    void RegisterWindow(const QString &target, WindowFactory factory);
    void RegisterAction(const QString &target, Action action);
    void Unregister(const QString &target);

    bool Has(const QString &target) const { return m_actions.contains(target); }
    // Opens the target and returns when its window has closed; nothing for an unknown target.
    void Open(QWidget *owner, const TPSMRequest &request) const;

private:
    QHash<QString, Action> m_actions;
};

// Puts every window of the system tools that this build has into the registry (idempotent).
void RegisterSystemToolWindows(TPSMWindowRegistry &registry);
