#pragma once

#include <QDialog>

#include <memory>

class IPrompter;
class QLineEdit;
class QPushButton;

// "信息恢复": replaces the whole database and the top organisation's photos with a ".dwbf"
// backup. After a restore the program ends, so the next login sees the restored database.
class TfrmDBResume : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDBResume(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmDBResume() override;

    // Chooses the file as the open dialog would (for scripts and tests).
    void ChooseFile(const QString &path);
    // Whether the last restore succeeded (the program is then asked to end).
    bool restored() const { return m_restored; }

private:
    void btnOpenSaveFileClick();
    void btnOKClick();

    QLineEdit *edtPath = nullptr;
    QPushButton *btnOpenSaveFile = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCalcel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    bool m_restored = false;
};
