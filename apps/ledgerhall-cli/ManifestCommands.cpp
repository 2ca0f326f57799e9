// The manifest at the head of a RAR-based package (an information-set distribution or a package
// of the predecessor system), for administrators who want to know what a package is before
// they receive it.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "packages/format/datafile/PackageHelper.h"
#include "packages/format/datafile/PackageInfo.h"

#include <QFileInfo>

namespace {

class ManifestCommand final : public CliCommand
{
public:
    ManifestCommand()
        : CliCommand(QStringLiteral("manifest"),
                     QStringLiteral("the seventeen values of the manifest that heads a package"))
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("a manifest-headed package (.rar)"));
        setDetails(QStringLiteral("One NAME=VALUE line per value, in the manifest's order (OrgName, "
                                  "OrgCode, DataType,\nTableNames, ... relationid); line ends and "
                                  "control characters in a value are escaped.\nThe package is only "
                                  "read."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        CliPrinter &printer = context.printer;
        const QString path = parser.positionalArguments().front();
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable()) {
            printer.error(QStringLiteral("%1: no such readable file").arg(path));
            return CliExit::Failed;
        }
        // A manifest that cannot be read says why through the prompter ("错误：..."); a package
        // too short for its manifest gets the receivers' word for it.
        TPackageInfo info(&printer.prompter());
        if (!TPackageHelper::ReadManifest(path, info)) {
            printer.error(path + QStringLiteral(": 无效的数据包！"));
            return CliExit::Failed;
        }
        for (int position = 0; position < TPackageInfo::ItemTotal; ++position)
            printer.result(TPackageInfo::ItemName(position) + QLatin1Char('=')
                           + CliPrinter::printable(info.Value(position)));
        return CliExit::Ok;
    }
};

} // namespace

void addManifestCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<ManifestCommand>());
}
