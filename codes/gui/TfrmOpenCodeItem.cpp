/*
 * A dialog for adding a code to a code set or changing one, with the checks and the storage left
 * to TCodeSetEditor and the messages to IPrompter. Load prepares the fields: for a new code, the
 * parent combo lists an empty entry followed by every code of the set. For a change, the stored
 * row is read again and its parent is fixed. An event filter keeps non-digit keys out of the order
 * field. The OK button sends a TCodeInput to AddCode or ChangeCode. On success it copies the saved
 * code, name and parent into m_item, which Execute hands back to the caller.
 */
#include "codes/gui/TfrmOpenCodeItem.h"

#include "codes/CodeSetEditor.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOpenCodeItem::TfrmOpenCodeItem(QWidget *owner, TCodeSetEditor &editor, IPrompter &prompter)
    : QDialog(owner)
    , m_editor(editor)
    , m_prompter(prompter)
    , m_edtTable(new QLineEdit(this))
    , m_cmbParent(new QComboBox(this))
    , m_edtCode(new QLineEdit(this))
    , m_edtName(new QLineEdit(this))
    , m_edtOrder(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("代码项维护"));
    m_edtTable->setObjectName(QStringLiteral("edtTable"));
    m_cmbParent->setObjectName(QStringLiteral("cmbParent"));
    m_edtCode->setObjectName(QStringLiteral("edtCode"));
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtOrder->setObjectName(QStringLiteral("edtOrder"));
    // Read only: the text comes from the item's TableName in Load and goes into TCodeInput as the
    // table.
    m_edtTable->setReadOnly(true);
    m_edtCode->setMaxLength(8);
    m_edtName->setMaxLength(80);
    // Makes this dialog see the order field's key presses first (eventFilter).
    m_edtOrder->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("所属代码集"), m_edtTable);
    form->addRow(QStringLiteral("上 级 代码"), m_cmbParent);
    form->addRow(QStringLiteral("代码项编号"), m_edtCode);
    form->addRow(QStringLiteral("代码项名称"), m_edtName);
    form->addRow(QStringLiteral("代码项序号"), m_edtOrder);
    auto *btnOK = new QPushButton(QStringLiteral("确  定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *btnCancel = new QPushButton(QStringLiteral("取  消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpenCodeItem::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(400, sizeHint().height());
}

bool TfrmOpenCodeItem::eventFilter(QObject *watched, QEvent *event)
{
    // The order takes digits, backspace and Enter; any other typed character is refused aloud.
    if (watched == m_edtOrder && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // An empty text covers keys that type nothing, such as arrows, Delete, Tab and modifiers,
        // so editing and moving still work. Of the keys that do type, only a single character from
        // 0 to 9 passes; a multi-character text is refused.
        const bool allowed = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter || text.isEmpty()
            || (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'));
        if (!allowed) {
            m_prompter.ShowInfo(QStringLiteral("代码项序号内容为数字，请输入数字！"));
            // Returning true swallows the key, so the character never reaches the field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmOpenCodeItem::Load(const TCodeItem &item, bool isNew)
{
    m_item = item;
    m_isNew = isNew;
    setWindowTitle(isNew ? QStringLiteral("新建代码项") : QStringLiteral("修改代码项"));
    m_edtTable->setText(item.TableName);
    m_cmbParent->clear();
    m_edtCode->clear();
    m_edtName->clear();
    m_edtOrder->clear();
    try {
        if (isNew) {
            // The first entry has empty text and empty data; choosing it sends an empty string as
            // the parent.
            m_cmbParent->addItem(QString(), QString());
            for (const TCodeRow &row : m_editor.LoadCodes(item.TableName))
                m_cmbParent->addItem(row.Name, row.Code);
            // For a new code, item.Code names the parent to preselect. For example, "01" selects
            // the entry whose data is "01". An empty code, or one that findData does not find
            // (-1), leaves the empty first entry selected.
            const int chosen = item.Code.isEmpty() ? 0 : m_cmbParent->findData(item.Code);
            m_cmbParent->setCurrentIndex(chosen < 0 ? 0 : chosen);
            m_cmbParent->setEnabled(true);
            m_edtCode->setReadOnly(false);
            m_edtCode->setFocus();
            return true;
        }
        // When changing, the code is read again from the database rather than taken from the item,
        // so the fields show the stored values; an empty optional means no row was returned.
        const std::optional<TCodeRow> row = m_editor.ReadCode(item.TableName, item.Code);
        if (!row) {
            m_prompter.ShowInfo(QStringLiteral("操作失败，请检查数据库连接情况！"));
            return false;
        }
        // The only entry is the current parent, shown with the caller's caption and carrying the
        // row's SupCode; the combo is disabled, so the parent cannot change here.
        m_cmbParent->addItem(item.ParentCaption, row->SupCode);
        m_cmbParent->setEnabled(false);
        m_edtCode->setText(row->Code);
        m_edtCode->setReadOnly(true);
        m_edtName->setText(row->Name);
        m_edtOrder->setText(row->Inino);
        m_edtName->setFocus();
        return true;
    } catch (const DatabaseError &) {
        m_prompter.ShowInfo(QStringLiteral("操作失败，请检查数据库连接情况！"));
        return false;
    }
}

bool TfrmOpenCodeItem::Execute(TCodeItem &item, bool isNew)
{
    // When Load fails or the dialog is cancelled, the caller's item is left untouched.
    if (!Load(item, isNew) || exec() != QDialog::Accepted)
        return false;
    item = m_item;
    return true;
}

void TfrmOpenCodeItem::btnOKClick()
{
    // Only a new code sends the chosen parent; a change sends an empty string as the parent.
    const TCodeInput input{m_edtTable->text(), m_edtCode->text(), m_edtName->text(), m_edtOrder->text(),
                           m_isNew ? m_cmbParent->currentData().toString() : QString()};
    const bool saved = m_isNew ? m_editor.AddCode(input) : m_editor.ChangeCode(input);
    if (!saved) {
        if (!m_editor.RefusedControl().isEmpty()) {
            if (auto *box = findChild<QWidget *>(m_editor.RefusedControl()))
                box->setFocus();
        }
        return;
    }
    // The item receives trimmed copies of what was typed, not the raw field text.
    m_item.Code = input.Code.trimmed();
    m_item.Caption = input.Name.trimmed();
    // Taken in both modes: when changing, this is the SupCode that Load put in the single entry.
    // The parent caption is updated only for a new code, because a change keeps the caller's
    // caption.
    m_item.ParentCode = m_cmbParent->currentData().toString();
    if (m_isNew)
        m_item.ParentCaption = m_cmbParent->currentText();
    accept();
}
