// The load worker's thread side on real threads. These tests also run under
// ThreadSanitizer (the tsan pool): a load runs on the worker while the
// window thread keeps updating its own state, and every way a load ends
// hands its level over (or drops it) without a race.
#include "app/load/load_job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gw::app {
namespace load_job_test {

// What a load builds: rows made from the data moved into it. Its end is
// counted, with the thread it ended on.
struct Built {
    std::vector<std::uint32_t> rows;
    std::atomic<int>* ends = nullptr;
    std::atomic<std::thread::id>* ended_on = nullptr;
    ~Built() {
        if (ended_on) ended_on->store(std::this_thread::get_id());
        if (ends) ends->fetch_add(1);
    }
};
struct Other {};

// The one thing both threads read: a table behind its own lock, as the
// loaded archives are.
struct SharedTable {
    std::mutex lock;
    std::map<std::uint32_t, std::uint32_t> rows;
    std::uint32_t read(std::uint32_t key) {
        const std::lock_guard hold(lock);
        return rows[key] += 1;
    }
};

// The window thread's frames until the load is in: every frame polls once
// and updates state of its own; gives up after `limit`.
struct Frames {
    std::vector<std::uint64_t> window_state;
    LoadPoll run(PendingLoad& pending, SharedTable* table, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        LoadPoll got;
        while (got.kind == LoadPoll::Kind::Waiting && std::chrono::steady_clock::now() < deadline) {
            window_state.push_back(window_state.size() * 3);
            if (table) (void)table->read(static_cast<std::uint32_t>(window_state.size() % 7));
            got = poll_load(pending);
            std::this_thread::yield();
        }
        return got;
    }
};

void wait_for(const std::atomic<int>& ends, int want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ends.load() < want && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoadJob building_job(std::vector<std::uint32_t> input, SharedTable* table, std::atomic<int>* ends,
                     std::atomic<std::thread::id>* ended_on = nullptr) {
    return [in = std::move(input), table, ends, ended_on]() mutable {
        auto built = std::make_unique<Built>();
        built->ends = ends;
        built->ended_on = ended_on;
        for (std::size_t round = 0; round < 200; ++round)
            for (const std::uint32_t v : in) {
                if (table) (void)table->read(v % 7);
                built->rows.push_back(v * 2);
            }
        return LoadOutcome::of_level(std::move(built));
    };
}

TEST(LoadJob, ALoadOnTheWorkerWhileTheWindowThreadUpdates) {
    SharedTable table;
    std::atomic<int> ends{0};
    std::vector<std::uint32_t> input(500);
    std::iota(input.begin(), input.end(), 1u);
    PendingLoad pending = start_load_job(building_job(input, &table, &ends));
    Frames frames;
    LoadPoll got = frames.run(pending, &table);
    ASSERT_EQ(got.kind, LoadPoll::Kind::Outcome);
    ASSERT_TRUE(got.outcome->has_level());
    std::unique_ptr<Built> built = got.outcome->take_level<Built>();
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->rows.size(), input.size() * 200);
    EXPECT_EQ(built->rows.front(), 2u);
    EXPECT_EQ(built->rows.back(), 1000u);
    EXPECT_FALSE(frames.window_state.empty());
    built.reset();
    EXPECT_EQ(ends.load(), 1);
}

TEST(LoadJob, EveryEndOfALoadOnTheRealThread) {
    enum class End { Error, Exception, NoThread };
    struct Row {
        const char* name;
        End end;
        LoadPoll::Kind kind;
        const char* error;
        const char* printed;
    };
    const Row rows[] = {
        {"an error", End::Error, LoadPoll::Kind::Outcome, "no 07000014.bin in FILES.BIN", ""},
        {"an exception", End::Exception, LoadPoll::Kind::Dead, "", ""},
        {"no thread", End::NoThread, LoadPoll::Kind::Dead, "", "level-load: worker thread unavailable; the load is lost\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadJob job = [end = row.end]() -> LoadOutcome {
            if (end == End::Exception) throw std::logic_error("a bug");
            return LoadOutcome::of_error("no 07000014.bin in FILES.BIN");
        };
        Spawner spawner = platform::spawn_detached;
        if (row.end == End::NoThread) spawner = [](std::string_view, std::move_only_function<void()>) { return false; };
        ::testing::internal::CaptureStderr();
        PendingLoad pending = start_load_job(std::move(job), spawner);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.printed);
        Frames frames;
        LoadPoll got = frames.run(pending, nullptr);
        EXPECT_EQ(got.kind, row.kind);
        ASSERT_EQ(got.outcome.has_value(), row.kind == LoadPoll::Kind::Outcome);
        if (got.outcome) {
            EXPECT_FALSE(got.outcome->has_level());
            EXPECT_EQ(got.outcome->take_level<Built>(), nullptr);
            EXPECT_EQ(got.outcome->error(), row.error);
        }
        EXPECT_TRUE(pending.finished);
    }
}

// A newer load replaces an older one: the older handle goes while its worker
// still builds, its level ends on the worker and is never read; only the
// newer one's level arrives.
TEST(LoadJob, AReplacedLoadEndsOnItsWorkerUnread) {
    std::atomic<int> ends{0};
    std::atomic<std::thread::id> first_ended_on{};
    std::atomic<bool> release{false};
    LoadJob first = [&]() {
        while (!release.load()) std::this_thread::yield();
        auto built = std::make_unique<Built>();
        built->rows = {1};
        built->ends = &ends;
        built->ended_on = &first_ended_on;
        return LoadOutcome::of_level(std::move(built));
    };
    std::optional<PendingLoad> pending = start_load_job(std::move(first));
    pending.reset();
    pending = start_load_job(building_job({7}, nullptr, &ends));
    release = true;
    Frames frames;
    LoadPoll got = frames.run(*pending, nullptr);
    ASSERT_EQ(got.kind, LoadPoll::Kind::Outcome);
    std::unique_ptr<Built> built = got.outcome->take_level<Built>();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->rows.front(), 14u);
    wait_for(ends, 1);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_NE(first_ended_on.load(), std::this_thread::get_id());
    built.reset();
    EXPECT_EQ(ends.load(), 2);
}

TEST(LoadOutcome, HandsItsLevelOverOnceAndOnlyAsItsOwnType) {
    std::atomic<int> ends{0};
    auto built = std::make_unique<Built>();
    built->ends = &ends;
    LoadOutcome outcome = LoadOutcome::of_level(std::move(built));
    EXPECT_EQ(outcome.take_level<Other>(), nullptr);
    EXPECT_TRUE(outcome.has_level());
    std::unique_ptr<Built> taken = outcome.take_level<Built>();
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(outcome.has_level());
    EXPECT_EQ(outcome.take_level<Built>(), nullptr);
    taken.reset();
    EXPECT_EQ(ends.load(), 1);
    {
        // An outcome dropped untaken ends its level.
        auto dropped = std::make_unique<Built>();
        dropped->ends = &ends;
        const LoadOutcome gone = LoadOutcome::of_level(std::move(dropped));
    }
    EXPECT_EQ(ends.load(), 2);
}

}  // namespace load_job_test
}  // namespace gw::app
