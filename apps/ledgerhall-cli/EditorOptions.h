#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>

// Option values the editor commands share.

// "yes"/"no" (also 1/0, true/false); nothing for anything else.
std::optional<bool> YesNoValue(const QString &text);

// A value option "--NAME VALUE" with its help.
inline QCommandLineOption ValueOption(const char *name, const char *valueName, const char *description)
{
    return QCommandLineOption(QLatin1String(name), QString::fromUtf8(description), QLatin1String(valueName));
}

inline QString YesNoText(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }
