/*
 * Drives both ends of a channel through their life, in one thread and across several. Values come
 * out in the order one sender queued them, a channel without senders drains before it reports
 * closed, and a send without a receiver hands its value back. An end is dropped early by moving it
 * into a short-lived local, since the bound names themselves live until their scope ends.
 */
#include "platform/channel.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/thread.hpp"

namespace gw::platform {
namespace {

template <class T>
bool empty(const Received<T>& r) {
    return std::holds_alternative<ChannelEmpty>(r);
}
template <class T>
bool closed(const Received<T>& r) {
    return std::holds_alternative<ChannelClosed>(r);
}

TEST(Channel, TellsWaitingFromAValueFromClosed) {
    auto [tx, rx] = make_channel<std::string>();
    EXPECT_TRUE(empty(rx.try_receive()));
    EXPECT_EQ(tx.send("one"), std::nullopt);
    EXPECT_EQ(tx.send("two"), std::nullopt);
    {
        const Sender<std::string> copy = tx;  // a second sender keeps it open
        // Both locals die at the closing brace and tx is left moved-from, so no sender remains.
        // The two queued strings must still come out before the channel reports closed.
        Sender<std::string> gone = std::move(tx);
    }
    EXPECT_EQ(std::get<std::string>(rx.try_receive()), "one");
    EXPECT_EQ(std::get<std::string>(rx.receive()), "two");
    EXPECT_TRUE(closed(rx.try_receive()));
    EXPECT_TRUE(closed(rx.receive()));
}

TEST(Channel, ASendWithoutReceiverGivesTheValueBackAndQueuedValuesDieWithTheReceiver) {
    auto queued = std::make_shared<int>(1);
    // The weak pointer does not keep the value alive, so it expires only if destroying the
    // receiver also destroys what was still queued.
    std::weak_ptr<int> watch = queued;
    auto [tx, rx] = make_channel<std::shared_ptr<int>>();
    EXPECT_EQ(tx.send(std::move(queued)), std::nullopt);
    { auto dropped = std::move(rx); }
    EXPECT_TRUE(watch.expired());
    const std::optional<std::shared_ptr<int>> back = tx.send(std::make_shared<int>(7));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(**back, 7);
}

// Values cross from threads started by the platform; the receiver sees each
// exactly once and then the channel closed, also through a channel of one
// slot, whose senders wait their turn (no value lost to a missed wake-up).
TEST(Channel, CarriesValuesFromDetachedThreadsUntilTheLastSenderGoes) {
    for (const std::optional<std::size_t> capacity : {std::optional<std::size_t>{}, std::optional<std::size_t>{1}}) {
        SCOPED_TRACE(capacity ? "one slot" : "unbounded");
        auto [tx, rx] = make_channel<int>(capacity);
        constexpr int THREADS = 4, EACH = 200;
        for (int t = 0; t < THREADS; ++t)
            ASSERT_TRUE(spawn_detached("gw-chan-test", [s = tx, t]() mutable {
                for (int i = 0; i < EACH; ++i) (void)s.send(t * EACH + i);
            }));
        { auto last = std::move(tx); }
        // Values run from 0 to 799: thread 3 sends 3 * 200 + 199 = 799 last. A lost value leaves a
        // 0 in its slot and a repeated one a 2, so counting the ones finds both.
        std::vector<int> seen(THREADS * EACH, 0);
        for (;;) {
            // This waits for as long as a sender lives, which is why the test's own tx had to go
            // before the loop.
            Received<int> r = rx.receive();
            if (closed(r)) break;
            ++seen.at(static_cast<std::size_t>(std::get<int>(r)));
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), THREADS * EACH);
    }
}

// A full channel holds its sender until the receiver takes a value; the
// receiver's look never waits, full or empty.
TEST(BoundedChannel, ASendToAFullChannelWaitsUntilTheReceiverTakesOne) {
    auto [tx, rx] = make_channel<int>(2);
    EXPECT_EQ(tx.send(1), std::nullopt);
    EXPECT_EQ(tx.send(2), std::nullopt);
    std::atomic<bool> sent{false};
    std::thread sender([&, s = std::move(tx)]() mutable {
        EXPECT_EQ(s.send(3), std::nullopt);
        sent = true;
    });
    // The pause gives the sender time to reach its third send. If the thread starts late, sent is
    // still false, so slowness cannot fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(sent.load());
    EXPECT_EQ(std::get<int>(rx.try_receive()), 1);
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(std::get<int>(rx.try_receive()), 2);
    EXPECT_EQ(std::get<int>(rx.try_receive()), 3);
    EXPECT_TRUE(closed(rx.try_receive()));
}

TEST(BoundedChannel, AWaitingSenderGetsItsValueBackWhenTheReceiverGoes) {
    auto [tx, rx] = make_channel<std::string>(1);
    EXPECT_EQ(tx.send("kept"), std::nullopt);
    std::optional<std::string> back;
    std::thread sender([&, s = std::move(tx)]() mutable { back = s.send("waiting"); });
    // Either order gives the same result: a send that begins after the receiver has gone gets its
    // value back as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    { auto gone = std::move(rx); }
    sender.join();
    EXPECT_EQ(back, std::optional<std::string>("waiting"));
}

TEST(SpawnDetached, RunsTheBodyOnAThreadOfTheGivenName) {
    auto [tx, rx] = make_channel<std::string>();
    ASSERT_TRUE(spawn_detached("level-load", [s = std::move(tx)]() mutable {
        char buffer[64] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        (void)s.send(buffer);
    }));
    // The thread is detached and cannot be joined, so this receive is what waits for the body to
    // run.
    EXPECT_EQ(std::get<std::string>(rx.receive()), "level-load");
}

}  // namespace
}  // namespace gw::platform
