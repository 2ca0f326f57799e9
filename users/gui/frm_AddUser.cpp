/*
 * Builds the user dialog's fields from a TUserForm, limiting and locking them according to whether
 * the user is new and whether the viewer is the administrator. On 确认 it copies the typed texts
 * over the form it was given and submits that to the manager. The manager's answer decides the
 * outcome: a message is shown and the dialog stays open, while an empty answer accepts it.
 */
#include "users/gui/frm_AddUser.h"

#include "common/Prompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// What can be typed into a new password field; a changed user's fields hold his digest.
constexpr int kTypedPasswordLength = 8;
constexpr int kDigestLength = 32;

QLineEdit *MakeEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

TfrmAddUser::TfrmAddUser(TUserManager &manager, IPrompter &prompter, const TUserForm &form,
                         const QString &orgName, QWidget *owner)
    : QDialog(owner)
    , m_manager(manager)
    , m_prompter(prompter)
    , m_form(form)
{
    setWindowTitle(form.isNew ? QStringLiteral("新建用户") : QStringLiteral("修改用户"));
    setObjectName(QStringLiteral("frmAddUser"));

    edtUserLog = MakeEdit(this, "edtUserLog", TUserManager::kMaxLength);
    // Letters and digits only, as the login name is held to.
    edtUserLog->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), edtUserLog));
    edtUserName = MakeEdit(this, "edtUserName", TUserManager::kMaxLength);
    // A new user's password fields take at most 8 typed characters; a changed user's fields are
    // filled with his stored digest, so they allow the 32 of kDigestLength.
    const int passwordLength = form.isNew ? kTypedPasswordLength : kDigestLength;
    edtUserPass = MakeEdit(this, "edtUserPass", passwordLength);
    edtUserPassSure = MakeEdit(this, "edtUserPassSure", passwordLength);
    for (QLineEdit *edit : {edtUserPass, edtUserPassSure}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    }
    // The organisation is only shown, never typed, so its length is left at QLineEdit's default
    // maximum of 32767.
    edtOrg = MakeEdit(this, "edtOrg", 32767);
    edtOrg->setReadOnly(true);
    edtUnit = MakeEdit(this, "edtUnit", TUserManager::kMaxLength);
    chkUseful = new QCheckBox(QStringLiteral("是否使用"), this);
    chkUseful->setObjectName(QStringLiteral("chkUseful"));

    edtUserLog->setText(form.loginName);
    edtUserName->setText(form.name);
    edtUserPass->setText(form.password);
    edtUserPassSure->setText(form.confirmation);
    edtOrg->setText(orgName);
    edtUnit->setText(form.unit);
    chkUseful->setChecked(form.usable);

    // Leaving the two name fields trims them.
    for (QLineEdit *edit : {edtUserLog, edtUserName})
        connect(edit, &QLineEdit::editingFinished, edit, [edit] { edit->setText(edit->text().trimmed()); });

    // The login name and organisation of a changed user cannot be edited.
    if (!form.isNew) {
        edtUserLog->setEnabled(false);
        edtOrg->setEnabled(false);
        // Only the administrator changes names and passwords.
        if (!manager.viewer().IsAdministrator()) {
            for (QLineEdit *edit : {edtUserName, edtUserPass, edtUserPassSure})
                edit->setEnabled(false);
        }
    }

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("登录用户名："), edtUserLog);
    fields->addRow(QStringLiteral("姓    名："), edtUserName);
    fields->addRow(QStringLiteral("密    码："), edtUserPass);
    fields->addRow(QStringLiteral("确认密码："), edtUserPassSure);
    fields->addRow(QStringLiteral("所属组织："), edtOrg);
    fields->addRow(QStringLiteral("所在单位："), edtUnit);
    fields->addRow(QString(), chkUseful);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *btnOK = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    QPushButton *btnCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmAddUser::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void TfrmAddUser::btnOKClick()
{
    // Starting from the stored form keeps isNew, orgCode and storedDigest, which have no fields
    // here; only the editable values are replaced.
    TUserForm form = m_form;
    form.loginName = edtUserLog->text();
    form.name = edtUserName->text();
    form.password = edtUserPass->text();
    form.confirmation = edtUserPassSure->text();
    form.unit = edtUnit->text();
    form.usable = chkUseful->isChecked();
    // Password fields left untouched still hold storedDigest, which is passed on as it stands.
    const QString message = m_manager.SubmitUser(form);
    // A refusal keeps the dialog open with everything as typed, so the user can correct it and
    // press 确认 again.
    if (!message.isEmpty()) {
        m_prompter.ShowInfo(message);
        return;
    }
    // Accepted tells the opener that the user was saved.
    accept();
}
