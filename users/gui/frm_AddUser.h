#pragma once

#include "users/UserManager.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The input dialog of the user management ("新建用户" or "修改用户"). It collects the typed
// texts and hands them to the manager's SubmitUser; a refusal is said and the dialog stays with
// its input, a saved user closes it (Accepted). Controls by object name: edtUserLog,
// edtUserName, edtUserPass, edtUserPassSure, edtOrg, edtUnit, chkUseful, btnOK, btnCancel.
class TfrmAddUser : public QDialog
{
    Q_OBJECT

public:
    // form: the organisation (orgCode) of a new user, or the stored row of a changed one
    // (with storedDigest in both password fields). orgName is shown in edtOrg.
    TfrmAddUser(TUserManager &manager, IPrompter &prompter, const TUserForm &form, const QString &orgName,
                QWidget *owner = nullptr);

private:
    void btnOKClick();

    TUserManager &m_manager;
    IPrompter &m_prompter;
    TUserForm m_form;
    QLineEdit *edtUserLog = nullptr;
    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtUserPass = nullptr;
    QLineEdit *edtUserPassSure = nullptr;
    QLineEdit *edtOrg = nullptr;
    QLineEdit *edtUnit = nullptr;
    QCheckBox *chkUseful = nullptr;
};
