/*
 * A process-wide map from target name to action; a registered window is wrapped in an action that
 * shows it modally and deletes it afterwards.
 */
#include "shell/gui/PSMWindowRegistry.h"

#include <QDialog>

#include <memory>

TPSMWindowRegistry &TPSMWindowRegistry::instance()
{
    static TPSMWindowRegistry registry;
    return registry;
}

void TPSMWindowRegistry::RegisterWindow(const QString &target, WindowFactory factory)
{
    // insert replaces any earlier registration under the same name.
    m_actions.insert(target, [factory = std::move(factory)](QWidget *owner, const TPSMRequest &request) {
        const std::unique_ptr<QDialog> window(factory(owner, request));
        // A factory that returns null opens nothing; the unique_ptr deletes the dialog once exec
        // returns.
        if (window)
            window->exec();
    });
}

void TPSMWindowRegistry::RegisterAction(const QString &target, Action action)
{
    m_actions.insert(target, std::move(action));
}

void TPSMWindowRegistry::Unregister(const QString &target)
{
    m_actions.remove(target);
}

void TPSMWindowRegistry::Open(QWidget *owner, const TPSMRequest &request) const
{
    // A copy: the action may register or unregister targets while its window is open.
    const Action action = m_actions.value(request.target);
    if (action)
        action(owner, request);
}
