/*
 * Shows a borderless, fixed-size login dialog whose face is painted rather than laid out, and
 * hands the two typed texts to TUserLogin. A click on the login button, Enter in the password
 * field, or LoginSilently each runs btnLoginClick. That method accepts the dialog only when the
 * login succeeds; a failure keeps the dialog open, and a database error is shown through the
 * prompter. An event filter on both edits gives Enter its own meaning, and mouse press and move
 * events drag the window, since it has no title bar. Showing the dialog applies the version type,
 * centres the window and focuses the field where typing is due.
 */
#include "users/gui/frm_Login.h"

#include "users/UserLogin.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/gui/EnterPressesButton.h"
#include "common/gui/StarPath.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace {

// These are the window size and banner height in pixels; paintEvent and the absolute geometry of
// the controls are laid out against them.
constexpr int kWidth = 617;
constexpr int kHeight = 475;
constexpr int kBannerHeight = 200;

const QColor kBannerTop(0x9e, 0x1b, 0x1b);
const QColor kBannerBottom(0xc7, 0x3a, 0x2c);
const QColor kGold(0xf3, 0xc9, 0x5c);
const QColor kPaper(0xfb, 0xf6, 0xee);
const QColor kInk(0x4a, 0x2a, 0x20);

// This is only called after the event type has been checked to be a key press or release, so the
// cast holds.
bool IsEnter(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Returns the application's font at a pixel size, to match the pixel geometry at which the
// controls are placed.
QFont FaceFont(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TfrmLogin::TfrmLogin(const QSqlDatabase &connection, TUser &user, IPrompter &prompter,
                     QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_connection(connection)
    , m_user(user)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    // The size is fixed because the painted face and every control's absolute position assume
    // exactly kWidth by kHeight, and the frameless window gives no border to resize by.
    setFixedSize(kWidth, kHeight);

    const QString labelStyle = QStringLiteral("color: #4a2a20;");
    const QString editStyle = QStringLiteral(
        "QLineEdit { border: 1px solid #c9a98f; border-radius: 3px; padding: 2px 6px;"
        " background: white; }"
        "QLineEdit:focus { border: 1px solid #b02a22; }");

    m_lblUserID = new QLabel(QStringLiteral("用户名："), this);
    m_lblUserID->setFont(FaceFont(16, false));
    m_lblUserID->setStyleSheet(labelStyle);
    m_lblUserID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblUserID->setGeometry(118, 236, 100, 32);

    LEdtUserID = new QLineEdit(QStringLiteral("admin"), this);
    LEdtUserID->setObjectName(QStringLiteral("LEdtUserID"));
    LEdtUserID->setFont(FaceFont(15, false));
    LEdtUserID->setStyleSheet(editStyle);
    LEdtUserID->setGeometry(226, 236, 250, 32);
    LEdtUserID->setMaxLength(50);

    m_lblPass = new QLabel(QStringLiteral("密　码："), this);
    m_lblPass->setFont(FaceFont(16, false));
    m_lblPass->setStyleSheet(labelStyle);
    m_lblPass->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblPass->setGeometry(118, 286, 100, 32);

    LEdtPass = new QLineEdit(this);
    LEdtPass->setObjectName(QStringLiteral("LEdtPass"));
    LEdtPass->setFont(FaceFont(15, false));
    LEdtPass->setEchoMode(QLineEdit::Password);
    LEdtPass->setStyleSheet(editStyle + QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    LEdtPass->setGeometry(226, 286, 250, 32);

    const QString buttonStyle = QStringLiteral(
        "QPushButton { color: white; border: none; border-radius: 4px; background: %1; }"
        "QPushButton:hover { background: %2; }"
        "QPushButton:pressed { background: %3; }"
        "QPushButton:focus { border: 2px solid #f3c95c; }");
    btnLogin = new QPushButton(QStringLiteral("登　录"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setFont(FaceFont(16, true));
    btnLogin->setStyleSheet(buttonStyle.arg(QStringLiteral("#b02a22"), QStringLiteral("#c73a2c"),
                                            QStringLiteral("#8c1c13")));
    btnLogin->setGeometry(226, 348, 115, 38);
    btnLogin->setAutoDefault(false);
    btnLogin->setCursor(Qt::PointingHandCursor);

    btnCancel = new QPushButton(QStringLiteral("取　消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFont(FaceFont(16, true));
    btnCancel->setStyleSheet(buttonStyle.arg(QStringLiteral("#8a7a6e"), QStringLiteral("#9c8c80"),
                                             QStringLiteral("#6e6056")));
    btnCancel->setGeometry(361, 348, 115, 38);
    btnCancel->setAutoDefault(false);
    btnCancel->setCursor(Qt::PointingHandCursor);

    // The buttons are not auto-default (Enter in the fields has its own meaning), so Enter on a
    // focused button would do nothing without this.
    EnterPressesButton(*btnLogin);
    EnterPressesButton(*btnCancel);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
    // The filter sees each key event of the two edits before they do; eventFilter decides what
    // Enter does.
    LEdtUserID->installEventFilter(this);
    LEdtPass->installEventFilter(this);
    // Tab runs from user name to password, then to the login button, then to cancel.
    setTabOrder(LEdtUserID, LEdtPass);
    setTabOrder(LEdtPass, btnLogin);
    setTabOrder(btnLogin, btnCancel);
}

void TfrmLogin::btnLoginClick()
{
    // The wait cursor is restored on both ways out, including the DatabaseError one; otherwise it
    // would stay over the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool accepted = false;
    try {
        // A TUserLogin is built anew for each attempt, on the dialog's connection and the caller's
        // user record.
        TUserLogin login(m_connection, m_user, m_prompter);
        accepted = login.Login(LEdtUserID->text(), LEdtPass->text());
    } catch (const DatabaseError &error) {
        // The window stays open: the user may try again once the database answers.
        QApplication::restoreOverrideCursor();
        m_prompter.ShowText(error.text());
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!accepted)
        return; // the login has said why; another try is up to the user
    // accept() sets result() to Accepted, which LoginSilently and the start-up read; this works
    // whether or not the dialog was ever shown.
    accept();
}

void TfrmLogin::btnCancelClick()
{
    reject();
}

// Runs the same path as a click, so messages, the busy cursor and the outcome are identical;
// result() is read afterwards because btnLoginClick returns nothing.
bool TfrmLogin::LoginSilently(const QString &userId, const QString &password)
{
    LEdtUserID->setText(userId);
    LEdtPass->setText(password);
    btnLoginClick();
    // After a failed login, result() keeps its prior value, which is Rejected for a fresh dialog.
    return result() == QDialog::Accepted;
}

void TfrmLogin::FormShow()
{
    // Without a TSystemInfo instance, the version type is simply not applied.
    if (TSystemInfo *info = TSystemInfo::instance())
        TUserLogin::ApplyVersionTypeOnShow(*info);
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    // The version type is applied and the window centred before the base class handles the show;
    // the focus is then placed afterwards.
    FormShow();
    centreOnScreen();
    QDialog::showEvent(event);
    // The user name is pre-filled with admin, so the password usually receives the focus.
    if (LEdtUserID->text().isEmpty())
        LEdtUserID->setFocus();
    else
        LEdtPass->setFocus();
}

void TfrmLogin::centreOnScreen()
{
    // With no primary screen, the window stays where it is.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // For example, an available area centred at (960, 520) with the 617 by 475 window moves the
    // window's top-left to (652, 283).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (keyEvent && IsEnter(event)) {
        // The press never reaches the dialog, which would otherwise take Enter for a default
        // button. In the user name the key's release moves on, in the password its press logs in.
        if (watched == LEdtUserID) {
            if (event->type() == QEvent::KeyRelease)
                LEdtPass->setFocus();
            return true;
        }
        if (watched == LEdtPass) {
            if (event->type() == QEvent::KeyPress)
                btnLoginClick();
            return true;
        }
    }
    // Every other event, and Enter on any other watched object, is handled as usual.
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Holds the offset from the window's top-left to the cursor, so the window follows the
        // cursor without jumping.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TfrmLogin::mouseMoveEvent(QMouseEvent *event)
{
    // Once the left button is no longer held, dragging ends at the next move; a release on its own
    // does not clear the flag.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        m_dragging = false;
    QDialog::mouseMoveEvent(event);
}

void TfrmLogin::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Paper below, the red banner above with a gold rule between them.
    painter.fillRect(rect(), kPaper);
    // The gradient vector runs straight down over the banner's 200 pixels, so the colour changes
    // only vertically.
    QLinearGradient banner(0, 0, 0, kBannerHeight);
    banner.setColorAt(0, kBannerTop);
    banner.setColorAt(1, kBannerBottom);
    painter.fillRect(QRect(0, 0, kWidth, kBannerHeight), banner);
    painter.fillRect(QRect(0, kBannerHeight, kWidth, 4), kGold);

    // Rays behind the emblem, on the banner only.
    painter.save();
    painter.setClipRect(QRect(0, 0, kWidth, kBannerHeight));
    painter.setPen(Qt::NoPen);
    QColor ray = kGold;
    ray.setAlpha(40);
    painter.setBrush(ray);
    const QPointF emblem(118, 100);
    // M_PI/6 is 30 degrees and M_PI/18 is 10 degrees, giving twelve 10-degree wedges with
    // 20-degree gaps, each 400 pixels long from the emblem centre; any part below y = 200 is
    // clipped away.
    for (int i = 0; i < 12; ++i) {
        QPainterPath wedge;
        const double a0 = i * M_PI / 6;
        const double a1 = a0 + M_PI / 18;
        wedge.moveTo(emblem);
        wedge.lineTo(emblem.x() + 400 * std::cos(a0), emblem.y() + 400 * std::sin(a0));
        wedge.lineTo(emblem.x() + 400 * std::cos(a1), emblem.y() + 400 * std::sin(a1));
        wedge.closeSubpath();
        painter.drawPath(wedge);
    }
    painter.restore();

    // The emblem: a gold ring around a star.
    painter.setPen(QPen(kGold, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(emblem, 52, 52);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGold);
    painter.drawPath(StarPath(emblem, 36, 14));

    // The product's name.
    painter.setPen(Qt::white);
    painter.setFont(FaceFont(40, true));
    painter.drawText(QRect(196, 44, 400, 56), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Marrowfield"));
    painter.setPen(kGold);
    painter.setFont(FaceFont(26, true));
    painter.drawText(QRect(198, 104, 400, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("系统工具"));
    painter.setPen(QColor(255, 255, 255, 200));
    painter.setFont(FaceFont(13, false));
    painter.drawText(QRect(200, 146, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("党组织和党员信息管理 · 维护程序"));

    // The foot line and a frame, since the window has no border of its own.
    painter.setPen(QColor(0x9c, 0x8c, 0x80));
    painter.setFont(FaceFont(12, false));
    // The foot text sits in a 24-pixel band starting 40 pixels above the bottom edge, centred
    // across the full width.
    painter.drawText(QRect(0, kHeight - 40, kWidth, 24), Qt::AlignCenter,
                     QStringLiteral("请输入用户名和密码"));
    painter.setPen(QPen(kBannerTop, 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel so that the one-pixel frame's right and bottom lines
    // fall inside the window instead of one pixel past it.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
