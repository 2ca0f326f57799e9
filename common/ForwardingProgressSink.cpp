/*
 * Keeps the last text, range and value a job reported and emits a signal only when one changes.
 * restart clears them between jobs, and cancellation is read from the shared token.
 */
#include "common/ForwardingProgressSink.h"

#include "common/CancelToken.h"

TForwardingProgressSink::TForwardingProgressSink(const TCancelToken &token, QObject *parent)
    : QObject(parent), m_token(token)
{
}

void TForwardingProgressSink::setText(const QString &text)
{
    // Empty optionals never compare equal to a value, so the first report after construction or
    // restart is always sent.
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged(text);
}

void TForwardingProgressSink::setRange(int minimum, int maximum)
{
    if (m_range == std::pair(minimum, maximum))
        return;
    m_range = std::pair(minimum, maximum);
    Q_EMIT rangeChanged(minimum, maximum);
}

void TForwardingProgressSink::setValue(int value)
{
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

bool TForwardingProgressSink::cancelled() const
{
    return m_token.cancelled();
}

// Without this, a new job starting with the same value as the last one would never show it.
void TForwardingProgressSink::restart()
{
    m_text.reset();
    m_range.reset();
    m_value.reset();
}
