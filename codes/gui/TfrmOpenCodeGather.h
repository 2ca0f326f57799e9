#pragma once

#include <QDialog>

class QLineEdit;
class TBusiness;
class TCodeSetEditor;
class TDBTable;

// The code-set dialog "代码集维护" ("新建代码集" / "修改代码集"): edtNumber "代码集编号",
// edtName "代码集名称", edtRemarks "代码集描述", btnOK, btnCancel.
class TfrmOpenCodeGather : public QDialog
{
    Q_OBJECT

public:
    TfrmOpenCodeGather(QWidget *owner, TCodeSetEditor &editor);

    // Creating (isNew) a set of the business, or changing the set; true when it was saved.
    bool Execute(TBusiness *business, TDBTable *table, bool isNew);
    // Everything Execute does before showing the dialog.
    void Load(TBusiness *business, TDBTable *table, bool isNew);
    // The set made or changed by the last save.
    TDBTable *Table() const { return m_table; }

private:
    void btnOKClick();

    TCodeSetEditor &m_editor;
    TBusiness *m_business = nullptr;
    TDBTable *m_table = nullptr;
    bool m_isNew = true;
    QLineEdit *m_edtNumber;
    QLineEdit *m_edtName;
    QLineEdit *m_edtRemarks;
};
