#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class IPrompter;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "信息集接收": lists the manifest of a chosen information-set distribution and receives it
// (TImportArchitect on the worker behind the progress window, in one transaction).
class TfrmImportArchitect : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImportArchitect(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmImportArchitect() override;

    // Chooses a package as the open dialog would: its manifest is listed when it is a
    // distribution, and "确  定" is enabled.
    bool ChooseFile(const QString &path);
    void btnOKClick();
    bool received() const { return m_received; }

private:
    void btnSelectFileClick();

    QLineEdit *edtSelectFile = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QTreeWidget *lstShowPackageInfo = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    bool m_received = false;
};
