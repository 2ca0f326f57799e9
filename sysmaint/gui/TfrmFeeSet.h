#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class IPrompter;
class QDateEdit;
class QLineEdit;
class TFeeStartDate;
class TOpenCodeTree;

// "党费交纳初始日期设置": the date from which fees are due for an organisation and everything
// below it. Controls: edtOrgSet "单位名称" (read only), btn3 "..." (pick the organisation), dtp1
// "党费交纳初始日期", btn1 "确定", btn2 "关闭".
class TfrmFeeSet : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one, to the program's message boxes.
    TfrmFeeSet(QWidget *owner, const QSqlDatabase &db, IPrompter *prompter = nullptr);
    ~TfrmFeeSet() override;

    // The code-set cache the organisation picker opens from; by default the program's.
    void SetCodeTree(TOpenCodeTree *codeTree) { m_codeTree = codeTree; }

    // Takes the organisation (what a pick does) and shows its stored date, or no date.
    void SetOrganisation(const QString &code, const QString &name);
    QString OrgCode() const { return m_orgCode; }
    // Whether the picker shows a date (a stored one, or one the user chose).
    bool DateShown() const { return m_dateShown; }

    void btn3Click();
    void btn1Click();

private:
    void ShowNoDate();

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter *m_prompter = nullptr;
    std::unique_ptr<TFeeStartDate> m_fees;
    TOpenCodeTree *m_codeTree = nullptr;
    QString m_orgCode;
    bool m_dateShown = false;
    bool m_settingDate = false;
    QLineEdit *m_edtOrgSet;
    QDateEdit *m_dtp1;
};
