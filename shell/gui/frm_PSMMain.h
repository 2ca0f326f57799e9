#pragma once

#include "common/AdoQuery.h"
#include "common/HintLabel.h"
#include "shell/PSMDispatcher.h"
#include "shell/PSMSelection.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <memory>

class IPrompter;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
struct TUser;

// The main window of the system tools: four picture modules; a click on one shows its row of
// buttons on a strip under it, and each button opens another window after the administrator
// and server-machine checks. A command whose window this build does not have is not shown
// (TPSMWindowRegistry). Closing the window ends the program.
//
// The keyboard reaches everything: Tab walks the modules and the shown buttons, Left and Right
// move along the row of modules or buttons, Down and Up between them, Enter or Space on a module
// chooses it and Enter on a button presses it.
//
// The pictures are loaded from Picture/ in the program folder; a missing picture leaves the
// module's caption in its place, so the window stays usable. The controls are the window's own:
// the module pictures (Image12, Image14, Image15, img4), the strip img3, the hint lblHint, the
// menu pmInfoSet and the buttons and menu items by their command names (PSMCommands.h) are
// found by object name.
class TfrmPSMMain : public QWidget, private IPSMFace, private IPSMTargets, private IHintLabel
{
    Q_OBJECT

public:
    // The user is the logged-in one (TSystemInfo's). Messages go to the prompter; without one
    // the window uses the program's own (message boxes, or standard error when unattended).
    explicit TfrmPSMMain(const TUser &user, IPrompter *prompter = nullptr, QWidget *parent = nullptr);
    ~TfrmPSMMain() override;

    // Lent to the upkeep operations, which run on the shared connection.
    TAdoQuery adqPSMMain;
    TAdoQuery aspPSMMain;

    const TPSMSelection &selection() const { return m_selection; }
    // How many times a module picture was read from its file (the first faces included).
    int pictureLoadCount() const { return m_pictureLoads; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A click on a module picture (Image12, Image14, Image15 or img4).
    void ModuleClick(TPSMModule module);
    QLabel *modulePicture(TPSMModule module) const;

    // IPSMFace
    void LoadModulePicture(TPSMModule module, const char *pictureName) override;
    void ShowModuleButtons(TPSMModule module) override;
    // IPSMTargets
    bool HasTarget(const QString &target) const override;
    void OpenTarget(const TPSMRequest &request) override;
    // IHintLabel
    void ShowHint(const QString &text) override;
    void ClearHint() override;
    void ProcessEvents() override;

    void FormCreate();
    void createModulePictures();
    void createButtons();
    void btnInfoSetClick();
    void RunCommand(const TPSMCommand &command);
    QPixmap stripPixmap(int width) const;
    // The buttons of the selected module's row, left to right.
    QList<QPushButton *> shownButtons() const;
    // A key pressed on a module picture or a shown button; true when the window acted on it.
    bool KeyOnControl(QWidget *control, int key);
    void centreOnScreen();

    QLabel *Image12 = nullptr; // user management
    QLabel *Image14 = nullptr; // data packages
    QLabel *Image15 = nullptr; // system maintenance
    QLabel *img4 = nullptr;    // database
    QLabel *img3 = nullptr;    // the strip under the selected module's buttons
    QLabel *lblHint = nullptr;
    QMenu *pmInfoSet = nullptr; // the menu of "信息集设定"

    const TUser &m_user;
    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    TPSMSelection m_selection;
    TPSMDispatcher m_dispatcher;
    QString m_programFolder;
    QPixmap m_background;
    QPixmap m_strip;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, QAction *> m_menuItems;
    int m_pictureLoads = 0;
};
