#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

// Hands items from one thread to another in order, holding at most 'capacity' units of weight
// (an item heavier than that still passes alone, and an item of no weight never waits), so a
// producer that runs ahead waits instead of filling memory. The taker may stop the queue: a producer waiting for room, and every later
// put, then learns that nobody takes any more.
template <typename T>
class TBoundedQueue
{
public:
    explicit TBoundedQueue(qsizetype capacity) : m_capacity(capacity) {}

    // Waits for room; false when the queue has been stopped (the item is dropped).
    bool put(T item, qsizetype weight)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_stopped || weight == 0 || m_held == 0 || m_held + weight <= m_capacity; });
        if (m_stopped)
            return false;
        m_items.emplace_back(std::move(item), weight);
        m_held += weight;
        m_ready.notify_one();
        return true;
    }

    // Waits for the next item; the producer must end with an item the taker stops at.
    T take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_items.empty(); });
        auto [item, weight] = std::move(m_items.front());
        m_items.pop_front();
        m_held -= weight;
        m_room.notify_one();
        return std::move(item);
    }

    // The taker gives up: what is held is dropped and every put answers false from now on.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_items.clear();
        m_held = 0;
        m_room.notify_all();
    }

private:
    const qsizetype m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<std::pair<T, qsizetype>> m_items;
    qsizetype m_held = 0;
    bool m_stopped = false;
};
