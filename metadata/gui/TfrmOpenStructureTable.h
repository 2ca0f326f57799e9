#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TComboBoxEh;
class TDBTable;
class TEnumMapping;
class TOpenStructure;
class TStructureEditor;

// The set dialog "信息集维护": caption, description, order number and the single-record flag of
// an own information set. Controls: cmbBusiness, edtName, cmbOwnerType, edtCaption, edtRemarks,
// edtOrderNum, chkMainTable, chkSingleRecord, btnOK, btnCancel.
class TfrmOpenStructureTable : public QDialog
{
    Q_OBJECT

public:
    TfrmOpenStructureTable(QWidget *owner, TStructureEditor &editor, const TOpenStructure &structure,
                           const TEnumMapping &mapping);

    // Shows the dialog modally on the set; true when it was saved.
    bool Edit(TDBTable &table);
    // Fills the controls from the set (what Edit does before it shows the dialog).
    void Load(TDBTable &table);

private:
    void btnOKClick();

    TStructureEditor &m_editor;
    TDBTable *m_table = nullptr;
    TComboBoxEh *m_cmbBusiness;
    TComboBoxEh *m_cmbOwnerType;
    QLineEdit *m_edtName;
    QLineEdit *m_edtCaption;
    QLineEdit *m_edtRemarks;
    QLineEdit *m_edtOrderNum;
    QCheckBox *m_chkMainTable;
    QCheckBox *m_chkSingleRecord;
};
