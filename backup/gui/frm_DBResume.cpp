/*
 * The user picks a .dwbf file, either with the browse button or through ChooseFile, and either way
 * OK becomes enabled. On OK the user confirms, a TRestoreRequest is filled from the settings and
 * the session, and TDBRestore runs on a worker with the shared connection behind a progress window
 * while this dialog is hidden. A success is kept in m_restored, closes the dialog and queues the
 * application's quit; a failure shows the dialog again.
 */
#include "backup/gui/frm_DBResume.h"

#include "backup/BackupPlaces.h"
#include "backup/DBRestore.h"

#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/uPublic.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmDBResume::TfrmDBResume(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
{
    setObjectName(QStringLiteral("frmDBResume"));
    setWindowTitle(QStringLiteral("信息恢复"));
    auto *grid = new QGridLayout(this);
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setReadOnly(true);
    edtPath->setMinimumWidth(420);
    btnOpenSaveFile = new QPushButton(QStringLiteral("浏览"), this);
    btnOpenSaveFile->setObjectName(QStringLiteral("btnOpenSaveFile"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK stays disabled until ChooseFile sets a non-empty path, so btnOKClick never starts with an
    // empty file.
    btnOK->setEnabled(false);
    btnCalcel = new QPushButton(QStringLiteral("取消"), this);
    btnCalcel->setObjectName(QStringLiteral("btnCalcel"));

    grid->addWidget(new QLabel(QStringLiteral("选择文件："), this), 0, 0);
    grid->addWidget(edtPath, 0, 1);
    grid->addWidget(btnOpenSaveFile, 0, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCalcel);
    grid->addLayout(buttons, 1, 0, 1, 3);

    connect(btnOpenSaveFile, &QPushButton::clicked, this, &TfrmDBResume::btnOpenSaveFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDBResume::btnOKClick);
    connect(btnCalcel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDBResume::~TfrmDBResume() = default;

void TfrmDBResume::ChooseFile(const QString &path)
{
    edtPath->setText(path);
    // An empty path disables OK again.
    btnOK->setEnabled(!path.isEmpty());
}

void TfrmDBResume::btnOpenSaveFileClick()
{
    // As in the backup window, an empty session AppPath falls back to ProgramFolder(); browsing
    // starts in the backup output folder each time.
    const QString programFolder = Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), BackupOutputFolder(programFolder),
                                                        QStringLiteral("(*.dwbf)"));
    if (!chosen.isEmpty())
        ChooseFile(chosen);
}

void TfrmDBResume::btnOKClick()
{
    // The question names the logged-in organisation. Declining returns before anything is read or
    // changed.
    if (!m_prompter.AskConfirm(TDBRestore::Question(Session().LoginOrgName)))
        return;
    TRestoreRequest request;
    request.config = ReadDatabaseConfig();
    request.backupFile = edtPath->text();
    request.photoFolder = PhotoFolder();
    request.archivePassword = ArchivePassword();
    // The program folder is resolved the same way as the folder used for browsing.
    request.programFolder = Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;

    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    progress.setText(QStringLiteral("正在恢复......."));
    // The dialog is hidden while the restore runs, so only the progress window shows.
    hide();
    m_restored = progress.Run(worker, [request](TWorkContext &work) {
        TDBRestore restore(work.prompter(), work.progress());
        return restore.Run(request, work.database());
    });
    // After a failure the dialog comes back with its chosen file, ready for another try or for
    // cancel.
    if (!m_restored) {
        show();
        return;
    }
    // The quit is queued, so it runs from the event loop and not from inside this click handler.
    accept();
    // The database is another now: the user logs in afresh.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
