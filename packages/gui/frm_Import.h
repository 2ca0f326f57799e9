#pragma once

#include "packages/predecessor/PredecessorReceive.h"

#include <QDialog>

#include <memory>

class IPrompter;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "接收《Ashgrove》信息": receives a return package of the predecessor system into an empty
// database, converting it on the way (TPredecessorReceive), and hands the leadership entries it
// could not match to TfrmImportUnitMember. After a receive the program ends.
class TfrmImport : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImport(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmImport() override;

    // Chooses the package as the open dialog would (for scripts and tests).
    void ChooseFile(const QString &path);
    // The archiver program (tests name the built one); "qzv.qzv" beside the program by default.
    void SetArchiver(const QString &program) { m_archiver = program; }
    // Before the matching window is shown, so that a test can answer it.
    void SetMatchingHook(std::function<void(QDialog &)> hook) { m_matchingHook = std::move(hook); }

    void btnOKClick();
    const TPredecessorOutcome &Outcome() const { return m_outcome; }

private:
    void btnSelectFileClick();

    QLineEdit *edtSelectFile = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QTreeWidget *lstShowPackageInfo = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    QString m_archiver = QStringLiteral("qzv.qzv");
    std::function<void(QDialog &)> m_matchingHook;
    TPredecessorOutcome m_outcome;
};
