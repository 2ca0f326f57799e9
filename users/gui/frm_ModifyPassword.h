#pragma once

#include "users/gui/UserWindowContext.h"

#include <QDialog>

class QLineEdit;

// "修改密码": the logged-in user changes his own password (TPasswordChange). Three masked
// fields edtOldPassword, edtNewPassword, edtConfirmPassword; "确定" (btnOK, the default
// button) and "取消" (btnCancel). A change closes the dialog (Accepted); a refusal keeps it open
// with the field it is about focused.
class TfrmModifyPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmModifyPassword(QWidget *owner);
    TfrmModifyPassword(const QSqlDatabase &db, const QString &userLog, IPrompter &prompter, QWidget *owner = nullptr);
    ~TfrmModifyPassword() override;

private:
    void Build();
    void btnOKClick();

    TUserWindowContext m_context;
    IPrompter &m_prompter;
    QLineEdit *edtOldPassword = nullptr;
    QLineEdit *edtNewPassword = nullptr;
    QLineEdit *edtConfirmPassword = nullptr;
};
