#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class IPrompter;
class QLineEdit;
class QPushButton;
class TCustomStructure;
class TFastTreeView;

// "信息集下发": the organisation's own information sets, ticked in a tree by data kind, go into a
// manifest-headed ".rar" package for its subordinates (TSendArchitect does the work, on the
// worker behind the progress window).
class TfrmSendArchitect : public QDialog
{
    Q_OBJECT

public:
    TfrmSendArchitect(QWidget *owner, std::shared_ptr<TCustomStructure> selection,
                      const QString &orgCode, const QString &orgName, IPrompter *prompter = nullptr);
    ~TfrmSendArchitect() override;

    // Ticks or unticks the node of a set (or of a data kind, with its sets), as a click would.
    bool TickTable(const QString &tableName, bool ticked = true);
    // Sets the save path as the save dialog would.
    void ChoosePath(const QString &path);
    void btnExportArchitectClick();

private:
    void FillTree();
    void btnBrowserClick();

    TFastTreeView *tvwTables = nullptr;
    QLineEdit *edtSavePath = nullptr;
    QLineEdit *edtfilename = nullptr;
    QPushButton *btnBrowser = nullptr;
    QPushButton *btnExportArchitect = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    std::shared_ptr<TCustomStructure> m_selection;
    QString m_orgCode;
    QString m_orgName;
    QString m_proposedName; // M
    QString m_saveFolder;   // S
    bool m_pressedTicked = false;
};
