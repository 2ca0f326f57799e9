/*
 * Builds a dialog that collects a save folder and two options, then runs TIncrementExport for the
 * login organisation. The constructor calls FormShow, which settles the photo folder and fills in
 * the organisation name. btnExportClick gathers the request and lets
 * TIncrementExport::CheckRequest refuse it before any work starts. It also requires the login
 * structure. It then runs the export on the worker behind a cancellable progress window and
 * accepts the dialog only on success.
 */
#include "packages/gui/TfrmIncrement.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "packages/increment/IncrementExport.h"
#include "users/LoginStructure.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The constructor binds the prompter the same way as the other dialogs here: it uses the caller's
// prompter or, when none is given, one it creates and owns.
TfrmIncrement::TfrmIncrement(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
{
    setObjectName(QStringLiteral("frmIncrement"));
    setWindowTitle(QStringLiteral("信息增量上报"));
    auto *grid = new QGridLayout(this);
    edtOrgName = new QLineEdit(this);
    edtOrgName->setObjectName(QStringLiteral("edtOrgName"));
    edtOrgName->setReadOnly(true);
    edtSelectPath = new QLineEdit(this);
    edtSelectPath->setObjectName(QStringLiteral("edtSelectPath"));
    edtSelectPath->setReadOnly(true);
    edtSelectPath->setMinimumWidth(360);
    btnSelectPath = new QPushButton(QStringLiteral("浏  览"), this);
    btnSelectPath->setObjectName(QStringLiteral("btnSelectPath"));
    chkPhoto = new QCheckBox(QStringLiteral("包含照片"), this);
    chkPhoto->setObjectName(QStringLiteral("chkPhoto"));
    chkOrglife = new QCheckBox(QStringLiteral("包含组织生活"), this);
    chkOrglife->setObjectName(QStringLiteral("chkOrglife"));
    btnExport = new QPushButton(QStringLiteral("确定"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnCancel = new QPushButton(QStringLiteral("取  消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    grid->addWidget(new QLabel(QStringLiteral("单位名称"), this), 0, 0);
    grid->addWidget(edtOrgName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保存位置"), this), 1, 0);
    grid->addWidget(edtSelectPath, 1, 1);
    grid->addWidget(btnSelectPath, 1, 2);
    auto *options = new QHBoxLayout;
    options->addWidget(chkPhoto);
    options->addWidget(chkOrglife);
    options->addStretch();
    grid->addLayout(options, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(btnSelectPath, &QPushButton::clicked, this, &TfrmIncrement::btnSelectPathClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmIncrement::btnExportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is sized to the layout's hint before FormShow fills in the organisation name, so
    // a long name does not widen it.
    resize(sizeHint());
    // FormShow runs once, at construction, not each time the dialog is shown.
    FormShow();
}

TfrmIncrement::~TfrmIncrement() = default;

// The photo folder falls back to DefaultPhotoFolder() when PhotoFolder() is empty, and this folder
// is what the export request uses.
void TfrmIncrement::FormShow()
{
    m_photoFolder = PhotoFolder();
    if (m_photoFolder.isEmpty())
        m_photoFolder = DefaultPhotoFolder();
    // mkpath creates any missing parents and succeeds when the folder already exists. Its result
    // is not checked here.
    QDir().mkpath(m_photoFolder);
    edtOrgName->setText(Session().LoginOrgName);
}

// A trailing slash is added only when missing, so "/out" becomes "/out/", "/out/" stays as it is,
// and an empty folder stays empty.
void TfrmIncrement::SetSaveFolder(const QString &folder)
{
    edtSelectPath->setText(folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/');
}

void TfrmIncrement::btnSelectPathClick()
{
    // The folder picker starts at whatever folder is already set.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择文件夹"), edtSelectPath->text());
    if (!folder.isEmpty())
        SetSaveFolder(folder);
}

void TfrmIncrement::btnExportClick()
{
    // Every field is taken from the widgets and session at click time, so changes made after
    // choosing the folder are included.
    TIncrementExportRequest request;
    request.orgCode = Session().LoginOrgCode;
    request.orgName = edtOrgName->text();
    request.saveFolder = edtSelectPath->text();
    request.photoFolder = m_photoFolder;
    request.archivePassword = ArchivePassword();
    request.photos = chkPhoto->isChecked();
    request.orglife = chkOrglife->isChecked();
    // A non-empty refusal is shown and nothing runs. An empty result means the request passed.
    const QString refused = TIncrementExport::CheckRequest(request);
    if (!refused.isEmpty()) {
        m_prompter.ShowInfo(refused);
        return;
    }
    // The shared pointer is copied into the job, which keeps the structure alive while the export
    // runs.
    const std::shared_ptr<TOpenStructure> structure = LoginOpenStructure();
    if (!structure) {
        m_prompter.ShowInfo(QStringLiteral("信息集结构未加载"));
        return;
    }

    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    // The request and structure are captured by copy, so the job does not read the dialog's
    // widgets.
    const bool done = progress.Run(worker, [request, structure](TWorkContext &work) {
        TIncrementExport exporter(work.prompter(), work.progress());
        return exporter.Run(request, work.database(), *structure);
    });
    // On failure or cancel the dialog stays open with the same settings.
    if (done)
        accept();
}
