/*
 * Builds a dialog that receives a ".sue" or ".cj" package. ChooseFile unpacks the package on the
 * worker into a TChosenPackage and runs PackageCheckMessage on it. It runs PackageContentMessage
 * only when the first check returns nothing. The package is kept and listed even when a message
 * comes back, but OK is enabled only when both messages are empty. btnOKClick passes the kept
 * package to TPackageReceive with a request built from the session. A successful receive of type
 * "0" or "1" queues an application quit after the dialog is accepted.
 */
#include "packages/gui/TfrmImportUpdata.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/SettingsFile.h"
#include "common/Worker.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/receive/ChosenPackage.h"
#include "packages/receive/PackageChecks.h"
#include "packages/receive/PackageReceive.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The login organisation is captured at construction. ShowReceive captures it again each time the
// dialog is shown, and both ChooseFile and btnOKClick use this copy.
TfrmImportUpdata::TfrmImportUpdata(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
    , m_loginOrgCode(Session().LoginOrgCode)
{
    setObjectName(u"frmImportUpdata"_s);
    setWindowTitle(u"信息接收"_s);
    resize(560, 269);
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    edtSelectFile = new QLineEdit(this);
    edtSelectFile->setObjectName(u"edtSelectFile"_s);
    edtSelectFile->setReadOnly(true);
    btnSelectFile = new QPushButton(u"浏  览"_s, this);
    btnSelectFile->setObjectName(u"btnSelectFile"_s);
    fileRow->addWidget(new QLabel(u"数据包："_s, this));
    fileRow->addWidget(edtSelectFile, 1);
    fileRow->addWidget(btnSelectFile);
    layout->addLayout(fileRow);

    lstShowPackageInfo = new QTreeWidget(this);
    lstShowPackageInfo->setObjectName(u"lstShowPackageInfo"_s);
    lstShowPackageInfo->setRootIsDecorated(false);
    lstShowPackageInfo->setHeaderLabels({u"包类型"_s, u"党组织名称"_s, u"党组织代码"_s, u"生成时间"_s, u"人数"_s});
    const int widths[] = {80, 140, 140, 100, 60};
    for (int column = 0; column < 5; ++column)
        lstShowPackageInfo->setColumnWidth(column, widths[column]);
    layout->addWidget(lstShowPackageInfo, 1);

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(u"确  定"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(u"取  消"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnSelectFile, &QPushButton::clicked, this, &TfrmImportUpdata::btnSelectFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmImportUpdata::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The working folder goes with the chosen package.
TfrmImportUpdata::~TfrmImportUpdata() = default;

// exec() blocks until the dialog is closed, so the caller regains control only after a choice is
// received or the dialog is cancelled.
void TfrmImportUpdata::ShowReceive()
{
    setWindowTitle(u"信息接收"_s);
    m_loginOrgCode = Session().LoginOrgCode;
    exec();
}

// The held package is dropped first, then the list and path are cleared and OK disabled, so
// nothing from a previous choice can be received.
void TfrmImportUpdata::ClearChoice()
{
    m_package.reset();
    lstShowPackageInfo->clear();
    edtSelectFile->clear();
    btnOK->setEnabled(false);
}

void TfrmImportUpdata::btnSelectFileClick()
{
    // Two filters are offered, ".sue" first and ".cj" second.
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), QString(), u"sue(*.sue);;cj(*.cj)"_s);
    if (!chosen.isEmpty())
        ChooseFile(chosen);
}

void TfrmImportUpdata::ChooseFile(const QString &path)
{
    // Clearing first means a failed open leaves no package and OK disabled.
    ClearChoice();
    const QFileInfo info(path);
    // Only the last suffix is dropped, so "/in/a.b.sue" is shown as "/in/a.b".
    edtSelectFile->setText(info.path() + u"/"_s + info.completeBaseName());

    const QString password = ArchivePassword();
    const QString iniPath = SettingsFilePath();
    const QString loginOrg = m_loginOrgCode;
    // The job writes package and message through its by-reference capture. They are read only
    // after Run has returned.
    std::unique_ptr<TChosenPackage> package;
    QString message;
    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    progress.setText(u"正在解压数据包..."_s);
    // Run's result is ignored. Success is judged by whether Open produced a package, and a package
    // that fails the checks still returns true here.
    progress.Run(worker, [&](TWorkContext &work) {
        package = TChosenPackage::Open(path, password, iniPath, work.prompter(), &work.progress());
        if (!package)
            return false;
        message = PackageCheckMessage(*package, work.database(), loginOrg);
        // The content check runs only when the first check passes, so at most one message is
        // shown.
        if (message.isEmpty())
            message = PackageContentMessage(*package, work.database());
        return true;
    });
    // If Open failed or was cancelled, nothing is listed and OK stays disabled.
    if (!package)
        return;
    auto *row = new QTreeWidgetItem(lstShowPackageInfo, {package->Caption, package->OrgName, package->OrgCode,
                                                         package->OutTime, package->PersonCount});
    Q_UNUSED(row);
    // The package is kept even when a check message follows. Its row then stays listed until the
    // next choice or the dialog ends.
    m_package = std::move(package);
    // A check or content message is shown and OK stays disabled, so the listed package cannot be
    // received.
    if (!message.isEmpty()) {
        m_prompter.ShowInfo(message);
        return;
    }
    btnOK->setEnabled(true);
}

void TfrmImportUpdata::btnOKClick()
{
    if (!m_package)
        return;
    // The request is filled before the job starts, from the session, the captured login
    // organisation and the photo folder.
    TReceiveRequest request;
    request.LoginUserId = Session().LoginUserId;
    request.LoginOrgCode = m_loginOrgCode;
    request.PhotoRoot = PhotoFolder();
    const TChosenPackage &package = *m_package;
    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    progress.setText(u"正在导入数据..."_s);
    // The job captures the package by reference. m_package stays alive throughout, since nothing
    // resets it during Run.
    m_received = progress.Run(worker, [&package, request](TWorkContext &work) {
        TPackageReceive receive(work.prompter(), work.progress());
        return receive.Run(package, work.database(), request) == TReceiveOutcome::Done;
    });
    // restart is worked out before accept(). It is true only for a completed receive of package
    // type "0" or "1".
    const bool restart = m_received && (package.Type == u"0"_s || package.Type == u"1"_s);
    // The dialog is accepted whatever the outcome. m_received reports whether the receive
    // completed.
    accept();
    if (restart) // the data under the running program has changed: it ends, the user starts it again
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
