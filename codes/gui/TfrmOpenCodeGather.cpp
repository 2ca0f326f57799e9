/*
 * A dialog for creating a code set of a business or changing an existing one, with the checks and
 * the storage left to TCodeSetEditor. Execute calls Load, which fills the fields for the chosen
 * mode, and then runs the dialog modally. The OK button builds a TCodeSetInput from the three
 * fields and calls CreateCodeSet or ChangeCodeSet. A successful save accepts the dialog, and
 * Table() then reports the set. A refused save leaves the dialog open and focuses the field the
 * editor names.
 */
#include "codes/gui/TfrmOpenCodeGather.h"

#include "codes/CodeSetEditor.h"
#include "metadata/OpenStructure.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmOpenCodeGather::TfrmOpenCodeGather(QWidget *owner, TCodeSetEditor &editor)
    : QDialog(owner)
    , m_editor(editor)
    , m_edtNumber(new QLineEdit(this))
    , m_edtName(new QLineEdit(this))
    , m_edtRemarks(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("代码集维护"));
    // These object names matter: after a refused save, btnOKClick looks up the editor's
    // RefusedControl with findChild, so a field gets focus only when its name here matches.
    m_edtNumber->setObjectName(QStringLiteral("edtNumber"));
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtRemarks->setObjectName(QStringLiteral("edtRemarks"));
    // Length caps for the three fields; Qt cuts text beyond these limits, whether it is typed or
    // set by Load.
    m_edtNumber->setMaxLength(64);
    m_edtName->setMaxLength(50);
    m_edtRemarks->setMaxLength(255);
    // Only letters and digits can be typed into the number.
    m_edtNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), m_edtNumber));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("代码集编号"), m_edtNumber);
    form->addRow(QStringLiteral("代码集名称"), m_edtName);
    form->addRow(QStringLiteral("代码集描述"), m_edtRemarks);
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
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpenCodeGather::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed starting width of 400 and the layout's preferred height.
    resize(400, sizeHint().height());
}

void TfrmOpenCodeGather::Load(TBusiness *business, TDBTable *table, bool isNew)
{
    m_business = business;
    m_table = table;
    m_isNew = isNew;
    setWindowTitle(isNew ? QStringLiteral("新建代码集") : QStringLiteral("修改代码集"));
    // Only a new set takes a number; when changing, the number identifies the set and is shown
    // read only.
    m_edtNumber->setReadOnly(!isNew);
    if (isNew) {
        // A new set starts from the business's BusinessType as its number, or from an empty field
        // when no business was given.
        m_edtNumber->setText(business ? business->BusinessType : QString());
        m_edtName->clear();
        m_edtRemarks->clear();
        m_edtNumber->setFocus();
    } else if (table) {
        m_edtNumber->setText(table->Name);
        m_edtName->setText(table->Caption);
        m_edtRemarks->setText(table->Remarks);
        m_edtName->setFocus();
    }
}

bool TfrmOpenCodeGather::Execute(TBusiness *business, TDBTable *table, bool isNew)
{
    Load(business, table, isNew);
    return exec() == QDialog::Accepted;
}

void TfrmOpenCodeGather::btnOKClick()
{
    const TCodeSetInput input{m_edtNumber->text(), m_edtName->text(), m_edtRemarks->text()};
    bool saved = false;
    // Which call runs depends on the mode and on the pointer that mode needs; a new set without a
    // business, or a change without a table, saves nothing and goes on to the refusal handling.
    if (m_isNew && m_business) {
        if (TDBTable *created = m_editor.CreateCodeSet(*m_business, input)) {
            // Remembered so that Table() returns the newly created set after the dialog is
            // accepted.
            m_table = created;
            saved = true;
        }
    } else if (!m_isNew && m_table) {
        saved = m_editor.ChangeCodeSet(*m_table, input);
    }
    if (saved) {
        accept();
        return;
    }
    // A failed save keeps the dialog open; the cursor moves only when the editor names a control
    // and a child with that object name exists.
    if (!m_editor.RefusedControl().isEmpty()) {
        if (auto *box = findChild<QWidget *>(m_editor.RefusedControl()))
            box->setFocus();
    }
}
