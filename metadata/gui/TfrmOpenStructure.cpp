/*
 * Shows a tree of businesses and their sets and a grid of the chosen set's items, which are read
 * from the database each time another set node becomes current. The two edit commands hand the
 * chosen set or item to the set and item dialogs, which save through the shared TStructureEditor;
 * afterwards the node caption is refreshed or the grid reloaded. The window keeps the connection,
 * model, in-use selection and enum mapping for its lifetime and passes them to each dialog it
 * opens.
 */
#include "metadata/gui/TfrmOpenStructure.h"

#include "metadata/EnumMapping.h"
#include "metadata/StructureEditor.h"
#include "metadata/gui/ItemLinesModel.h"
#include "metadata/gui/TfrmOpenStructureField.h"
#include "metadata/gui/TfrmOpenStructureTable.h"

#include "common/DatabaseError.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/TFastTreeView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

TfrmOpenStructure::TfrmOpenStructure(QWidget *owner, const QSqlDatabase &db,
                                     std::shared_ptr<TOpenStructure> structure,
                                     std::shared_ptr<TCustomStructure> selection, IPrompter *prompter)
    : QDialog(owner)
    , m_db(db)
    , m_structure(std::move(structure))
    , m_selection(std::move(selection))
    , m_tvwTables(new TFastTreeView(this))
    , m_grdFields(new QTableView(this))
    , m_items(new ItemLinesModel(this))
{
    setWindowTitle(QStringLiteral("信息集维护"));
    // Without a prompter the window owns one; m_ownPrompter is declared before m_editor, so it
    // outlives the editor that is given it by reference.
    if (!prompter) {
        m_ownPrompter = MakeProgramPrompter(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    m_editor = std::make_unique<TStructureEditor>(m_db, m_selection, *m_prompter);
    // A mapping that fails to load is reported and replaced by an empty one, so the window still
    // opens.
    try {
        m_mapping = TUtilDBManager(m_db).LoadEnumMapping();
    } catch (const DatabaseError &error) {
        m_prompter->ShowInfo(error.text());
        m_mapping = std::make_shared<TEnumMapping>();
    }

    m_tvwTables->setObjectName(QStringLiteral("tvwTables"));
    m_tvwTables->setHeaderHidden(true);
    m_grdFields->setObjectName(QStringLiteral("grdFields"));
    m_grdFields->setModel(m_items);
    m_grdFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdFields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grdFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grdFields->horizontalHeader()->setStretchLastSection(true);
    m_grdFields->verticalHeader()->hide();

    auto *btnEditTable = new QPushButton(QStringLiteral("修改信息集"), this);
    btnEditTable->setObjectName(QStringLiteral("btnEditTable"));
    auto *btnEditField = new QPushButton(QStringLiteral("修改信息项"), this);
    btnEditField->setObjectName(QStringLiteral("btnEditField"));
    auto *btnExit = new QPushButton(QStringLiteral("退  出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tvwTables);
    splitter->addWidget(m_grdFields);
    splitter->setStretchFactor(1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnEditTable);
    buttons->addWidget(btnEditField);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    resize(860, 520);

    if (m_structure) {
        // Each entry's Table pointer rides on its node; SelectedTable uses it, with the kind, to
        // tell a set node from a business node.
        for (const TEditorTreeEntry &entry : InfoSetTreeEntries(*m_structure)) {
            TNodeDataItem *item = m_tvwTables->AddItem(entry.Id, entry.ParentId, entry.Caption, entry.Kind);
            item->Table = entry.Table;
        }
    }
    m_tvwTables->Build(TFastTreeView::kFullDepth);
    m_tvwTables->expandAll();
    if (m_tvwTables->topLevelItemCount() > 0)
        m_tvwTables->scrollToItem(m_tvwTables->topLevelItem(0));

    // A click and the arrow keys both make the node current.
    connect(m_tvwTables, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { tvwTablesChange(node); });
    connect(btnEditTable, &QPushButton::clicked, this, &TfrmOpenStructure::btnEditTableClick);
    connect(btnEditField, &QPushButton::clicked, this, &TfrmOpenStructure::btnEditFieldClick);
    connect(m_grdFields, &QTableView::doubleClicked, this, &TfrmOpenStructure::btnEditFieldClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the forward-declared types are complete, because the unique_ptr members need
// their full types to delete them.
TfrmOpenStructure::~TfrmOpenStructure() = default;

void TfrmOpenStructure::tvwTablesChange(QTreeWidgetItem *node)
{
    const TNodeDataItem *item = m_tvwTables->ItemOfNode(node);
    // The node already shown is skipped, so a repeated current-item signal for it does not query
    // the database again.
    if (!item || item->Id == m_lastNodeId)
        return;
    m_lastNodeId = item->Id;
    // A business node passes an empty id, which clears the grid.
    ShowItemsOf(item->Kind == QLatin1String("table") ? item->Id : QString());
}

void TfrmOpenStructure::ShowItemsOf(const QString &nodeId)
{
    if (nodeId.isEmpty()) {
        m_items->SetLines({});
        return;
    }
    try {
        m_items->SetLines(LoadSetItems(m_db, *m_mapping, nodeId));
    } catch (const DatabaseError &error) {
        m_items->SetLines({});
        m_prompter->ShowInfo(error.text());
    }
    // The first line becomes current so btnEditFieldClick has a row to work on without a click.
    if (m_items->rowCount() > 0)
        m_grdFields->selectRow(0);
}

TNodeDataItem *TfrmOpenStructure::SelectedTable() const
{
    TNodeDataItem *item = m_tvwTables->ItemOfNode(m_tvwTables->currentItem());
    // Business nodes and set nodes without a Table answer null, which makes both edit commands do
    // nothing.
    return item && item->Kind == QLatin1String("table") && item->Table ? item : nullptr;
}

void TfrmOpenStructure::btnEditTableClick()
{
    TNodeDataItem *item = SelectedTable();
    if (!item)
        return;
    TfrmOpenStructureTable dialog(this, *m_editor, *m_structure, *m_mapping);
    if (dialog.Edit(*item->Table))
        item->SetCaption(item->Table->Caption);
}

void TfrmOpenStructure::btnEditFieldClick()
{
    TNodeDataItem *item = SelectedTable();
    const TItemLine *line = m_items->Line(m_grdFields->currentIndex().row());
    // With no current grid row, currentIndex().row() is -1 and Line answers null, so nothing
    // opens.
    if (!item || !line || line->FieldName.isEmpty())
        return;
    TDBField *field = item->Table->FindField(line->FieldName);
    if (!field)
        return;
    // The data kind is the id of the business node above the set; when the node has no parent
    // object its stored ParentId is used.
    const QString dataKind = item->Parent() ? item->Parent()->Id : item->ParentId;
    // The row is kept because reloading the grid resets the model and moves the selection to the
    // first line; it is selected again afterwards.
    const int row = m_grdFields->currentIndex().row();
    TfrmOpenStructureField dialog(this, *m_editor, *m_structure, *m_mapping);
    if (dialog.Edit(*field, dataKind)) {
        ShowItemsOf(item->Id);
        m_grdFields->selectRow(row);
    }
}
