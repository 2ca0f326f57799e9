#pragma once

#include "users/UserViewer.h"

#include <QSqlDatabase>

#include <memory>

class IPrompter;
class QWidget;

// What the user-management windows work with when the main window opens them: the shared
// connection, the logged-in user as viewer and the program's prompter, owned by the window.
struct TUserWindowContext
{
    QSqlDatabase db;
    TUserViewer viewer;
    std::unique_ptr<IPrompter> ownPrompter;

    // The program's: the shared connection, TSystemInfo's user, MakeProgramPrompter(owner).
    static TUserWindowContext ForProgram(QWidget *owner);
};
