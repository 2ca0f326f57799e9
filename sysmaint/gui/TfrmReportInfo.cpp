/*
 * Dialog that lists the current users in REPORT_LIMIT in a five-column, read-only table and
 * deletes a chosen user's entries. The list is rebuilt from TReportUsage each time the dialog is
 * shown. The delete button removes the user's rows from the database first; only when that
 * succeeds does it drop that user's lines from the table, without reloading. Database errors go to
 * the prompter, which is either the caller's or one the dialog makes and owns.
 */
#include "sysmaint/gui/TfrmReportInfo.h"

#include "sysmaint/ReportUsage.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/gui/ProgramPrompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

TfrmReportInfo::TfrmReportInfo(QWidget *owner, const QSqlDatabase &db, IPrompter *prompter)
    : QDialog(owner)
    , m_usage(std::make_unique<TReportUsage>(db))
    , m_model(new QStandardItemModel(0, 5, this))
    , m_lv1(new QTreeView(this))
{
    setWindowTitle(QStringLiteral("报表使用情况"));
    if (!prompter) {
        m_ownPrompter = MakeProgramPrompter(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    // The column order matches the order in which FormShow appends each user's fields.
    m_model->setHorizontalHeaderLabels({QStringLiteral("用户名"), QStringLiteral("登录IP"),
                                        QStringLiteral("报告期开始日期"), QStringLiteral("报告期结束日期"),
                                        QStringLiteral("使用状态")});
    m_lv1->setObjectName(QStringLiteral("lv1"));
    m_lv1->setModel(m_model);
    m_lv1->setRootIsDecorated(false);
    m_lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lv1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *group = new QGroupBox(QStringLiteral("当前报表使用信息"), this);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_lv1);
    auto *btn2 = new QPushButton(QStringLiteral("删除"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    auto *btn1 = new QPushButton(QStringLiteral("关闭"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn2);
    buttons->addWidget(btn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(640, 360);
    connect(btn2, &QPushButton::clicked, this, &TfrmReportInfo::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmReportInfo::~TfrmReportInfo() = default;

void TfrmReportInfo::showEvent(QShowEvent *event)
{
    // The base handler runs first and the list is then reread, so each showing reflects the table
    // as it stands at that moment.
    QDialog::showEvent(event);
    FormShow();
}

void TfrmReportInfo::FormShow()
{
    // Old rows are cleared before loading, so a failed load leaves an empty list rather than stale
    // rows.
    m_model->removeRows(0, m_model->rowCount());
    try {
        for (const TReportUser &user : m_usage->Load()) {
            QList<QStandardItem *> row;
            for (const QString &text : {user.UserId, user.Ip, user.BeginTime, user.EndTime, user.State})
                row.append(new QStandardItem(text));
            m_model->appendRow(row);
        }
    } catch (const DatabaseError &error) {
        m_prompter->ShowInfo(error.text());
    }
}

void TfrmReportInfo::btn2Click()
{
    // The current index may sit in any column of a row; the user id is read from column 0 of that
    // row, and with no current row nothing happens.
    const QModelIndex current = m_lv1->currentIndex();
    if (!current.isValid())
        return;
    const QString userId = m_model->item(current.row(), 0)->text();
    try {
        m_usage->Delete(userId);
    } catch (const DatabaseError &error) {
        m_prompter->ShowInfo(error.text());
        return;
    }
    // Every line of that user goes, as every row of the user went.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        if (m_model->item(row, 0)->text() == userId)
            m_model->removeRow(row);
    }
}
