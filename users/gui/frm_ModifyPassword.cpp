/*
 * A modal dialog in which a user changes their own password: three masked fields feed
 * TPasswordChange when OK is clicked, and the result it returns either closes the dialog as
 * accepted or keeps it open with the relevant field focused. Both constructors fill m_context and
 * m_prompter and then call Build, so the widgets exist before any click.
 */
#include "users/gui/frm_ModifyPassword.h"

#include "users/PasswordChange.h"

#include "common/Prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Uses the program-wide context. m_prompter is bound to the context's own prompter, which works
// only because m_context is declared before m_prompter and is therefore initialised first.
TfrmModifyPassword::TfrmModifyPassword(QWidget *owner)
    : QDialog(owner)
    , m_context(TUserWindowContext::ForProgram(this))
    , m_prompter(*m_context.ownPrompter)
{
    Build();
}

// Works with an explicit connection, login and prompter. The viewer's second field stays empty and
// the context owns no prompter.
TfrmModifyPassword::TfrmModifyPassword(const QSqlDatabase &db, const QString &userLog, IPrompter &prompter,
                                       QWidget *owner)
    : QDialog(owner)
    , m_context{db, {userLog, QString()}, nullptr}
    , m_prompter(prompter)
{
    Build();
}

TfrmModifyPassword::~TfrmModifyPassword() = default;

void TfrmModifyPassword::Build()
{
    setWindowTitle(QStringLiteral("修改密码"));
    setObjectName(QStringLiteral("frmModifyPassword"));
    setFixedSize(283, 174);

    // Each field masks its input. Only the object name differs between the three fields.
    auto makeField = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
        return edit;
    };
    edtOldPassword = makeField("edtOldPassword");
    edtNewPassword = makeField("edtNewPassword");
    edtConfirmPassword = makeField("edtConfirmPassword");

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("原有密码："), edtOldPassword);
    fields->addRow(QStringLiteral("新 密 码："), edtNewPassword);
    fields->addRow(QStringLiteral("确认密码："), edtConfirmPassword);

    auto *btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter in any field runs btnOKClick. Cancel is not auto-default,
    // so focus on it cannot take Enter over.
    btnOK->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmModifyPassword::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TfrmModifyPassword::btnOKClick()
{
    // A fresh TPasswordChange on each click, reading the fields' current text.
    TPasswordChange change(m_context.db, m_context.viewer.userLog, m_prompter);
    switch (change.Change(edtOldPassword->text(), edtNewPassword->text(), edtConfirmPassword->text())) {
    case TPasswordChangeResult::Changed:
        accept();
        return;
    case TPasswordChangeResult::Mismatch:
        edtConfirmPassword->setFocus();
        edtConfirmPassword->selectAll();
        return;
    // Both refusals about the new password send the user back to the new-password field with its
    // text selected, ready to retype.
    case TPasswordChangeResult::EmptyPassword:
    case TPasswordChangeResult::BlankEdge:
        edtNewPassword->setFocus();
        edtNewPassword->selectAll();
        return;
    case TPasswordChangeResult::WrongOldPassword:
        edtOldPassword->setFocus();
        edtOldPassword->selectAll();
        return;
    // Keeps the dialog open without moving focus.
    case TPasswordChangeResult::Failed:
        return;
    }
}
