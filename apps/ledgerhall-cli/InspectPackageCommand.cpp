// inspect-package: what a full package (".sue") carries, read without a database.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "packages/format/archive/FileCompress.h"
#include "packages/format/datafile/QryXml.h"

#include <QMap>
#include <QTemporaryDir>

namespace {

// The package properties the exports write, in the order they write them.
const QStringList kInfoKeys = {
    QStringLiteral("orgcode"),  QStringLiteral("orgname"),  QStringLiteral("outtime"), QStringLiteral("outtype"),
    QStringLiteral("outphoto"), QStringLiteral("outorglife"), QStringLiteral("IVERSION"), QStringLiteral("psncount"),
};

// Reads a .sue package without a database: it unpacks the package into a temporary folder, opens
// that folder with TQryXml, and prints the kInfoKeys values. It then visits each organisation's
// data.xml and counts the rows of every table, summing the counts over all organisations.
class InspectPackageCommand final : public CliCommand
{
public:
    InspectPackageCommand()
        : CliCommand(QStringLiteral("inspect-package"),
                     QStringLiteral("shows a full package's info values, organisations, tables and row counts"))
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("the .sue package"));
        setDetails(QStringLiteral("Needs no database: the package is unpacked into a private folder (with the archive\n"
                                  "password of the settings file) and read there."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QString file = parser.positionalArguments().value(0);
        // QTemporaryDir removes its folder when it goes out of scope, so the unpacked files are
        // gone after any of the returns below.
        QTemporaryDir work;
        if (!work.isValid()) {
            context.printer.error(QStringLiteral("no private folder can be made"));
            return CliExit::Failed;
        }
        const QString folder = work.path() + QStringLiteral("/package/");
        // Without --ini the default archive password is used; with it, the password comes from
        // that settings file.
        const QString password = context.iniPath.isEmpty() ? ArchivePassword() : ArchivePassword(context.iniPath);
        // The unpack limits are also read from context.iniPath, which is passed even when it is
        // empty.
        const TUnpackOutcome unpacked = UnpackArchiveWithOutcome(file, folder, password, context.printer.prompter(),
                                                                 nullptr, TUnpackLimits::FromSettings(context.iniPath));
        // The wrong password is tested first so that it gets its own message; every other outcome
        // that is not Done gets the generic one.
        if (unpacked == TUnpackOutcome::WrongPassword) {
            context.printer.error(QStringLiteral("the package asks for another archive password"));
            return CliExit::Failed;
        }
        if (unpacked != TUnpackOutcome::Done) {
            context.printer.error(QStringLiteral("the package cannot be unpacked"));
            return CliExit::Failed;
        }
        TQryXml xml(false);
        if (!xml.Open(folder)) {
            context.printer.error(xml.ErrorText());
            return CliExit::Failed;
        }
        QList<std::pair<QString, QString>> info;
        // All eight keys are printed in the order of kInfoKeys, even when the package has no value
        // for a key; each value is escaped first.
        for (const QString &key : kInfoKeys)
            info.append({key, CliPrinter::printable(xml.GetInfo(key))});
        context.printer.result(QStringLiteral("info:"));
        // Indents the whole table block: it is trimmed, two spaces go in front, and every line
        // break gains two spaces. For example, "a  1\nb  2\n" becomes "  a  1\n  b  2".
        context.printer.result(CliPrinter::table(info).trimmed().prepend(QStringLiteral("  ")).replace(QChar(u'\n'), QStringLiteral("\n  ")));

        // Keyed by table name: a table that has no rows in any organisation never gets an entry,
        // and rows.value gives 0 for it.
        QMap<QString, qint64> rows;
        QStringList tables;
        // The table list is taken once from the package and reused for every organisation.
        for (int t = 0; t < xml.TableCount(); ++t)
            tables << xml.TableName(t);
        context.printer.result(QStringLiteral("organisations: %1").arg(xml.OrgCount()));
        for (int o = 0; o < xml.OrgCount(); ++o) {
            // Selects the organisation that OrgCode, OrgName and OpenOrg act on next.
            xml.SetOrgIndex(o);
            context.printer.result(QStringLiteral("  ") + CliPrinter::printable(xml.OrgCode()) + QStringLiteral("  ")
                                   + CliPrinter::printable(xml.OrgName()));
            // An organisation without a readable data.xml is warned about and skipped; its rows
            // are missing from the counts, yet the command still exits Ok.
            if (!xml.OpenOrg(QStringLiteral("data.xml"))) {
                context.printer.message(QStringLiteral("warning: no readable data.xml for ") + CliPrinter::printable(xml.OrgCode()));
                continue;
            }
            for (const QString &table : tables) {
                // A table that this organisation's data.xml cannot open is skipped without a
                // message.
                if (!xml.OpenTable(table))
                    continue;
                // Rows are counted by walking every record, one step per row.
                for (xml.First(); !xml.Eof(); xml.Next())
                    ++rows[table];
            }
        }
        context.printer.result(QStringLiteral("tables: %1").arg(tables.size()));
        QList<std::pair<QString, QString>> counts;
        for (const QString &table : tables)
            counts.append({CliPrinter::printable(table), QString::number(rows.value(table))});
        // A package with no tables prints only "tables: 0".
        if (!counts.isEmpty())
            context.printer.result(CliPrinter::table(counts).trimmed().prepend(QStringLiteral("  ")).replace(QChar(u'\n'), QStringLiteral("\n  ")));
        return CliExit::Ok;
    }
};

} // namespace

void addInspectPackageCommand(CliCommandList &commands)
{
    commands.push_back(std::make_unique<InspectPackageCommand>());
}
