#pragma once

#include "backup/TableCounts.h"
#include "common/uPublic.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

class IProgressSink;

// A backup proved by restoring it: the dump is listed by the restore program, restored into a
// scratch database of the same server, and the row count of every business table there is
// held to the count stored in the backup when it was made. The scratch database is dropped
// afterwards. Making it needs the right to create databases (CREATEDB) for the configured role.
struct TVerifyRow
{
    QString table;
    qint64 backedUp = 0;
    qint64 restored = -1; // -1: the restored copy lacks the table
    bool agrees() const { return backedUp == restored; }
};

struct TVerifyReport
{
    bool ok = false;     // every table agrees and nothing failed
    QString error;       // why the verification could not be done; empty when it was done
    QList<TVerifyRow> rows;

    // One line per table ("表名  备份时  恢复后  结果") for the terminal and the message box.
    QString Table() const;
};

// Verifies the backup file. 'db' is a connection to the configured database, used to create
// and drop the scratch database. Never throws.
TVerifyReport VerifyBackup(const QString &backupFile, const TDatabaseConfig &config, const QString &archivePassword,
                           const QSqlDatabase &db, IProgressSink *progress = nullptr);

// The same for a folder the backup is already unpacked in (its ".bf" and counts file).
TVerifyReport VerifyUnpackedBackup(const QString &folder, const TDatabaseConfig &config, const QSqlDatabase &db,
                                   IProgressSink *progress = nullptr);

// The dump file of an unpacked backup: the last "*.bf" of the folder in name order, or empty.
QString FindDumpFile(const QString &folder);
