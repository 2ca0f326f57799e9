#pragma once

#include <QAbstractTableModel>
#include <QIcon>

class TOpenCodeItem;

// The rows of the picker's search page: the codes the quick search of the bound code set shows,
// as "代码" and "代码名称" columns, the code with the picture the tree gives it. The search itself lives in the code-set logic.
class SearchResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetItem(TOpenCodeItem *item);
    // Call after the search text changed (or the set was reloaded).
    void Refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    TOpenCodeItem *m_item = nullptr;
    // Drawn at first use: most pickers are closed without a search.
    mutable QIcon m_groupIcon;
    mutable QIcon m_leafIcon;
};
