/*
 * Builds the system tools' main window: four module pictures in a row, a strip of buttons under
 * the selected one, a drop-down menu for the information set and a hint label. The window is both
 * the face that the module selection drives and the target set that the dispatcher opens windows
 * through, and it forwards the latter to the global window registry. Clicks and keys on a picture
 * go to the selection; buttons and menu items go to the dispatcher with a context built from the
 * user and the session. Buttons and menu items are created once from the command table and are
 * afterwards only shown, hidden and placed.
 */
#include "shell/gui/frm_PSMMain.h"

#include "shell/gui/PSMWindowRegistry.h"

#include "common/gui/EnterPressesButton.h"
#include "common/gui/ProgramPrompter.h"
#include "common/Prompter.h"
#include "common/Session.h"
#include "common/uPublic.h"
#include "common/uSystemInfo.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kWidth = 810;
constexpr int kHeight = 589;
constexpr int kTileSize = 150;
constexpr int kTileTop = 160;
// (810 - 4 * 150) / 5 = 42, so the tiles start at x 42, 234, 426 and 618, leaving 42 pixels on the
// right.
constexpr int kTileGap = (kWidth - 4 * kTileSize) / 5;
// 160 + 150 + 22 = 332, so the strip sits 22 pixels below the tiles.
constexpr int kStripTop = kTileTop + kTileSize + 22;
constexpr int kStripHeight = 56;
constexpr int kStripPadding = 14;
constexpr int kStripMargin = 15; // the strip never touches the window's edge
constexpr int kButtonHeight = 36;
constexpr int kButtonGap = 10;
constexpr int kHintWidth = 600;
constexpr int kHintHeight = 30;
// The window's middle runs through the module captions, where the hint would be unreadable:
// it is centred across the window in the free band between the strip and the foot.
constexpr int kHintTop = kStripTop + kStripHeight + (kHeight - 60 - kStripTop - kStripHeight - kHintHeight) / 2;

// Fills the whole window when the background picture is missing.
const QColor kPaper(0xf7, 0xf1, 0xe6);

// The module that has the keyboard shows a frame, so Tab and the arrow keys can be followed.
const QString kPictureFocus = QStringLiteral("QLabel:focus { border: 3px solid #c9a05a; border-radius: 12px; }");

QFont PixelFont(int pixelSize, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

// With no prompter given, the window makes and owns one, and m_prompter refers to whichever is in
// use; the selection and the dispatcher get the window itself as face and targets, and the program
// folder falls back to ProgramFolder() when the session has no AppPath.
TfrmPSMMain::TfrmPSMMain(const TUser &user, IPrompter *prompter, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , adqPSMMain(TAdoQuery::onSharedConnection())
    , aspPSMMain(TAdoQuery::onSharedConnection())
    , m_user(user)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
    , m_selection(*this, m_prompter)
    , m_dispatcher(*this, m_prompter)
    , m_programFolder(Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath)
{
    setObjectName(QStringLiteral("frmPSMMain"));
    setWindowTitle(QStringLiteral("Marrowfield（系统工具）"));
    setFixedSize(kWidth, kHeight);
    // Registering before any module can be clicked lets the first ShowModuleButtons find the
    // windows.
    RegisterSystemToolWindows(TPSMWindowRegistry::instance());

    m_background.load(PSMPicturePath(m_programFolder, kPSMBackgroundPicture));
    m_strip.load(PSMPicturePath(m_programFolder, kPSMStripPicture));
    createModulePictures();
    createButtons();

    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setFont(PixelFont(16, true));
    lblHint->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
    lblHint->setAttribute(Qt::WA_TranslucentBackground);
    lblHint->setAlignment(Qt::AlignCenter);

    // FormCreate places the hint label, so it must run after lblHint is created.
    FormCreate();
    centreOnScreen();
}

void TfrmPSMMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keyboard starts on the first module.
    if (focusWidget() == nullptr)
        Image12->setFocus(Qt::OtherFocusReason);
}

TfrmPSMMain::~TfrmPSMMain()
{
    UnregisterHintLabel(this);
}

void TfrmPSMMain::FormCreate()
{
    // The server is read once here, so a later change of the session's server does not reach the
    // title.
    setWindowTitle(windowTitle() + QStringLiteral("   (IP:") + Session().CurrentServer
                   + QStringLiteral(")"));
    // This gives x (810 - 600) / 2 = 105 and y 332 + 56 + (589 - 60 - 332 - 56 - 30) / 2 = 443.
    lblHint->setGeometry((kWidth - kHintWidth) / 2, kHintTop, kHintWidth, kHintHeight);
    lblHint->hide();
    RegisterHintLabel(this);
}

void TfrmPSMMain::createModulePictures()
{
    // Indexed by the module's enum value, the same order as the table and modulePicture.
    QLabel **controls[] = {&Image12, &Image14, &Image15, &img4};
    for (const TPSMModuleInfo &info : PSMModules()) {
        const int index = static_cast<int>(info.module);
        QLabel *picture = new QLabel(this);
        picture->setObjectName(QString::fromLatin1(info.imageName));
        picture->setGeometry(kTileGap + index * (kTileSize + kTileGap), kTileTop, kTileSize, kTileSize);
        picture->setAlignment(Qt::AlignCenter);
        picture->setCursor(Qt::PointingHandCursor);
        picture->setFocusPolicy(Qt::StrongFocus);
        picture->setToolTip(QString::fromUtf8(info.caption));
        picture->installEventFilter(this);
        *controls[index] = picture;
        // The member is set on the line before because LoadModulePicture finds the label through
        // modulePicture.
        LoadModulePicture(info.module, info.normalPicture);
    }

    // img3 is the strip behind the buttons; it stays hidden until a module with offered buttons is
    // chosen.
    img3 = new QLabel(this);
    img3->setObjectName(QStringLiteral("img3"));
    img3->hide();
}

void TfrmPSMMain::createButtons()
{
    const QString style = QStringLiteral(
        "QPushButton { color: #4a2a20; border: 1px solid transparent; border-radius: 4px;"
        " background: transparent; padding: 0 6px; }"
        "QPushButton:hover { border-color: #c9a05a; background: rgba(255, 255, 255, 150); }"
        "QPushButton:pressed { background: #f3c95c; }");
    pmInfoSet = new QMenu(this);
    pmInfoSet->setObjectName(QStringLiteral("pmInfoSet"));
    pmInfoSet->setFont(PixelFont(15, false));
    // Each command becomes one control, hidden at first; the lambdas hold a reference into the
    // static table, which outlives the window.
    for (const TPSMCommand &command : PSMCommands()) {
        const QString name = QString::fromLatin1(command.name);
        const QString caption = QString::fromUtf8(command.caption);
        if (command.kind == TPSMCommandKind::MenuItem) {
            QAction *item = pmInfoSet->addAction(caption);
            item->setObjectName(name);
            connect(item, &QAction::triggered, this, [this, &command] { RunCommand(command); });
            m_menuItems.insert(name, item);
            continue;
        }
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFlat(true);
        button->setFont(PixelFont(15, true));
        button->setStyleSheet(style);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        EnterPressesButton(*button);
        button->hide();
        if (command.kind == TPSMCommandKind::MenuButton)
            connect(button, &QPushButton::clicked, this, &TfrmPSMMain::btnInfoSetClick);
        else
            connect(button, &QPushButton::clicked, this, [this, &command] { RunCommand(command); });
        m_buttons.insert(name, button);
    }
}

QLabel *TfrmPSMMain::modulePicture(TPSMModule module) const
{
    switch (module) {
    case TPSMModule::UserManagement:
        return Image12;
    case TPSMModule::DataPackages:
        return Image14;
    case TPSMModule::SystemMaintenance:
        return Image15;
    case TPSMModule::Database:
        return img4;
    }
    return nullptr;
}

void TfrmPSMMain::ModuleClick(TPSMModule module)
{
    m_selection.ModuleClick(module, m_user.UserLog);
}

void TfrmPSMMain::LoadModulePicture(TPSMModule module, const char *pictureName)
{
    QLabel *picture = modulePicture(module);
    // Counts every call, including those whose file fails to load.
    ++m_pictureLoads;
    const QPixmap pixmap(PSMPicturePath(m_programFolder, pictureName));
    // setPixmap replaces any caption text left by an earlier failed load, and the style drops back
    // to the focus frame.
    if (!pixmap.isNull()) {
        picture->setStyleSheet(kPictureFocus);
        picture->setPixmap(pixmap.scaled(kTileSize, kTileSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return;
    }
    // Without its picture the module still says what it is and whether it is selected.
    const bool selected = m_selection.IsSelected(module);
    // The fallback style depends on IsSelected, so the selection has to be updated before it asks
    // for a picture.
    picture->setPixmap(QPixmap());
    picture->setFont(PixelFont(18, true));
    picture->setText(QString::fromUtf8(PSMModuleInfo(module).caption));
    picture->setStyleSheet((selected ? QStringLiteral("QLabel { color: white; background: #b02a22; border: 3px solid #f3c95c;"
                                                      " border-radius: 12px; }")
                                     : QStringLiteral("QLabel { color: #4a2a20; background: white; border: 2px solid #d8c6aa;"
                                                      " border-radius: 12px; }"))
                           + kPictureFocus);
}

void TfrmPSMMain::ShowModuleButtons(TPSMModule module)
{
    for (QPushButton *button : std::as_const(m_buttons))
        button->hide();

    QList<QPushButton *> row;
    // The width is the padding on both sides plus each button and the gaps between them: buttons
    // of 100 and 120 give 28 + 100 + 10 + 120 = 258.
    int width = 2 * kStripPadding;
    for (const TPSMCommand &command : PSMCommands()) {
        // Menu items never go on the strip, and a command whose target is not registered stays
        // hidden.
        if (command.module != module || command.kind == TPSMCommandKind::MenuItem || !m_dispatcher.IsOffered(command))
            continue;
        QPushButton *button = m_buttons.value(QString::fromLatin1(command.name));
        // Each button is as wide as its caption plus 28 pixels.
        const int buttonWidth = button->fontMetrics().horizontalAdvance(button->text()) + 28;
        button->resize(buttonWidth, kButtonHeight);
        width += buttonWidth + (row.isEmpty() ? 0 : kButtonGap);
        row << button;
    }
    if (row.isEmpty()) {
        // Nothing of this module exists in this build: no empty strip either.
        img3->hide();
        return;
    }

    const QRect under = modulePicture(module)->geometry();
    // Centres the strip under the tile but keeps it 15 pixels from each edge: under the first tile
    // (centre x 116), a 258-wide strip would start at -13 and is moved to 15. The width must be at
    // most 780, or the clamp's bounds cross.
    const int left = std::clamp(under.center().x() - width / 2, kStripMargin, kWidth - kStripMargin - width);
    img3->setGeometry(left, kStripTop, width, kStripHeight);
    img3->setPixmap(stripPixmap(width));
    img3->show();
    int x = left + kStripPadding;
    for (QPushButton *button : row) {
        button->move(x, kStripTop + (kStripHeight - kButtonHeight) / 2);
        button->show();
        button->raise();
        x += button->width() + kButtonGap;
    }
}

QPixmap TfrmPSMMain::stripPixmap(int width) const
{
    QPixmap pixmap(width, kStripHeight);
    pixmap.fill(QColor(0xf0, 0xd9, 0xa4));
    // Without the strip picture, the plain colour alone is the strip.
    if (m_strip.isNull())
        return pixmap;
    // The strip picture is wider than any row: its left part and its right end make a strip of
    // the row's width without stretching the rounded ends.
    const int end = std::min(width / 2, 24);
    const QPixmap source = m_strip.scaledToHeight(kStripHeight, Qt::SmoothTransformation);
    QPainter painter(&pixmap);
    // For a 258-wide strip, end is 24: the first 234 pixels come from the source's left part and
    // its last 24 pixels form the right end; a strip narrower than 48 takes half its width for the
    // end.
    painter.drawPixmap(0, 0, source, 0, 0, width - end, kStripHeight);
    painter.drawPixmap(width - end, 0, source, source.width() - end, 0, end, kStripHeight);
    return pixmap;
}

void TfrmPSMMain::btnInfoSetClick()
{
    for (const TPSMCommand &command : PSMCommands()) {
        // Each menu item is shown only while its target is registered, checked anew every time the
        // menu opens.
        if (command.kind == TPSMCommandKind::MenuItem)
            m_menuItems.value(QString::fromLatin1(command.name))->setVisible(m_dispatcher.IsOffered(command));
    }
    const QPushButton *button = m_buttons.value(QStringLiteral("btnInfoSet"));
    // The menu opens at the button's bottom-left corner and blocks until it closes.
    pmInfoSet->exec(button->mapToGlobal(QPoint(0, button->height())));
}

void TfrmPSMMain::RunCommand(const TPSMCommand &command)
{
    // The context is built at each run, so the dispatcher sees the session's current server and
    // address.
    m_dispatcher.Run(command,
                     {m_user.UserLog, m_user.UserName, Session().CurrentServer, Session().LocalIP});
}

bool TfrmPSMMain::HasTarget(const QString &target) const
{
    // HasTarget and OpenTarget are the window's side of IPSMTargets, both answered by the global
    // registry.
    return TPSMWindowRegistry::instance().Has(target);
}

void TfrmPSMMain::OpenTarget(const TPSMRequest &request)
{
    TPSMWindowRegistry::instance().Open(this, request);
}

void TfrmPSMMain::ShowHint(const QString &text)
{
    lblHint->setText(text);
    lblHint->show();
    lblHint->raise();
}

void TfrmPSMMain::ClearHint()
{
    lblHint->clear();
    lblHint->hide();
}

void TfrmPSMMain::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TfrmPSMMain::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // The background is stretched over the whole window.
    if (m_background.isNull())
        painter.fillRect(rect(), kPaper);
    else
        painter.drawPixmap(rect(), m_background);
}

QList<QPushButton *> TfrmPSMMain::shownButtons() const
{
    QList<QPushButton *> row;
    for (const TPSMCommand &command : PSMCommands()) {
        QPushButton *button = m_buttons.value(QString::fromLatin1(command.name));
        // isVisible is false while the window itself is hidden, so buttons are found only on a
        // shown window.
        if (button != nullptr && button->isVisible())
            row << button;
    }
    std::sort(row.begin(), row.end(), [](const QPushButton *a, const QPushButton *b) { return a->x() < b->x(); });
    return row;
}

// The modules sit in a row, their buttons in a row under them: Left and Right move along a row,
// Down from a module goes to its buttons and Up comes back; Enter or Space on a module chooses
// it as a click does.
bool TfrmPSMMain::KeyOnControl(QWidget *control, int key)
{
    QList<QWidget *> modules;
    for (const TPSMModuleInfo &info : PSMModules())
        modules << modulePicture(info.module);
    const QList<QPushButton *> buttons = shownButtons();
    auto moveAlong = [key](const QList<QWidget *> &row, QWidget *from) {
        const int at = static_cast<int>(row.indexOf(from));
        const int to = at + (key == Qt::Key_Right ? 1 : -1);
        // At either end of the row, or for a control outside it, the focus stays put, but the key
        // still counts as handled.
        if (at >= 0 && to >= 0 && to < row.size())
            row.at(to)->setFocus(Qt::OtherFocusReason);
        return true;
    };
    if (modules.contains(control)) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            for (const TPSMModuleInfo &info : PSMModules())
                if (modulePicture(info.module) == control)
                    ModuleClick(info.module);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            return moveAlong(modules, control);
        case Qt::Key_Down:
            // Down goes to the leftmost shown button; with none shown, the key is still consumed.
            if (!buttons.isEmpty())
                buttons.first()->setFocus(Qt::OtherFocusReason);
            return true;
        default:
            return false;
        }
    }
    auto *button = qobject_cast<QPushButton *>(control);
    // Buttons that are not on the strip, and any other control, leave the key to Qt.
    if (button == nullptr || !buttons.contains(button))
        return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QList<QWidget *> row;
        for (QPushButton *shown : buttons)
            row << shown;
        return moveAlong(row, control);
    }
    case Qt::Key_Up:
        // Up returns to the selected module, the one whose buttons are shown; with nothing
        // selected, the key is only consumed.
        if (const std::optional<TPSMModule> selected = m_selection.Selected())
            modulePicture(*selected)->setFocus(Qt::OtherFocusReason);
        return true;
    default:
        return false;
    }
}

bool TfrmPSMMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && KeyOnControl(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)->key()))
        return true;
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (const TPSMModuleInfo &info : PSMModules()) {
            QLabel *picture = modulePicture(info.module);
            // A release counts as a click only inside the picture, so pressing and then moving off
            // the picture does nothing.
            if (watched == picture && picture->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                ModuleClick(info.module);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmPSMMain::centreOnScreen()
{
    // With no primary screen, the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
