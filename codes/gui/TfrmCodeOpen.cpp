/*
 * Maintains code sets: the left tree (tvwCode) lists sets under their businesses from the
 * structure, and the right tree (ftvwCodes) lists the codes of the chosen set, loaded through the
 * TCodeSetEditor. A change of the current set node goes through ChooseNode, which queries only
 * when the node is not the one last handled and the set is not the one already shown. The button
 * handlers open the gather or item dialogs and then either patch captions in place or reload the
 * codes. m_lastNodeId and m_shownSet are the state these paths share, and every message goes
 * through the one prompter.
 */
#include "codes/gui/TfrmCodeOpen.h"

#include "codes/CodeSetEditor.h"
#include "codes/gui/TfrmOpenCodeGather.h"
#include "codes/gui/TfrmOpenCodeItem.h"
#include "metadata/OpenStructure.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/TFastTreeView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Node kinds compared against TNodeDataItem::Kind: a business node groups sets and holds no codes,
// and kEmptyTable is the kind btnNewSetClick gives a set node it creates.
const QString kBusiness = QStringLiteral("business");
const QString kTable = QStringLiteral("table");
const QString kEmptyTable = QStringLiteral("EmptyTable");

// Caption of a code node: code "01" with name "East" gives "01:East"; btnEditCodeClick rebuilds
// the same form so an edited node matches freshly loaded ones.
QString CodeCaption(const QString &code, const QString &name)
{
    return code + QLatin1Char(':') + name;
}

} // namespace

TfrmCodeOpen::TfrmCodeOpen(QWidget *owner, const QSqlDatabase &db,
                           std::shared_ptr<TOpenStructure> structure, IPrompter *prompter)
    : QDialog(owner)
    , m_db(db)
    , m_structure(std::move(structure))
    , m_tvwCode(new TFastTreeView(this))
    , m_ftvwCodes(new TFastTreeView(this))
{
    setWindowTitle(QStringLiteral("代码维护"));
    // Without a prompter the dialog makes and owns one; m_prompter then points at whichever is
    // used, and it must be set before the editor below takes it by reference.
    if (!prompter) {
        m_ownPrompter = MakeProgramPrompter(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    m_editor = std::make_unique<TCodeSetEditor>(m_db, *m_prompter);
    m_tvwCode->setObjectName(QStringLiteral("tvwCode"));
    m_tvwCode->setHeaderHidden(true);
    m_ftvwCodes->setObjectName(QStringLiteral("ftvwCodes"));
    m_ftvwCodes->setHeaderHidden(true);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tvwCode);
    splitter->addWidget(m_ftvwCodes);
    // Only the codes pane gets a stretch factor, so extra width on resize goes to it.
    splitter->setStretchFactor(1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Creates a named button in the row; a null handler leaves the wiring to the caller, as for
    // the exit button, which goes to reject.
    const auto button = [&](const char *name, const char *caption, void (TfrmCodeOpen::*handler)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    button("btnNewSet", "新建代码集", &TfrmCodeOpen::btnNewSetClick);
    button("btnEditSet", "修改代码集", &TfrmCodeOpen::btnEditSetClick);
    button("btnNewCode", "新建代码", &TfrmCodeOpen::btnNewCodeClick);
    button("btnEditCode", "修改代码", &TfrmCodeOpen::btnEditCodeClick);
    button("btnDeleteCode", "删除代码", &TfrmCodeOpen::btnDeleteCodeClick);
    QPushButton *btnExit = button("btnExit", "退  出", nullptr);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    resize(820, 540);

    // Without a structure the set tree stays empty, so btnNewSetClick finds no business to add
    // under.
    if (m_structure) {
        for (const TCodeSetTreeEntry &entry : CodeSetTreeEntries(*m_structure)) {
            TNodeDataItem *item = m_tvwCode->AddItem(entry.Id, entry.ParentId, entry.Caption, entry.Kind);
            // The table pointer on the node is what SelectedSetNode uses to tell a set from other
            // nodes.
            item->Table = entry.Table;
        }
    }
    // Items are added first, each naming its parent by id, and then built into the view in one
    // pass.
    m_tvwCode->Build(TFastTreeView::kFullDepth);
    m_tvwCode->expandAll();
    if (m_tvwCode->topLevelItemCount() > 0)
        m_tvwCode->scrollToItem(m_tvwCode->topLevelItem(0));

    // Moving back to the node already handled does nothing, so the codes and their selection are
    // kept.
    connect(m_tvwCode, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        TNodeDataItem *item = m_tvwCode->ItemOfNode(node);
        if (item && item->Id != m_lastNodeId)
            ChooseNode(item);
    });
    connect(m_ftvwCodes, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditCodeClick(); });
}

TfrmCodeOpen::~TfrmCodeOpen() = default;

void TfrmCodeOpen::ChooseNode(TNodeDataItem *item)
{
    if (!item)
        return;
    m_lastNodeId = item->Id;
    if (item->Kind == kBusiness) {
        // A business holds no codes: the view is cleared without asking the database.
        m_ftvwCodes->ClearItems();
        m_shownSet.clear();
        return;
    }
    // Ids differing only in letter case count as the set already shown, so no requery happens.
    if (m_shownSet.compare(item->Id, Qt::CaseInsensitive) != 0)
        LoadCodes(item->Id, QString());
}

void TfrmCodeOpen::LoadCodes(const QString &tableName, const QString &codeToSelect)
{
    // The view is cleared and m_shownSet set before querying, so after a database error the view
    // is empty while m_shownSet still names the set; choosing that same set again does not retry
    // the query.
    m_ftvwCodes->ClearItems();
    m_shownSet = tableName;
    QList<TCodeRow> rows;
    try {
        rows = m_editor->LoadCodes(tableName);
    } catch (const DatabaseError &error) {
        m_prompter->ShowInfo(error.text());
        return;
    }
    // Codes are linked to their parents through SupCode.
    for (const TCodeRow &row : rows)
        m_ftvwCodes->AddItem(row.Code, row.SupCode, CodeCaption(row.Code, row.Name));
    m_ftvwCodes->Build(TFastTreeView::kFullDepth);
    // After adding code "0102" the reload selects "0102"; after a delete (empty codeToSelect) the
    // first loaded row is selected; with no rows nothing is.
    const QString code = !codeToSelect.isEmpty() ? codeToSelect : (rows.isEmpty() ? QString() : rows.first().Code);
    if (!code.isEmpty())
        m_ftvwCodes->SelectById(code);
}

TNodeDataItem *TfrmCodeOpen::SelectedSetNode() const
{
    TNodeDataItem *item = m_tvwCode->ItemOfNode(m_tvwCode->currentItem());
    // Null for no current node, for a business node and for a node without a table.
    return item && item->Kind != kBusiness && item->Table ? item : nullptr;
}

TNodeDataItem *TfrmCodeOpen::SelectedCode() const
{
    return m_ftvwCodes->ItemOfNode(m_ftvwCodes->currentItem());
}

void TfrmCodeOpen::btnNewSetClick()
{
    TNodeDataItem *item = m_tvwCode->ItemOfNode(m_tvwCode->currentItem());
    if (!item) {
        m_prompter->ShowInfo(QStringLiteral("请选择代码集，以新建代码集！"));
        return;
    }
    // From a set node the business is its parent, so a new set can be started from either level.
    TNodeDataItem *businessNode = item->Kind == kBusiness ? item : item->Parent();
    TBusiness *business = businessNode && m_structure ? m_structure->FindBusiness(businessNode->Id) : nullptr;
    if (!business)
        return;
    TfrmOpenCodeGather dialog(this, *m_editor);
    // A cancelled dialog, or one that produced no table, changes nothing.
    if (!dialog.Execute(business, nullptr, true) || !dialog.Table())
        return;
    TDBTable *table = dialog.Table();
    // The new set node hangs under the business, found by its BusinessType as parent id.
    TNodeDataItem *added = m_tvwCode->AddItem(table->Name, business->BusinessType, table->Caption, kEmptyTable);
    added->Table = table;
    m_tvwCode->Build(TFastTreeView::kFullDepth);
    m_tvwCode->SelectById(table->Name);
    // The new set has no codes yet, so the view is cleared and both state fields set to its name
    // without a query.
    m_ftvwCodes->ClearItems();
    m_shownSet = table->Name;
    m_lastNodeId = table->Name;
}

void TfrmCodeOpen::btnEditSetClick()
{
    TNodeDataItem *item = SelectedSetNode();
    if (!item) {
        m_prompter->ShowInfo(QStringLiteral("请选择要修改的代码集！"));
        return;
    }
    TfrmOpenCodeGather dialog(this, *m_editor);
    if (!dialog.Execute(nullptr, item->Table, false))
        return;
    m_tvwCode->SelectById(item->Id);
    // Editing a set changes only its caption, which is copied from the edited table.
    item->SetCaption(item->Table->Caption);
}

void TfrmCodeOpen::btnNewCodeClick()
{
    TNodeDataItem *setNode = SelectedSetNode();
    if (!setNode) {
        m_prompter->ShowInfo(QStringLiteral("请选择要新增代码项的代码集！"));
        return;
    }
    TCodeItem code;
    code.TableName = setNode->Table->Name;
    // The selected code, if any, is handed to the item dialog; code.Code after the dialog is the
    // one selected in the reloaded view.
    if (const TNodeDataItem *selected = SelectedCode()) {
        code.Code = selected->Id;
        code.Caption = selected->Caption();
    }
    TfrmOpenCodeItem dialog(this, *m_editor, *m_prompter);
    if (dialog.Execute(code, true))
        LoadCodes(setNode->Table->Name, code.Code);
}

void TfrmCodeOpen::btnEditCodeClick()
{
    TNodeDataItem *setNode = SelectedSetNode();
    TNodeDataItem *selected = SelectedCode();
    if (!setNode || !selected) {
        m_prompter->ShowInfo(QStringLiteral("请选择要修改的代码项！"));
        return;
    }
    TCodeItem code;
    code.TableName = setNode->Table->Name;
    code.Code = selected->Id;
    code.Caption = selected->Caption();
    // Only a nested code gets a parent; a top-level code leaves ParentCode empty.
    if (const TNodeDataItem *parent = selected->Parent()) {
        code.ParentCode = parent->Id;
        code.ParentCaption = parent->Caption();
    }
    TfrmOpenCodeItem dialog(this, *m_editor, *m_prompter);
    if (!dialog.Execute(code, false))
        return;
    // An edit is patched in place without a reload, with the caption rebuilt in the "code:name"
    // form.
    m_ftvwCodes->SelectById(code.Code);
    selected->SetCaption(CodeCaption(code.Code, code.Caption));
}

void TfrmCodeOpen::btnDeleteCodeClick()
{
    TNodeDataItem *setNode = SelectedSetNode();
    TNodeDataItem *selected = SelectedCode();
    // Without both a set and a code, deleting silently does nothing; the view is reloaded only
    // when DeleteCode reports success.
    if (!setNode || !selected)
        return;
    if (!m_prompter->AskConfirm(QStringLiteral("确定要删除此代码项吗？"), false))
        return;
    if (m_editor->DeleteCode(setNode->Table->Name, selected->Id))
        LoadCodes(setNode->Table->Name, QString());
}
