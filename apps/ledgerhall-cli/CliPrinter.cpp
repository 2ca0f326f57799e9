/*
 * Writes a command's results to one stream and its messages, prompts and errors to another,
 * encoding each call as UTF-8 and flushing it at once so both streams keep the order of the calls.
 * The prompter is built on the error stream, so its output joins the messages. Two static helpers
 * format text: printable escapes control characters in a value, and table lays out help rows in
 * two columns.
 */
#include "apps/ledgerhall-cli/CliPrinter.h"

#include <QRegularExpression>

#include <algorithm>

CliPrinter::CliPrinter(std::FILE *out, std::FILE *err)
    : m_out(out)
    , m_err(err)
    , m_prompter(false, err)
{
}

// The flush after every write keeps a prompt on standard error visible before the program blocks
// reading the answer.
void CliPrinter::write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void CliPrinter::result(const QString &line)
{
    write(m_out, (line + QLatin1Char('\n')).toUtf8());
}

void CliPrinter::resultBytes(const QByteArray &bytes)
{
    write(m_out, bytes);
}

void CliPrinter::message(const QString &line)
{
    write(m_err, (line + QLatin1Char('\n')).toUtf8());
}

void CliPrinter::prompt(const QString &text)
{
    write(m_err, text.toUtf8());
}

void CliPrinter::error(const QString &text)
{
    message(QStringLiteral("ledgerhall-cli: ") + text);
}

// Example: "a<TAB>b" followed by the character 0x01 becomes "a\tb\x01"; characters from 0x20 up,
// apart from 0x7F, pass unchanged.
QString CliPrinter::printable(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Example: with a widest term of 11 characters the indent is 2+11+2 = 15 and the text width 100-15
// = 85; the width never drops below 20, however wide the terms.
QString CliPrinter::table(const QList<std::pair<QString, QString>> &rows)
{
    qsizetype termWidth = 0;
    for (const auto &row : rows)
        termWidth = std::max(termWidth, row.first.size());
    const qsizetype indent = 2 + termWidth + 2;
    const qsizetype textWidth = std::max<qsizetype>(kHelpWidth - indent, 20);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out;
    for (const auto &row : rows) {
        QString line = QStringLiteral("  ") + row.first.leftJustified(termWidth + 2);
        qsizetype used = 0;
        for (const QString &word : row.second.split(blanks, Qt::SkipEmptyParts)) {
            // A break happens only after the line already holds a word, so a single word longer
            // than textWidth still goes on a line of its own.
            if (used > 0 && used + 1 + word.size() > textWidth) {
                out += line + QLatin1Char('\n');
                line = QString(indent, QLatin1Char(' '));
                used = 0;
            }
            if (used > 0) {
                line += QLatin1Char(' ');
                ++used;
            }
            line += word;
            used += word.size();
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}
