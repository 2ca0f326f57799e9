/*
 * Loads SYS_ENUM_MAPPING into a TEnumMapping once per process. ReadEnumMapping groups the ordered
 * rows by ENUMTYPE into parallel value and text lists. LoadEnumMapping caches the first result in
 * a global guarded by a mutex, and TMainFactory hands out a single TUtilDBManager built on the
 * shared connection.
 */
#include "metadata/EnumMapping.h"

#include "common/QueryHelpers.h"
#include "common/SqlQuery.h"

#include <mutex>

namespace {

QString EnumKey(const QString &enumType) { return enumType + QStringLiteral("_ENUM"); }
QString TextKey(const QString &enumType) { return enumType + QStringLiteral("_TEXT"); }

std::mutex g_mappingMutex;
// Handed out as const, so every caller shares one read-only mapping, which the shown code sets
// once and never replaces.
std::shared_ptr<const TEnumMapping> g_mapping;

} // namespace

void TEnumMapping::Add(const QString &enumType, const QStringList &values, const QStringList &texts)
{
    m_lists.insert(EnumKey(enumType), values);
    m_lists.insert(TextKey(enumType), texts);
}

QStringList TEnumMapping::Values(const QString &enumType) const
{
    return m_lists.value(EnumKey(enumType));
}

QStringList TEnumMapping::Texts(const QString &enumType) const
{
    return m_lists.value(TextKey(enumType));
}

QString TEnumMapping::TextOf(const QString &enumType, const QString &value) const
{
    const QStringList values = Values(enumType);
    const QStringList texts = Texts(enumType);
    const qsizetype at = values.indexOf(value);
    // Texts are matched by position. A duplicated value gives the first one's text, and a text
    // list shorter than the value list gives the empty text.
    return at >= 0 && at < texts.size() ? texts.at(at) : QString();
}

TUtilDBManager::TUtilDBManager(const QSqlDatabase &connection)
    : m_db(connection)
{
}

std::shared_ptr<const TEnumMapping> TUtilDBManager::ReadEnumMapping(const QSqlDatabase &db)
{
    TAdoQuery query = Sql::Open(db, QStringLiteral("SELECT ENUMTYPE,ENUM,TEXT FROM "
                                                   "PUBLIC.SYS_ENUM_MAPPING  ORDER BY ENUMTYPE,ORDERNUM "));
    auto mapping = std::make_shared<TEnumMapping>();
    QString current;
    QStringList values;
    QStringList texts;
    bool any = false;
    // The ORDER BY makes each type one run of rows, and a run is stored when the type changes.
    // Rows X, X, Y give Add(X, two entries) in the loop and Add(Y, one entry) after it.
    for (query.first(); !query.eof(); query.next()) {
        const QString type = query.value(QStringLiteral("ENUMTYPE")).toString();
        if (any && type != current) {
            mapping->Add(current, values, texts);
            values.clear();
            texts.clear();
        }
        current = type;
        any = true;
        values.append(query.value(QStringLiteral("ENUM")).toString());
        texts.append(query.value(QStringLiteral("TEXT")).toString());
    }
    // With no rows the mapping is empty but not null.
    if (any)
        mapping->Add(current, values, texts);
    return mapping;
}

std::shared_ptr<const TEnumMapping> TUtilDBManager::LoadEnumMapping()
{
    // The lock is held across the database read, so callers wait for the first read. If
    // ReadEnumMapping throws, g_mapping stays null and the next call reads again.
    const std::lock_guard lock(g_mappingMutex);
    if (!g_mapping)
        g_mapping = ReadEnumMapping(m_db);
    return g_mapping;
}

IUtilManager &TMainFactory::UtilManager()
{
    // A function-local static is built once, on the first call, and its construction is
    // thread-safe in C++11 and later; SharedConnection is read at that moment.
    static TUtilDBManager manager(SharedConnection());
    return manager;
}
