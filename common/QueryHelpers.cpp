/*
 * Gives the rest of the program one way to reach the shared connection and the registered pinyin
 * query, plus thin wrappers that reset a TAdoQuery before opening or running a text. The pinyin
 * query is a file-level pointer set by RegisterPinyinQuery. The one-argument PinyinInitials reads
 * that pointer and throws while it is null, so registration must come first. Catalogue checks and
 * maintenance commands go through the Sql helpers, and the server folder comes from the registry
 * layer.
 */
#include "common/QueryHelpers.h"

#include "common/AdoQuery.h"
#include "common/DatabaseError.h"
#include "common/MachineFunctions.h"
#include "common/Registry.h"
#include "common/Session.h"
#include "common/SqlNames.h"
#include "common/SqlQuery.h"

#include <QHash>

namespace {

// Set only by RegisterPinyinQuery; it stays null until then.
TAdoQuery *g_pinyinQuery = nullptr;

// A closed connection or a text of only whitespace stops the call before close(), so such a call
// leaves the query exactly as it was.
bool usable(const TAdoQuery &query, const QString &sql)
{
    return query.connectionOpen() && !sql.trimmed().isEmpty();
}

} // namespace

QSqlDatabase SharedConnection()
{
    // With no connection registered under the name this gives an invalid QSqlDatabase; passing
    // false keeps database() from trying to open an existing one.
    return QSqlDatabase::contains(QLatin1String(kSharedConnectionName))
        ? QSqlDatabase::database(QLatin1String(kSharedConnectionName), false)
        : QSqlDatabase();
}

TAdoQuery *SharedPinyinQuery()
{
    return g_pinyinQuery;
}

void RegisterPinyinQuery(TAdoQuery *query)
{
    g_pinyinQuery = query;
}

int OpenQuery(TAdoQuery &query, const QString &sql)
{
    if (!usable(query, sql))
        return -1;
    // The filter is cleared and switched off before the new text, so a filter from an earlier use
    // cannot hide rows of the new result or shrink its record count.
    query.close();
    query.setFilter(QString());
    query.setFiltered(false);
    query.setSql(sql);
    if (!query.open())
        return -1;
    return query.recordCount();
}

bool ExecSql(TAdoQuery &query, const QString &sql)
{
    if (!usable(query, sql))
        return false;
    query.close();
    query.setSql(sql);
    return query.execSql();
}

bool TableExists(const QString &name)
{
    return TableExists(SharedConnection(), name);
}

bool TableExists(const QSqlDatabase &db, const QString &name)
{
    if (!db.isOpen())
        return false;
    // The answer is a yes or no by contract: a catalogue that cannot be read has no such table.
    try {
        // Both sides are upper-cased, so a table named 'Orders ' matches 'ORDERS'; the catch below
        // turns any DatabaseError into false.
        return Sql::AnyRow(db,
                           QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                                          "WHERE UPPER(TRIM(TABLE_NAME)) = UPPER(TRIM(:NAME)) "
                                          "AND UPPER(TABLE_CATALOG) = UPPER(:CATALOG)"),
                           {{QStringLiteral("NAME"), Sql::Text(name)},
                            {QStringLiteral("CATALOG"), Sql::Text(Session().CurrentDatabase)}});
    } catch (const DatabaseError &) {
        return false;
    }
}

void ExecuteDirect(const QString &sql)
{
    ExecuteDirect(SharedConnection(), sql);
}

void ExecuteDirect(const QSqlDatabase &db, const QString &sql)
{
    Sql::Exec(db, sql);
}

bool VacuumAnalyse(const QSqlDatabase &db, bool withVacuum)
{
    TAdoQuery query = Sql::Open(
        db, QStringLiteral(" SELECT NAME  FROM OS_TABLE, SYS_CATALOG.SYS_CLASS   WHERE trim(BUSINESSTYPE) IN "
                           "('A', 'C', 'D')        AND NAME = RELNAME      AND RELKIND = 'r'  ORDER BY "
                           "BUSINESSTYPE, NAME "));
    // The names go into the commands unquoted: only plain identifiers do.
    QStringList names;
    // Names that fail IsPlainIdentifier are skipped without a message rather than quoted.
    for (query.first(); !query.eof(); query.next()) {
        const QString name = query.value(0).toString().trimmed();
        if (Sql::IsPlainIdentifier(name))
            names.append(name);
    }
    // Every vacuum runs before any analyse, and the first failing command throws and ends the
    // walk.
    if (withVacuum) {
        for (const QString &name : names)
            Sql::Exec(db, QStringLiteral(" vacuum ") + name);
    }
    for (const QString &name : names)
        Sql::Exec(db, QStringLiteral(" analyse ") + name);
    return true;
}

QString PinyinInitials(const QString &text)
{
    if (text.isEmpty())
        return QString();
    if (g_pinyinQuery == nullptr)
        throw DatabaseError(QStringLiteral("拼音字典查询不存在"));
    return PinyinInitials(*g_pinyinQuery, text);
}

QString PinyinInitials(TAdoQuery &pinyinQuery, const QString &text)
{
    if (text.isEmpty())
        return QString();
    if (!pinyinQuery.active()) {
        pinyinQuery.setSql(QStringLiteral("SELECT * FROM T_DICT_HZ"));
        if (!pinyinQuery.open())
            throw DatabaseError(pinyinQuery.lastError());
    }
    // The rows are fetched once; an index over them keeps long texts cheap. It is rebuilt when
    // the query has been opened again since.
    struct Index
    {
        const TAdoQuery *query = nullptr;
        quint64 generation = 0;
        QHash<QString, QString> firstLetters;
    };
    static Index index;
    // One static index serves every call. It is rebuilt when a different query object is passed or
    // the same one reports a new generation, so alternating two queries rebuilds it on each
    // switch.
    if (index.query != &pinyinQuery || index.generation != pinyinQuery.generation()) {
        index = Index{&pinyinQuery, pinyinQuery.generation(), {}};
        const int hz = pinyinQuery.fieldIndex(QStringLiteral("HZ"));
        const int hzpy = pinyinQuery.fieldIndex(QStringLiteral("HZPY"));
        if (hz < 0 || hzpy < 0)
            throw DatabaseError(QStringLiteral("T_DICT_HZ 缺少 HZ 或 HZPY 列"));
        // The filter is switched off for the walk so every row enters the index, then restored;
        // the cursor is left at eof.
        const bool wasFiltered = pinyinQuery.filtered();
        pinyinQuery.setFiltered(false);
        for (pinyinQuery.first(); !pinyinQuery.eof(); pinyinQuery.next()) {
            const QString key = pinyinQuery.value(hz).toString().toUpper();
            // When a character has several rows, the first row read wins.
            if (!index.firstLetters.contains(key))
                index.firstLetters.insert(key, pinyinQuery.value(hzpy).toString().left(1));
        }
        pinyinQuery.setFiltered(wasFiltered);
    }
    QString result;
    // Each character is upper-cased to match the upper-cased keys; a character with no row adds an
    // empty string.
    for (const QChar c : text)
        result += index.firstLetters.value(QString(c).toUpper());
    return result;
}

QString KingbaseHomeFolder(const QString &versionNo)
{
    // On 64-bit Windows the 64-bit registry view is read and its answer returned as it is, with no
    // empty-version check and no fallback folder.
    if (Is64BitWindows()) {
        return ReadRegistryString64(QStringLiteral("HKEY_LOCAL_MACHINE"),
                                    QStringLiteral("SOFTWARE\\Basesoft\\KingbaseES\\") + versionNo,
                                    QStringLiteral("home"));
    }
    if (versionNo.isEmpty())
        return QString();
    QString result;
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    const QString key = QStringLiteral("SOFTWARE\\basesoft\\KingbaseES\\") + versionNo;
    if (Registry::keyExists(root, key)) {
        const std::optional<Registry::Value> home = Registry::readValue(root, key, QStringLiteral("home"));
        // Only text values hold a folder; other kinds count as no value.
        if (home && (home->type == Registry::ValueType::String
                     || home->type == Registry::ValueType::ExpandString))
            result = home->text;
    }
    // On other systems, a missing key, a value that is not text or an empty value all lead to the
    // folder under the application path.
    if (result.isEmpty())
        result = Session().AppPath + QStringLiteral("Kingbase/4.1/bin");
    return result;
}
