#pragma once

#include "fixkit/CarriedFiles.h"
#include "fixkit/Repairs.h"

#include <QSqlDatabase>
#include <QString>

class IPrompter;

// What a repair came to. labelText is what the window's outcome label shows afterwards; empty
// when the label keeps its previous text (the failure was told through the prompter).
enum class TRepairResult { Done, DatabaseFailed, NoInstallation, ProgramRunning, MissingFiles, WriteFailed };

struct TRepairOutcome
{
    TRepairResult result = TRepairResult::Done;
    QString labelText;
};

// The fix-up tool's work, without a window: the window's buttons and `fixkit --repair N` both
// call Run.
class TFixkitTool
{
public:
    static inline const QString kDatabaseFailed = QStringLiteral("数据库未链接，处理失败");
    static inline const QString kNoInstallation = QStringLiteral("未找到安装路径!");
    static inline const QString kProgramRunning = QStringLiteral("系统正在运行, 请关闭后重试!");

    explicit TFixkitTool(IPrompter &prompter, TCarriedFiles carried = TCarriedFiles());

    // SQL repairs run on db (the shared connection; closed counts as a failure) in one
    // transaction, so a failure leaves the report tables as they were. File repairs find the
    // installation, check that every file they carry is there and that no target program runs,
    // and then put each file in place (CarriedFiles.h), in order; a write that fails stops the
    // repair with a message, the files already written stay.
    TRepairOutcome Run(const TRepair &repair, const QSqlDatabase &db);

private:
    TRepairOutcome runStatements(const TRepair &repair, const QSqlDatabase &db);
    TRepairOutcome writeFiles(const TRepair &repair);

    IPrompter &m_prompter;
    TCarriedFiles m_carried;
};

// The default statistics.ini the tool carries ("statistics"): written where the settings file
// belongs when there is none, so the tool can connect with the product's defaults, and removed
// again when the tool ends, so the tool leaves no settings file of its own behind. A file that
// was there before is used and never touched.
class TDefaultSettingsFile
{
public:
    TDefaultSettingsFile(const QString &path, const TCarriedFiles &carried);
    ~TDefaultSettingsFile();
    TDefaultSettingsFile(const TDefaultSettingsFile &) = delete;
    TDefaultSettingsFile &operator=(const TDefaultSettingsFile &) = delete;

    bool wroteIt() const { return m_wrote; }

private:
    QString m_path;
    bool m_wrote = false;
};
