#pragma once

#include "tests/users/UsersFixture.h"

#include "codes/TOpenCodeTree.h"
#include "users/UserViewer.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// A scratch copy of the demo county with the code-set cache the organisation tree binds from;
// the tree is that of the viewer, as the program's is of the logged-in user.
class UserWindowsTest : public UsersTest
{
protected:
    void Open(const QString &label, const TUserViewer &viewer)
    {
        m_scratch = std::make_unique<ScratchConnection>(label);
        m_viewer = viewer;
        m_tree = std::make_unique<TOpenCodeTree>(m_scratch->db().connectionName(),
                                                 [this] { return TCodeTreeLogin{m_viewer.userLog, m_viewer.orgCode}; });
    }

    void TearDown() override
    {
        m_tree.reset();
        m_scratch.reset();
        UsersTest::TearDown();
    }

    // Runs the handler on the first visible dialog of the type under the owner once a modal
    // loop has shown it (the dialogs are opened with exec()).
    template <typename Dialog>
    static void WhenShown(QWidget &owner, std::function<void(Dialog &)> handler, int triesLeft = 200)
    {
        QTimer::singleShot(10, &owner, [&owner, handler, triesLeft] {
            auto *dialog = owner.findChild<Dialog *>();
            if (dialog && dialog->isVisible()) {
                handler(*dialog);
                return;
            }
            if (triesLeft > 0)
                WhenShown<Dialog>(owner, handler, triesLeft - 1);
        });
    }

    std::unique_ptr<ScratchConnection> m_scratch;
    std::unique_ptr<TOpenCodeTree> m_tree;
    TUserViewer m_viewer;
};
