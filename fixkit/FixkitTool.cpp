/*
 * Carries out one repair. SQL repairs run their statements in a single transaction on the given
 * connection. File repairs copy carried files into the installation, after checking that every
 * source exists and that no target program is running. Each failure becomes a TRepairResult with
 * either a label text or a prompter message. TDefaultSettingsFile writes the carried default
 * settings file when none exists and removes it again on destruction.
 */
#include "fixkit/FixkitTool.h"

#include "common/Prompter.h"
#include "common/SqlQuery.h"
#include "common/SqlTransaction.h"
#include "fixkit/InstallFolder.h"
#include "fixkit/RunningProgram.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

QString partFolderName(TInstallPart part)
{
    // Any part other than SystemManager maps to the report folder.
    return part == TInstallPart::SystemManager ? QStringLiteral("systemmanager")
                                               : QStringLiteral("reportmanager");
}

} // namespace

TFixkitTool::TFixkitTool(IPrompter &prompter, TCarriedFiles carried)
    : m_prompter(prompter), m_carried(std::move(carried))
{
}

TRepairOutcome TFixkitTool::Run(const TRepair &repair, const QSqlDatabase &db)
{
    return repair.kind == TRepairKind::Sql ? runStatements(repair, db) : writeFiles(repair);
}

TRepairOutcome TFixkitTool::runStatements(const TRepair &repair, const QSqlDatabase &db)
{
    // Any std::exception from opening, executing or committing becomes DatabaseFailed; the
    // transaction object then leaves its scope uncommitted.
    try {
        Sql::RequireOpen(db);
        SqlTransaction transaction(db);
        for (const QString &statement : repair.statements)
            Sql::Exec(db, statement);
        transaction.Commit();
    } catch (const std::exception &) {
        return {TRepairResult::DatabaseFailed, kDatabaseFailed};
    }
    return {TRepairResult::Done, repair.successText};
}

TRepairOutcome TFixkitTool::writeFiles(const TRepair &repair)
{
    const QString install = InstallFolder();
    // Empty when neither registry key holds the value; a recorded folder that no longer exists is
    // treated the same way.
    if (install.isEmpty() || !QFileInfo(install).isDir())
        return {TRepairResult::NoInstallation, kNoInstallation};

    QStringList sources;
    QStringList targets;
    QStringList missing;
    for (const TCarriedFile &file : repair.files) {
        const QString source = m_carried.path(file.resource);
        if (source.isEmpty())
            missing.append(file.resource);
        // The source is appended even when it is empty, so sources, targets and repair.files stay
        // aligned by index i below.
        sources.append(source);
        targets.append(InstallSubfolder(install, partFolderName(file.part)) + file.fileName);
    }
    // Nothing is written unless everything the repair needs is there.
    if (!missing.isEmpty()) {
        m_prompter.ShowInfo(QStringLiteral("修复文件缺失：") + missing.join(QStringLiteral("、")));
        return {TRepairResult::MissingFiles, {}};
    }
    // Every target is checked before the first write, so a running program stops the repair with
    // nothing changed.
    for (const QString &target : targets) {
        if (ProgramFileIsRunning(target))
            return {TRepairResult::ProgramRunning, kProgramRunning};
    }
    for (qsizetype i = 0; i < targets.size(); ++i) {
        QString error;
        // The mode applies only to a new file; an existing target keeps its own mode.
        const int mode = repair.files.at(i).executable ? 0755 : 0644;
        // The first failure returns at once, and the files written before it stay replaced.
        if (!ReplaceFileWith(sources.at(i), QDir::cleanPath(targets.at(i)), mode, &error)) {
            m_prompter.ShowInfo(QStringLiteral("写入文件失败：") + error);
            return {TRepairResult::WriteFailed, {}};
        }
    }
    return {TRepairResult::Done, repair.successText};
}

TDefaultSettingsFile::TDefaultSettingsFile(const QString &path, const TCarriedFiles &carried)
    : m_path(path)
{
    // With an existing file, m_wrote stays false, so the destructor never removes a file this
    // object did not create.
    if (QFileInfo::exists(path))
        return;
    const QString source = carried.path(QStringLiteral("statistics"));
    QString error;
    // Owner-only, as every settings file: it holds the scrambled password.
    m_wrote = !source.isEmpty() && ReplaceFileWith(source, path, 0600, &error);
}

TDefaultSettingsFile::~TDefaultSettingsFile()
{
    // Removes only the file this object wrote.
    if (m_wrote)
        QFile::remove(m_path);
}
