#pragma once

#include "common/CommandLine.h"
#include "common/uPublic.h"

#include <QString>

class IProgressSink;

// The server's dump and restore programs ("dumpw", "restorew"), found in the server's program
// folder (KingbaseHomeFolder of the configured version). They get the connection switches of
// the settings; the password reaches them as PGPASSWORD in their environment, which, unlike a
// command line, only the owner of the process can read. They are waited for without a time
// limit (a dump takes as long as the database is large); a sink that answers cancelled() kills
// them.
class TServerPrograms
{
public:
    explicit TServerPrograms(const TDatabaseConfig &config, IProgressSink *progress = nullptr);

    // The program's full path; empty when the server's program folder or the program is missing.
    QString ProgramPath(const QString &name) const;

    // dumpw -h server -p port -U user -f file database
    ProgramOutcome Dump(const QString &dumpFile) const;
    // restorew -h server -p port -U user -c -d database file (into 'database', else the
    // configured one)
    ProgramOutcome Restore(const QString &dumpFile, const QString &database = QString()) const;
    // restorew -l file: whether the restore program can read the dump's table of contents.
    ProgramOutcome List(const QString &dumpFile) const;

private:
    ProgramOutcome Run(const QString &name, const QStringList &arguments) const;

    TDatabaseConfig m_config;
    IProgressSink *m_progress;
};
