#pragma once

#include "common/ProgressSink.h"

#include <QtGlobal>

// Packing and unpacking report the share of the work done as a percentage (gauge 0 to 100) and
// stop when the sink answers cancelled(). Between blocks they call step(); the sink hears of a
// new value only when the whole percent changes, and gets processEvents() every time (a window
// on the working thread keeps painting).
class ArchiveProgress
{
public:
    explicit ArchiveProgress(IProgressSink *sink) : m_sink(sink) {}

    void start()
    {
        if (m_sink == nullptr)
            return;
        m_sink->setRange(0, 100);
        m_sink->setValue(0);
        m_percent = 0;
    }

    // done of total, placed between the percentages from and to (a pass of several). False
    // when the work is to stop.
    bool step(qint64 done, qint64 total, int from = 0, int to = 100)
    {
        if (m_sink == nullptr)
            return true;
        const int percent = total <= 0
            ? to
            : from + int((to - from) * (double(qBound<qint64>(0, done, total)) / double(total)));
        if (percent != m_percent) {
            m_percent = percent;
            m_sink->setValue(percent);
        }
        m_sink->processEvents();
        return !m_sink->cancelled();
    }

    bool cancelled() const { return m_sink != nullptr && m_sink->cancelled(); }

private:
    IProgressSink *m_sink;
    int m_percent = -1;
};
