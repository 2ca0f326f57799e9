#pragma once

#include <QDialog>
#include <QSqlDatabase>

#include <memory>

class IPrompter;
class QStandardItemModel;
class QTreeView;
class TReportUsage;

// "报表使用情况": who uses the statistics reports now (lv1 in the group "当前报表使用信息"), btn2
// "删除" removes the selected user's entries, btn1 "关闭".
class TfrmReportInfo : public QDialog
{
    Q_OBJECT

public:
    TfrmReportInfo(QWidget *owner, const QSqlDatabase &db, IPrompter *prompter = nullptr);
    ~TfrmReportInfo() override;

    // Reads REPORT_LIMIT into the list.
    void FormShow();
    void btn2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter *m_prompter = nullptr;
    std::unique_ptr<TReportUsage> m_usage;
    QStandardItemModel *m_model;
    QTreeView *m_lv1;
};
