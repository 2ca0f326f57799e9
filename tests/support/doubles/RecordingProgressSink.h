#pragma once

#include "common/ProgressSink.h"

#include <QList>
#include <QStringList>

#include <optional>

// The progress sink of the tests: keeps every text and value it was given and can play the
// user who presses Cancel once the gauge reaches a given value.
class RecordingProgressSink final : public IProgressSink
{
public:
    void setText(const QString &text) override { m_texts << text; }
    void setRange(int minimum, int maximum) override
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void setValue(int value) override
    {
        m_values << value;
        if (m_cancelAt && value >= *m_cancelAt)
            m_cancelled = true;
    }
    void processEvents() override { ++m_eventRounds; }
    bool cancelled() const override { return m_cancelled; }

    // Cancel at once, or as soon as a value of at least 'value' arrives.
    void cancel() { m_cancelled = true; }
    void cancelWhenValueReaches(int value) { m_cancelAt = value; }

    const QStringList &texts() const { return m_texts; }
    const QList<int> &values() const { return m_values; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int eventRounds() const { return m_eventRounds; }

private:
    QStringList m_texts;
    QList<int> m_values;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_eventRounds = 0;
    std::optional<int> m_cancelAt;
    bool m_cancelled = false;
};
