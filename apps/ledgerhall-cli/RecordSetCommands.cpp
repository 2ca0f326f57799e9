// Showing the rows of a record-set file (the table files inside incremental packages and
// information-set distributions), for administrators who check a package by hand.
#include "apps/ledgerhall-cli/CliCommand.h"

#include "packages/format/recordset/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdio>

namespace {

// One value on one line of a terminal: control characters as escapes, binary as hex.
QString printable(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default:
        break;
    }
    QString out;
    for (const QChar c : value.toString()) {
        if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int recordsetShow(const QStringList &args)
{
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: recordset-show FILE [FILTER]\n");
        return CliExit::Usage;
    }
    RecordSet rs;
    if (!rs.loadXml(args.at(0)) || (args.size() == 2 && !rs.setFilter(args.at(1)))) {
        std::fprintf(stderr, "ledgerhall-cli: %s\n", qUtf8Printable(rs.errorString()));
        return CliExit::Failed;
    }
    QStringList header;
    for (const RecordSetField &f : rs.fields())
        header << printable(f.name) + QLatin1Char(':') + fieldTypeName(f.type);
    std::printf("%s\n", qUtf8Printable(header.join(QLatin1Char('\t'))));
    for (rs.first(); !rs.eof(); rs.next()) {
        QStringList line;
        for (int i = 0; i < rs.fieldCount(); ++i)
            line << printable(rs.value(i));
        std::printf("%s\n", qUtf8Printable(line.join(QLatin1Char('\t'))));
    }
    std::fprintf(stderr, "%d rows\n", rs.rowCount());
    return CliExit::Ok;
}

} // namespace

QList<CliCommand> recordSetCommands()
{
    return {
        {"recordset-show", "FILE [FILTER]  (columns and rows of a record-set file, tab-separated; "
                           "FILTER as in ADO, e.g. \"A0000 = 'x'\")",
         recordsetShow},
    };
}
