/*
 * Each public call names a program and its switches and passes them to Run. Run finds the program
 * in the server's program folder, builds its environment, and runs it with the progress sink. When
 * the folder or the program is missing, Run returns a default-constructed ProgramOutcome and
 * starts nothing.
 */
#include "backup/ServerPrograms.h"

#include "common/QueryHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

TServerPrograms::TServerPrograms(const TDatabaseConfig &config, IProgressSink *progress)
    : m_config(config), m_progress(progress)
{
}

QString TServerPrograms::ProgramPath(const QString &name) const
{
    const QString folder = KingbaseHomeFolder(m_config.KBVersionNo);
    if (folder.isEmpty())
        return QString();
    // A path that names a folder, a file without execute permission, or anything in a folder that
    // does not exist counts as missing.
    const QFileInfo program(QDir(folder).filePath(name));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
}

ProgramOutcome TServerPrograms::Dump(const QString &dumpFile) const
{
    return Run(QStringLiteral("dumpw"),
               {QStringLiteral("-h"), m_config.ServerName, QStringLiteral("-p"), m_config.Port,
                QStringLiteral("-U"), m_config.LogId, QStringLiteral("-f"), dumpFile, m_config.Database});
}

ProgramOutcome TServerPrograms::Restore(const QString &dumpFile, const QString &database) const
{
    // An empty 'database' falls back to the configured one, so a restore into another database
    // differs only in this one argument.
    return Run(QStringLiteral("restorew"),
               {QStringLiteral("-h"), m_config.ServerName, QStringLiteral("-p"), m_config.Port,
                QStringLiteral("-U"), m_config.LogId, QStringLiteral("-c"), QStringLiteral("-d"),
                database.isEmpty() ? m_config.Database : database, dumpFile});
}

ProgramOutcome TServerPrograms::List(const QString &dumpFile) const
{
    // Only the dump file is passed here, with no connection switches.
    return Run(QStringLiteral("restorew"), {QStringLiteral("-l"), dumpFile});
}

ProgramOutcome TServerPrograms::Run(const QString &name, const QStringList &arguments) const
{
    const QString program = ProgramPath(name);
    if (program.isEmpty())
        return {};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Dropping PGPASSFILE keeps a password file named in the user's environment away from the
    // child; the configured password is set just after.
    environment.remove(QStringLiteral("PGPASSFILE"));
    environment.insert(QStringLiteral("PGPASSWORD"), m_config.Password);
    return RunProgramWithLimits(program, arguments, environment, ProgramLimits{{}, m_progress});
}
