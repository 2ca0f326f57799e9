/*
 * The constructor builds the form and calls FormShow, which proposes a file name and a path in the
 * backup output folder; the browse button can replace both. On OK, the settings and the form's
 * choices are copied into a TBackupRequest. TDBBackup then runs on a worker that uses the shared
 * database connection, behind a progress window. The dialog closes with accept only when that run
 * returns true; otherwise it stays open.
 */
#include "backup/gui/frm_DBBackup.h"

#include "backup/BackupPlaces.h"
#include "backup/DBBackup.h"

#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/uPublic.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmDBBackup::TfrmDBBackup(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
{
    setObjectName(QStringLiteral("frmDBBackup"));
    setWindowTitle(QStringLiteral("信息备份"));
    auto *grid = new QGridLayout(this);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    // Both fields are read-only, so the name and path change only through FormShow and the browse
    // button.
    edtFileName->setReadOnly(true);
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setReadOnly(true);
    edtPath->setMinimumWidth(420);
    btnOpenSaveFile = new QPushButton(QStringLiteral("浏览"), this);
    btnOpenSaveFile->setObjectName(QStringLiteral("btnOpenSaveFile"));
    chkVerify = new QCheckBox(QStringLiteral("备份后校验"), this);
    chkVerify->setObjectName(QStringLiteral("chkVerify"));
    chkVerify->setChecked(true);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCalcel = new QPushButton(QStringLiteral("取消"), this);
    btnCalcel->setObjectName(QStringLiteral("btnCalcel"));

    grid->addWidget(new QLabel(QStringLiteral("文件名称："), this), 0, 0);
    grid->addWidget(edtFileName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保存路径："), this), 1, 0);
    grid->addWidget(edtPath, 1, 1);
    grid->addWidget(btnOpenSaveFile, 1, 2);
    grid->addWidget(chkVerify, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCalcel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(btnOpenSaveFile, &QPushButton::clicked, this, &TfrmDBBackup::btnOpenSaveFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDBBackup::btnOKClick);
    connect(btnCalcel, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

TfrmDBBackup::~TfrmDBBackup() = default;

void TfrmDBBackup::FormShow()
{
    // An empty AppPath in the session falls back to ProgramFolder().
    const QString programFolder = Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
    m_backupFolder = BackupOutputFolder(programFolder);
    const QString name = DefaultBackupName(Session().LoginOrgName, QDateTime::currentDateTime());
    edtFileName->setText(name);
    // The path starts as the proposed name inside the backup folder. btnOKClick reads this path,
    // not the name field.
    edtPath->setText(QDir(m_backupFolder).filePath(name));
}

void TfrmDBBackup::btnOpenSaveFileClick()
{
    // The save dialog opens at the current name inside the backup folder, even when another place
    // was chosen before.
    const QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), QDir(m_backupFolder).filePath(edtFileName->text()),
                                                        QStringLiteral("(*.dwbf)"));
    if (chosen.isEmpty())
        return;
    edtPath->setText(chosen);
    // The name field follows the chosen path, as BackupNameOf derives it from that path.
    edtFileName->setText(BackupNameOf(chosen));
}

void TfrmDBBackup::btnOKClick()
{
    // Everything the work needs is gathered here from the widgets and settings. The lambda
    // captures the request by value, so the work itself reads no widget.
    TBackupRequest request;
    request.config = ReadDatabaseConfig();
    request.chosenPath = edtPath->text();
    request.photoFolder = PhotoFolder();
    request.archivePassword = ArchivePassword();
    request.verify = chkVerify->isChecked();

    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    progress.setText(QStringLiteral("正在备份......."));
    // A false result leaves the dialog open with its choices, ready for another try or for cancel.
    const bool done = progress.Run(worker, [request](TWorkContext &work) {
        TDBBackup backup(work.prompter(), work.progress());
        return backup.Run(request, work.database());
    });
    if (done)
        accept();
}
