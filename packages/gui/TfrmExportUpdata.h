#pragma once

#include "packages/export/FullPackageExport.h"

#include <QDialog>

#include <memory>

class IPrompter;
class QCheckBox;
class QLineEdit;
class QPushButton;
class TOpenCodeTree;

// The export window of the full packages: "信息上报" (mode '0', the user's own organisation),
// "信息返还" ('1') and "整建制转出" ('2', administrator only), the organisation of the last two
// chosen with the code picker. "浏  览" chooses the folder, "包含照片" the photos; "确  定" runs
// FullPackageExporter on the worker behind the progress window (one step per organisation,
// "取消" stops it and leaves no package) and says "操作完成！" when the package is written.
class TfrmExportUpdata : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one the window uses the program's own.
    explicit TfrmExportUpdata(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmExportUpdata() override;

    // Opens the window for the mode (any other character returns at once): the upload takes
    // the user's organisation ("空库，不能进行数据上报！" when there is none), the other two ask the
    // code picker; the window is shown modally once an organisation is known.
    void Execute(QChar mode);

    // What Execute does before the window shows, with the organisation given (tests and
    // screenshots; a picker-less caller). False for an unknown mode.
    bool Prepare(QChar mode, const QString &orgCode, const QString &orgName);
    // The folder "浏  览" would choose.
    void SetSaveFolder(const QString &folder);
    // The cache the code picker opens from; by default the program's.
    void SetCodeTree(TOpenCodeTree *codeTree) { m_codeTree = codeTree; }

    // How the last export ended.
    const TFullExportOutcome &LastOutcome() const { return m_outcome; }

private:
    void btnSelectPathClick();
    void btnExportClick();
    bool PickOrganisation(const QString &prompt, bool showTopPanel);

    QLineEdit *edtOrgName = nullptr;
    QLineEdit *edtSelectPath = nullptr;
    QPushButton *btnSelectPath = nullptr;
    QCheckBox *chkPhoto = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    TOpenCodeTree *m_codeTree = nullptr;
    QChar m_mode;
    QString m_orgCode;
    QString m_saveFolder;
    QString m_photoFolder;
    TFullExportOutcome m_outcome;
};
