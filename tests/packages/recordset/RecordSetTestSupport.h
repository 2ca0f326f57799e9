/*
 * Shared helpers for the record-set tests. They resolve fixture names against the folder given by
 * the RECORDSET_FIXTURES macro, read a fixture's bytes, and render any QVariant the way the
 * expectation tables spell it. They also teach gtest to print a RecordSetField when an expectation
 * on one fails.
 */
#pragma once

#include "packages/format/recordset/RecordSet.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline QString fixturePath(const char *name)
{
    // RECORDSET_FIXTURES must expand to a string literal so it concatenates with "/". For example,
    // "nulls.xml" becomes "<fixtures>/nulls.xml".
    return QStringLiteral(RECORDSET_FIXTURES "/") + QString::fromUtf8(name);
}

inline QByteArray fixtureBytes(const char *name)
{
    QFile file(fixturePath(name));
    // A file that fails to open is reported but not fatal. readAll on an unopened QFile returns an
    // empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A value as the tables of expectations spell it: NULL, hex for bytes, ISO text for times.
inline QString show(const QVariant &value)
{
    // Nulls are checked before the type, so a null of any type prints NULL.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Float:
        // 9 significant digits for float and 17 for double are enough to show the stored value
        // exactly. For example, 5.325 held as float shows 5.32499981.
        return QString::number(value.toFloat(), 'g', 9);
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return value.toString();
    }
}

// gtest finds this overload by argument-dependent lookup and uses it to describe a field in
// failure messages.
inline void PrintTo(const RecordSetField &f, std::ostream *os)
{
    *os << f.name.toStdString() << ":" << fieldTypeName(f.type).toStdString() << " len=" << f.maxLength
        << " p=" << f.precision << " s=" << f.scale << " null=" << f.nullable << " maybe=" << f.mayBeNull
        << " fixed=" << f.fixedLength << " long=" << f.isLong << " write=" << f.writable;
}
