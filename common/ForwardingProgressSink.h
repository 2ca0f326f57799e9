#pragma once

#include "common/ProgressSink.h"

#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class TCancelToken;

// The progress sink a worker's job writes to from its own thread. Every change becomes a signal;
// a receiver on the window thread gets it queued, in order, so the job never touches a widget.
// A value or text equal to the last one is not sent again (the archive code reports after every
// block). cancelled() answers from the token the window thread sets.
class TForwardingProgressSink final : public QObject, public IProgressSink
{
    Q_OBJECT

public:
    explicit TForwardingProgressSink(const TCancelToken &token, QObject *parent = nullptr);

    void setText(const QString &text) override;
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    bool cancelled() const override;

    // Forgets the last text, range and value, so that the next job's first ones are sent.
    void restart();

Q_SIGNALS:
    void textChanged(const QString &text);
    void rangeChanged(int minimum, int maximum);
    void valueChanged(int value);

private:
    const TCancelToken &m_token;
    // Touched only by the thread that reports, one job at a time.
    std::optional<QString> m_text;
    std::optional<std::pair<int, int>> m_range;
    std::optional<int> m_value;
};
