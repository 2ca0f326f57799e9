#pragma once

#include <atomic>

// A request to stop that crosses threads: the window thread asks (the progress window's cancel
// button), the worker's job polls between its steps. Asking twice is harmless; a token is not
// reset while its job runs.
class TCancelToken
{
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // For the next job only.
    void reset() { m_cancelled.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};
