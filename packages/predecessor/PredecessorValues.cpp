/*
 * Turns one field of a received record set into the value to bind: numeric kinds become numbers
 * and other kinds become trimmed text. The no-value marker becomes a fixed day in date columns and
 * empty text elsewhere.
 */
#include "packages/predecessor/PredecessorValues.h"

#include <QSet>
#include <QStringList>

namespace {

const QSet<QString> &DateColumns()
{
    // Built once on first use; lookups trim and upper-case the column before comparing it with
    // these names.
    static const QSet<QString> columns = [] {
        const QStringList names = QStringLiteral(
            "A0107,A0107A,A0134,A0144,A0243,A0265,A0604,A0631,A0634,A0804,A0807,A0854,A1407,A1407A,"
            "A1424,A9801,A9804,C0101,C0177,C0181,C0184,C0187,C0201,C0201A,C0217,C0221,C0221A,C0247,"
            "C0304,C0317,C0601,C0602,C0904,C1237,C1255,D0144,D0181,D0184,D0304,D0371,D0507,D3017,D3021")
                                      .split(QLatin1Char(','));
        return QSet<QString>(names.begin(), names.end());
    }();
    return columns;
}

bool IsNumeric(FieldType type)
{
    const FieldKind kind = kindOf(type);
    return kind == FieldKind::Integer || kind == FieldKind::Real || kind == FieldKind::Exact;
}

} // namespace

bool IsPredecessorDateColumn(const QString &column)
{
    return DateColumns().contains(column.trimmed().toUpper());
}

QVariant PredecessorValue(const QString &column, FieldType type, const QVariant &value)
{
    const bool isNull = value.isNull() || !value.isValid();
    if (IsNumeric(type)) {
        // Bound as a number: the server would refuse a text parameter for a numeric column.
        const QString text = isNull ? QString() : value.toString().trimmed();
        if (text.isEmpty())
            return QVariant(0);
        if (kindOf(type) == FieldKind::Integer)
            return QVariant(text.toLongLong());
        return QVariant(text.toDouble());
    }
    if (isNull)
        return QVariant(QStringLiteral(""));
    const QString text = value.toString();
    // Text holding the marker is replaced as a whole, even with other text around it. In A0000
    // only the marker itself is replaced: "X<无>" becomes "X19000101".
    if (text.contains(PredecessorNoValue())) {
        if (column.compare(QLatin1String("A0000"), Qt::CaseInsensitive) == 0)
            return QVariant(QString(text).replace(PredecessorNoValue(), QStringLiteral("19000101")).trimmed());
        return QVariant(IsPredecessorDateColumn(column) ? QStringLiteral("19000101") : QStringLiteral(""));
    }
    return QVariant(text.trimmed());
}
