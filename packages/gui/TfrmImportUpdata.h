#pragma once

#include <QDialog>

#include <memory>

class IPrompter;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TChosenPackage;

// "信息接收": receives a package from another organisation. Choosing unpacks it into a private
// working folder and runs the checks (both on the worker, under the progress window); OK runs
// the receive (packages/receive/PackageReceive.h). After a successful upload or return receive
// the program is asked to end, so that the user starts it again on the new data.
class TfrmImportUpdata : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImportUpdata(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmImportUpdata() override;

    // Sets the caption, takes the login organisation and shows the window modally.
    void ShowReceive();

    // Chooses the file as the open dialog would (for scripts and tests): unpacks and checks it.
    void ChooseFile(const QString &path);
    // Whether the last receive completed (the program is then asked to end).
    bool received() const { return m_received; }

private:
    void btnSelectFileClick();
    void btnOKClick();
    void ClearChoice();

    QLineEdit *edtSelectFile = nullptr;
    QPushButton *btnSelectFile = nullptr;
    QTreeWidget *lstShowPackageInfo = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    std::unique_ptr<TChosenPackage> m_package;
    QString m_loginOrgCode;
    bool m_received = false;
};
