/*
 * Builds a dialog in which the user ticks tables of the organisation's sendable information sets
 * and saves them as a ".rar" package. FillTree adds one business node per set and one child per
 * table, giving each child the id "business/table". The constructor proposes a file name from the
 * organisation name, code and today's date, and a folder from SendOutputFolder.
 * btnExportArchitectClick turns the ticked table nodes into TSendChoice pairs and lets
 * TSendArchitect::Refusal reject them or the path. It then runs Send on the worker and accepts on
 * success.
 */
#include "packages/gui/TfrmSendArchitect.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/TFastTreeView.h"
#include "common/gui/uProgressBar.h"
#include "common/uPublic.h"
#include "metadata/CustomStructure.h"
#include "packages/distribution/SendArchitect.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// These kind tags are stored on each node. TickTable and btnExportArchitectClick use them to tell
// set nodes from table nodes.
const QString kTableKind = u"table"_s;
const QString kBusinessKind = u"business"_s;

// Returns the session's program path, or ProgramFolder() when that path is empty.
QString ProgramFolderOfRun()
{
    return Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
}

} // namespace

// selection may be null, in which case FillTree adds nothing and the tree stays empty.
TfrmSendArchitect::TfrmSendArchitect(QWidget *owner, std::shared_ptr<TCustomStructure> selection,
                                     const QString &orgCode, const QString &orgName,
                                     IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
    , m_selection(std::move(selection))
    , m_orgCode(orgCode)
    , m_orgName(orgName)
{
    setObjectName(u"frmSendArchitect"_s);
    setWindowTitle(u"信息集下发"_s);
    auto *grid = new QGridLayout(this);
    tvwTables = new TFastTreeView(this);
    tvwTables->setObjectName(u"tvwTables"_s);
    tvwTables->setHeaderHidden(true);
    tvwTables->setMinimumSize(420, 300);
    // Ticking a business node ticks its tables too, which is the only way a business tick reaches
    // the export.
    TCheckedOption option;
    option.ShowCheckBox = true;
    option.AutoCheckedChildren = true;
    tvwTables->SetCheckedOption(option);
    edtSavePath = new QLineEdit(this);
    edtSavePath->setObjectName(u"edtSavePath"_s);
    edtSavePath->setReadOnly(true);
    edtfilename = new QLineEdit(this);
    edtfilename->setObjectName(u"edtfilename"_s);
    edtfilename->setReadOnly(true);
    btnBrowser = new QPushButton(u"浏  览"_s, this);
    btnBrowser->setObjectName(u"btnBrowser"_s);
    btnExportArchitect = new QPushButton(u"确  定"_s, this);
    btnExportArchitect->setObjectName(u"btnExportArchitect"_s);
    btnCancel = new QPushButton(u"取  消"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);

    grid->addWidget(tvwTables, 0, 0, 1, 3);
    grid->addWidget(new QLabel(u"保存位置"_s, this), 1, 0);
    grid->addWidget(edtSavePath, 1, 1);
    grid->addWidget(btnBrowser, 1, 2);
    grid->addWidget(new QLabel(u"文 件 名"_s, this), 2, 0);
    grid->addWidget(edtfilename, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExportArchitect);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    // A click on a node's text toggles its tick as a click on its box does; the state at the
    // press tells the two apart, so a click on the box is not undone.
    connect(tvwTables, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem *node) { m_pressedTicked = tvwTables->IsChecked(node); });
    // For example, if the node was unticked at the press and is still unticked now, the text was
    // clicked, so the tick is set. If it is ticked now, the box was clicked and is left alone.
    connect(tvwTables, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) {
        if (tvwTables->IsChecked(node) == m_pressedTicked)
            tvwTables->SetChecked(node, !m_pressedTicked);
    });
    connect(btnBrowser, &QPushButton::clicked, this, &TfrmSendArchitect::btnBrowserClick);
    connect(btnExportArchitect, &QPushButton::clicked, this, &TfrmSendArchitect::btnExportArchitectClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillTree();
    // The proposed name has no suffix; ".rar" is appended wherever it is shown or used.
    m_proposedName = ProposedArchitectName(m_orgName, m_orgCode, QDate::currentDate());
    m_saveFolder = SendOutputFolder(ProgramFolderOfRun());
    edtfilename->setText(m_proposedName + u".rar"_s);
    // With no output folder the path stays empty, which is then left for Refusal to handle when
    // the user confirms.
    edtSavePath->setText(m_saveFolder.isEmpty() ? QString()
                                                : QDir(m_saveFolder).filePath(m_proposedName + u".rar"_s));
}

TfrmSendArchitect::~TfrmSendArchitect() = default;

void TfrmSendArchitect::FillTree()
{
    if (!m_selection)
        return;
    // For a set "B" holding table "T", this adds node "B" and node "B/T", with parent "B". A table
    // with an empty caption shows its name instead.
    for (const TSendableSet &set : SendableSets(*m_selection)) {
        tvwTables->AddItem(set.businessType, QString(), set.caption, kBusinessKind);
        for (const TSendableTable &table : set.tables)
            tvwTables->AddItem(set.businessType + u'/' + table.name, set.businessType,
                               table.caption.isEmpty() ? table.name : table.caption, kTableKind);
    }
    // Build is called once, after all items are added, so the tree is built from the full list.
    tvwTables->Build();
    tvwTables->expandAll();
    // Scrolling to the first top-level node brings the tree back to the top after expandAll.
    if (tvwTables->topLevelItemCount() > 0)
        tvwTables->scrollToItem(tvwTables->topLevelItem(0));
}

// Table nodes match on the part after the slash and business nodes on their whole id, ignoring
// case, so "b/tbl" answers to "TBL". The first match in item order wins, and false means no node
// matched.
bool TfrmSendArchitect::TickTable(const QString &tableName, bool ticked)
{
    for (int i = 0; i < tvwTables->ItemCount(); ++i) {
        TNodeDataItem *item = tvwTables->ItemAt(i);
        const QString name = item->Kind == kTableKind ? item->Id.section(u'/', 1) : item->Id;
        // Items with no tree node are skipped, so they can neither match nor be ticked.
        if (item->Node() && name.compare(tableName, Qt::CaseInsensitive) == 0) {
            tvwTables->SetChecked(item->Node(), ticked);
            return true;
        }
    }
    return false;
}

// The save folder is taken as the absolute folder of the path and the file name as its last part,
// so the three fields stay consistent.
void TfrmSendArchitect::ChoosePath(const QString &path)
{
    edtSavePath->setText(path);
    m_saveFolder = QFileInfo(path).absolutePath();
    edtfilename->setText(QFileInfo(path).fileName());
}

void TfrmSendArchitect::btnBrowserClick()
{
    // The save dialog always starts at the output folder with the proposed name, not at a path
    // chosen earlier.
    const QString chosen = QFileDialog::getSaveFileName(
        this, windowTitle(), QDir(SendOutputFolder(ProgramFolderOfRun())).filePath(m_proposedName + u".rar"_s),
        u"rar (*.rar);;all (*.*)"_s);
    if (!chosen.isEmpty())
        ChoosePath(chosen);
}

void TfrmSendArchitect::btnExportArchitectClick()
{
    QList<TSendChoice> ticked;
    // Only table nodes are collected. Each ticked one becomes a pair of its parent business id and
    // the table name after the slash.
    for (int i = 0; i < tvwTables->ItemCount(); ++i) {
        const TNodeDataItem *item = tvwTables->ItemAt(i);
        if (item->Kind == kTableKind && item->Node() && tvwTables->IsChecked(item->Node()))
            ticked.append({item->ParentId, item->Id.section(u'/', 1)});
    }
    const QString path = edtSavePath->text();
    // Refusal checks the choices and the path before any work. Its message is shown and nothing is
    // written.
    if (const QString refusal = TSendArchitect::Refusal(ticked, path); !refusal.isEmpty()) {
        m_prompter.ShowInfo(refusal);
        return;
    }
    // The organisation fields are copied so the lambda captures plain values rather than the
    // dialog.
    const QString orgCode = m_orgCode;
    const QString orgName = m_orgName;
    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    const bool sent = progress.Run(worker, [ticked, path, orgCode, orgName](TWorkContext &work) {
        TSendArchitect sender(work.database(), work.prompter(), &work.progress());
        return sender.Send(ticked, orgCode, orgName, path);
    });
    // On failure the dialog stays open with the ticks and path as they were.
    if (sent)
        accept();
}
