// Showing the rows of a record-set file (the table files inside incremental packages and
// information-set distributions), for administrators who check a package by hand.
#include "apps/ledgerhall-cli/CliPrinter.h"
#include "apps/ledgerhall-cli/CliRegistry.h"

#include "packages/format/recordset/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// One value on one line of a terminal: NULL, binary as hex, text escaped by the printer.
QString printable(const QVariant &value)
{
    // Null is tested before the type, so a null byte array or date time prints as NULL rather than
    // as "0x" or a formatted date.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        // Bytes 0x01 and 0xAB print as "0x01ab", since toHex writes lowercase digits.
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        // Date times keep their milliseconds.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        break;
    }
    // Every other type goes through toString and then the printer's escaping, so a value cannot
    // break the tab-separated line.
    return CliPrinter::printable(value.toString());
}

// Loads a record-set file, applies the optional filter, prints a NAME:TYPE header and then one
// tab-separated line per row on the result stream.
class RecordSetShowCommand final : public CliCommand
{
public:
    RecordSetShowCommand()
        : CliCommand(QStringLiteral("recordset-show"),
                     QStringLiteral("the columns and rows of a record-set file, tab-separated"))
    {
        addArgument(QStringLiteral("FILE"), QStringLiteral("a record-set file in ADO's XML persistence format"));
        // The trailing true makes FILTER optional.
        addArgument(QStringLiteral("FILTER"), QStringLiteral("only the rows it selects, as in ADO, e.g. \"A0000 = 'x'\""),
                    true);
        setDetails(QStringLiteral("The first line names the columns as NAME:TYPE; the number of rows "
                                  "goes to standard error."));
    }

protected:
    int run(const QCommandLineParser &parser, const CliContext &context) override
    {
        const QStringList args = parser.positionalArguments();
        CliPrinter &printer = context.printer;
        RecordSet rs;
        // The filter is applied only when a second argument is given; a failed load and a rejected
        // filter are both reported through errorString.
        if (!rs.loadXml(args.at(0)) || (args.size() == 2 && !rs.setFilter(args.at(1)))) {
            printer.error(rs.errorString());
            return CliExit::Failed;
        }
        QStringList header;
        for (const RecordSetField &f : rs.fields())
            header << CliPrinter::printable(f.name) + QLatin1Char(':') + fieldTypeName(f.type);
        printer.result(header.join(QLatin1Char('\t')));
        // Walks the rows from first to eof, which yields the rows the filter selects when a filter
        // is set.
        for (rs.first(); !rs.eof(); rs.next()) {
            QStringList line;
            for (int i = 0; i < rs.fieldCount(); ++i)
                line << printable(rs.value(i));
            printer.result(line.join(QLatin1Char('\t')));
        }
        // The count goes to the message stream, so the result stream holds only the header and the
        // rows.
        printer.message(QStringLiteral("%1 rows").arg(rs.rowCount()));
        return CliExit::Ok;
    }
};

} // namespace

void addRecordSetCommands(CliCommandList &commands)
{
    commands.push_back(std::make_unique<RecordSetShowCommand>());
}
