/*
 * A window listing the candidate lines of TLeaderMatching, one checkable row for each, in the same
 * order as m_lines. Row i and m_lines[i] must stay paired, because CheckLine and btn1Click both
 * rely on that order. The constructor fills the list through FormShow. The import button passes
 * the check states with the lines to TLeaderMatching::Import, and it closes the window only on an
 * Imported result.
 */
#include "packages/gui/frm_ImportUnitMember.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TfrmImportUnitMember::TfrmImportUnitMember(QWidget *owner, QSqlDatabase db, IPrompter &prompter)
    : QDialog(owner), m_matching(std::move(db)), m_prompter(prompter)
{
    setObjectName(u"frmImportUnitMember"_s);
    setWindowTitle(u"班子成员导入处理"_s);
    resize(727, 439);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(u"原系统中的班子成员可以手工录入，只凭姓名无法区分同名的党员。"
                            "请在下面为每个班子成员勾选担任该职务的党员，然后点击“导入”。"_s, this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    lv1 = new QTreeWidget(this);
    lv1->setObjectName(u"lv1"_s);
    lv1->setRootIsDecorated(false);
    lv1->setHeaderLabels({u"任职党组织"_s, u"姓名"_s, u"性别"_s, u"出生年月"_s, u"身份证号"_s, u"所在党组织"_s});
    const int widths[] = {150, 100, 60, 120, 100, 150};
    for (int i = 0; i < 6; ++i)
        lv1->setColumnWidth(i, widths[i]);
    layout->addWidget(lv1);
    btn1 = new QPushButton(u"导入"_s, this);
    btn1->setObjectName(u"btn1"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    layout->addLayout(buttons);
    connect(btn1, &QPushButton::clicked, this, &TfrmImportUnitMember::btn1Click);
    // The rows are loaded in the constructor, so a hook or a test can check lines before exec is
    // called.
    FormShow();
}

void TfrmImportUnitMember::FormShow()
{
    lv1->clear();
    try {
        m_lines = m_matching.Candidates();
    } catch (const DatabaseError &error) {
        m_prompter.ShowInfo(error.text());
        m_lines.clear();
    }
    for (const TLeaderCandidate &line : std::as_const(m_lines)) {
        auto *item = new QTreeWidgetItem(lv1, {line.entryOrgName, line.name, line.sex, line.born, line.idCard,
                                               line.memberOrgName});
        // The check box sits in column 0, the entry organisation's column, and btn1Click reads it
        // there.
        item->setCheckState(0, Qt::Unchecked);
        for (int column : {1, 2, 3, 5})
            item->setTextAlignment(column, Qt::AlignCenter);
    }
}

bool TfrmImportUnitMember::CheckLine(const QString &entryOrg, const QString &name, const QString &memberId)
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const TLeaderCandidate &line = m_lines.at(i);
        // The first line matching all three values is checked and the search stops; it returns
        // false when none match, and it never unchecks a row.
        if (line.entryOrg == entryOrg && line.name == name && line.memberId == memberId) {
            lv1->topLevelItem(i)->setCheckState(0, Qt::Checked);
            return true;
        }
    }
    return false;
}

void TfrmImportUnitMember::btn1Click()
{
    QList<bool> checked;
    // checked gets one flag for each row, in row order, which is also the order of m_lines.
    for (int i = 0; i < lv1->topLevelItemCount(); ++i)
        checked.append(lv1->topLevelItem(i)->checkState(0) == Qt::Checked);
    const TLeaderMatchOutcome outcome = m_matching.Import(m_lines, checked, m_prompter);
    // On any other result the window stays open and m_members keeps its old value, empty unless an
    // earlier import succeeded.
    if (outcome.result != TLeaderMatchOutcome::Result::Imported)
        return;
    m_members = outcome.members;
    accept();
}
