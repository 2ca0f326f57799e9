#pragma once

#include "common/uSystemInfo.h"

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QSqlDatabase>
#include <QWidget>

#include <optional>

class IPrompter;
class QLabel;
class TPictureButton;

// The launcher's main window ("Marrowfield(基层版)", borderless, 823 x 583, centred): the painted
// face img1 with three module picture buttons (img2 the web application, img3 the system tools,
// img4 the statistics module), their description panels (img8, img9, img10), the hidden exit
// button img5, minimise img6 and close img7. Before every start the user is checked again
// (CheckLogin); the starting is launcher/ModuleStart.h's.
//
// Highlighting: on show img2 is highlighted with img8; the mouse over a module button moves
// the highlight there; over the face it clears every highlight, but only once a button has
// been under the mouse, so the first highlight stays until then.
class TfrmToolMain : public QWidget
{
    Q_OBJECT

public:
    TfrmToolMain(const QSqlDatabase &connection, const TUser &user, IPrompter &prompter,
                 const QString &programFolder, QWidget *owner = nullptr);

    void btnBrowserClick();
    void btnToolsClick();
    void btnStatClick();

    // The screen size the browser rule is held to; the window's screen unless set (tests).
    void setScreenSize(const QSize &size) { m_screenSize = size; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FormShow();
    void HighlightModule(TPictureButton *button);
    void HighlightSmall(TPictureButton *button);
    void MouseOverFace();
    QSize ScreenSize() const;
    bool UserStillValid();

    QSqlDatabase m_connection;
    const TUser &m_user;
    IPrompter &m_prompter;
    QString m_programFolder;
    QPixmap m_face;
    TPictureButton *img2 = nullptr;
    TPictureButton *img3 = nullptr;
    TPictureButton *img4 = nullptr;
    TPictureButton *img5 = nullptr;
    TPictureButton *img6 = nullptr;
    TPictureButton *img7 = nullptr;
    QLabel *img8 = nullptr;
    QLabel *img9 = nullptr;
    QLabel *img10 = nullptr;
    bool m_mouseHighlight = false;
    std::optional<QSize> m_screenSize;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
