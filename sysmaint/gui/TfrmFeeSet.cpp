/*
 * Dialog that shows and sets the fee start date of an organisation picked from a code tree,
 * leaving reading and storing to TFeeStartDate. A QDateEdit cannot be empty, so its lowest date,
 * kNoDate, is displayed as a blank and stands for no date. m_dateShown records whether the shown
 * date is real. Changes the code makes are wrapped in m_settingDate so that the dateChanged
 * handler ignores them, while a user's change marks the date as shown. On 确定 a blank picker saves
 * today's date, and the dialog closes only when Apply succeeds.
 */
#include "sysmaint/gui/TfrmFeeSet.h"

#include "sysmaint/FeeStartDate.h"

#include "codes/gui/TfrmCodeTree.h"
#include "common/DatabaseError.h"
#include "common/Prompter.h"
#include "common/gui/ProgramPrompter.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The picker's lowest date stands for "no date" and shows as a blank.
const QDate kNoDate(1900, 1, 1);

} // namespace

TfrmFeeSet::TfrmFeeSet(QWidget *owner, const QSqlDatabase &db, IPrompter *prompter)
    : QDialog(owner)
    , m_edtOrgSet(new QLineEdit(this))
    , m_dtp1(new QDateEdit(this))
{
    setWindowTitle(QStringLiteral("党费交纳初始日期设置"));
    // Without a caller's prompter, the dialog makes one and owns it in m_ownPrompter, so
    // m_prompter stays valid for the dialog's lifetime.
    if (!prompter) {
        m_ownPrompter = MakeProgramPrompter(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    // TFeeStartDate keeps a reference to the prompter, so it is built only after m_prompter is
    // settled.
    m_fees = std::make_unique<TFeeStartDate>(db, *m_prompter);

    m_edtOrgSet->setObjectName(QStringLiteral("edtOrgSet"));
    m_edtOrgSet->setReadOnly(true);
    m_dtp1->setObjectName(QStringLiteral("dtp1"));
    m_dtp1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dtp1->setCalendarPopup(true);
    // With the minimum set to kNoDate and a special value text, the minimum date shows as a blank
    // space instead of 1900-01-01.
    m_dtp1->setMinimumDate(kNoDate);
    m_dtp1->setSpecialValueText(QStringLiteral(" "));
    auto *btn3 = new QPushButton(QStringLiteral("..."), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    auto *btn1 = new QPushButton(QStringLiteral("确定"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    auto *btn2 = new QPushButton(QStringLiteral("关闭"), this);
    btn2->setObjectName(QStringLiteral("btn2"));

    auto *org = new QHBoxLayout;
    org->addWidget(m_edtOrgSet);
    org->addWidget(btn3);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位名称"), org);
    form->addRow(QStringLiteral("党费交纳初始日期"), m_dtp1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    ShowNoDate();
    // A user's change marks the date as shown, unless the user steps back to kNoDate, which reads
    // as blank again. Changes made by ShowNoDate and SetOrganisation are skipped because
    // m_settingDate is true around them.
    connect(m_dtp1, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (!m_settingDate)
            m_dateShown = date != kNoDate;
    });
    connect(btn3, &QPushButton::clicked, this, &TfrmFeeSet::btn3Click);
    connect(btn1, &QPushButton::clicked, this, &TfrmFeeSet::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmFeeSet::~TfrmFeeSet() = default;

void TfrmFeeSet::ShowNoDate()
{
    m_settingDate = true;
    m_dtp1->setDate(kNoDate);
    m_settingDate = false;
    m_dateShown = false;
}

void TfrmFeeSet::SetOrganisation(const QString &code, const QString &name)
{
    m_orgCode = code;
    m_edtOrgSet->setText(name);
    std::optional<QDate> stored;
    try {
        // On a read error the message is shown and stored stays empty, so the picker falls back to
        // the blank date.
        stored = m_fees->Read(code);
    } catch (const DatabaseError &error) {
        m_prompter->ShowInfo(error.text());
    }
    if (!stored) {
        ShowNoDate();
        return;
    }
    m_settingDate = true;
    m_dtp1->setDate(*stored);
    m_settingDate = false;
    m_dateShown = true;
}

void TfrmFeeSet::btn3Click()
{
    TfrmCodeTree picker(this, m_prompter);
    // A code tree is passed on only when one was set; otherwise the picker keeps what it was
    // constructed with.
    if (m_codeTree)
        picker.SetCodeTree(m_codeTree);
    picker.ShowTreePage(true);
    picker.ShowSearchBar(false);
    // The current code is handed over as the starting choice. A cancelled pick returns without
    // change, and an empty selection also leaves the organisation as it was.
    if (!picker.Open(QStringLiteral("D01"), QString(), true,
                     QStringLiteral("请选择要设置的组织(包含下级)"), m_orgCode))
        return;
    const TSelection chosen = picker.GetSelection();
    if (!chosen.IsEmpty())
        SetOrganisation(chosen.Code, chosen.Name);
}

void TfrmFeeSet::btn1Click()
{
    // A picker that shows no date still holds today.
    const QDate date = m_dateShown ? m_dtp1->date() : QDate::currentDate();
    // Apply refuses an empty code itself and reports both success and failure through the
    // prompter, so the dialog only has to close when the answer is true.
    if (m_fees->Apply(m_orgCode, date))
        accept();
}
