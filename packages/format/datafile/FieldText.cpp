/*
 * Turns one column value into its data-file text. NULL or invalid values become empty, dates and
 * times take fixed ISO forms, booleans become True or False, byte arrays are decoded from GBK, and
 * anything else uses QVariant's own string form.
 */
#include "packages/format/datafile/FieldText.h"

#include "common/GbkText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

QString timeText(const QTime &time)
{
    // Milliseconds appear only when nonzero: 08:30:00 stays as it is, while 08:30:00.250 keeps its
    // .250.
    return time.toString(time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz")
                                          : QStringLiteral("HH:mm:ss"));
}

} // namespace

QString FieldText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        return stamp.date().toString(QStringLiteral("yyyy-MM-dd")) + QChar(u' ')
            + timeText(stamp.time());
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        // Text columns the driver hands over as bytes hold the database's GBK text.
        return GbkText::decode(value.toByteArray());
    default:
        return value.toString();
    }
}
