/*
 * Keeps m_values index-aligned with the combo's items, so an item's value is found by its index;
 * this holds only while items change through AddItem, SetItems and ClearItems.
 */
#include "metadata/gui/TComboBoxEh.h"

TComboBoxEh::TComboBoxEh(QWidget *parent)
    : QComboBox(parent)
{
}

void TComboBoxEh::AddItem(const QString &text, const QString &value)
{
    // The value goes in first, so a handler of the index change that adding the first item fires
    // already finds it.
    m_values.append(value);
    addItem(text);
}

void TComboBoxEh::SetItems(const QStringList &texts, const QStringList &values)
{
    ClearItems();
    for (qsizetype i = 0; i < texts.size(); ++i)
        AddItem(texts.at(i), i < values.size() ? values.at(i) : QString());
}

QString TComboBoxEh::GetValue() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_values.size() ? m_values.at(index) : QString();
}

void TComboBoxEh::SelectValue(const QString &value)
{
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (m_values.at(i).compare(value, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

void TComboBoxEh::ClearItems()
{
    clear();
    m_values.clear();
}
