/*
 * A user-management dialog: an organisation tree (TframeTree) on the left and, on the right, the
 * users of the organisation in view as listed by TUserManager, with buttons to add, change and
 * delete users. Selecting a tree node relists the users. Selecting a user moves the tree to that
 * user's organisation, and m_locating keeps that move from relisting. Add and Modify open
 * TfrmAddUser with a TUserForm and relist once it closes. Each row carries the stored digest and
 * the organisation code in data roles of the login column, for use by Modify and by user
 * selection.
 */
#include "users/gui/frm_UserRightNew.h"

#include "users/gui/frm_AddUser.h"

#include "codes/TNodeInfos.h"
#include "codes/gui/TframeTree.h"
#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/Session.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Used both as the display text of the usable column and to read it back in btnModifyUserClick, so
// the two must match.
const QString kUsable = QStringLiteral("可用");
const QString kNotUsable = QStringLiteral("不可用");
const QString kChooseUserToChangeMessage = QStringLiteral("请先选择要修改的用户");

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // No button is auto-default, so Enter does not trigger Add, Modify, Delete or Exit.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TfrmUserRightNew::TfrmUserRightNew(QWidget *owner)
    : QDialog(owner)
    , m_context(TUserWindowContext::ForProgram(this))
    , m_prompter(*m_context.ownPrompter)
    , m_manager(m_context.db, m_context.viewer, m_prompter)
{
    Build(nullptr);
}

TfrmUserRightNew::TfrmUserRightNew(const QSqlDatabase &db, const TUserViewer &viewer, IPrompter &prompter,
                                   TOpenCodeTree *codeTree, QWidget *owner)
    : QDialog(owner)
    , m_context{db, viewer, nullptr}
    , m_prompter(prompter)
    , m_manager(db, viewer, prompter)
{
    Build(codeTree);
}

TfrmUserRightNew::~TfrmUserRightNew() = default;

void TfrmUserRightNew::Build(TOpenCodeTree *codeTree)
{
    setWindowTitle(QStringLiteral("用户管理"));
    setObjectName(QStringLiteral("frmUserRightNew"));
    resize(860, 540);

    auto *tools = new QHBoxLayout;
    QPushButton *btnAddUser = MakeButton(this, "btnAddUser", QStringLiteral("新建用户"));
    QPushButton *btnModifyUser = MakeButton(this, "btnModifyUser", QStringLiteral("修改用户"));
    QPushButton *btnDeleteUser = MakeButton(this, "btnDeleteUser", QStringLiteral("删除用户"));
    QPushButton *btnExit = MakeButton(this, "btnExit", QStringLiteral("退出"));
    for (QPushButton *button : {btnAddUser, btnModifyUser, btnDeleteUser, btnExit})
        tools->addWidget(button);
    tools->addStretch();
    connect(btnAddUser, &QPushButton::clicked, this, &TfrmUserRightNew::btnAddUserClick);
    connect(btnModifyUser, &QPushButton::clicked, this, &TfrmUserRightNew::btnModifyUserClick);
    connect(btnDeleteUser, &QPushButton::clicked, this, &TfrmUserRightNew::btnDeleteUserClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *splitter = new QSplitter(this);
    frmOrgTree = new TframeTree(splitter);
    frmOrgTree->setObjectName(QStringLiteral("frmOrgTree"));
    // Without a code tree the frame keeps whatever source it has by default.
    if (codeTree)
        frmOrgTree->SetCodeTree(codeTree);
    lvUser = new QTreeWidget(splitter);
    lvUser->setObjectName(QStringLiteral("lvUser"));
    lvUser->setRootIsDecorated(false);
    lvUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvUser->setSelectionMode(QAbstractItemView::SingleSelection);
    lvUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvUser->setHeaderLabels({QStringLiteral("登录用户名"), QStringLiteral("姓名"), QStringLiteral("所属组织"),
                             QStringLiteral("所在单位"), QStringLiteral("可用")});
    lvUser->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 580});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(splitter, 1);

    // Organisation changes are followed only if the frame holds a tree named vTvTree; otherwise
    // selecting a node lists nothing new.
    if (auto *tree = frmOrgTree->findChild<QTreeWidget *>(QStringLiteral("vTvTree"))) {
        connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
            if (!m_locating)
                ListUsers();
        });
    }
    connect(lvUser, &QTreeWidget::itemSelectionChanged, this, &TfrmUserRightNew::UserSelected);
    // A double-click on a user acts like Modify.
    connect(lvUser, &QTreeWidget::itemDoubleClicked, this, [this] { btnModifyUserClick(); });

    FormShow();
}

void TfrmUserRightNew::FormShow()
{
    try {
        // A binding error is shown, but the users are still listed below, for the fallback
        // organisation.
        frmOrgTree->BindCodeSet(QStringLiteral("D01"), QString());
    } catch (const DatabaseError &error) {
        m_prompter.ShowText(error.text());
    }
    ListUsers();
}

QString TfrmUserRightNew::CurrentOrganisation() const
{
    if (const TNodeInfos *node = frmOrgTree->SelectedInfo())
        return node->Code;
    // Falls back to the session's login organisation, and to the viewer's own organisation when
    // the session has none.
    return Session().LoginOrgCode.isEmpty() ? m_context.viewer.orgCode : Session().LoginOrgCode;
}

void TfrmUserRightNew::ListUsers()
{
    // Cleared first, so on a database error the list stays empty.
    lvUser->clear();
    QList<TUserRow> rows;
    try {
        rows = m_manager.ListUsers(CurrentOrganisation());
    } catch (const DatabaseError &error) {
        m_prompter.ShowText(error.text());
        return;
    }
    for (const TUserRow &row : rows) {
        auto *item = new QTreeWidgetItem(lvUser, {row.UserId, row.UserName, row.OrgName, row.Remark,
                                                  row.Usable() ? kUsable : kNotUsable});
        // Unseen values ride on the login column's item, under the roles declared in the header.
        item->setData(ColLogin, kDigestRole, row.Password);
        item->setData(ColLogin, kOrgCodeRole, row.OrgCode);
    }
}

void TfrmUserRightNew::UserSelected()
{
    const QList<QTreeWidgetItem *> selected = lvUser->selectedItems();
    // An empty selection leaves the tree as it is.
    if (selected.isEmpty())
        return;
    // LocateCode changes the tree's selection, which would otherwise call ListUsers and rebuild
    // lvUser while the user is selected in it.
    m_locating = true;
    frmOrgTree->LocateCode(selected.front()->data(ColLogin, kOrgCodeRole).toString());
    m_locating = false;
}

void TfrmUserRightNew::btnAddUserClick()
{
    const TNodeInfos *node = frmOrgTree->SelectedInfo();
    if (!node) {
        m_prompter.ShowInfo(TUserManager::kChooseOrganisationMessage);
        return;
    }
    try {
        // An empty string means the organisation may take a new user; any other text is the reason
        // shown to the user.
        const QString refusal = m_manager.CheckNewUserOrganisation(node->Code);
        if (!refusal.isEmpty()) {
            m_prompter.ShowInfo(refusal);
            return;
        }
    } catch (const DatabaseError &error) {
        m_prompter.ShowText(error.text());
        return;
    }
    TUserForm form;
    form.orgCode = node->Code;
    // The node's CodeAbr2 is passed where Modify passes the organisation column text.
    TfrmAddUser dialog(m_manager, m_prompter, form, node->CodeAbr2, this);
    dialog.exec();
    // Relists whatever the dialog's result, so a saved user appears.
    ListUsers();
}

void TfrmUserRightNew::btnModifyUserClick()
{
    const QList<QTreeWidgetItem *> selected = lvUser->selectedItems();
    if (selected.isEmpty()) {
        m_prompter.ShowInfo(kChooseUserToChangeMessage);
        return;
    }
    const QTreeWidgetItem *item = selected.front();
    TUserForm form;
    form.isNew = false;
    form.loginName = item->text(ColLogin);
    form.name = item->text(ColName);
    form.storedDigest = item->data(ColLogin, kDigestRole).toString();
    // The password and confirmation fields start out holding the stored digest, the same value as
    // storedDigest.
    form.password = form.confirmation = form.storedDigest;
    form.unit = item->text(ColUnit);
    form.orgCode = item->data(ColLogin, kOrgCodeRole).toString();
    // Usable is read back from the displayed text, not from a stored value.
    form.usable = item->text(ColUseful) == kUsable;
    TfrmAddUser dialog(m_manager, m_prompter, form, item->text(ColOrg), this);
    dialog.exec();
    ListUsers();
}

void TfrmUserRightNew::btnDeleteUserClick()
{
    const QList<QTreeWidgetItem *> selected = lvUser->selectedItems();
    // With nothing selected an empty login is passed, and DeleteUser alone decides what happens.
    // The list is refreshed only when it reports success.
    const QString login = selected.isEmpty() ? QString() : selected.front()->text(ColLogin);
    if (m_manager.DeleteUser(login))
        ListUsers();
}
