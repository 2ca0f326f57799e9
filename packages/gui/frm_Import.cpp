/*
 * A dialog that picks a predecessor package, shows its header as one row, and on OK receives it in
 * two passes of a progress bar on one TWorker. The first pass runs Receive. The user then matches
 * leadership entries in TfrmImportUnitMember on the GUI thread, and only when some are unmatched.
 * The second pass runs Finish with those choices. m_outcome holds the latest outcome for
 * Outcome(). btnOKClick does nothing until ChooseFile has enabled OK, and after a finished receive
 * it writes the log and queues the application's quit.
 */
#include "packages/gui/frm_Import.h"

#include "packages/gui/frm_ImportUnitMember.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "common/uPublic.h"
#include "common/uSystemInfo.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

TfrmImport::TfrmImport(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
{
    setObjectName(u"frmImport"_s);
    setWindowTitle(u"接收《Ashgrove》信息"_s);
    resize(547, 262);
    auto *grid = new QGridLayout(this);
    edtSelectFile = new QLineEdit(this);
    edtSelectFile->setObjectName(u"edtSelectFile"_s);
    edtSelectFile->setReadOnly(true);
    btnSelectFile = new QPushButton(u"浏  览"_s, this);
    btnSelectFile->setObjectName(u"btnSelectFile"_s);
    lstShowPackageInfo = new QTreeWidget(this);
    lstShowPackageInfo->setObjectName(u"lstShowPackageInfo"_s);
    lstShowPackageInfo->setRootIsDecorated(false);
    lstShowPackageInfo->setHeaderLabels({u"党组织名称"_s, u"党组织代码"_s, u"文件"_s, u"生成时间"_s, u"人数"_s});
    lstShowPackageInfo->header()->setDefaultAlignment(Qt::AlignCenter);
    for (int i = 0; i < 5; ++i)
        lstShowPackageInfo->setColumnWidth(i, 108);
    btnOK = new QPushButton(u"确  定"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    // OK stays disabled until ChooseFile accepts a package, and btnOKClick checks the same flag,
    // so calling it directly without an accepted package does nothing.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(u"取  消"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);

    grid->addWidget(edtSelectFile, 0, 0);
    grid->addWidget(btnSelectFile, 0, 1);
    grid->addWidget(lstShowPackageInfo, 1, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(btnSelectFile, &QPushButton::clicked, this, &TfrmImport::btnSelectFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmImport::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::btnSelectFileClick()
{
    // An empty Session().AppPath falls back to ProgramFolder() as the base of the start folder.
    const QString programFolder = Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
    const QString start = QDir(programFolder).filePath(u"信息输入/接收信息"_s);
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), start, u"rar (*.rar)"_s);
    // A cancelled dialog gives an empty path, and the earlier choice and its row then stay as they
    // were.
    if (!chosen.isEmpty())
        ChooseFile(chosen);
}

void TfrmImport::ChooseFile(const QString &path)
{
    edtSelectFile->setText(path);
    // The row and OK are cleared before the new package is judged, so a refused file never leaves
    // the previous package selectable.
    lstShowPackageInfo->clear();
    btnOK->setEnabled(false);
    const TPredecessorChoice choice = ChoosePredecessorPackage(path, m_prompter);
    // Nothing is listed only when the package gave no organisation code and was not accepted; a
    // refused package that still has a code is shown, with OK left disabled.
    if (choice.info.OrgCode().isEmpty() && !choice.accepted)
        return;
    auto *row = new QTreeWidgetItem(lstShowPackageInfo, {choice.info.OrgName(), choice.info.OrgCode(), choice.info.DataType(),
                                                         choice.info.SendDate(), choice.info.ItemCount()});
    for (int i = 0; i < 5; ++i)
        row->setTextAlignment(i, Qt::AlignCenter);
    btnOK->setEnabled(choice.accepted);
}

void TfrmImport::btnOKClick()
{
    if (!btnOK->isEnabled())
        return;
    TPredecessorRequest request;
    request.packagePath = edtSelectFile->text();
    request.archiver = m_archiver;
    request.userId = Session().LoginUserId;
    request.photoFolder = PhotoFolder();
    // The system info overrides the request's own values only when they are above zero; zero or
    // negative keeps them.
    if (const TSystemInfo *info = TSystemInfo::instance()) {
        if (info->ChangeDegree > 0)
            request.changeDegree = info->ChangeDegree;
        if (info->InitRecordCount > 0)
            request.initRecordCount = info->InitRecordCount;
    }

    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    // The dialog stays hidden during the receive and is shown again only when the result is
    // Refused, so that another package can be chosen.
    hide();
    TPredecessorOutcome received;
    // request is captured by value and received by reference; it is filled inside the worker and
    // read once Run returns.
    progress.Run(worker, [request, &received](TWorkContext &work) {
        TPredecessorReceive receive(work.database(), work.prompter(), work.progress());
        received = receive.Receive(request);
        return received.done();
    });
    m_outcome = received;
    // A receive that did not finish is still logged; Refused reopens the dialog, and any other
    // result closes it as rejected.
    if (!received.done()) {
        const QString logError = WritePredecessorLog(QString::fromLatin1(kSharedConnectionName), request.userId, received);
        if (!logError.isEmpty())
            m_prompter.ShowText(u"操作日志无法写入："_s + logError);
        if (received.result == TPredecessorOutcome::Result::Refused)
            show();
        else
            reject();
        return;
    }

    // The leadership entries that name several members: the user chooses, on this thread.
    QStringList matched;
    // With no unmatched leaders, matched stays empty and Finish gets an empty list; the hook
    // replaces exec so that a test can answer the window.
    if (received.unmatchedLeaders > 0) {
        TfrmImportUnitMember matching(this, SharedConnection(), m_prompter);
        if (m_matchingHook)
            m_matchingHook(matching);
        else
            matching.exec();
        matched = matching.Members();
    }

    // The second pass has no cancel button, so Finish, once started, runs to its end.
    progress.ShowCancel(false);
    // Finish writes m_outcome directly, and the pass reports success whatever Finish returned.
    progress.Run(worker, [received, matched, this](TWorkContext &work) {
        TPredecessorReceive receive(work.database(), work.prompter(), work.progress());
        m_outcome = receive.Finish(received, matched);
        return true;
    });
    // The log records Finish's outcome from m_outcome, not the first pass's result.
    const QString logError = WritePredecessorLog(QString::fromLatin1(kSharedConnectionName), request.userId, m_outcome);
    if (!logError.isEmpty())
        m_prompter.ShowText(u"操作日志无法写入："_s + logError);
    accept();
    // Only a package of the return type moves the session's login organisation to the package's
    // organisation.
    if (received.info.DataType() == QStringView(kPredecessorReturnType)) {
        Session().LoginOrgCode = received.info.OrgCode();
        Session().LoginOrgName = received.info.OrgName();
    }
    // The database is another now: the program ends, as after every full receive.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
