/*
 * Edits one information item in a modal dialog. Edit loads the item into the controls and runs the
 * dialog; OK lays the controls over the item's own input and hands it to
 * TStructureEditor::SaveField. The dialog closes only on a successful save; otherwise it stays
 * open and focuses the control the editor refused, found by the object name that Named gives each
 * control.
 */
#include "metadata/gui/TfrmOpenStructureField.h"

#include "common/gui/NamedWidget.h"
#include "metadata/EnumMapping.h"
#include "metadata/StructureEditor.h"
#include "metadata/gui/TComboBoxEh.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOpenStructureField::TfrmOpenStructureField(QWidget *owner, TStructureEditor &editor,
                                               const TOpenStructure &structure,
                                               const TEnumMapping &mapping)
    : QDialog(owner)
    , m_editor(editor)
    , m_edtTable(Named(new QLineEdit(this), "edtTable"))
    , m_cmbOwnerType(Named(new TComboBoxEh(this), "cmbOwnerType"))
    , m_cmbFieldType(Named(new TComboBoxEh(this), "cmbFieldType"))
    , m_edtName(Named(new QLineEdit(this), "edtName"))
    , m_edtCaption(Named(new QLineEdit(this), "edtCaption"))
    , m_edtSize(Named(new QLineEdit(this), "edtSize"))
    , m_edtRemarks(Named(new QLineEdit(this), "edtRemarks"))
    , m_edtOrderNum(Named(new QLineEdit(this), "edtOrderNum"))
    , m_chkKey(Named(new QCheckBox(QStringLiteral("设为主键"), this), "chkKey"))
    , m_chkStat(Named(new QCheckBox(QStringLiteral("设为统计项"), this), "chkStat"))
    , m_chkNullable(Named(new QCheckBox(QStringLiteral("可以为空值"), this), "chkNullable"))
    , m_chkInUse(Named(new QCheckBox(QStringLiteral("引用"), this), "chkInUse"))
    , m_cmbLookup(Named(new TComboBoxEh(this), "cmbLookup"))
{
    setWindowTitle(QStringLiteral("信息项"));
    // Owner and field type combos show the mapping's texts with its values beside them, which Load
    // matches against the item's own type texts.
    m_cmbOwnerType->SetItems(mapping.Texts(QStringLiteral("ownerType")),
                             mapping.Values(QStringLiteral("ownerType")));
    m_cmbFieldType->SetItems(mapping.Texts(QStringLiteral("fieldType")),
                             mapping.Values(QStringLiteral("fieldType")));
    // LookupChoices sets the order of cmbLookup; its first entry is what an item without a code
    // table shows.
    for (const TChoice &choice : LookupChoices(structure))
        m_cmbLookup->AddItem(choice.Text, choice.Value);
    // Type and length shape the stored column; the set, owner, code and key flag are the item's.
    m_edtTable->setReadOnly(true);
    m_cmbOwnerType->setEnabled(false);
    m_cmbFieldType->setEnabled(false);
    m_edtSize->setReadOnly(true);
    m_chkKey->setEnabled(false);
    // The code and order boxes are hidden but still loaded and read back, so SaveField gets the
    // item's code and order as loaded.
    m_edtName->hide();
    m_edtOrderNum->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("所属信息集"), m_edtTable);
    form->addRow(QStringLiteral("定义层次"), m_cmbOwnerType);
    form->addRow(QStringLiteral("信息项名称"), m_edtCaption);
    form->addRow(QStringLiteral("信息项类型"), m_cmbFieldType);
    form->addRow(QStringLiteral("信息项长度"), m_edtSize);
    form->addRow(QStringLiteral("引用代码集"), m_cmbLookup);
    form->addRow(QStringLiteral("信息项描述"), m_edtRemarks);
    auto *flags = new QGridLayout;
    flags->addWidget(m_chkKey, 0, 0);
    flags->addWidget(m_chkStat, 0, 1);
    flags->addWidget(m_chkNullable, 1, 0);
    flags->addWidget(m_chkInUse, 1, 1);
    form->addRow(flags);
    auto *note = Named(new QLabel(QStringLiteral("信息项类型和信息项长度保存之后不可修改，请慎重"), this), "lblNote");
    note->setStyleSheet(QStringLiteral("color: #b00000"));
    auto *btnOK = Named(new QPushButton(QStringLiteral("确  定"), this), "btnOK");
    auto *btnCancel = Named(new QPushButton(QStringLiteral("取  消"), this), "btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOpenStructureField::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(440, sizeHint().height());
}

void TfrmOpenStructureField::Load(TDBField &field, const QString &dataKind)
{
    // The item and data kind are kept for btnOKClick; the dialog does not own the item.
    m_field = &field;
    m_dataKind = dataKind;
    m_edtTable->setText(field.Table() ? field.Table()->Caption : QString());
    m_cmbOwnerType->SelectValue(field.OwnerTypeText());
    m_cmbFieldType->SelectValue(field.FieldTypeText());
    m_edtName->setText(field.FieldName);
    m_edtCaption->setText(field.Caption);
    m_edtSize->setText(QString::number(field.FieldSize));
    m_edtRemarks->setText(field.Remarks);
    m_edtOrderNum->setText(QString::number(field.OrderNum));
    m_chkKey->setChecked(field.IsKey);
    m_chkStat->setChecked(field.IsStatRequired);
    m_chkNullable->setChecked(field.IsNullable);
    m_chkInUse->setChecked(!field.NotUsedByAdmin);
    // Resetting to the first entry matters because SelectValue leaves the selection alone when
    // nothing matches, so an item with no lookup, or one whose FromTable is not among the choices,
    // would otherwise keep an earlier selection.
    m_cmbLookup->setCurrentIndex(0);
    if (field.Lookup)
        m_cmbLookup->SelectValue(field.Lookup->FromTable);
}

bool TfrmOpenStructureField::Edit(TDBField &field, const QString &dataKind)
{
    Load(field, dataKind);
    return exec() == QDialog::Accepted;
}

void TfrmOpenStructureField::btnOKClick()
{
    // OK before any Load has no item to save and does nothing.
    if (!m_field)
        return;
    // Any value the dialog does not set keeps what FieldInputOf gives for the item.
    TFieldInput input = FieldInputOf(*m_field);
    input.FieldName = m_edtName->text();
    input.Caption = m_edtCaption->text();
    // Size and order go over as the text in their boxes, not as numbers.
    input.FieldSize = m_edtSize->text();
    input.OrderNum = m_edtOrderNum->text();
    input.Remarks = m_edtRemarks->text();
    input.IsKey = m_chkKey->isChecked();
    input.IsNullable = m_chkNullable->isChecked();
    input.IsStatRequired = m_chkStat->isChecked();
    input.InUse = m_chkInUse->isChecked();
    input.LookupTable = m_cmbLookup->GetValue();
    // A successful save closes the dialog as Accepted, which is what makes Edit return true.
    if (m_editor.SaveField(*m_field, input, m_dataKind)) {
        accept();
        return;
    }
    // The editor names the refused control by object name; an empty name, or one no child carries,
    // leaves the focus where it is.
    if (!m_editor.RefusedControl().isEmpty()) {
        if (auto *box = findChild<QWidget *>(m_editor.RefusedControl()))
            box->setFocus();
    }
}
