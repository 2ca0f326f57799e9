#pragma once

#include "common/ConsolePrompter.h"

#include <QByteArray>
#include <QString>

#include <QList>

#include <cstdio>
#include <utility>

// The one place where ledgerhall-cli writes. A command's results go to standard output, so
// that a script can read them; messages, warnings and errors go to standard error, and so do
// the prompter's messages and questions. Text is written as UTF-8 and flushed at once, so the
// two streams interleave in the order things happened.
class CliPrinter
{
public:
    explicit CliPrinter(std::FILE *out = stdout, std::FILE *err = stderr);

    // One line of a result (the line end is added).
    void result(const QString &line);
    // Bytes of a result exactly as given (scrambled bytes, which are not text).
    void resultBytes(const QByteArray &bytes);
    // One line of a message as it is ("3 rows", "warning: ...").
    void message(const QString &line);
    // A prompt on standard error that the answer follows on the same line.
    void prompt(const QString &text);
    // One line "ledgerhall-cli: text".
    void error(const QString &text);

    // The prompter that the logic classes get: messages as "提示: text" on standard error.
    IPrompter &prompter() { return m_prompter; }

    // A value on one line of a terminal: tab, line ends and backslash as \t \n \r \\, other
    // control characters as \xNN, so a value can neither break a line nor hide in one.
    static QString printable(const QString &value);

    // Rows of a help text in two columns: the terms padded to the widest one, the texts
    // wrapped at word boundaries so that no line passes kHelpWidth characters.
    static constexpr qsizetype kHelpWidth = 100;
    static QString table(const QList<std::pair<QString, QString>> &rows);

private:
    static void write(std::FILE *stream, const QByteArray &bytes);

    std::FILE *m_out;
    std::FILE *m_err;
    ConsolePrompter m_prompter;
};
