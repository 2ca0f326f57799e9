/*
 * Lets the user pick one code of a code set. The controls are built once; Prepare then binds a set
 * from the TOpenCodeTree cache, and the tree frame, the frequent-code list and the search model
 * all read the same TOpenCodeItem held in m_item. Typing in edtSearch drives that item's
 * TCodeSearch and the results page. GetSelection reads whichever page is current, and btnOKClick
 * checks the choice with CheckConfirm, records its use through RememberUse, then accepts. Prepare
 * must run before exec, as Open does; after a failed Prepare m_item is null, and the paths that
 * read it check for that.
 */
#include "codes/gui/TfrmCodeTree.h"

#include "common/DatabaseError.h"
#include "common/gui/MessageBoxPrompter.h"
#include "codes/gui/SearchResultModel.h"
#include "codes/TOpenCodeTree.h"
#include "codes/gui/TframeTree.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// The prompter may be null; Prompter() then makes message boxes on first use.
TfrmCodeTree::TfrmCodeTree(QWidget *parent, IPrompter *prompter)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmCodeTree"));
    setWindowTitle(QStringLiteral("代码选择"));
    BuildControls();
}

TfrmCodeTree::~TfrmCodeTree() = default;

void TfrmCodeTree::BuildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *searchBar = new QHBoxLayout;
    m_lblSearch = new QLabel(QStringLiteral("快速查找"), this);
    m_edtSearch = new QLineEdit(this);
    m_edtSearch->setObjectName(QStringLiteral("edtSearch"));
    m_edtSearch->setPlaceholderText(QStringLiteral("代码、名称或拼音首字母"));
    m_edtSearch->setClearButtonEnabled(true);
    m_lblSearch->setBuddy(m_edtSearch);
    searchBar->addWidget(m_lblSearch);
    searchBar->addWidget(m_edtSearch, 1);
    layout->addLayout(searchBar);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("contrlCenter"));

    m_treePage = new QWidget(m_pages);
    auto *treeLayout = new QVBoxLayout(m_treePage);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    m_frame = new TframeTree(m_treePage);
    m_frame->setObjectName(QStringLiteral("frmtr1"));
    treeLayout->addWidget(m_frame);
    m_pages->addTab(m_treePage, QStringLiteral("所有代码"));

    m_frequencePage = new QWidget(m_pages);
    auto *listLayout = new QVBoxLayout(m_frequencePage);
    listLayout->setContentsMargins(2, 2, 2, 2);
    m_lstFrequence = new QListWidget(m_frequencePage);
    m_lstFrequence->setObjectName(QStringLiteral("lstFrequence"));
    listLayout->addWidget(m_lstFrequence);
    m_pages->addTab(m_frequencePage, QStringLiteral("常用代码"));

    m_searchPage = new QWidget(m_pages);
    auto *gridLayout = new QVBoxLayout(m_searchPage);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    m_grdCenter = new QTableView(m_searchPage);
    m_grdCenter->setObjectName(QStringLiteral("grdCenter"));
    m_searchModel = new SearchResultModel(m_grdCenter);
    m_grdCenter->setModel(m_searchModel);
    m_grdCenter->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdCenter->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdCenter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdCenter->verticalHeader()->setVisible(false);
    m_grdCenter->horizontalHeader()->setStretchLastSection(true);
    m_grdCenter->setColumnWidth(0, 110);
    gridLayout->addWidget(m_grdCenter);
    m_lblNoMatch = new QLabel(QStringLiteral("没有找到符合条件的项"), m_searchPage);
    m_lblNoMatch->setObjectName(QStringLiteral("lblNoMatch"));
    m_lblNoMatch->setAlignment(Qt::AlignCenter);
    m_lblNoMatch->setWordWrap(true);
    m_lblNoMatch->hide();
    // The no-match label sits below the grid with the stretch; ShowSearchOutcome shows exactly one
    // of the two.
    gridLayout->addWidget(m_lblNoMatch, 1);
    m_pages->addTab(m_searchPage, QStringLiteral("查找结果"));
    // The results tab appears with the first search.
    m_pages->setTabVisible(m_pages->indexOf(m_searchPage), false);
    // The frequent page is shown first; Prepare switches to the tree when the user has no frequent
    // codes.
    m_pages->setCurrentWidget(m_frequencePage);
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOK = new QPushButton(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);

    connect(m_edtSearch, &QLineEdit::textChanged, this, &TfrmCodeTree::edtSearchChange);
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmCodeTree::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_frame, &TframeTree::NodeDoubleClicked, this, &TfrmCodeTree::btnOKClick);
    // Return in the tree only moves focus to the default OK button, so a second Return confirms.
    connect(m_frame, &TframeTree::ReturnPressed, m_btnOK, [this] { m_btnOK->setFocus(); });
    connect(m_lstFrequence, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *) { btnOKClick(); });
    connect(m_grdCenter, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) {
                if (index.isValid())
                    btnOKClick();
            });
    // The search box is watched for Down and the frequent list for Return; see eventFilter.
    m_edtSearch->installEventFilter(this);
    m_lstFrequence->installEventFilter(this);

    resize(440, 540);
}

void TfrmCodeTree::SetCodeTree(TOpenCodeTree *codeTree)
{
    m_codeTree = codeTree;
    m_frame->SetCodeTree(codeTree);
}

IPrompter &TfrmCodeTree::Prompter()
{
    if (m_prompter)
        return *m_prompter;
    // The message-box prompter is created only when needed and is owned by the picker.
    if (!m_ownPrompter)
        m_ownPrompter = std::make_unique<MessageBoxPrompter>(this);
    return *m_ownPrompter;
}

bool TfrmCodeTree::Open(const QString &table, const QString &demand, bool allowGroup,
                        const QString &caption, const QString &codeToSelect)
{
    if (!Prepare(table, demand, allowGroup, caption, codeToSelect))
        return false;
    return exec() == QDialog::Accepted;
}

bool TfrmCodeTree::OpenForLeaf(const QString &table, const QString &demand,
                               const QString &caption, const QString &codeToSelect)
{
    return Open(table, demand, false, caption, codeToSelect);
}

bool TfrmCodeTree::Prepare(const QString &table, const QString &demand, bool allowGroup,
                           const QString &caption, const QString &codeToSelect)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    m_allowGroup = allowGroup;
    m_codeToSelect = codeToSelect;
    // The picker always shows nodes as "code:name", whatever the frame was set to before.
    m_frame->SetShowCode(true);

    TOpenCodeTree *codeTree = m_codeTree ? m_codeTree : TOpenCodeTree::instance();
    try {
        // A missing cache is raised as a database error so that it takes the same message-and-fail
        // path as a failed load.
        if (!codeTree)
            throw DatabaseError(QStringLiteral("数据库未连接"));
        m_item = &codeTree->GetCodeItem(table, demand, TOpenCodeTree::kRefreshFrequence);
        m_frame->BindCodeSet(table, demand);
    } catch (const DatabaseError &error) {
        // m_item and the search model are reset, so a picker reused after a failed Prepare keeps
        // nothing from an earlier set.
        m_item = nullptr;
        m_searchModel->SetItem(nullptr);
        Prompter().ShowInfo(error.text());
        return false;
    }

    // An empty codeToSelect locates the frame's current selection instead; an unknown code leaves
    // the selection alone.
    m_frame->LocateCode(codeToSelect);
    FillFrequence();
    m_searchModel->SetItem(m_item);
    // Each Prepare replaces the handler, so a reload of the bound set refreshes the search rows.
    m_frame->SetOnReloaded([this] { m_searchModel->Refresh(); });
    // For example, a user who has never confirmed a code of this set lands on the tree page.
    if (m_frequence.isEmpty())
        ShowTreePage(true);
    return true;
}

void TfrmCodeTree::FillFrequence()
{
    m_lstFrequence->clear();
    m_frequence = m_item ? m_item->FrequentCodes() : QList<TSelection>();
    for (const TSelection &entry : m_frequence) {
        // Rows are added in list order, so a row's index is its index in m_frequence, which
        // GetSelection relies on; the tooltip shows the code.
        auto *row = new QListWidgetItem(entry.Name, m_lstFrequence);
        row->setToolTip(entry.Code);
    }
    if (!m_frequence.isEmpty())
        m_lstFrequence->setCurrentRow(0);
}

void TfrmCodeTree::ShowTreePage(bool on)
{
    // false does nothing: the page is not switched away from the tree.
    if (on)
        m_pages->setCurrentWidget(m_treePage);
}

void TfrmCodeTree::ShowSearchBar(bool on)
{
    m_lblSearch->setVisible(on);
    m_edtSearch->setVisible(on);
}

bool TfrmCodeTree::SearchTabShown() const
{
    return m_pages->isTabVisible(m_pages->indexOf(m_searchPage));
}

void TfrmCodeTree::edtSearchChange(const QString &text)
{
    // The results tab becomes visible on the first change, even with no item, and stays visible
    // after the text is cleared.
    m_pages->setTabVisible(m_pages->indexOf(m_searchPage), true);
    if (!m_item)
        return;
    TCodeSearch &search = m_item->Search();
    // Clearing the text resets the search but leaves the current page where it is.
    if (text.isEmpty()) {
        search.Clear();
        m_searchModel->Refresh();
        ShowSearchOutcome();
        return;
    }
    m_pages->setCurrentWidget(m_searchPage);
    search.SetText(text);
    m_searchModel->Refresh();
    ShowSearchOutcome();
    // As with a filtered data set, the first match is the current row.
    if (m_searchModel->rowCount() > 0)
        m_grdCenter->setCurrentIndex(m_searchModel->index(0, 0));
}

void TfrmCodeTree::ShowSearchOutcome()
{
    // Only a filtered search with zero rows counts as nothing found; a cleared search with no rows
    // keeps the grid.
    const bool nothingFound = m_item && m_item->Search().Filtered() && m_searchModel->rowCount() == 0;
    m_grdCenter->setVisible(!nothingFound);
    m_lblNoMatch->setVisible(nothingFound);
}

TSelection TfrmCodeTree::GetSelection() const
{
    QWidget *page = m_pages->currentWidget();
    if (page == m_treePage) {
        const TNodeInfos *info = m_frame->SelectedInfo();
        if (!info)
            return {};
        return {info->Code, info->CodeAbr2, info->IsGroup()};
    }
    if (page == m_frequencePage) {
        const QListWidgetItem *row = m_lstFrequence->currentItem();
        // A current row that is not selected counts as no choice; the bound check guards against a
        // list longer than m_frequence.
        const int index = row && row->isSelected() ? m_lstFrequence->row(row) : -1;
        return index >= 0 && index < m_frequence.size() ? m_frequence.at(index) : TSelection();
    }
    if (page == m_searchPage && m_item) {
        const QModelIndex current = m_grdCenter->currentIndex();
        // A grouping code keeps its flag, so confirming it is refused with its own message.
        return current.isValid() ? m_item->Search().SelectionAt(current.row()) : TSelection();
    }
    return {};
}

void TfrmCodeTree::btnOKClick()
{
    const TSelection selection = GetSelection();
    const bool fromSearch = m_pages->currentWidget() == m_searchPage;
    // fromSearch is passed so CheckConfirm can judge a choice taken from the results grid.
    const TConfirmCheck check = CheckConfirm(selection, m_allowGroup, fromSearch);
    // The two refusals use different prompter calls, ShowInfo and ShowText; either way the dialog
    // stays open.
    if (check == TConfirmCheck::NothingChosen) {
        Prompter().ShowInfo(ConfirmMessage(check));
        return;
    }
    if (check == TConfirmCheck::GroupNotAllowed) {
        Prompter().ShowText(ConfirmMessage(check));
        return;
    }
    // Without a bound item there is nothing to record, and the choice is accepted directly.
    if (m_item) {
        try {
            m_item->RememberUse(selection);
        } catch (const DatabaseError &error) {
            // The choice is not reported as made while its record failed.
            Prompter().ShowInfo(error.text());
            return;
        }
    }
    accept();
}

void TfrmCodeTree::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With the search bar visible, focus is left to Qt's default order.
    if (m_edtSearch->isVisibleTo(this))
        return;
    if (m_pages->currentWidget() == m_treePage)
        m_frame->setFocus();
    else if (m_pages->currentWidget() == m_frequencePage)
        m_lstFrequence->setFocus();
}

bool TfrmCodeTree::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Down in the search box jumps to the results grid, but only once the results tab has appeared
    // after the first change.
    if (watched == m_edtSearch && key == Qt::Key_Down && SearchTabShown()) {
        m_pages->setCurrentWidget(m_searchPage);
        m_grdCenter->setFocus();
        return true;
    }
    const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Return in the frequent list is consumed and only moves focus to OK, so a second Return
    // confirms the row; other keys pass on.
    if (returnKey && watched == m_lstFrequence) {
        m_btnOK->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
