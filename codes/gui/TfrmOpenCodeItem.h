#pragma once

#include "metadata/StructureManager.h"

#include <QDialog>

class IPrompter;
class QComboBox;
class QLineEdit;
class TCodeSetEditor;

// The code dialog "代码项维护" ("新建代码项" / "修改代码项"): edtTable "所属代码集" (read only),
// cmbParent "上 级 代码", edtCode "代码项编号", edtName "代码项名称", edtOrder "代码项序号",
// btnOK, btnCancel.
class TfrmOpenCodeItem : public QDialog
{
    Q_OBJECT

public:
    TfrmOpenCodeItem(QWidget *owner, TCodeSetEditor &editor, IPrompter &prompter);

    // Shows the dialog on the code item; true when the code was saved. The item then carries
    // the saved code, its parent and its name.
    bool Execute(TCodeItem &item, bool isNew);
    // Everything Execute does before showing; false (after a message) when the code to change
    // cannot be read.
    bool Load(const TCodeItem &item, bool isNew);
    const TCodeItem &Item() const { return m_item; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOKClick();

    TCodeSetEditor &m_editor;
    IPrompter &m_prompter;
    TCodeItem m_item;
    bool m_isNew = true;
    QLineEdit *m_edtTable;
    QComboBox *m_cmbParent;
    QLineEdit *m_edtCode;
    QLineEdit *m_edtName;
    QLineEdit *m_edtOrder;
};
