#pragma once

#include <QDialog>

#include <memory>

class IPrompter;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TImportCollect;

// "接收采集软件数据包": receives a package of the field collection program (".cj"). Choosing
// a file unpacks it into a private working folder and lists its info.txt; "确定" receives it
// (TImportCollect, on the worker behind the progress window) and closes the window on success.
class TfrmImportCollect : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImportCollect(QWidget *owner = nullptr, IPrompter *prompter = nullptr);
    ~TfrmImportCollect() override;

    // Takes the file as the file dialog would hand it over.
    void ChooseFile(const QString &archivePath);

private:
    void btnOpenClick();
    void btnOKClick();

    QLineEdit *edtFile = nullptr;
    QPushButton *btnOpen = nullptr;
    QTreeWidget *lvPackage = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<IPrompter> m_ownPrompter;
    IPrompter &m_prompter;
    std::unique_ptr<TImportCollect> m_import;
};
