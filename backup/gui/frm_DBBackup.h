#pragma once

#include <QDialog>

#include <memory>

class IPrompter;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "信息备份": saves the whole database with its photos into one ".dwbf" file. The name proposed
// is the organisation and the time; "浏览" chooses another place. The work runs on the worker
// behind the progress window; "备份后校验" (on by default) restores the new backup into a
// scratch database and compares every business table before it replaces an older file.
class TfrmDBBackup : public QDialog
{
    Q_OBJECT

public:
    // Messages go to the prompter; without one the window uses the program's own.
    explicit TfrmDBBackup(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmDBBackup() override;

    // The backup folder the window opened with.
    QString backupFolder() const { return m_backupFolder; }

private:
    void FormShow();
    void btnOpenSaveFileClick();
    void btnOKClick();

    QLineEdit *edtFileName = nullptr;
    QLineEdit *edtPath = nullptr;
    QPushButton *btnOpenSaveFile = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCalcel = nullptr;
    QCheckBox *chkVerify = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    QString m_backupFolder;
};
