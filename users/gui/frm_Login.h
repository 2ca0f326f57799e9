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
// Tag tells the start-up the outcome: 1 logged in, 0 not. Checking the user is the logic's
// (TUserLogin); the window only collects the two texts and shows the busy cursor.
//
// The start-up may also fill both fields and call btnLoginClick() without ever showing the
// window, as it does for the two command-line parameters.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    // The user record is usually TSystemInfo::instance()->User; messages go to the prompter.
    TfrmLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter,
              QWidget *owner = nullptr);

    QLineEdit *LEdtUserID = nullptr;
    QLineEdit *LEdtPass = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *btnCancel = nullptr;
    int Tag = 0;

    void btnLoginClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Without a title bar the window is moved by dragging its face.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void FormShow();
    void centreOnScreen();

    QSqlDatabase m_connection;
    TUser &m_user;
    IPrompter &m_prompter;
    QLabel *m_lblUserID = nullptr;
    QLabel *m_lblPass = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
