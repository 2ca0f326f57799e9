/*
 * Builds and runs the launcher's main window. The constructor creates the module buttons, the
 * small buttons and the description panels at fixed positions and wires their clicks; showEvent
 * centres the window and resets the highlight through FormShow. Mouse events both drag the
 * borderless window and clear highlights when the pointer is over the face. Hover signals from the
 * buttons go to HighlightModule or HighlightSmall, which share the m_mouseHighlight flag with
 * MouseOverFace. Each module click first checks the user again with CheckLogin, stops if that
 * fails, and otherwise hands the start to the module-start functions.
 */
#include "launcher/gui/frm_ToolMain.h"

#include "launcher/InstallLayout.h"
#include "launcher/LauncherLogin.h"
#include "launcher/ModuleStart.h"
#include "launcher/gui/LauncherPictures.h"
#include "launcher/gui/PictureButton.h"

#include "common/Prompter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// The fixed client size. It is also passed to MainFace for the face picture, so both change
// together here.
const QSize kMainSize(823, 583);

} // namespace

TfrmToolMain::TfrmToolMain(const QSqlDatabase &connection, const TUser &user, IPrompter &prompter,
                           const QString &programFolder, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
    , m_connection(connection)
    , m_user(user)
    , m_prompter(prompter)
    , m_programFolder(programFolder)
{
    using namespace LauncherPictures;
    setObjectName(QStringLiteral("frmToolMain"));
    setWindowTitle(QStringLiteral("Marrowfield(基层版)"));
    setFixedSize(kMainSize);
    // Without mouse tracking, Qt sends mouseMoveEvent only while a button is held, so
    // MouseOverFace would never run on plain hovering.
    setMouseTracking(true);
    m_face = Loaded(programFolder, QStringLiteral("img1.jpg"), MainFace(kMainSize));

    // The lambda holds programFolder by reference, which is only valid because it is called inside
    // the constructor. Each button gets two pictures, from the false and true forms of
    // ModuleFileName and ModuleButton, and all three module buttons share the row y = 146.
    auto module = [this, &programFolder](const char *name, Module which, int x) {
        auto *button = new TPictureButton(Loaded(programFolder, ModuleFileName(which, false), ModuleButton(which, false)),
                                          Loaded(programFolder, ModuleFileName(which, true), ModuleButton(which, true)), this);
        button->setObjectName(QLatin1String(name));
        button->move(x, 146);
        connect(button, &TPictureButton::hovered, this, [this, button] { HighlightModule(button); });
        return button;
    };
    // The x positions 65, 306 and 547 are 241 pixels apart.
    img2 = module("img2", Module::Web, 65);
    img3 = module("img3", Module::SystemTools, 306);
    img4 = module("img4", Module::Statistics, 547);
    img2->setAccessibleName(QStringLiteral("信息管理"));
    img3->setAccessibleName(QStringLiteral("系统工具"));
    img4->setAccessibleName(QStringLiteral("统计报表"));

    auto small = [this, &programFolder](const char *name, Small which, int x) {
        auto *button = new TPictureButton(Loaded(programFolder, SmallFileName(which, false), SmallButton(which, false)),
                                          Loaded(programFolder, SmallFileName(which, true), SmallButton(which, true)), this);
        button->setObjectName(QLatin1String(name));
        button->move(x, 8);
        connect(button, &TPictureButton::hovered, this, [this, button] { HighlightSmall(button); });
        return button;
    };
    // img5 is hidden from the start, so it gets no hover or click until something shows it. It is
    // also left out of the tab order.
    img5 = small("img5", Small::Exit, 716);
    img5->hide();
    img6 = small("img6", Small::Minimise, 748);
    img6->setAccessibleName(QStringLiteral("最小化"));
    img7 = small("img7", Small::Close, 784);
    img7->setAccessibleName(QStringLiteral("关闭"));

    // All three panels share one rectangle (66, 400, 690 x 96), so only one may be visible at a
    // time; FormShow and HighlightModule keep that. Mouse-transparent panels let moves over them
    // reach the window's mouseMoveEvent and MouseOverFace.
    auto panel = [this](const char *name, Module which) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setPixmap(DescriptionPanel(which));
        label->setGeometry(66, 400, 690, 96);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->hide();
        return label;
    };
    img8 = panel("img8", Module::Web);
    img9 = panel("img9", Module::SystemTools);
    img10 = panel("img10", Module::Statistics);

    setTabOrder(img2, img3);
    setTabOrder(img3, img4);
    setTabOrder(img4, img6);
    setTabOrder(img6, img7);

    connect(img2, &QAbstractButton::clicked, this, &TfrmToolMain::btnBrowserClick);
    connect(img3, &QAbstractButton::clicked, this, &TfrmToolMain::btnToolsClick);
    connect(img4, &QAbstractButton::clicked, this, &TfrmToolMain::btnStatClick);
    // img5 and img7 both close the window.
    connect(img5, &QAbstractButton::clicked, this, &QWidget::close);
    connect(img6, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(img7, &QAbstractButton::clicked, this, &QWidget::close);
}

void TfrmToolMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // availableGeometry leaves out taskbars. rect().center() is in local coordinates, so the
    // difference is the top-left that centres the window. For example, with an available area of
    // 1920 x 1040, (959, 519) - (411, 291) puts the window at (548, 228).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmToolMain::FormShow()
{
    img2->setHighlighted(true);
    img3->setHighlighted(false);
    img4->setHighlighted(false);
    img8->show();
    img9->hide();
    img10->hide();
    // The highlight made here stays until a button has been under the mouse.
    m_mouseHighlight = false;
    // Focus starts on the highlighted module, so Enter or Space acts on the web button first.
    img2->setFocus();
}

void TfrmToolMain::HighlightModule(TPictureButton *button)
{
    // Hovering the button that is already highlighted leaves m_mouseHighlight false. After
    // FormShow, moving onto img2 and back to the face therefore keeps img2 and img8 lit; only
    // hovering img3 or img4 arms the clearing.
    if (button->highlighted())
        return;
    // Exactly one pair ends up on. Hovering img3 lights img3 and shows img9, and turns off
    // img2/img8 and img4/img10.
    const std::pair<TPictureButton *, QLabel *> modules[] = {{img2, img8}, {img3, img9}, {img4, img10}};
    for (const auto &[control, panel] : modules) {
        control->setHighlighted(control == button);
        panel->setVisible(control == button);
    }
    m_mouseHighlight = true;
}

void TfrmToolMain::HighlightSmall(TPictureButton *button)
{
    if (button->highlighted())
        return;
    // This only sets the highlight; MouseOverFace removes it. Only img5 arms module clearing, so
    // hovering minimise or close leaves the module highlight alone.
    button->setHighlighted(true);
    if (button == img5)
        m_mouseHighlight = true;
}

void TfrmToolMain::MouseOverFace()
{
    // The small buttons lose their highlight whenever the mouse leaves them for the face.
    img6->setHighlighted(false);
    img7->setHighlighted(false);
    if (!m_mouseHighlight)
        return;
    // m_mouseHighlight is not reset here, so once armed, every later move over the face clears
    // again until FormShow runs.
    for (TPictureButton *control : {img2, img3, img4, img5})
        control->setHighlighted(false);
    for (QLabel *panel : {img8, img9, img10})
        panel->hide();
}

void TfrmToolMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_face);
}

void TfrmToolMain::mouseMoveEvent(QMouseEvent *event)
{
    // While the left button is held after a press, moves drag the window and MouseOverFace is
    // skipped.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        MouseOverFace();
    QWidget::mouseMoveEvent(event);
}

void TfrmToolMain::mousePressEvent(QMouseEvent *event)
{
    // Without a title bar the window is moved by dragging its face.
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The offset is the press point relative to the frame's top-left. Subtracting it on each
        // move keeps that point under the cursor. With the window at (548, 228) and a press at
        // (600, 250), the offset is (52, 22); a move to (700, 300) puts the window at (648, 278).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void TfrmToolMain::mouseReleaseEvent(QMouseEvent *event)
{
    // Any button's release ends the drag.
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

QSize TfrmToolMain::ScreenSize() const
{
    // The setScreenSize value wins. Otherwise the window's current screen is used, then the
    // primary screen, and an empty QSize when there is no screen at all.
    if (m_screenSize)
        return *m_screenSize;
    const QScreen *current = screen() ? screen() : QGuiApplication::primaryScreen();
    return current ? current->size() : QSize();
}

bool TfrmToolMain::UserStillValid()
{
    // All three module starts pass through this check; when it returns false the click does
    // nothing more here.
    return CheckLogin(m_connection, m_user, m_prompter);
}

void TfrmToolMain::btnBrowserClick()
{
    if (!UserStillValid())
        return;
    // The screen is checked only for the web application. A screen that is too small gives the
    // info message and no start.
    if (!ScreenLargeEnough(ScreenSize())) {
        m_prompter.ShowInfo(kScreenTooSmallMessage);
        return;
    }
    const QString port = WebContainerPort(InstallFolder(m_programFolder));
    // The address carries the user's UserLog and LoginPassword, and the port comes from the
    // install folder worked out from the program folder.
    StartWebApplication(WebAddress(port, m_user.UserLog, m_user.LoginPassword), m_prompter);
}

void TfrmToolMain::btnToolsClick()
{
    if (!UserStillValid())
        return;
    // The tools get the program folder itself, while the web and statistics starts get
    // InstallFolder of it.
    StartSystemTools(m_programFolder, m_user, m_prompter);
}

void TfrmToolMain::btnStatClick()
{
    if (!UserStillValid())
        return;
    StartStatisticsModule(InstallFolder(m_programFolder), m_user.UserLog, m_prompter);
}
