#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class IPrompter;
class QTreeWidgetItem;
class TCodeSetEditor;
class TFastTreeView;
class TNodeDataItem;
class TOpenStructure;

// The code-set window "代码维护": the own code sets by business (tvwCode), the codes of the chosen
// set as a tree (ftvwCodes), and btnNewSet "新建代码集", btnEditSet "修改代码集", btnNewCode
// "新建代码", btnEditCode "修改代码" (also a double click on a code), btnDeleteCode "删除代码" and
// btnExit "退  出".
class TfrmCodeOpen : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one, to the program's message boxes.
    TfrmCodeOpen(QWidget *owner, const QSqlDatabase &db, std::shared_ptr<TOpenStructure> structure,
                 IPrompter *prompter = nullptr);
    ~TfrmCodeOpen() override;

    // Shows the codes of the set node (clears them for a business node, without a query).
    void ChooseNode(TNodeDataItem *item);
    // The name of the set whose codes are shown; empty for none.
    QString ShownSet() const { return m_shownSet; }

    void btnNewSetClick();
    void btnEditSetClick();
    void btnNewCodeClick();
    void btnEditCodeClick();
    void btnDeleteCodeClick();

private:
    void LoadCodes(const QString &tableName, const QString &codeToSelect);
    TNodeDataItem *SelectedSetNode() const;
    TNodeDataItem *SelectedCode() const;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter *m_prompter = nullptr;
    QSqlDatabase m_db;
    std::shared_ptr<TOpenStructure> m_structure;
    std::unique_ptr<TCodeSetEditor> m_editor;
    TFastTreeView *m_tvwCode;
    TFastTreeView *m_ftvwCodes;
    QString m_lastNodeId;
    QString m_shownSet;
};
