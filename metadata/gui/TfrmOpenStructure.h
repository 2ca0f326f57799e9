#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class IPrompter;
class ItemLinesModel;
class QTableView;
class QTreeWidgetItem;
class TCustomStructure;
class TEnumMapping;
class TFastTreeView;
class TNodeDataItem;
class TOpenStructure;
class TStructureEditor;

// The information-set window "信息集维护": the organisation's own information sets by data kind
// (tvwTables), the items of the chosen set (grdFields), and the commands btnEditTable
// "修改信息集", btnEditField "修改信息项" (also a double click on the grid) and btnExit "退  出".
class TfrmOpenStructure : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one, to the program's message boxes.
    TfrmOpenStructure(QWidget *owner, const QSqlDatabase &db, std::shared_ptr<TOpenStructure> structure,
                      std::shared_ptr<TCustomStructure> selection, IPrompter *prompter = nullptr);
    ~TfrmOpenStructure() override;

    // Shows the items of the set named by the node (none for a business node).
    void ShowItemsOf(const QString &nodeId);
    // The set node chosen, or null.
    TNodeDataItem *SelectedTable() const;

    void btnEditTableClick();
    void btnEditFieldClick();

private:
    void tvwTablesChange(QTreeWidgetItem *node);

    std::unique_ptr<IPrompter> m_ownPrompter;
    QSqlDatabase m_db;
    std::shared_ptr<TOpenStructure> m_structure;
    std::shared_ptr<TCustomStructure> m_selection;
    std::shared_ptr<const TEnumMapping> m_mapping;
    std::unique_ptr<TStructureEditor> m_editor;
    IPrompter *m_prompter = nullptr;
    TFastTreeView *m_tvwTables;
    QTableView *m_grdFields;
    ItemLinesModel *m_items;
    QString m_lastNodeId;
};
