/*
 * Builds the fix-up tool's main window: one button per entry of Repairs(), each calling RunRepair
 * with that repair's number, which hands the repair and the shared connection to TFixkitTool and
 * shows any outcome text in lbl1. The explanation pane and the status bar are filled once, during
 * construction. FormCreate then writes the default settings file, which lives as long as the
 * window does.
 */
#include "fixkit/gui/TfrmTools.h"

#include "fixkit/InstallFolder.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The shared connection the data module opens.
const QString kConnectionName = QStringLiteral("ADOConParty");

} // namespace

// Members start in declaration order, so m_carried copies carried before m_tool takes it with
// std::move; if the two declarations were swapped, m_carried would receive a moved-from value.
TfrmTools::TfrmTools(IPrompter &prompter, const QString &settingsPath, TCarriedFiles carried,
                     QWidget *parent)
    : QMainWindow(parent), m_prompter(prompter), m_carried(carried),
      m_tool(prompter, std::move(carried)), m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("frmTools"));
    setWindowTitle(kCaption);

    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);

    auto *panel = new QFrame(central);
    panel->setObjectName(QStringLiteral("pnlButtons"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *buttons = new QVBoxLayout(panel);
    for (const TRepair &repair : Repairs()) {
        // Blanks pad the captions so they line up at the left, as the buttons always did.
        auto *button = new QPushButton(QStringLiteral("  ") + repair.caption + QStringLiteral("  "), panel);
        button->setObjectName(repair.buttonName);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        const int number = repair.number;
        // The number is captured by value, so each button keeps its own repair after the loop
        // moves on.
        connect(button, &QPushButton::clicked, this, [this, number] { RunRepair(number); });
        buttons->addWidget(button);
    }
    lbl1 = new QLabel(panel);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    lbl1->setMinimumHeight(48);
    lbl1->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    buttons->addSpacing(8);
    buttons->addWidget(lbl1);
    buttons->addStretch(1);
    layout->addWidget(panel, 0);

    m_explanation = new QPlainTextEdit(central);
    m_explanation->setObjectName(QStringLiteral("mmoExplain"));
    m_explanation->setReadOnly(true);
    m_explanation->setPlainText(explanationText());
    m_explanation->setMinimumWidth(380);
    m_explanation->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_explanation, 1);
    setCentralWidget(central);

    // Which installation the file repairs would write to, before the user presses one.
    const QString install = InstallFolder();
    auto *installation = new QLabel(install.isEmpty() ? TFixkitTool::kNoInstallation
                                                      : QStringLiteral("安装路径：") + install,
                                    statusBar());
    installation->setObjectName(QStringLiteral("lblInstallFolder"));
    statusBar()->addWidget(installation, 1);
    FormCreate();
    // Wide and tall enough to show every explanation without scrolling.
    resize(sizeHint().expandedTo(QSize(900, 560)));
    centreOnDesktop();
}

TfrmTools::~TfrmTools() = default; // FormDestroy: the default settings file goes with it

void TfrmTools::FormCreate()
{
    m_defaultSettings = std::make_unique<TDefaultSettingsFile>(m_settingsPath, m_carried);
}

void TfrmTools::RunRepair(int number)
{
    const TRepair *repair = RepairNumber(number);
    // A number that no repair has does nothing.
    if (!repair)
        return;
    // The wait cursor is restored as soon as Run returns, whatever the outcome.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With false, QSqlDatabase::database does not open the connection; it returns the data
    // module's connection as it stands.
    const TRepairOutcome outcome =
        m_tool.Run(*repair, QSqlDatabase::database(kConnectionName, false));
    QApplication::restoreOverrideCursor();
    // An outcome with no label text leaves the previous outcome showing.
    if (!outcome.labelText.isEmpty())
        lbl1->setText(outcome.labelText);
}

void TfrmTools::centreOnDesktop()
{
    // Without a primary screen the window keeps the position Qt gives it; frameGeometry centres
    // the window together with its frame.
    if (const QScreen *screen = QApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString TfrmTools::explanationText() const
{
    QStringList parts;
    // Each repair becomes its caption, a line break and its explanation, and one blank line
    // separates repairs.
    for (const TRepair &repair : Repairs())
        parts.append(repair.caption + QLatin1Char('\n') + repair.explanation);
    return parts.join(QStringLiteral("\n\n"));
}
