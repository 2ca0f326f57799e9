#pragma once

#include "common/uSystemInfo.h"

#include <QDialog>
#include <QPoint>
#include <QSqlDatabase>

class IPrompter;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window of the system tools: a borderless, centred window whose face is painted
// here, with the user name (pre-filled "admin"), the password (shown as '*') and two buttons.
// result() tells the start-up the outcome: Accepted logged in, Rejected not. Checking the user
// is the logic's (TUserLogin); the window only collects the two texts and shows the busy cursor.
// The controls are the window's own; tests find them by object name (LEdtUserID, LEdtPass,
// btnLogin, btnCancel).
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    // The user record is usually TSystemInfo::instance()->User; messages go to the prompter.
    TfrmLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter,
              QWidget *owner = nullptr);

    // The start-up's way for the two command-line parameters: both fields filled and the login
    // run as a click on btnLogin would, without the window ever being shown. True when logged
    // in (result() is then Accepted).
    bool LoginSilently(const QString &userId, const QString &password);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Without a title bar the window is moved by dragging its face.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void btnLoginClick();
    void btnCancelClick();
    void FormShow();
    void centreOnScreen();

    QSqlDatabase m_connection;
    TUser &m_user;
    IPrompter &m_prompter;
    QLineEdit *LEdtUserID = nullptr;
    QLineEdit *LEdtPass = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *m_lblUserID = nullptr;
    QLabel *m_lblPass = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
