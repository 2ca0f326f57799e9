#pragma once

#include "metadata/StructureEditor.h"

#include <QAbstractTableModel>

// The items grid of the information-set window: one row per item of the chosen set.
class ItemLinesModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetLines(const QList<TItemLine> &lines);
    const TItemLine *Line(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TItemLine> m_lines;
};
