// verify-backup: restores a backup into a scratch database and compares every business table.
#include "apps/ledgerhall-cli/CliDatabaseWork.h"
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "backup/BackupVerify.h"
#include "common/QueryHelpers.h"
#include "packages/format/archive/FileCompress.h"

namespace {

// Command gated on an administrator at the server; it runs VerifyBackup and turns its report into
// output lines and an exit code.
class VerifyBackupCommand final : public CliCommand
{
public:
    VerifyBackupCommand()
        : CliCommand(QStringLiteral("verify-backup"),
                     QStringLiteral("restores a .dwbf backup into a scratch database and compares the row counts"),
                     CliGate::AdministratorOnServer)
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("the backup (.dwbf)"));
        setDetails(QStringLiteral("Prints one line per business table (rows at backup time, rows restored) and\n"
                                  "answers 0 only when all agree. Needs the right to create databases (CREATEDB)."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // With no ini path, the parameterless ArchivePassword() is used; otherwise the password
        // comes from the given ini path, which also feeds the database settings.
        const TVerifyReport report = VerifyBackup(parser.positionalArguments().at(0), CliDatabaseConfig(context.iniPath),
                                                  context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath),
                                                  SharedConnection());
        // The report's table text is split on newlines, skipping empty lines, and each line is
        // printed as a result.
        for (const QString &line : report.Table().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            context.printer.result(line);
        // An error text is printed after the table, so the rows compared before the failure stay
        // visible.
        if (!report.error.isEmpty())
            context.printer.error(report.error);
        // Only report.ok decides the exit code; a non-empty error and ok are checked apart from
        // each other.
        return report.ok ? CliExit::Ok : CliExit::Failed;
    }
};

} // namespace

void addVerifyBackupCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<VerifyBackupCommand>());
}
