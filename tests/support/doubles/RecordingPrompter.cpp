/*
 * Records each message and question of the prompter double in order; questions take their answer
 * from the prepared queue while it lasts, then from the default.
 */
#include "tests/support/doubles/RecordingPrompter.h"

void RecordingPrompter::ShowInfo(const QString &text, const QString &caption)
{
    m_entries.append({Kind::Info, text, caption, false, false});
}

bool RecordingPrompter::AskConfirm(const QString &text, bool yesNo, const QString &caption)
{
    // Each question uses up one queued answer, so with three answers set and four questions asked,
    // the fourth question gets the default.
    const bool answer = m_answers.isEmpty() ? m_defaultAnswer : m_answers.dequeue();
    m_entries.append({Kind::Confirm, text, caption, yesNo, answer});
    return answer;
}

void RecordingPrompter::ShowText(const QString &text)
{
    m_entries.append({Kind::Text, text, QString(), false, false});
}

QStringList RecordingPrompter::texts() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.text;
    return out;
}
