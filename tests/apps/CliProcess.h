#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <initializer_list>

#include <gtest/gtest.h>

// What one run of ledgerhall-cli left: its exit code and both streams, apart.
struct CliOutcome
{
    int exitCode = -1;
    QByteArray outBytes;
    QString out;
    QString err;
};

// The environment of a run: the caller's, without a login password that could leak in.
inline QProcessEnvironment CliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MARROWFIELD_PASSWORD"));
    env.remove(QStringLiteral("MARROWFIELD_DB_PASSWORD"));
    return env;
}

// Runs the built ledgerhall-cli with the arguments, the bytes on its standard input and the
// environment; waits for it to end.
inline CliOutcome RunCli(const QStringList &arguments, const QByteArray &input = {},
                         const QProcessEnvironment &env = CliEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MARROWFIELD_BINARY_DIR "/bin/ledgerhall-cli"), arguments);
    CliOutcome outcome;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "ledgerhall-cli did not start";
        return outcome;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "ledgerhall-cli did not end";
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.outBytes = process.readAllStandardOutput();
    outcome.out = QString::fromUtf8(outcome.outBytes);
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// For failure messages: the command line and what the program said.
inline std::string Describe(const QStringList &arguments, const CliOutcome &outcome)
{
    const QString text = arguments.join(QLatin1Char(' ')) + QStringLiteral("\n-- stdout:\n")
        + outcome.out + QStringLiteral("-- stderr:\n") + outcome.err;
    return text.toStdString();
}

// Arguments written as UTF-8 literals, for tables of cases.
inline QStringList Args(std::initializer_list<const char *> parts)
{
    QStringList arguments;
    for (const char *part : parts)
        arguments << QString::fromUtf8(part);
    return arguments;
}

// Whole files for the cases: written with their folder, read back (empty when missing).
inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
