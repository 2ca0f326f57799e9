#pragma once

#include "codes/TSelection.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class IPrompter;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class SearchResultModel;
class TframeTree;
class TOpenCodeItem;
class TOpenCodeTree;

// The code picker "代码选择": a code set offered three ways (its tree, the user's frequently used
// codes, and a quick search over the loaded codes), returning the chosen code. Confirming a
// choice that is not a grouping code remembers it among the frequently used codes. The controls
// are the picker's own, found by object name: edtSearch, contrlCenter (pages "所有代码" with the
// frame frmtr1, "常用代码" with lstFrequence, "查找结果" with grdCenter, or lblNoMatch when the search found nothing), btnOK and btnCancel.
class TfrmCodeTree : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one, to message boxes owned by the picker.
    explicit TfrmCodeTree(QWidget *parent = nullptr, IPrompter *prompter = nullptr);
    ~TfrmCodeTree() override;

    // The cache to open from; by default the program's (TOpenCodeTree::instance()).
    void SetCodeTree(TOpenCodeTree *codeTree);

    // Prepares the picker and shows it modally; true when a code was confirmed.
    bool Open(const QString &table, const QString &demand, bool allowGroup,
              const QString &caption, const QString &codeToSelect);
    // Open with grouping codes refused.
    bool OpenForLeaf(const QString &table, const QString &demand, const QString &caption,
                     const QString &codeToSelect);
    // Everything Open does before showing the dialog; false (after a message) when the code set
    // could not be loaded.
    bool Prepare(const QString &table, const QString &demand, bool allowGroup,
                 const QString &caption, const QString &codeToSelect);

    // What the page shown offers: the selected node, the selected list entry or the current row
    // of the search results; an empty code when nothing is chosen.
    TSelection GetSelection() const;
    // Makes the tree page the current one (callers do this before Open).
    void ShowTreePage(bool on);
    // Hides the search label and box (callers that offer the tree alone).
    void ShowSearchBar(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Without the search bar the keyboard starts in the page shown (the tree, when opened
    // tree-only), so Down and Enter work at once.
    void showEvent(QShowEvent *event) override;

private:
    // The handler of "确定": checks the choice, remembers its use and closes with true.
    void btnOKClick();
    bool SearchTabShown() const;
    void BuildControls();
    void edtSearchChange(const QString &text);
    // A search that finds nothing says so in place of the empty grid.
    void ShowSearchOutcome();
    void FillFrequence();
    IPrompter &Prompter();

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter *m_prompter = nullptr;
    TOpenCodeTree *m_codeTree = nullptr;
    TOpenCodeItem *m_item = nullptr;
    bool m_allowGroup = false;
    QString m_codeToSelect;
    QList<TSelection> m_frequence;

    QLabel *m_lblSearch = nullptr;
    QLineEdit *m_edtSearch = nullptr;
    QTabWidget *m_pages = nullptr;
    QWidget *m_treePage = nullptr;
    QWidget *m_frequencePage = nullptr;
    QWidget *m_searchPage = nullptr;
    TframeTree *m_frame = nullptr;
    QListWidget *m_lstFrequence = nullptr;
    QTableView *m_grdCenter = nullptr;
    QLabel *m_lblNoMatch = nullptr;
    SearchResultModel *m_searchModel = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
