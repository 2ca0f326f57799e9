/*
 * Builds a dialog that takes a ".cj" package from the collection program, unpacks and reads it
 * into one TImportCollect, lists its header row and receives it. That importer lives as long as
 * the dialog. ChooseFile clears the importer, then runs Choose on the worker behind a cancellable
 * progress window. Only when Choose succeeds are the row listed and OK enabled. btnOKClick reuses
 * the same importer, so Receive works on what Choose unpacked. The dialog closes only when Receive
 * returns 1.
 */
#include "packages/gui/TfrmImportCollect.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/uLogInsert.h"
#include "common/Worker.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "packages/collect/ImportCollect.h"
#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/PhotoFolder.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// m_import is declared after m_prompter, so the prompter it is given is already bound, whether
// passed in or owned.
TfrmImportCollect::TfrmImportCollect(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
    , m_import(std::make_unique<TImportCollect>(m_prompter))
{
    setObjectName(QStringLiteral("frmImportCollect"));
    setWindowTitle(QStringLiteral("接收采集软件数据包"));
    auto *grid = new QGridLayout(this);
    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    edtFile->setReadOnly(true);
    edtFile->setMinimumWidth(360);
    btnOpen = new QPushButton(QStringLiteral("浏  览"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    lvPackage = new QTreeWidget(this);
    lvPackage->setObjectName(QStringLiteral("lvPackage"));
    lvPackage->setRootIsDecorated(false);
    lvPackage->setHeaderLabels({QStringLiteral("党组织名称"), QStringLiteral("党组织代码"), QStringLiteral("生成时间"), QStringLiteral("人数")});
    // The columns sum to 440 pixels, which fits inside the list's 460-pixel minimum width.
    const int widths[] = {140, 140, 100, 60};
    for (int i = 0; i < 4; ++i)
        lvPackage->setColumnWidth(i, widths[i]);
    lvPackage->setMinimumWidth(460);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    grid->addWidget(new QLabel(QStringLiteral("数据包"), this), 0, 0);
    grid->addWidget(edtFile, 0, 1);
    grid->addWidget(btnOpen, 0, 2);
    grid->addWidget(lvPackage, 1, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);

    connect(btnOpen, &QPushButton::clicked, this, &TfrmImportCollect::btnOpenClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmImportCollect::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The width follows the layout's hint and the height is fixed at 300.
    resize(sizeHint().width(), 300);
}

TfrmImportCollect::~TfrmImportCollect() = default;

void TfrmImportCollect::btnOpenClick()
{
    // The dialog opens with no starting folder and offers only ".cj" files.
    const QString file = QFileDialog::getOpenFileName(this, windowTitle(), QString(), QStringLiteral("采集软件上报包(*.cj)"));
    if (!file.isEmpty())
        ChooseFile(file);
}

void TfrmImportCollect::ChooseFile(const QString &archivePath)
{
    // Widgets and importer are reset before unpacking. If Choose fails or is cancelled, OK stays
    // disabled and Ready() is not left true from an earlier package.
    lvPackage->clear();
    edtFile->clear();
    btnOK->setEnabled(false);
    m_import->Clear();
    // The path is shown in the form ShownPath gives, not as the raw argument.
    edtFile->setText(TImportCollect::ShownPath(archivePath));

    TWorker worker(m_prompter);
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    // The password is read here and copied into the job, so the job does not look it up itself.
    const QString password = ArchivePassword();
    // The job captures the importer by reference. This is sound because the dialog owns it and Run
    // returns before the dialog can go away.
    TImportCollect &import = *m_import;
    // A failed or cancelled Choose returns here, leaving the list empty and OK disabled.
    if (!progress.Run(worker, [&import, archivePath, password](TWorkContext &work) {
            return import.Choose(archivePath, password, &work.progress());
        }))
        return;
    const TCollectInfo &info = m_import->Info();
    // Creating the item with the list as parent appends it, so no separate add call is needed.
    auto *row = new QTreeWidgetItem(lvPackage, {info.orgName, info.orgCode, info.created, info.persons});
    lvPackage->setCurrentItem(row);
    btnOK->setEnabled(true);
}

void TfrmImportCollect::btnOKClick()
{
    // Receive is refused unless Choose left the importer ready and the package names an
    // organisation code.
    if (!m_import->Ready() || m_import->Info().orgCode.isEmpty())
        return;
    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    const QString photoRoot = PhotoFolder();
    // The logged user is preferred when a TLogMuti instance exists; otherwise the session's login
    // name is used.
    const QString user = TLogMuti::instance() != nullptr ? TLogMuti::instance()->GetUser() : Session().LoginUserName;
    TImportCollect &import = *m_import;
    const bool done = progress.Run(worker, [&import, photoRoot, user](TWorkContext &work) {
        // Receive returns an integer, and only 1 counts as success. Any other value leaves the
        // dialog open.
        return import.Receive(work.database(), photoRoot, user, work.progress()) == 1;
    });
    // On failure the same choice stays loaded, so OK can be pressed again without re-choosing.
    if (done)
        accept();
}
