#pragma once

#include "users/MenuRights.h"
#include "users/gui/UserWindowContext.h"

#include <QDialog>

class QTableWidget;
class QTableWidgetItem;

// "用户权限管理": every user the viewer may see against the seven menus, two check-box cells
// per menu (access, full), saved by "确定" through TMenuRights. The grid (object name grdRole)
// has two title rows; users follow from the third row on, login name and organisation
// read-only. Buttons btnOK ("确定") and btnClose ("关闭").
class TfrmRoleUser : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRoleUser(QWidget *owner);
    TfrmRoleUser(const QSqlDatabase &db, const TUserViewer &viewer, IPrompter &prompter, QWidget *owner = nullptr);
    ~TfrmRoleUser() override;

    static constexpr int kTitleRows = 2;
    static constexpr int kFirstMarkColumn = 2;
    static constexpr int kRowHeight = 20;
    // The menus' titles, by menu number.
    static QStringList MenuTitles();

private:
    void Build();
    void FormShow();
    void MarkChanged(QTableWidgetItem *item);
    QList<TRightsRow> RowsOfGrid() const;
    void btnOKClick();

    TUserWindowContext m_context;
    IPrompter &m_prompter;
    TMenuRights m_rights;
    QTableWidget *grdRole = nullptr;
    bool m_filling = false;
};
