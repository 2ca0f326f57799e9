#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

// A combo box that keeps a value beside each displayed item, as the editors' combos of
// businesses, owner types, field types and code tables do.
class TComboBoxEh : public QComboBox
{
    Q_OBJECT

public:
    explicit TComboBoxEh(QWidget *parent = nullptr);

    // Appends an item with its value.
    void AddItem(const QString &text, const QString &value);
    // Fills both lists at once; a value list shorter than the items gives empty values.
    void SetItems(const QStringList &texts, const QStringList &values);
    // The value of the selected item; empty when none is selected.
    QString GetValue() const;
    // Selects the first item whose value equals the value, ignoring case; the selection stays
    // as it was when there is none.
    void SelectValue(const QString &value);
    // Clears the items and their values.
    void ClearItems();
    QStringList Values() const { return m_values; }

private:
    QStringList m_values;
};
