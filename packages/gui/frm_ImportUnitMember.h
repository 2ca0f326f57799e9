#pragma once

#include "packages/predecessor/LeaderMatching.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>

class IPrompter;
class QPushButton;
class QTreeWidget;

// "班子成员导入处理": the leadership entries the predecessor receive could not tie to one member,
// each offered with the namesakes among the received members; the user checks the one who
// holds the position. The logic is TLeaderMatching.
class TfrmImportUnitMember : public QDialog
{
    Q_OBJECT

public:
    TfrmImportUnitMember(QWidget *owner, QSqlDatabase db, IPrompter &prompter);

    // The members dealt with by the import; empty when the window was closed without one.
    const QStringList &Members() const { return m_members; }

    // For scripts and tests: checks the line of that entry and member.
    bool CheckLine(const QString &entryOrg, const QString &name, const QString &memberId);
    void btn1Click();

private:
    void FormShow();

    QTreeWidget *lv1 = nullptr;
    QPushButton *btn1 = nullptr;
    TLeaderMatching m_matching;
    IPrompter &m_prompter;
    QList<TLeaderCandidate> m_lines;
    QStringList m_members;
};
