#pragma once

#include <QSqlDatabase>
#include <QString>

class TAdoQuery;

// The one connection every window works through, opened by the data module (uDMMain.h).
inline constexpr char kSharedConnectionName[] = "ADOConParty";
QSqlDatabase SharedConnection();

// The pinyin query of the data module ("SELECT * FROM T_DICT_HZ"); null while there is none.
TAdoQuery *SharedPinyinQuery();
void RegisterPinyinQuery(TAdoQuery *query);

// Closes the query, clears and switches off its filter, sets the text (untrimmed) and opens it.
// Answers the record count, or -1 when the query has no open connection, the text is blank or
// anything fails (the error stays in query.lastError(), nothing is shown). A blank text leaves
// the query untouched.
int OpenQuery(TAdoQuery &query, const QString &sql);

// Closes the query, sets the text and runs it. False when the query has no open connection, the
// text is blank or the statement fails; nothing is shown.
bool ExecSql(TAdoQuery &query, const QString &sql);

// True when the database's table list holds a table whose trimmed name equals the trimmed
// name (letters compared without regard to case) in the catalog Session().CurrentDatabase.
// False on any error.
bool TableExists(const QString &name);
bool TableExists(const QSqlDatabase &db, const QString &name);

// Runs the text as a command and discards any rows. Errors rise as DatabaseError.
void ExecuteDirect(const QString &sql);
void ExecuteDirect(const QSqlDatabase &db, const QString &sql);

// Vacuums (when asked) and then analyses every business table (types A, C, D) of the metadata
// that exists on the server. Answers true; errors rise as DatabaseError.
bool VacuumAnalyse(const QSqlDatabase &db, bool withVacuum);

// The first letters of the pinyin of each character, looked up in T_DICT_HZ through the
// shared pinyin query (opened on first use and left open). A character without a row adds
// nothing. Errors rise as DatabaseError.
QString PinyinInitials(const QString &text);
QString PinyinInitials(TAdoQuery &pinyinQuery, const QString &text);

// The database server's program folder for the version ("6.1"), from the registry layer.
QString KingbaseHomeFolder(const QString &versionNo);
