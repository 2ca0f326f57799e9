#pragma once

#include "users/UserManager.h"
#include "users/gui/UserWindowContext.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class TOpenCodeTree;
class TframeTree;

// "用户管理": the organisation tree on the left, the users of the chosen organisation on the
// right, and the buttons that create, change and delete users through TUserManager. Controls by
// object name: frmOrgTree (its tree vTvTree), lvUser, btnAddUser, btnModifyUser, btnDeleteUser,
// btnExit. lvUser's rows carry the stored digest and the organisation code unseen.
class TfrmUserRightNew : public QDialog
{
    Q_OBJECT

public:
    // The main window's: the shared connection, the logged-in user, the program's prompter and
    // code-set cache.
    explicit TfrmUserRightNew(QWidget *owner);
    // codeTree: the cache the organisation tree binds from (nullptr: the program's).
    TfrmUserRightNew(const QSqlDatabase &db, const TUserViewer &viewer, IPrompter &prompter,
                     TOpenCodeTree *codeTree, QWidget *owner = nullptr);
    ~TfrmUserRightNew() override;

    // Column positions of lvUser and the roles of its unseen values.
    enum Column { ColLogin, ColName, ColOrg, ColUnit, ColUseful };
    static constexpr int kDigestRole = 0x0100 + 1;  // Qt::UserRole + 1
    static constexpr int kOrgCodeRole = 0x0100 + 2;

private:
    void Build(TOpenCodeTree *codeTree);
    void FormShow();
    // The organisation in view: the selected node's, else the login organisation.
    QString CurrentOrganisation() const;
    void ListUsers();
    void UserSelected();
    void btnAddUserClick();
    void btnModifyUserClick();
    void btnDeleteUserClick();

    TUserWindowContext m_context;
    IPrompter &m_prompter;
    TUserManager m_manager;
    TframeTree *frmOrgTree = nullptr;
    QTreeWidget *lvUser = nullptr;
    bool m_locating = false; // selecting the user's organisation lists nothing again
};
