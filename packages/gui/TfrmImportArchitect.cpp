/*
 * Builds a dialog in which the user picks a ".rar" package, sees its single manifest row, and
 * receives it. ChooseFile reads the package with a short-lived TImportArchitect only to fill the
 * list and enable OK. btnOKClick builds a new TImportArchitect on the worker's database and runs
 * Choose on the path left in the edit box. It then runs Receive with the login organisation and
 * structure. OK's enabled state is the only record that a choice succeeded. The dialog closes with
 * the receive result in either case.
 */
#include "packages/gui/TfrmImportArchitect.h"

#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "common/uPublic.h"
#include "packages/distribution/ImportArchitect.h"
#include "users/LoginStructure.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

// With no prompter given, the dialog makes and owns one. m_ownPrompter is declared before
// m_prompter, so it already exists when the reference is bound to it.
TfrmImportArchitect::TfrmImportArchitect(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
{
    setObjectName(u"frmImportArchitect"_s);
    setWindowTitle(u"信息集接收"_s);
    auto *grid = new QGridLayout(this);
    edtSelectFile = new QLineEdit(this);
    edtSelectFile->setObjectName(u"edtSelectFile"_s);
    edtSelectFile->setReadOnly(true);
    btnSelectFile = new QPushButton(u"浏  览"_s, this);
    btnSelectFile->setObjectName(u"btnSelectFile"_s);
    lstShowPackageInfo = new QTreeWidget(this);
    lstShowPackageInfo->setObjectName(u"lstShowPackageInfo"_s);
    lstShowPackageInfo->setRootIsDecorated(false);
    lstShowPackageInfo->setHeaderLabels({u"党组织名称"_s, u"党组织代码"_s, u"文件包类型"_s, u"下发时间"_s});
    for (int column = 0; column < 4; ++column)
        lstShowPackageInfo->setColumnWidth(column, 135);
    // The minimum width is four 135-pixel columns plus 4, which is 544, so every column starts out
    // visible.
    lstShowPackageInfo->setMinimumSize(4 * 135 + 4, 140);
    btnOK = new QPushButton(u"确  定"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    // OK stays disabled until ChooseFile has listed a package, and btnOKClick refuses to act while
    // it is disabled.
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

    connect(btnSelectFile, &QPushButton::clicked, this, &TfrmImportArchitect::btnSelectFileClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmImportArchitect::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmImportArchitect::~TfrmImportArchitect() = default;

bool TfrmImportArchitect::ChooseFile(const QString &path)
{
    // The old row is cleared and OK disabled before anything is read, so a failed choice leaves
    // nothing that OK could receive.
    lstShowPackageInfo->clear();
    btnOK->setEnabled(false);
    // The path is shown even if Choose fails. It is this text, not a stored field, that btnOKClick
    // later reads back.
    edtSelectFile->setText(path);
    // This importer is built with a default database handle and lives only for this call. It reads
    // the manifest for display, and the receive opens the package again from scratch.
    TImportArchitect importer(QSqlDatabase(), m_prompter);
    if (!importer.Choose(path))
        return false;
    const TPackageInfo &info = importer.Info();
    lstShowPackageInfo->addTopLevelItem(new QTreeWidgetItem(
        QStringList{info.OrgName(), info.OrgCode(), info.DataType(), info.SendDate()}));
    btnOK->setEnabled(true);
    return true;
}

void TfrmImportArchitect::btnSelectFileClick()
{
    // Browsing starts in a folder under the session's program path, or under ProgramFolder() when
    // that path is empty.
    const QString programFolder = Session().AppPath.isEmpty() ? ProgramFolder() : Session().AppPath;
    const QString chosen = QFileDialog::getOpenFileName(
        this, windowTitle(), QDir(programFolder).filePath(u"信息输入/接收信息"_s), u"rar (*.rar)"_s);
    // A cancelled file dialog returns an empty string, so the previous choice is left as it was.
    if (!chosen.isEmpty())
        ChooseFile(chosen);
}

void TfrmImportArchitect::btnOKClick()
{
    // btnOKClick is public, so this guard keeps a direct call from running without a listed
    // package.
    if (!btnOK->isEnabled())
        return;
    const QString path = edtSelectFile->text();
    // The login code and structure pointer are read before the job starts and copied into the
    // lambda, so the job does not read the session itself.
    const QString loginOrg = Session().LoginOrgCode;
    TOpenStructure *model = LoginOpenStructure().get();
    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    // The dialog is hidden so that only the progress window shows while the job runs.
    hide();
    // Receive runs only if Choose succeeds again on the worker's own database. The && stops at the
    // first failure.
    m_received = progress.Run(worker, [path, loginOrg, model](TWorkContext &work) {
        TImportArchitect importer(work.database(), work.prompter(), &work.progress());
        return importer.Choose(path) && importer.Receive(loginOrg, model);
    });
    // Closed in every case, as the receive leaves nothing of itself to look at.
    done(m_received ? QDialog::Accepted : QDialog::Rejected);
}
