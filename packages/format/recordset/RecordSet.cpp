#include "packages/format/recordset/RecordSet.h"

#include "common/DataSetFilter.h"
#include "packages/format/recordset/RecordSetXml.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() = default;
RecordSet::RecordSet(RecordSet &&) noexcept = default;
RecordSet &RecordSet::operator=(RecordSet &&) noexcept = default;

RecordSet::RecordSet(const RecordSet &other)
    : m_fields(other.m_fields)
    , m_nameIndex(other.m_nameIndex)
    , m_rows(other.m_rows)
    , m_view(other.m_view)
    , m_position(other.m_position)
    , m_filterText(other.m_filterText)
    , m_filter(other.m_filter ? std::make_unique<DataSetFilter>(*other.m_filter) : nullptr)
    , m_error(other.m_error)
{
}

RecordSet &RecordSet::operator=(const RecordSet &other)
{
    if (this != &other) {
        RecordSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool RecordSet::fail(const QString &message) const
{
    m_error = message;
    return false;
}

void RecordSet::setFields(const QList<RecordSetField> &fields)
{
    m_fields = fields;
    rebuildNameIndex();
    m_rows.clear();
    rebuildView();
}

void RecordSet::addField(const RecordSetField &field)
{
    m_fields.append(field);
    rebuildNameIndex();
    for (QList<QVariant> &row : m_rows)
        row.append(QVariant());
}

void RecordSet::rebuildNameIndex()
{
    // Rows are read by field name in loops over every row and column; a hash keeps that from
    // comparing names one by one.
    m_nameIndex.clear();
    // Backwards, so that the first field of a name is the one kept.
    for (int i = static_cast<int>(m_fields.size()) - 1; i >= 0; --i)
        m_nameIndex.insert(m_fields.at(i).name.toCaseFolded(), i);
}

int RecordSet::fieldIndex(const QString &name) const
{
    return m_nameIndex.value(name.toCaseFolded(), -1);
}

void RecordSet::clear()
{
    m_fields.clear();
    rebuildNameIndex();
    m_rows.clear();
    m_filterText.clear();
    m_filter.reset();
    rebuildView();
}

namespace {

// The filter compares dates as text; a timestamp takes part as "2001-02-03 04:05:06", which
// orders like the time and equals a literal written that way.
QVariant filterValue(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QDateTime || value.isNull())
        return value;
    const QDateTime dt = value.toDateTime();
    return QVariant(dt.toString(dt.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

void RecordSet::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_filter) {
            const QList<QVariant> &row = m_rows.at(i);
            const bool pass = m_filter->matches([&](const QString &name) -> std::optional<QVariant> {
                const int index = fieldIndex(name);
                if (index < 0)
                    return std::nullopt;
                return filterValue(row.at(index));
            });
            if (!pass)
                continue;
        }
        m_view.append(i);
    }
    m_position = m_view.isEmpty() ? -1 : 0;
}

int RecordSet::rowCount() const
{
    return static_cast<int>(m_view.size());
}

int RecordSet::rowIndex(int row) const
{
    return row >= 0 && row < m_view.size() ? m_view.at(row) : -1;
}

QVariant RecordSet::value(int row, int field) const
{
    const int index = rowIndex(row);
    if (index < 0 || field < 0 || field >= m_fields.size())
        return QVariant();
    return m_rows.at(index).at(field);
}

QVariant RecordSet::value(int row, const QString &fieldName) const
{
    return value(row, fieldIndex(fieldName));
}

void RecordSet::first()
{
    m_position = m_view.isEmpty() ? -1 : 0;
}

void RecordSet::last()
{
    m_position = static_cast<int>(m_view.size()) - 1;
}

void RecordSet::next()
{
    if (m_position < m_view.size())
        ++m_position;
}

void RecordSet::previous()
{
    if (m_position >= 0)
        --m_position;
}

bool RecordSet::eof() const
{
    return m_view.isEmpty() || m_position >= m_view.size();
}

bool RecordSet::bof() const
{
    return m_view.isEmpty() || m_position < 0;
}

bool RecordSet::setPosition(int row)
{
    if (row < 0 || row >= m_view.size())
        return false;
    m_position = row;
    return true;
}

bool RecordSet::locate(const QString &fieldName, const QVariant &wanted)
{
    const int field = fieldIndex(fieldName);
    if (field < 0)
        return false;
    QVariant converted;
    if (!coerceToField(wanted, m_fields.at(field).type, converted))
        return false;
    const bool text = kindOf(m_fields.at(field).type) == FieldKind::Text;
    for (int row = 0; row < m_view.size(); ++row) {
        const QVariant &v = m_rows.at(m_view.at(row)).at(field);
        const bool equal = v.isNull() || converted.isNull()
                               ? v.isNull() && converted.isNull()
                               : (text ? v.toString().compare(converted.toString(), Qt::CaseInsensitive) == 0
                                       : v == converted);
        if (equal) {
            m_position = row;
            return true;
        }
    }
    return false;
}

QVariant RecordSet::value(int field) const
{
    return value(m_position, field);
}

QVariant RecordSet::value(const QString &fieldName) const
{
    return value(m_position, fieldIndex(fieldName));
}

bool RecordSet::isNull(const QString &fieldName) const
{
    return value(fieldName).isNull();
}

bool RecordSet::setValue(int field, const QVariant &newValue)
{
    const int index = rowIndex(m_position);
    if (index < 0)
        return fail(QStringLiteral("没有当前记录"));
    if (field < 0 || field >= m_fields.size())
        return fail(QStringLiteral("字段不存在"));
    const RecordSetField &f = m_fields.at(field);
    QVariant converted;
    if (!coerceToField(newValue, f.type, converted))
        return fail(QStringLiteral("字段 %1 不能保存值 %2").arg(f.name, newValue.toString()));
    if (converted.isNull() && !f.nullable)
        return fail(QStringLiteral("字段 %1 不能为空").arg(f.name));
    m_rows[index][field] = converted;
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
    m_rows.append(QList<QVariant>(m_fields.size()));
    m_view.append(static_cast<int>(m_rows.size()) - 1);
    m_position = static_cast<int>(m_view.size()) - 1;
}

bool RecordSet::appendRow(const QList<QVariant> &values)
{
    if (values.size() != m_fields.size())
        return fail(QStringLiteral("记录有 %1 个值，数据集有 %2 个字段").arg(values.size()).arg(m_fields.size()));
    QList<QVariant> row(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!coerceToField(values.at(i), m_fields.at(i).type, row[i]))
            return fail(QStringLiteral("字段 %1 不能保存值 %2").arg(m_fields.at(i).name, values.at(i).toString()));
    }
    m_rows.append(std::move(row));
    m_view.append(static_cast<int>(m_rows.size()) - 1);
    m_position = static_cast<int>(m_view.size()) - 1;
    return true;
}

bool RecordSet::removeCurrent()
{
    const int index = rowIndex(m_position);
    if (index < 0)
        return fail(QStringLiteral("没有当前记录"));
    m_rows.removeAt(index);
    m_view.removeAt(m_position);
    for (int &i : m_view) {
        if (i > index)
            --i;
    }
    return true;
}

bool RecordSet::setFilter(const QString &filter)
{
    if (filter.trimmed().isEmpty()) {
        m_filter.reset();
        m_filterText.clear();
        rebuildView();
        return true;
    }
    std::optional<DataSetFilter> parsed = DataSetFilter::parse(filter);
    if (!parsed)
        return fail(QStringLiteral("过滤条件无效：%1").arg(filter));
    m_filter = std::make_unique<DataSetFilter>(std::move(*parsed));
    m_filterText = filter;
    rebuildView();
    return true;
}

bool RecordSet::loadFromQuery(QSqlQuery &query)
{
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
    if (query.lastError().isValid())
        return fail(query.lastError().text());

    m_fields = std::move(fields);
    rebuildNameIndex();
    m_rows = std::move(rows);
    m_filter.reset();
    m_filterText.clear();
    rebuildView();
    return true;
}

bool RecordSet::saveXml(QIODevice &device) const
{
    QList<QList<QVariant>> seen;
    seen.reserve(m_view.size());
    for (const int index : m_view)
        seen.append(m_rows.at(index));
    QString error;
    if (!RecordSetXml::write(m_fields, seen, device, &error))
        return fail(error);
    return true;
}

bool RecordSet::saveXml(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    if (!saveXml(file))
        return false;
    if (!file.commit())
        return fail(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return true;
}

bool RecordSet::loadXml(QIODevice &device)
{
    QList<RecordSetField> fields;
    QList<QList<QVariant>> rows;
    QString error;
    if (!RecordSetXml::read(device, fields, rows, &error))
        return fail(error);
    m_fields = std::move(fields);
    rebuildNameIndex();
    m_rows = std::move(rows);
    m_filter.reset();
    m_filterText.clear();
    rebuildView();
    return true;
}

bool RecordSet::loadXml(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
    return loadXml(file);
}
