/*
 * A dialog that shows one grid row per user returned by TMenuRights::Load, with an access and a
 * full check box for every menu, and writes the grid back through TMenuRights::Save when OK is
 * clicked. FormShow fills the grid. MarkChanged reacts to each user click by letting
 * TMenuRights::SetAccess or SetFull settle both marks of that menu. RowsOfGrid reads the marks
 * back for saving. The m_filling flag is shared by these methods: while it is set, itemChanged
 * signals caused by the code itself are ignored.
 */
#include "users/gui/frm_RoleUser.h"

#include "common/DatabaseError.h"
#include "common/Prompter.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Two text columns, then a pair of columns per menu. With seven menus this gives 2 + 14 = 16
// columns.
constexpr int kColumnCount = TfrmRoleUser::kFirstMarkColumn + 2 * kMenuCount;

// Enabled only: a title cannot be selected, edited or checked.
QTableWidgetItem *TitleItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    item->setBackground(QColor(0xE8, 0xEE, 0xF6));
    return item;
}

// Selectable but not editable, so login name and organisation stay read-only.
QTableWidgetItem *TextItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A check box the user can toggle; its text is never editable.
QTableWidgetItem *MarkItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A missing cell counts as unchecked.
bool Checked(const QTableWidget &grid, int row, int column)
{
    const QTableWidgetItem *item = grid.item(row, column);
    return item && item->checkState() == Qt::Checked;
}

} // namespace

TfrmRoleUser::TfrmRoleUser(QWidget *owner)
    : QDialog(owner)
    , m_context(TUserWindowContext::ForProgram(this))
    , m_prompter(*m_context.ownPrompter)
    , m_rights(m_context.db, m_context.viewer, m_prompter)
{
    Build();
}

TfrmRoleUser::TfrmRoleUser(const QSqlDatabase &db, const TUserViewer &viewer, IPrompter &prompter, QWidget *owner)
    : QDialog(owner)
    , m_context{db, viewer, nullptr}
    , m_prompter(prompter)
    , m_rights(db, viewer, prompter)
{
    Build();
}

TfrmRoleUser::~TfrmRoleUser() = default;

// FormShow indexes this list for every menu below kMenuCount, so it must hold at least kMenuCount
// titles.
QStringList TfrmRoleUser::MenuTitles()
{
    return {QStringLiteral("党组织管理"), QStringLiteral("党员管理"), QStringLiteral("发展党员"),
            QStringLiteral("组织生活"), QStringLiteral("党费管理"), QStringLiteral("统计报表"),
            QStringLiteral("系统维护")};
}

void TfrmRoleUser::Build()
{
    setWindowTitle(QStringLiteral("用户权限管理"));
    setObjectName(QStringLiteral("frmRoleUser"));
    resize(1100, 480);

    grdRole = new QTableWidget(this);
    grdRole->setObjectName(QStringLiteral("grdRole"));
    grdRole->setColumnCount(kColumnCount);
    grdRole->horizontalHeader()->hide();
    grdRole->verticalHeader()->hide();
    // Row height is set through the vertical header even though that header is hidden.
    grdRole->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grdRole->setSelectionMode(QAbstractItemView::NoSelection);
    grdRole->setColumnWidth(0, 110);
    grdRole->setColumnWidth(1, 210);
    for (int column = kFirstMarkColumn; column < kColumnCount; ++column)
        grdRole->setColumnWidth(column, 52);
    // Fires for every item change, including those made by setItem; MarkChanged relies on
    // m_filling to skip them.
    connect(grdRole, &QTableWidget::itemChanged, this, &TfrmRoleUser::MarkChanged);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *btnOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    QPushButton *btnClose = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmRoleUser::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdRole, 1);
    layout->addWidget(buttons);

    FormShow();
}

void TfrmRoleUser::FormShow()
{
    QList<TRightsRow> rows;
    try {
        // On a database error the message is shown and rows stays empty, so the grid shows only
        // its two title rows.
        rows = m_rights.Load();
    } catch (const DatabaseError &error) {
        m_prompter.ShowText(error.text());
    }
    // Guards all setItem calls below from reaching MarkChanged.
    m_filling = true;
    grdRole->clearContents();
    grdRole->clearSpans();
    grdRole->setRowCount(kTitleRows + static_cast<int>(rows.size()));
    // Two title rows: the menus over their two marks.
    grdRole->setItem(0, 0, TitleItem(QStringLiteral("登录用户名")));
    grdRole->setItem(0, 1, TitleItem(QStringLiteral("所属组织")));
    // Login name and organisation titles each span both title rows.
    grdRole->setSpan(0, 0, 2, 1);
    grdRole->setSpan(0, 1, 2, 1);
    const QStringList titles = MenuTitles();
    for (int menu = 0; menu < kMenuCount; ++menu) {
        const int column = kFirstMarkColumn + 2 * menu;
        grdRole->setItem(0, column, TitleItem(titles.at(menu)));
        // A menu's title spans its access and full columns; the second title row labels the two
        // marks.
        grdRole->setSpan(0, column, 1, 2);
        grdRole->setItem(1, column, TitleItem(QStringLiteral("访问")));
        grdRole->setItem(1, column + 1, TitleItem(QStringLiteral("完全")));
    }
    for (int i = 0; i < rows.size(); ++i) {
        const TRightsRow &user = rows.at(i);
        const int row = kTitleRows + i;
        grdRole->setItem(row, 0, TextItem(user.userId));
        grdRole->setItem(row, 1, TextItem(user.orgName));
        for (int menu = 0; menu < kMenuCount; ++menu) {
            const TMenuMarks &marks = user.menus[static_cast<size_t>(menu)];
            grdRole->setItem(row, kFirstMarkColumn + 2 * menu, MarkItem(marks.access));
            grdRole->setItem(row, kFirstMarkColumn + 2 * menu + 1, MarkItem(marks.full));
        }
    }
    // Leaves no current cell after filling.
    grdRole->setCurrentCell(-1, -1);
    m_filling = false;
}

void TfrmRoleUser::MarkChanged(QTableWidgetItem *item)
{
    // Ignores changes made by the code itself, changes in title rows, and changes in the text
    // columns.
    if (m_filling || item->row() < kTitleRows || item->column() < kFirstMarkColumn)
        return;
    const int row = item->row();
    const int offset = item->column() - kFirstMarkColumn;
    // Finds the menu's access column from either of its two marks. For example, column 7 gives
    // offset 5, then menu 5 / 2 = 2, then access column 2 + 4 = 6; offset 5 is odd, so the full
    // mark was clicked.
    const int accessColumn = kFirstMarkColumn + (offset / 2) * 2;
    // Reads both marks from the grid; the clicked one already holds its new state.
    TMenuMarks marks{Checked(*grdRole, row, accessColumn), Checked(*grdRole, row, accessColumn + 1)};
    const bool on = item->checkState() == Qt::Checked;
    if (offset % 2 == 0)
        TMenuRights::SetAccess(marks, on);
    else
        TMenuRights::SetFull(marks, on);
    // Writing the settled marks back emits itemChanged again. The flag stops that from recursing
    // into this method.
    m_filling = true;
    grdRole->item(row, accessColumn)->setCheckState(marks.access ? Qt::Checked : Qt::Unchecked);
    grdRole->item(row, accessColumn + 1)->setCheckState(marks.full ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

QList<TRightsRow> TfrmRoleUser::RowsOfGrid() const
{
    QList<TRightsRow> rows;
    for (int row = kTitleRows; row < grdRole->rowCount(); ++row) {
        TRightsRow user;
        // Only the login name and the marks are read back. orgName stays default, and a row
        // without a login item gets an empty id.
        user.userId = grdRole->item(row, 0) ? grdRole->item(row, 0)->text() : QString();
        for (int menu = 0; menu < kMenuCount; ++menu) {
            user.menus[static_cast<size_t>(menu)] = {Checked(*grdRole, row, kFirstMarkColumn + 2 * menu),
                                                     Checked(*grdRole, row, kFirstMarkColumn + 2 * menu + 1)};
        }
        rows.append(user);
    }
    return rows;
}

void TfrmRoleUser::btnOKClick()
{
    // Saves without closing the dialog; only Close rejects it.
    m_rights.Save(RowsOfGrid());
}
