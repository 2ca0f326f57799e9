// The hand-over between the receive's reading thread and its writer: order, the bound on what
// waits, and a taker that gives up while the producer waits for room.
#include "packages/receive/BoundedQueue.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(BoundedQueue, ItemsArriveInOrderAcrossThreadsThroughASmallBound)
{
    TBoundedQueue<int> queue(3);
    constexpr int kItems = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i)
            ASSERT_TRUE(queue.put(i, 1 + i % 3));
        queue.put(-1, 0);
    });
    std::vector<int> taken;
    for (int item = queue.take(); item >= 0; item = queue.take())
        taken.push_back(item);
    producer.join();
    ASSERT_EQ(int(taken.size()), kItems);
    for (int i = 0; i < kItems; ++i)
        ASSERT_EQ(taken[size_t(i)], i);
}

TEST(BoundedQueue, AnItemHeavierThanTheBoundPassesAloneAndWeightlessOnesNeverWait)
{
    TBoundedQueue<int> queue(4);
    EXPECT_TRUE(queue.put(1, 100)); // alone in an empty queue
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(queue.put(2, 0)); // markers beside a full queue
    EXPECT_EQ(queue.take(), 1);
    EXPECT_EQ(queue.take(), 2);
}

TEST(BoundedQueue, StoppingReleasesAProducerWaitingForRoomAndRefusesLaterItems)
{
    TBoundedQueue<int> queue(2);
    ASSERT_TRUE(queue.put(1, 2));
    std::atomic<int> answer{-1};
    std::thread producer([&] { answer = queue.put(2, 1) ? 1 : 0; }); // waits: the queue is full
    queue.stop();
    producer.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(queue.put(3, 0));
}
