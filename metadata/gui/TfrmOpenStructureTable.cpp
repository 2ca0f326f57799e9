/*
 * A modal dialog for editing one information set. The constructor fills the business and
 * owner-type combos and locks the controls for fixed properties. Edit loads a TDBTable into the
 * controls and runs the dialog. OK gathers the editable text into a TTableInput and hands it to
 * the editor's SaveTable, which accepts the dialog on success. The dialog keeps the table only by
 * pointer, so the table must outlive the dialog.
 */
#include "metadata/gui/TfrmOpenStructureTable.h"

#include "common/gui/NamedWidget.h"
#include "metadata/EnumMapping.h"
#include "metadata/StructureEditor.h"
#include "metadata/gui/TComboBoxEh.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOpenStructureTable::TfrmOpenStructureTable(QWidget *owner, TStructureEditor &editor,
                                               const TOpenStructure &structure,
                                               const TEnumMapping &mapping)
    : QDialog(owner)
    , m_editor(editor)
    , m_cmbBusiness(Named(new TComboBoxEh(this), "cmbBusiness"))
    , m_cmbOwnerType(Named(new TComboBoxEh(this), "cmbOwnerType"))
    , m_edtName(Named(new QLineEdit(this), "edtName"))
    , m_edtCaption(Named(new QLineEdit(this), "edtCaption"))
    , m_edtRemarks(Named(new QLineEdit(this), "edtRemarks"))
    , m_edtOrderNum(Named(new QLineEdit(this), "edtOrderNum"))
    , m_chkMainTable(Named(new QCheckBox(QStringLiteral("是否设为主表"), this), "chkMainTable"))
    , m_chkSingleRecord(Named(new QCheckBox(QStringLiteral("单记录信息集"), this), "chkSingleRecord"))
{
    setWindowTitle(QStringLiteral("信息集维护"));
    // Each business is added with its BusinessType as the item value, which lets Load select the
    // entry by value.
    for (int b = 0; b < structure.BusinessCount(); ++b)
        m_cmbBusiness->AddItem(structure.Businesses(b)->Caption, structure.Businesses(b)->BusinessType);
    m_cmbOwnerType->SetItems(mapping.Texts(QStringLiteral("ownerType")),
                             mapping.Values(QStringLiteral("ownerType")));
    // What the set is cannot change here: its business, code, owner and main-table flag.
    m_cmbBusiness->setEnabled(false);
    m_edtName->setReadOnly(true);
    m_cmbOwnerType->setEnabled(false);
    m_chkMainTable->setEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("信息集类型"), m_cmbBusiness);
    form->addRow(QStringLiteral("信息集代码"), m_edtName);
    form->addRow(QStringLiteral("信息集名称"), m_edtCaption);
    form->addRow(QStringLiteral("定义层次"), m_cmbOwnerType);
    form->addRow(QStringLiteral("信息集序号"), m_edtOrderNum);
    form->addRow(QStringLiteral("信息集描述"), m_edtRemarks);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_chkMainTable);
    flags->addWidget(m_chkSingleRecord);
    form->addRow(flags);
    auto *btnOK = Named(new QPushButton(QStringLiteral("确  定"), this), "btnOK");
    auto *btnCancel = Named(new QPushButton(QStringLiteral("取  消"), this), "btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpenStructureTable::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The width is fixed at 420. The height is whatever the laid-out rows need.
    resize(420, sizeHint().height());
}

void TfrmOpenStructureTable::Load(TDBTable &table)
{
    // Stores only a pointer to the table; btnOKClick saves through it later.
    m_table = &table;
    // A table without a business leaves the business combo on its current item.
    if (table.Business())
        m_cmbBusiness->SelectValue(table.Business()->BusinessType);
    m_cmbOwnerType->SelectValue(table.OwnerTypeText());
    m_edtName->setText(table.Name);
    m_edtCaption->setText(table.Caption);
    m_edtRemarks->setText(table.Remarks);
    // OrderNum is shown as text and goes back to the editor as text; the dialog never parses it.
    m_edtOrderNum->setText(QString::number(table.OrderNum));
    m_chkMainTable->setChecked(table.IsMainTable);
    m_chkSingleRecord->setChecked(table.IsSingleRecord);
}

bool TfrmOpenStructureTable::Edit(TDBTable &table)
{
    Load(table);
    return exec() == QDialog::Accepted;
}

void TfrmOpenStructureTable::btnOKClick()
{
    // Pressing OK before Load has ever run does nothing.
    if (!m_table)
        return;
    // The main-table flag, owner type and business are not passed, because they cannot be edited
    // here.
    const TTableInput input{m_edtName->text(), m_edtCaption->text(), m_edtRemarks->text(),
                            m_edtOrderNum->text(), m_chkSingleRecord->isChecked()};
    if (m_editor.SaveTable(*m_table, input)) {
        accept();
        return;
    }
    // With an empty name, findChild matches the first QWidget child. The emptiness test keeps
    // focus from jumping to an unrelated control when the editor names none.
    if (auto *box = findChild<QWidget *>(m_editor.RefusedControl()); box && !m_editor.RefusedControl().isEmpty())
        box->setFocus();
}
