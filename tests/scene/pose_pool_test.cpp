// The pose pool reads GW_POSE_THREADS once per process; CTest runs this file's
// suites under several values, and GW_TEST_POSE_WORKERS then says how many
// workers to expect ("fallback": the processor count's share).
#include "scene/pose_pool.hpp"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "platform/thread.hpp"
#include "support/core/allocation_count.hpp"

namespace gw::scene {
namespace {

// One counter per index, and the highest slot seen.
struct Tally {
    explicit Tally(std::uint64_t count) : calls(count) {}
    std::vector<std::atomic<std::uint32_t>> calls;
    std::atomic<std::uint64_t> max_slot{0};
    void operator()(std::uint64_t index, std::uint64_t slot) {
        calls[index].fetch_add(1);
        std::uint64_t seen = max_slot.load();
        while (slot > seen && !max_slot.compare_exchange_weak(seen, slot)) {}
    }
    // Every index called exactly `runs` times.
    ::testing::AssertionResult each_called(std::uint32_t runs) const {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].load() != runs)
                return ::testing::AssertionFailure() << "index " << i << " called " << calls[i].load() << " times";
        return ::testing::AssertionSuccess();
    }
};

std::string thread_name() {
    char buffer[32] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return "?";
    return buffer;
}

TEST(PosePool, CountsBelowTwoRunOnTheCallerAlone) {
    for (const std::uint64_t count : {0u, 1u}) {
        SCOPED_TRACE(count);
        std::vector<std::uint64_t> slots;
        std::vector<std::thread::id> threads;
        auto job = [&](std::uint64_t index, std::uint64_t slot) {
            EXPECT_EQ(index, 0u);
            slots.push_back(slot);
            threads.push_back(std::this_thread::get_id());
        };
        PosePool::run(count, job);
        EXPECT_EQ(slots, std::vector<std::uint64_t>(count, 0));
        EXPECT_EQ(threads, std::vector<std::thread::id>(count, std::this_thread::get_id()));
    }
}

TEST(PosePool, CallsEveryIndexExactlyOnceOnKnownSlots) {
    struct Row {
        std::uint64_t count;
        std::uint32_t runs;
    };
    const Row rows[] = {{2, 2000}, {3, 1000}, {64, 1000}, {100000, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        Tally tally(row.count);
        for (std::uint32_t run = 1; run <= row.runs; ++run) {
            PosePool::run(row.count, tally);
            ASSERT_TRUE(tally.each_called(run)) << "run " << run;
        }
        EXPECT_LE(tally.max_slot.load(), PosePool::workers());
    }
}

// Waits, for a minute at most, until `done` reaches `target`; the limit only
// turns a pool that never hands out the rest into a failure instead of a hang.
bool wait_for(const std::atomic<std::uint64_t>& done, std::uint64_t target) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (done.load() < target)
        if (std::chrono::steady_clock::now() > limit) return false;
    return true;
}

// Job A is small enough that the caller usually finishes it before a worker
// wakes, so the workers often arrive late. Job B cannot end until the workers
// have run all but the caller's index: a worker that arrived late for A must
// join B, and neither may call the other's function.
TEST(PosePool, BackToBackJobsStayApartAndLateWorkersJoinTheLatest) {
    if (PosePool::workers() == 0) GTEST_SKIP() << "no pose workers in this process (GW_POSE_THREADS)";
    constexpr std::uint64_t B_COUNT = 16;
    constexpr std::uint32_t ROUNDS = 300;
    Tally a(2);
    struct JobB {
        Tally tally{B_COUNT};
        std::atomic<std::uint64_t> done{0};
        std::atomic<bool> stuck{false};
        std::vector<std::string> names = std::vector<std::string>(4);  // by slot, as the worker saw it
        std::mutex names_lock;
        void operator()(std::uint64_t index, std::uint64_t slot) {
            if (slot == 0) {
                if (!wait_for(done, B_COUNT - 1)) stuck.store(true);
            } else {
                const std::lock_guard lock(names_lock);
                if (slot < names.size()) names[slot] = thread_name();
            }
            tally(index, slot);
            done.fetch_add(1);
        }
    } b;
    for (std::uint32_t round = 1; round <= ROUNDS; ++round) {
        PosePool::run(2, a);
        ASSERT_TRUE(a.each_called(round)) << "round " << round;
        b.done.store(0);
        PosePool::run(B_COUNT, b);
        ASSERT_FALSE(b.stuck.load()) << "round " << round << ": the workers left the caller alone";
        ASSERT_TRUE(b.tally.each_called(round)) << "round " << round;
        ASSERT_TRUE(a.each_called(round)) << "round " << round << ": job A called after it returned";
    }
    EXPECT_GE(b.tally.max_slot.load(), 1u);
    EXPECT_LE(b.tally.max_slot.load(), PosePool::workers());
    for (std::uint64_t slot = 1; slot < b.names.size(); ++slot) {
        if (!b.names[slot].empty()) {
            EXPECT_EQ(b.names[slot], "gw-pose-" + std::to_string(slot));
        }
    }
}

// Wake-ups sent ahead of jobs, from the caller and from another thread at
// once, some finding the workers asleep (after a rest longer than their
// watch) and some awake: every index still runs exactly once.
TEST(PosePool, WakeUpsFromAnyThreadLoseNoIndex) {
    constexpr std::uint32_t ROUNDS = 400;
    Tally tally(24);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) {
            PosePool::wake();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    for (std::uint32_t round = 1; round <= ROUNDS; ++round) {
        if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (round % 3 == 0) PosePool::wake();
        PosePool::run(24, tally);
        ASSERT_TRUE(tally.each_called(round)) << "round " << round;
    }
    stop.store(true);
    other.join();
    EXPECT_LE(tally.max_slot.load(), PosePool::workers());
}

// The process's CPU time while nothing is asked of the pool.
std::chrono::nanoseconds process_cpu_time() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// After a job and a wake-up, the workers watch for a job a short while and
// then sleep: a pool left alone must not keep its workers' processors busy.
TEST(PosePool, AnIdlePoolStopsWatching) {
    if (PosePool::workers() == 0) GTEST_SKIP() << "no pose workers in this process (GW_POSE_THREADS)";
    Tally tally(64);
    PosePool::run(64, tally);
    PosePool::wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::chrono::nanoseconds before = process_cpu_time();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::chrono::nanoseconds used = process_cpu_time() - before;
    // Workers still watching would use their whole 200 ms each.
    EXPECT_LT(used, std::chrono::milliseconds(40)) << "the workers kept watching for a job";
    EXPECT_TRUE(tally.each_called(1));
}

// What the CTest entry set GW_POSE_THREADS to decides the count; without an
// expectation, the count still follows the variable the way it reads.
TEST(PosePoolWorkers, FollowTheSwitchReadAtStart) {
    const std::optional<std::size_t> processors = platform::available_processors();
    std::uint64_t expected = pose_worker_count(switch_text("GW_POSE_THREADS"), processors);
    if (const char* e = std::getenv("GW_TEST_POSE_WORKERS"))
        expected = std::string_view(e) == "fallback" ? pose_worker_count(std::nullopt, processors)
                                                     : std::strtoull(e, nullptr, 10);
    EXPECT_EQ(PosePool::workers(), expected);
}

TEST(PosePool, RunsMakeNoAllocation) {
    if (!test::count_allocations()) GTEST_SKIP() << "allocations are counted only in a build with a sanitizer";
    Tally tally(64);
    PosePool::run(64, tally);  // starts the pool
    const std::uint64_t before = test::allocations_so_far();
    for (int run = 0; run < 100; ++run) PosePool::run(64, tally);
    EXPECT_EQ(test::allocations_so_far(), before);
    EXPECT_TRUE(tally.each_called(101));
}

TEST(PoseWorkerCount, TakesTheSwitchOrASixthOfTheProcessorsAtMostThree) {
    struct Row {
        std::optional<std::string_view> value;
        std::optional<std::size_t> processors;
        std::uint64_t workers;
    };
    const Row rows[] = {
        {"0", 24, 0},
        {"1", 0, 1},
        {"3", 0, 3},
        {"8", 0, 3},
        {"+2", 0, 2},
        {"0002", 0, 2},
        {"18446744073709551615", 0, 3},
        // Not a number: the processors' share.
        {"-1", 12, 2},
        {"abc", 12, 2},
        {" 2", 12, 2},
        {"2 ", 12, 2},
        {"", 12, 2},
        {"+", 12, 2},
        {"++1", 12, 2},
        {"-", 12, 2},
        {"1x", 12, 2},
        {"18446744073709551616", 12, 2},  // past 2^64 - 1
        {std::nullopt, 12, 2},
        {std::nullopt, 4, 0},
        {std::nullopt, 6, 1},
        {std::nullopt, 17, 2},
        {std::nullopt, 18, 3},
        {std::nullopt, 64, 3},
        {std::nullopt, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.value.value_or("(unset)")) + " with " +
                     (row.processors ? std::to_string(*row.processors) : "unknown") + " processors");
        EXPECT_EQ(pose_worker_count(row.value, row.processors), row.workers);
    }
}

}  // namespace
}  // namespace gw::scene

