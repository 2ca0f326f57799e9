#pragma once

#include <QDialog>

#include <memory>

class IPrompter;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "信息增量上报": sends upward only what changed since the last package. The window collects
// the folder and the two options; TIncrementExport does the work on the worker behind the
// progress window.
class TfrmIncrement : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one the window uses the program's own.
    explicit TfrmIncrement(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmIncrement() override;

    // The folder the package goes into, as "浏  览" would set it.
    void SetSaveFolder(const QString &folder);

private:
    void FormShow();
    void btnSelectPathClick();
    void btnExportClick();

    QLineEdit *edtOrgName = nullptr;
    QLineEdit *edtSelectPath = nullptr;
    QPushButton *btnSelectPath = nullptr;
    QCheckBox *chkPhoto = nullptr;
    QCheckBox *chkOrglife = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    QString m_photoFolder;
};
