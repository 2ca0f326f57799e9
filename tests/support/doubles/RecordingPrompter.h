#pragma once

#include "common/Prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// The prompter of the tests: records every message and question with its texts and answers
// questions from a queue of prepared answers, then with the default answer.
class RecordingPrompter final : public IPrompter
{
public:
    enum class Kind { Info, Confirm, Text };

    struct Entry
    {
        Kind kind = Kind::Info;
        QString text;
        QString caption; // empty for ShowText
        bool yesNo = false;  // AskConfirm only
        bool answer = false; // AskConfirm only: what was answered
    };

    explicit RecordingPrompter(bool defaultAnswer = false) : m_defaultAnswer(defaultAnswer) {}

    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    void ShowInfo(const QString &text, const QString &caption) override;
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override;
    void ShowText(const QString &text) override;

    // The next question gets this answer; several calls queue up in order.
    void setNextAnswer(bool answer) { m_answers.enqueue(answer); }
    void setDefaultAnswer(bool answer) { m_defaultAnswer = answer; }

    const QList<Entry> &entries() const { return m_entries; }
    // The texts of everything said and asked, in order.
    QStringList texts() const;
    const Entry &last() const { return m_entries.last(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }

private:
    QList<Entry> m_entries;
    QQueue<bool> m_answers;
    bool m_defaultAnswer;
};
