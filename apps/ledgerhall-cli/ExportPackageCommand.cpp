// export-package: the full package of an organisation and its subtree (upload, return or
// whole-organisation transfer out) into a ".sue" file.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"
#include "apps/ledgerhall-cli/TerminalProgress.h"

#include "common/DatabaseError.h"
#include "common/QueryHelpers.h"
#include "common/Session.h"
#include "common/SqlQuery.h"
#include "packages/export/ExportNames.h"
#include "packages/export/FullPackageExport.h"
#include "packages/format/datafile/PhotoFolder.h"
#include "users/AccessRules.h"
#include "users/LoginStructure.h"

#include <QDir>

namespace {

// Writes an upload, return or transfer-out package of one organisation and its subtree. The run
// follows a fixed order: argument checks, then the organisation lookup, then the photo folder,
// then the export itself.
class ExportPackageCommand final : public CliCommand
{
public:
    ExportPackageCommand()
        : CliCommand(QStringLiteral("export-package"),
                     QStringLiteral("writes the full package of an organisation and its subtree (信息上报, 信息返还, 整建制转出)"),
                     CliGate::ServerMachine)
    {
        addArgument(QStringLiteral("KIND"), QStringLiteral("upload (信息上报), return (信息返还) or transfer (整建制转出, administrator only)"));
        addOption({QStringLiteral("out"), QStringLiteral("the folder the .sue package is written to"), QStringLiteral("DIR")});
        addOption({QStringLiteral("org"), QStringLiteral("the organisation (default: the user's own); it must lie in the user's subtree"),
                   QStringLiteral("CODE")});
        addOption({QStringLiteral("no-photos"), QStringLiteral("leave the photos out (包含照片 unchecked)")});
        setDetails(QStringLiteral("Prints the package's path. A transfer removes the organisation and its subtree with\n"
                                  "the members of status 1, 2, 3 and 7 afterwards; members of status 4 and 5 move to the\n"
                                  "parent. The change log (increment) is emptied after every package. Ctrl-C cancels;\n"
                                  "a cancelled or failed export leaves no package and changes nothing."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        // value(0) is empty when KIND is missing, so a missing KIND falls through to the same
        // usage error as an unknown one.
        const QString kind = parser.positionalArguments().value(0);
        QChar mode;
        if (kind == QLatin1String("upload"))
            mode = QLatin1Char(ExportNames::kUpload);
        else if (kind == QLatin1String("return"))
            mode = QLatin1Char(ExportNames::kReturn);
        else if (kind == QLatin1String("transfer"))
            mode = QLatin1Char(ExportNames::kTransferOut);
        else
            return usageError(context.printer, QStringLiteral("KIND must be upload, return or transfer"));
        const QString out = parser.value(QStringLiteral("out"));
        if (out.isEmpty())
            return usageError(context.printer, QStringLiteral("--out DIR is required"));
        // The gate only requires the server machine, so transfer-out checks for the administrator
        // separately.
        if (mode == QLatin1Char(ExportNames::kTransferOut) && !TAccessRules::IsAdministrator(Session().LoginUserId)) {
            context.printer.error(QStringLiteral("整建制转出 is for the administrator only"));
            return CliExit::Failed;
        }

        const QString own = Session().LoginOrgCode;
        // An --org value is trimmed. Without --org the user's own organisation is exported.
        const QString code = parser.isSet(QStringLiteral("org")) ? parser.value(QStringLiteral("org")).trimmed() : own;
        // An empty code, "'" or "-1" all mean there is no data. Upload gets its own message for
        // this; return and transfer share the other one.
        if (code.isEmpty() || code == QLatin1String("'") || code == QLatin1String("-1")) {
            context.printer.error(mode == QLatin1Char(ExportNames::kUpload) ? QStringLiteral("空库，不能进行数据上报！")
                                                                            : QStringLiteral("当前库中没有数据！"));
            return CliExit::Failed;
        }
        // The subtree test works on the dotted code prefix. With an own code of "12", both "12"
        // and "12.3" pass, but "123" fails because "123" does not start with "12.". When the own
        // code is empty, the test is skipped.
        if (!own.isEmpty() && code != own && !code.startsWith(own + QLatin1Char('.'))) {
            context.printer.error(QStringLiteral("the organisation ") + CliPrinter::printable(code)
                                  + QStringLiteral(" is not in the subtree of ") + own);
            return CliExit::Failed;
        }

        TFullExportRequest request;
        request.mode = mode;
        request.orgCode = code;
        request.outputFolder = out;
        request.withPhotos = !parser.isSet(QStringLiteral("no-photos"));
        request.model = LoginOpenStructure();
        // The organisation's name is read from D01 by its code. A database error is printed and
        // ends the command.
        try {
            TAdoQuery org = Sql::Open(SharedConnection(), QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :C"),
                                      {{QStringLiteral("C"), code}});
            if (!org.isEmpty())
                request.orgName = org.value(0).toString();
        } catch (const DatabaseError &error) {
            context.printer.error(error.text());
            return CliExit::Failed;
        }
        // If no row matched, the name stays empty and the organisation is treated as missing data.
        if (request.orgName.isEmpty()) {
            context.printer.error(QStringLiteral("当前库中没有数据！"));
            return CliExit::Failed;
        }
        // The configured photo folder is used, or the default one when none is configured. If the
        // folder cannot be created, the command only warns and the export still goes on.
        if (request.withPhotos) {
            request.photoRoot = PhotoFolder();
            if (request.photoRoot.isEmpty())
                request.photoRoot = DefaultPhotoFolder();
            if (!QDir().mkpath(request.photoRoot))
                context.printer.message(QStringLiteral("warning: the photo folder ") + request.photoRoot
                                        + QStringLiteral(" cannot be made; no photo is copied"));
        }

        // Progress is drawn through the printer, and TTerminalProgress::interrupted is passed as
        // the cancel test. finish() runs before any result or error line is printed.
        TTerminalProgress progress(context.printer);
        const TFullExportOutcome outcome =
            FullPackageExporter(SharedConnection(), request).run(progress, TTerminalProgress::interrupted);
        progress.finish();
        // A cancel is checked before ok, so a cancelled run reports only the cancel.
        if (outcome.cancelled) {
            context.printer.error(QStringLiteral("cancelled; no package was written"));
            return CliExit::Failed;
        }
        if (!outcome.ok) {
            context.printer.error(outcome.errorText);
            return CliExit::Failed;
        }
        // The path is printed before the removal outcome is checked. A failed removal therefore
        // still shows where the package went, but the command ends as failed.
        context.printer.result(outcome.packagePath);
        if (outcome.removalFailed) {
            context.printer.error(QStringLiteral("数据包已经生成，但删除被转出单位失败！ ") + outcome.removalError);
            return CliExit::Failed;
        }
        return CliExit::Ok;
    }
};

} // namespace

// Adds the export-package command to the list.
void addExportPackageCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<ExportPackageCommand>());
}
