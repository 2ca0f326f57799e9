/*
 * Puts the prompter interface onto two C streams. Each message is one UTF-8 write through print,
 * which flushes at once. AskConfirm writes the question with its choices, then answers from the
 * stored default or reads one line of input; which of the two is fixed in the constructor, so a
 * prompter built for a script never blocks on input.
 */
#include "common/ConsolePrompter.h"

#include <QByteArray>
#include <QCoreApplication>

#include <unistd.h>

// With interactive below zero, a null input stream counts as not a terminal, so isatty is never
// asked about it.
ConsolePrompter::ConsolePrompter(bool defaultAnswer, std::FILE *out, std::FILE *in,
                                 int interactive)
    : m_defaultAnswer(defaultAnswer)
    , m_out(out)
    , m_in(in)
    , m_interactive(interactive < 0 ? (in != nullptr && isatty(fileno(in)) == 1) : interactive == 1)
{
}

void ConsolePrompter::print(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
    // The flush lets a question that has no newline appear before fgetc waits for the answer.
    std::fflush(m_out);
}

void ConsolePrompter::ShowInfo(const QString &text, const QString &caption)
{
    print(caption + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

void ConsolePrompter::ShowText(const QString &text)
{
    const QString title = QCoreApplication::applicationName();
    print((title.isEmpty() ? text : title + QStringLiteral(": ") + text) + QLatin1Char('\n'));
}

bool ConsolePrompter::AskConfirm(const QString &text, bool yesNo, const QString &caption)
{
    const QString choices = yesNo ? QStringLiteral(" [y/N] ") : QStringLiteral(" [ok/Cancel] ");
    print(caption + QStringLiteral(": ") + text + choices);
    const QString yes = yesNo ? QStringLiteral("yes") : QStringLiteral("ok");
    const QString no = yesNo ? QStringLiteral("no") : QStringLiteral("cancel");
    if (!m_interactive) {
        print((m_defaultAnswer ? yes : no) + QLatin1Char('\n'));
        return m_defaultAnswer;
    }
    QByteArray line;
    // Reads up to the newline or the end of input; an input that ends at once gives an empty
    // answer, which is No or Cancel.
    for (int c = std::fgetc(m_in); c != EOF && c != '\n'; c = std::fgetc(m_in))
        line.append(static_cast<char>(c));
    const QString answer = QString::fromUtf8(line).trimmed().toLower();
    if (yesNo)
        return answer == QLatin1String("y") || answer == QLatin1String("yes")
            || answer == QStringLiteral("是");
    return answer == QLatin1String("o") || answer == QLatin1String("ok")
        || answer == QStringLiteral("确定");
}
