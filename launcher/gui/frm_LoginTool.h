#pragma once

#include "common/uSystemInfo.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QSqlDatabase>

class IPrompter;
class QLineEdit;
class TPictureButton;

// The launcher's login window ("系统登录"): borderless and centred, a painted face with the user
// field LEdtUserID (pre-filled "admin"), the password field LEdtPass (shown as '*') and two
// picture buttons, imgLogin and imgCancel. Enter in the user field moves to the password,
// Enter there logs in, Escape cancels. tag() is 1 after a login, 0 otherwise; the checking is
// TLauncherLogin's.
class TfrmLoginTool : public QDialog
{
    Q_OBJECT

public:
    TfrmLoginTool(const QSqlDatabase &connection, TUser &user, IPrompter &prompter,
                  const QString &programFolder = QString(), QWidget *owner = nullptr);

    int tag() const { return m_tag; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void btnLoginClick();
    void btnCancelClick();

    QSqlDatabase m_connection;
    TUser &m_user;
    IPrompter &m_prompter;
    QPixmap m_face;
    QLineEdit *LEdtUserID = nullptr;
    QLineEdit *LEdtPass = nullptr;
    TPictureButton *imgLogin = nullptr;
    TPictureButton *imgCancel = nullptr;
    int m_tag = 0;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
