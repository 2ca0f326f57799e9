/*
 * Builds the frameless login dialog from absolutely placed labels, line edits and two picture
 * buttons over a face picture, and hands the typed pair to TLauncherLogin. Return in the user
 * field moves to the password; Return there or the login button tries the login. Success sets the
 * tag to 1 and accepts, and cancel sets 0 and rejects. A database error is reported as a
 * connection failure and leaves the dialog open. Dragging with the left button moves the dialog,
 * which has no title bar.
 */
#include "launcher/gui/frm_LoginTool.h"

#include "launcher/LauncherLogin.h"
#include "launcher/gui/LauncherPictures.h"
#include "launcher/gui/PictureButton.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/uDMMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

const QSize kLoginSize(460, 300);

QLabel *FieldLabel(const QString &text, QWidget *parent, int y)
{
    auto *label = new QLabel(text, parent);
    // Labels end at x 148 and fields start at 154, so each label sits right-aligned 6 pixels
    // before its field on the same row.
    label->setGeometry(72, y, 76, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: #5a0c0c; font-size: 15px;"));
    return label;
}

QLineEdit *Field(const QString &name, QWidget *parent, int y)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(154, y, 220, 30);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c9a66b; border-radius: 4px; padding: 0 6px;"
                                       " background: white; font-size: 15px; }"
                                       "QLineEdit:focus { border: 2px solid #c73a2c; }"));
    return edit;
}

} // namespace

TfrmLoginTool::TfrmLoginTool(const QSqlDatabase &connection, TUser &user, IPrompter &prompter,
                             const QString &programFolder, QWidget *owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_connection(connection)
    , m_user(user)
    , m_prompter(prompter)
{
    using namespace LauncherPictures;
    setObjectName(QStringLiteral("frmLoginTool"));
    setWindowTitle(QStringLiteral("系统登录"));
    setFixedSize(kLoginSize);
    m_face = Loaded(programFolder, QStringLiteral("login.jpg"), LoginFace(kLoginSize));

    FieldLabel(QStringLiteral("用户名："), this, 146);
    LEdtUserID = Field(QStringLiteral("LEdtUserID"), this, 146);
    // Together with the password getting focus on show, the prefilled identifier can be kept by
    // typing only the password.
    LEdtUserID->setText(QStringLiteral("admin"));
    FieldLabel(QStringLiteral("密  码："), this, 190);
    LEdtPass = Field(QStringLiteral("LEdtPass"), this, 190);
    LEdtPass->setEchoMode(QLineEdit::Password);

    imgLogin = new TPictureButton(LoginButton(QStringLiteral("登 录"), false), LoginButton(QStringLiteral("登 录"), true), this);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setAccessibleName(QStringLiteral("登录"));
    imgLogin->move(118, 244);
    imgCancel = new TPictureButton(LoginButton(QStringLiteral("取 消"), false), LoginButton(QStringLiteral("取 消"), true), this);
    imgCancel->setObjectName(QStringLiteral("imgCancel"));
    imgCancel->setAccessibleName(QStringLiteral("取消"));
    imgCancel->move(242, 244);
    for (TPictureButton *button : {imgLogin, imgCancel}) {
        // Hovering over or focusing either button highlights it and clears the other.
        connect(button, &TPictureButton::hovered, button, [this, button] {
            imgLogin->setHighlighted(button == imgLogin);
            imgCancel->setHighlighted(button == imgCancel);
        });
    }
    setTabOrder(LEdtUserID, LEdtPass);
    setTabOrder(LEdtPass, imgLogin);
    setTabOrder(imgLogin, imgCancel);

    connect(LEdtUserID, &QLineEdit::returnPressed, LEdtPass, [this] { LEdtPass->setFocus(); });
    connect(LEdtPass, &QLineEdit::returnPressed, this, &TfrmLoginTool::btnLoginClick);
    connect(imgLogin, &QAbstractButton::clicked, this, &TfrmLoginTool::btnLoginClick);
    connect(imgCancel, &QAbstractButton::clicked, this, &TfrmLoginTool::btnCancelClick);
}

void TfrmLoginTool::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    LEdtPass->setFocus();
}

void TfrmLoginTool::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_face);
}

void TfrmLoginTool::btnLoginClick()
{
    // The wait cursor is restored separately on the database-error path and after a normal return.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool accepted = false;
    try {
        // A temporary TLauncherLogin fills m_user directly; on refusal it clears the user and
        // shows the refusal message itself, so only the field handling is left here.
        accepted = TLauncherLogin(m_connection, m_user, m_prompter).Login(LEdtUserID->text(), LEdtPass->text());
    } catch (const DatabaseError &) {
        QApplication::restoreOverrideCursor();
        m_prompter.ShowInfo(TDMComPty::kConnectFailedMessage);
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!accepted) {
        LEdtPass->selectAll();
        LEdtPass->setFocus();
        return;
    }
    m_tag = 1;
    accept();
}

void TfrmLoginTool::btnCancelClick()
{
    m_tag = 0;
    reject();
}

void TfrmLoginTool::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Keeps the offset from the window's top-left to the press point, so the window follows
        // the pointer without jumping.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TfrmLoginTool::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void TfrmLoginTool::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
