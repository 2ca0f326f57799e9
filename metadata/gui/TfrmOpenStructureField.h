#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class TComboBoxEh;
class TDBField;
class TEnumMapping;
class TOpenStructure;
class TStructureEditor;

// The item dialog "信息项": caption, description, nullability, statistics flag, code table and
// whether the item is in use ("引用"). Controls: edtTable, cmbOwnerType, cmbFieldType, edtCaption,
// edtSize, edtRemarks, chkKey, chkStat, chkNullable, chkInUse, cmbLookup, btnOK, btnCancel (the
// item's code edtName and order edtOrderNum are kept but not shown).
class TfrmOpenStructureField : public QDialog
{
    Q_OBJECT

public:
    TfrmOpenStructureField(QWidget *owner, TStructureEditor &editor, const TOpenStructure &structure,
                           const TEnumMapping &mapping);

    // Shows the dialog modally on the item of a set of the data kind; true when it was saved
    // (the in-use selection then follows the item).
    bool Edit(TDBField &field, const QString &dataKind);
    void Load(TDBField &field, const QString &dataKind);

private:
    void btnOKClick();

    TStructureEditor &m_editor;
    TDBField *m_field = nullptr;
    QString m_dataKind;
    QLineEdit *m_edtTable;
    TComboBoxEh *m_cmbOwnerType;
    TComboBoxEh *m_cmbFieldType;
    QLineEdit *m_edtName;
    QLineEdit *m_edtCaption;
    QLineEdit *m_edtSize;
    QLineEdit *m_edtRemarks;
    QLineEdit *m_edtOrderNum;
    QCheckBox *m_chkKey;
    QCheckBox *m_chkStat;
    QCheckBox *m_chkNullable;
    QCheckBox *m_chkInUse;
    TComboBoxEh *m_cmbLookup;
};
