#pragma once

#include "packages/format/archive/ArchiverCommandLine.h"
#include "packages/format/datafile/PackageHelper.h"
#include "packages/format/datafile/PackageInfo.h"
#include "packages/format/recordset/RecordSet.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// A package of the predecessor system made with our own tools: one ADO record-set file per
// table (text columns, as Ashgrove writes them), packed by the archiver with the archive
// password, headed by the manifest.
namespace PredecessorFixture {

inline const QString kPassword = QStringLiteral("Kq4#Tz8!Mw2&Rb6%");

struct Table
{
    QString name;
    QStringList columns;
    QList<QStringList> rows; // "NULL" stands for no value
};

inline bool SaveTable(const QString &folder, const Table &table)
{
    RecordSet set;
    QList<RecordSetField> fields;
    for (const QString &column : table.columns)
        fields.append(RecordSetField::make(column, FieldType::VarWChar, 200));
    set.setFields(fields);
    for (const QStringList &row : table.rows) {
        QList<QVariant> values;
        for (const QString &value : row)
            values.append(value == QLatin1String("NULL") ? QVariant() : QVariant(value));
        if (!set.appendRow(values))
            return false;
    }
    return set.saveXml(QDir(folder).filePath(table.name + QStringLiteral(".xml")));
}

// Writes the package "<folder>/<base>.rar". The manifest lists `listed` (the tables' names
// when empty); files are written for `tables` only.
inline bool MakePackage(const QString &archiver, const QString &folder, const QString &base,
                        const QList<Table> &tables, const QString &type = QStringLiteral("信息返还"),
                        const QString &password = kPassword, QStringList listed = {})
{
    const QString data = QDir(folder).filePath(base + QStringLiteral("_data"));
    if (!QDir().mkpath(data))
        return false;
    for (const Table &table : tables) {
        if (!SaveTable(data, table))
            return false;
        if (listed.size() < tables.size() && !listed.contains(table.name))
            listed.append(table.name);
    }
    const QString stem = QDir(folder).filePath(base);
    const ProgramOutcome packed = RunArchiver(QStringLiteral("\"") + archiver + QStringLiteral("\" a -IBCK -o+ -df -ep -hp")
                                              + password + QStringLiteral(" -inul \"") + stem + QStringLiteral(".rar\" \"")
                                              + data + QStringLiteral("/*.xml\""));
    if (!packed.succeeded())
        return false;
    TPackageInfo info;
    info.SetOrgName(QStringLiteral("城关县委"));
    info.SetOrgCode(QStringLiteral("001"));
    info.SetDataType(type);
    info.SetSendDate(QStringLiteral("2026-12-01 10:00:00"));
    info.SetValue(TPackageInfo::ItemCountItem, QStringLiteral("5"));
    info.SetTables(listed);
    return info.SaveToFile(stem + QStringLiteral(".xml")) && TPackageHelper::JoinManifest(stem + QStringLiteral(".xml"));
}

// The county of the tests: a root, a branch with a party group, a second branch; five members,
// among them two namesakes (王五) in two branches and one who was transferred out and back in on
// the same day; a leadership entry of the root naming 王五, one that names a member of its own
// branch, and one that names nobody.
inline QList<Table> County()
{
    return {
        {QStringLiteral("A01"),
         {QStringLiteral("A0000"), QStringLiteral("A0101"), QStringLiteral("A0104"), QStringLiteral("A0107A"),
          QStringLiteral("A0159"), QStringLiteral("A0160"), QStringLiteral("A0184")},
         {{QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("1"), QStringLiteral("198005"), QStringLiteral("4"), QStringLiteral("001.001.001"), QStringLiteral("110101198005150011")},
          {QStringLiteral("M2"), QStringLiteral("李四"), QStringLiteral("2"), QStringLiteral("<无>"), QStringLiteral("3"), QStringLiteral("001.001"), QStringLiteral("NULL")},
          {QStringLiteral("M3"), QStringLiteral("王五"), QStringLiteral("1"), QStringLiteral("19751203"), QStringLiteral("4"), QStringLiteral("001.002"), QStringLiteral("110101197512030031")},
          {QStringLiteral("M4"), QStringLiteral("王五"), QStringLiteral("1"), QStringLiteral("19800101"), QStringLiteral("5"), QStringLiteral("001.001"), QStringLiteral("110101198001010041")},
          {QStringLiteral("M5"), QStringLiteral("赵六"), QStringLiteral("2"), QStringLiteral("19700707"), QStringLiteral("4"), QStringLiteral("001.002"), QStringLiteral("110101197007070051")}}},
        {QStringLiteral("A02"),
         {QStringLiteral("A0000"), QStringLiteral("A0201"), QStringLiteral("A0201A"), QStringLiteral("A0203"), QStringLiteral("A0215"), QStringLiteral("A0217")},
         {{QStringLiteral("M1"), QStringLiteral("城关镇政府"), QStringLiteral(""), QStringLiteral("001.001"), QStringLiteral("H01"), QStringLiteral("组织委员")},
          {QStringLiteral("M3"), QStringLiteral("县教育局"), QStringLiteral("县教育局"), QStringLiteral(""), QStringLiteral("101"), QStringLiteral("局长")}}},
        {QStringLiteral("C03"),
         {QStringLiteral("A0000"), QStringLiteral("C0301"), QStringLiteral("C0304"), QStringLiteral("C0317"), QStringLiteral("C0323")},
         {{QStringLiteral("M5"), QStringLiteral("002.001"), QStringLiteral("20200301"), QStringLiteral("20200301"), QStringLiteral("001.002")}}},
        {QStringLiteral("D01"),
         {QStringLiteral("D0107"), QStringLiteral("D0101"), QStringLiteral("D0121"), QStringLiteral("D0144")},
         {{QStringLiteral("001"), QStringLiteral("城关县委"), QStringLiteral("611"), QStringLiteral("<无>")},
          {QStringLiteral("001.001"), QStringLiteral("城关镇\r\n支部"), QStringLiteral("631"), QStringLiteral("20000101")},
          {QStringLiteral("001.001.001"), QStringLiteral("城关第一党小组"), QStringLiteral("711"), QStringLiteral("20000101")},
          {QStringLiteral("001.002"), QStringLiteral("教育局支部"), QStringLiteral("631"), QStringLiteral("20000101")}}},
        {QStringLiteral("D30"),
         {QStringLiteral("D0107"), QStringLiteral("D3004"), QStringLiteral("D3007"), QStringLiteral("D3011")},
         {{QStringLiteral("001"), QStringLiteral("王五"), QStringLiteral("H01"), QStringLiteral("书记")},
          {QStringLiteral("001.002"), QStringLiteral("赵六"), QStringLiteral("H02"), QStringLiteral("委员")},
          {QStringLiteral("001.001"), QStringLiteral("钱七"), QStringLiteral("H02"), QStringLiteral("委员")}}},
    };
}

} // namespace PredecessorFixture
