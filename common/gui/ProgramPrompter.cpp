#include "ProgramPrompter.h"

#include "MessageBoxPrompter.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

void printLine(const QString &caption, const QString &text)
{
    const QByteArray line = (caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

std::unique_ptr<IPrompter> MakeProgramPrompter(QWidget *owner)
{
    if (qEnvironmentVariable("MARROWFIELD_PROMPTER") == QLatin1String("stderr")) {
        const bool answer = qEnvironmentVariable("MARROWFIELD_PROMPTER_ANSWER") == QLatin1String("yes");
        return std::make_unique<StderrPrompter>(answer);
    }
    return std::make_unique<MessageBoxPrompter>(owner);
}

void StderrPrompter::ShowInfo(const QString &text, const QString &caption)
{
    printLine(caption, text);
}

bool StderrPrompter::AskConfirm(const QString &text, bool yesNo, const QString &caption)
{
    printLine(caption, text + (yesNo ? QStringLiteral(" [是/否]") : QStringLiteral(" [确定/取消]")));
    return m_answer;
}

void StderrPrompter::ShowText(const QString &text)
{
    printLine(QGuiApplication::applicationDisplayName(), text);
}
