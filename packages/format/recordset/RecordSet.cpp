/*
 * Holds a table in memory: m_fields describes the columns, and m_rows stores the rows, the current
 * position and the filter. The columns of m_rows are kept in step with the fields. Values given
 * through setValue, appendRow, locate and loadFromQuery are first converted to the field's type by
 * coerceToField. Query and XML loads build fields and rows in locals and install them through
 * replace only when everything succeeded, so a failed load leaves the set as it was. Failing calls
 * store a message through fail and return false.
 */
#include "packages/format/recordset/RecordSet.h"

#include "packages/format/recordset/RecordSetXml.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

// The filter compares dates as text: a timestamp takes part as "2001-02-03 04:05:06", which
// orders like the time and equals a literal written that way. An empty filter shows every row,
// so the filter is always on.
RecordSet::RecordSet() : m_rows(DataSetFilterOptions{.timestampsAsText = true})
{
    m_rows.setFiltered(true);
}

// Declared const so that const methods such as saveXml can report errors; m_error therefore
// changes even through a const object.
bool RecordSet::fail(const QString &message) const
{
    m_error = message;
    return false;
}

// Only the names reach the row store; types and nullability stay in m_fields.
QList<QString> RecordSet::namesOf(const QList<RecordSetField> &fields)
{
    QList<QString> names;
    names.reserve(fields.size());
    for (const RecordSetField &field : fields)
        names.append(field.name);
    return names;
}

void RecordSet::setFields(const QList<RecordSetField> &fields)
{
    m_fields = fields;
    // Resetting with an empty row list drops every existing row, since old rows would not match
    // the new columns.
    m_rows.reset(namesOf(m_fields), {});
}

void RecordSet::addField(const RecordSetField &field)
{
    m_fields.append(field);
    // Adds a column of the same name, so an index means the same field in m_fields and in m_rows.
    m_rows.addColumn(field.name);
}

void RecordSet::clear()
{
    m_fields.clear();
    m_rows.clear();
}

void RecordSet::replace(QList<RecordSetField> fields, QList<QList<QVariant>> rows)
{
    m_fields = std::move(fields);
    // The filter is cleared before the new columns arrive, so a condition written against the old
    // fields is not applied to the new rows.
    m_rows.setFilter(QString());
    m_rows.reset(namesOf(m_fields), std::move(rows));
}

QVariant RecordSet::value(int row, const QString &fieldName) const
{
    return value(row, fieldIndex(fieldName));
}

bool RecordSet::locate(const QString &fieldName, const QVariant &wanted)
{
    // An unknown field name, or a value that cannot be converted to the field's type, returns
    // false without touching m_rows.
    const int field = fieldIndex(fieldName);
    if (field < 0)
        return false;
    QVariant converted;
    if (!coerceToField(wanted, m_fields.at(field).type, converted))
        return false;
    // Text fields match without regard to case. For other types a null matches only a null, and
    // otherwise the converted values must be equal.
    if (kindOf(m_fields.at(field).type) == FieldKind::Text)
        return m_rows.locate(field, converted, Qt::CaseInsensitive);
    return m_rows.locateIf(field, [&](const QVariant &v) {
        return v.isNull() || converted.isNull() ? v.isNull() && converted.isNull() : v == converted;
    });
}

QVariant RecordSet::value(int field) const
{
    return m_rows.value(field);
}

QVariant RecordSet::value(const QString &fieldName) const
{
    return m_rows.value(fieldIndex(fieldName));
}

bool RecordSet::isNull(const QString &fieldName) const
{
    return value(fieldName).isNull();
}

bool RecordSet::setValue(int field, const QVariant &newValue)
{
    // The checks run in this order: a current row, a valid field, a value the field type can hold,
    // then nullability. The converted value is stored, not the one given.
    if (m_rows.current() == nullptr)
        return fail(QStringLiteral("没有当前记录"));
    if (field < 0 || field >= m_fields.size())
        return fail(QStringLiteral("字段不存在"));
    const RecordSetField &f = m_fields.at(field);
    QVariant converted;
    if (!coerceToField(newValue, f.type, converted))
        return fail(QStringLiteral("字段 %1 不能保存值 %2").arg(f.name, newValue.toString()));
    if (converted.isNull() && !f.nullable)
        return fail(QStringLiteral("字段 %1 不能为空").arg(f.name));
    m_rows.setValue(m_rows.position(), field, converted);
    return true;
}

bool RecordSet::setValue(const QString &fieldName, const QVariant &newValue)
{
    const int field = fieldIndex(fieldName);
    if (field < 0)
        return fail(QStringLiteral("字段 %1 不存在").arg(fieldName));
    return setValue(field, newValue);
}

void RecordSet::append()
{
    // The new row holds one null QVariant per field; non-nullable fields are not checked here.
    m_rows.append(QList<QVariant>(m_fields.size()));
}

bool RecordSet::appendRow(const QList<QVariant> &values)
{
    // The whole row is converted into a separate list first, so a value that fails leaves no
    // partial row in the set.
    if (values.size() != m_fields.size())
        return fail(QStringLiteral("记录有 %1 个值，数据集有 %2 个字段").arg(values.size()).arg(m_fields.size()));
    QList<QVariant> row(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!coerceToField(values.at(i), m_fields.at(i).type, row[i]))
            return fail(QStringLiteral("字段 %1 不能保存值 %2").arg(m_fields.at(i).name, values.at(i).toString()));
    }
    m_rows.append(std::move(row));
    return true;
}

bool RecordSet::removeCurrent()
{
    if (!m_rows.removeCurrent())
        return fail(QStringLiteral("没有当前记录"));
    return true;
}

bool RecordSet::setFilter(const QString &filter)
{
    // Blanks alone are no filter, and the text kept says so.
    QString reason;
    // A filter of blanks only is passed as a null string, so it clears the filter instead of being
    // parsed.
    if (!m_rows.setFilter(filter.trimmed().isEmpty() ? QString() : filter, &reason)) {
        // A hostile text can be long: the message quotes its start.
        const QString shown = filter.size() > 200 ? filter.left(200) + QStringLiteral("…") : filter;
        return fail(reason.isEmpty() ? QStringLiteral("过滤条件无效：%1").arg(shown)
                                     : QStringLiteral("过滤条件无效（%1）：%2").arg(reason, shown));
    }
    return true;
}

bool RecordSet::loadFromQuery(QSqlQuery &query)
{
    // Needs an active SELECT; a query that was never executed, or that returned no result set, is
    // refused.
    if (!query.isActive() || !query.isSelect())
        return fail(QStringLiteral("查询没有打开的结果集"));
    const QSqlRecord record = query.record();
    QList<RecordSetField> fields;
    fields.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        fields.append(RecordSetField::fromSqlField(record.field(i)));

    // Read from where the query stands: before the first row, or on a row (included).
    bool onRow = query.at() >= 0;
    if (!onRow && query.at() != QSql::BeforeFirstRow)
        return fail(QStringLiteral("查询结果已经读完"));
    if (!onRow)
        onRow = query.next();

    QList<QList<QVariant>> rows;
    while (onRow) {
        QList<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant raw = query.value(i);
            if (!coerceToField(raw, fields.at(i).type, row[i]))
                return fail(QStringLiteral("第 %1 行字段 %2 的值 %3 不是 %4 类型")
                                .arg(rows.size() + 1)
                                .arg(fields.at(i).name, raw.toString(), fieldTypeName(fields.at(i).type)));
        }
        rows.append(std::move(row));
        onRow = query.next();
    }
    // next() returns false both at the end and on a driver error, so the query's last error
    // decides which of the two ended the loop.
    if (query.lastError().isValid())
        return fail(query.lastError().text());

    replace(std::move(fields), std::move(rows));
    return true;
}

bool RecordSet::saveXml(QIODevice &device) const
{
    QString error;
    // Writes the field list with the rows that rowsSeen returns; on failure the writer's message
    // is kept.
    if (!RecordSetXml::write(m_fields, m_rows.rowsSeen(), device, &error))
        return fail(error);
    return true;
}

bool RecordSet::saveXml(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    // Returning without commit lets QSaveFile discard its temporary file, so 'path' is not
    // replaced; the inner saveXml has already stored the message.
    if (!saveXml(file))
        return false;
    if (!file.commit())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return true;
}

bool RecordSet::loadXml(QIODevice &device)
{
    QList<RecordSetField> fields;
    RecordSetRows rows;
    QString error;
    // Reads into locals, so a failed read leaves the current fields and rows unchanged.
    if (!RecordSetXml::read(device, fields, rows, &error))
        return fail(error);
    replace(std::move(fields), rows.toVariantRows(true));
    return true;
}

bool RecordSet::loadXml(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
    return loadXml(file);
}
