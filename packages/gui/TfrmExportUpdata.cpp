/*
 * Builds the full-package export dialog in code and drives the export. Execute checks the mode and
 * whether the user may run it, then gets an organisation either from the session or through the
 * code picker. Prepare stores the mode, organisation and photo folder, and the browse button sets
 * the save folder. The export button packs all of these into a TFullExportRequest and runs it on a
 * worker behind a progress window. The outcome is kept in m_outcome and decides which message
 * shows and whether the dialog accepts. Prepare has to run before exec() so that the mode and
 * organisation code are set.
 */
#include "packages/gui/TfrmExportUpdata.h"

#include "codes/gui/TfrmCodeTree.h"
#include "common/Prompter.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/Worker.h"
#include "common/gui/NamedWidget.h"
#include "common/gui/ProgramPrompter.h"
#include "common/gui/uProgressBar.h"
#include "packages/export/ExportNames.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "users/AccessRules.h"
#include "users/LoginStructure.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmExportUpdata::TfrmExportUpdata(QWidget *owner, IPrompter *prompter)
    : QDialog(owner)
    , edtOrgName(Named(new QLineEdit(this), "edtOrgName"))
    , edtSelectPath(Named(new QLineEdit(this), "edtSelectPath"))
    , btnSelectPath(Named(new QPushButton(QStringLiteral("浏  览"), this), "btnSelectPath"))
    , chkPhoto(Named(new QCheckBox(QStringLiteral("包含照片"), this), "chkPhoto"))
    , btnExport(Named(new QPushButton(QStringLiteral("确  定"), this), "btnExport"))
    , btnCancel(Named(new QPushButton(QStringLiteral("取  消"), this), "btnCancel"))
    , m_ownPrompter(prompter ? nullptr : MakeProgramPrompter(this))
    , m_prompter(prompter ? *prompter : *m_ownPrompter)
{
    setObjectName(QStringLiteral("frmExportUpdata"));
    // The organisation name arrives only through Prepare, and the path only through the browse
    // dialog or SetSaveFolder.
    edtOrgName->setReadOnly(true);
    edtSelectPath->setReadOnly(true);
    edtSelectPath->setMinimumWidth(380);
    chkPhoto->setChecked(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("单位名称"), this), 0, 0);
    grid->addWidget(edtOrgName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保存位置"), this), 1, 0);
    grid->addWidget(edtSelectPath, 1, 1);
    grid->addWidget(btnSelectPath, 1, 2);
    grid->addWidget(chkPhoto, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(btnSelectPath, &QPushButton::clicked, this, &TfrmExportUpdata::btnSelectPathClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmExportUpdata::btnExportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmExportUpdata::~TfrmExportUpdata() = default;

bool TfrmExportUpdata::Prepare(QChar mode, const QString &orgCode, const QString &orgName)
{
    // An unknown mode leaves every field as it was.
    if (!ExportNames::IsFullPackageMode(mode))
        return false;
    m_mode = mode;
    setWindowTitle(ExportNames::ModeCaption(mode));
    m_orgCode = orgCode;
    edtOrgName->setText(orgName);
    m_photoFolder = PhotoFolder();
    // If PhotoFolder() gives nothing, the default folder is used. If the folder cannot be created,
    // it is cleared, so the request carries an empty photo root.
    if (m_photoFolder.isEmpty())
        m_photoFolder = DefaultPhotoFolder();
    // The exports create the photo folder when the web application has not yet.
    if (!QDir().mkpath(m_photoFolder))
        m_photoFolder.clear();
    return true;
}

void TfrmExportUpdata::Execute(QChar mode)
{
    if (!ExportNames::IsFullPackageMode(mode))
        return;
    if (mode == QLatin1Char(ExportNames::kUpload)) {
        const QString code = Session().LoginOrgCode;
        // An empty code, a single quote or "-1" is taken to mean the database holds no
        // organisation.
        if (code.isEmpty() || code == QLatin1String("'") || code == QLatin1String("-1")) {
            m_prompter.ShowInfo(QStringLiteral("空库，不能进行数据上报！"));
            return;
        }
        // Prepare's result can be ignored here because the mode passed the check above.
        Prepare(mode, code, Session().LoginOrgName);
        exec();
        return;
    }
    // Only the transfer-out mode needs an administrator; mode '1' goes straight on to the picker.
    if (mode == QLatin1Char(ExportNames::kTransferOut) && !TAccessRules::IsAdministrator(Session().LoginUserId)) {
        m_prompter.ShowInfo(QStringLiteral("只有管理员才能进行整建制转出！"));
        return;
    }
    // Set before picking because PickOrganisation calls Prepare with m_mode.
    m_mode = mode;
    const bool transfer = mode == QLatin1Char(ExportNames::kTransferOut);
    if (!PickOrganisation(transfer ? QStringLiteral("请选择要整建制转出的组织") : QStringLiteral("请选择要返还的组织"), transfer))
        return;
    exec();
}

bool TfrmExportUpdata::PickOrganisation(const QString &prompt, bool showTopPanel)
{
    TfrmCodeTree picker(this, &m_prompter);
    if (m_codeTree)
        picker.SetCodeTree(m_codeTree);
    picker.ShowTreePage(true);
    // The search bar is shown only for transfer out.
    picker.ShowSearchBar(showTopPanel);
    // If the picker is not confirmed, or the selection is empty, the dialog is not shown.
    if (!picker.Open(QStringLiteral("D01"), QString(), true, prompt, QString()))
        return false;
    const TSelection chosen = picker.GetSelection();
    if (chosen.IsEmpty())
        return false;
    return Prepare(m_mode, chosen.Code, chosen.Name);
}

void TfrmExportUpdata::SetSaveFolder(const QString &folder)
{
    m_saveFolder = folder;
    edtSelectPath->setText(folder);
}

void TfrmExportUpdata::btnSelectPathClick()
{
    // The folder dialog starts at the current folder. A cancelled dialog returns an empty string,
    // which keeps the old folder.
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("请选择文件夹"), m_saveFolder);
    if (!chosen.isEmpty())
        SetSaveFolder(chosen);
}

void TfrmExportUpdata::btnExportClick()
{
    // The checks run in this order: save folder first, then organisation.
    if (m_saveFolder.isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("请选择保存路径！"));
        return;
    }
    if (edtOrgName->text().isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("当前库中没有数据！"));
        return;
    }
    TFullExportRequest request;
    request.mode = m_mode;
    request.orgCode = m_orgCode;
    request.orgName = edtOrgName->text();
    request.outputFolder = m_saveFolder;
    request.withPhotos = chkPhoto->isChecked();
    request.photoRoot = m_photoFolder;
    // The lambda captures the request by value, so the job reads no widgets of the dialog.
    request.model = LoginOpenStructure();

    TWorker worker(m_prompter);
    worker.setDatabase(QString::fromLatin1(kSharedConnectionName));
    TFmProgressBar progress(this);
    progress.ShowCancel(true);
    progress.setText(QStringLiteral("正在准备导出数据..."));
    // Shared with the job so that its result outlives the lambda and can be read once Run returns.
    auto outcome = std::make_shared<TFullExportOutcome>();
    progress.Run(worker, [request, outcome](TWorkContext &work) {
        *outcome = FullPackageExporter(work.database(), request).run(work.progress());
        return outcome->ok;
    });
    m_outcome = *outcome;
    // A cancel reported either by the job's outcome or by the worker ends the export quietly.
    if (m_outcome.cancelled || worker.wasCancelled())
        return;
    if (!m_outcome.ok) {
        // A failure the job raised has been shown by the worker already.
        if (!m_outcome.errorText.isEmpty())
            m_prompter.ShowInfo(m_outcome.errorText);
        return;
    }
    // The package has been written but removing the transferred organisation failed. The
    // completion message still follows and the dialog still accepts.
    if (m_outcome.removalFailed)
        m_prompter.ShowInfo(QStringLiteral("数据包已经生成，但删除被转出单位失败！\n") + m_outcome.removalError);
    m_prompter.ShowInfo(QStringLiteral("操作完成！"));
    accept();
}
