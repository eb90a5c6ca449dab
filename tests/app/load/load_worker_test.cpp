/*
 * Checks the hand-over of a level load to a worker thread. A request is turned into a loader call,
 * the call runs on whatever thread the given spawner provides, and its outcome travels through a
 * channel that the caller polls. Replacing the spawner and the loader lets most tests join the
 * thread first and then poll once with a known result. The last tests use the platform's detached
 * thread, where the caller has to poll in a loop or the process ends during the load.
 */
#include "app/load/load_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.hpp"
#include "support/app/demo_disc.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace load_worker_test {

// Runs the worker's body on a thread the test joins, so a test knows when
// the worker is done.
struct JoinedSpawner {
    std::vector<std::thread> threads;
    std::vector<std::string> names;
    // The returned function keeps a pointer to this object, so the object must stay in place until
    // the worker has been started.
    Spawner spawner() {
        return [this](std::string_view name, std::move_only_function<void()> body) {
            names.emplace_back(name);
            threads.emplace_back(std::move(body));
            return true;
        };
    }
    void join() {
        for (std::thread& t : threads) t.join();
        // Emptying the list makes a second call harmless; the destructor joins again after a test
        // has already done so, and joining a finished std::thread twice throws.
        threads.clear();
    }
    // Needed when an ASSERT leaves a test early: destroying a std::thread that is still joinable
    // ends the program.
    ~JoinedSpawner() { join(); }
};

// A load that records what it was asked and answers with an empty level.
struct RecordingLoader {
    // Shared with the loader's lambda, so the record stays valid however long the worker keeps the
    // loader. The inner optional stays empty until the loader is called.
    std::shared_ptr<std::optional<LoadRequest>> seen = std::make_shared<std::optional<LoadRequest>>();
    LevelLoader loader() const {
        return [seen = seen](LoadRequest r) -> std::expected<LoadedLevel, Error> {
            *seen = std::move(r);
            return LoadedLevel{};
        };
    }
};

// Each value differs from what an online match forces, so the match test below can tell which side
// a field came from.
WorkerRequest request() {
    WorkerRequest r;
    r.iso_path = "/discs/game.iso";
    r.level_file = "07000014.bin";
    r.scene_word = 0x1234;
    r.difficulty = 3;
    r.all_parts = true;
    r.dev = true;
    mp::MatchStart setup = mp::MatchStart::defaults();
    setup.bots = 5;
    r.mp_setup = setup;
    return r;
}

TEST(LoadWorker, AFailedThreadStartLeavesAClosedChannelAndSaysSo) {
    RecordingLoader fake;
    ::testing::internal::CaptureStderr();
    PendingLoad pending = start_load_worker(
        request(), [](std::string_view, std::move_only_function<void()>) { return false; }, fake.loader());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "level-load: worker thread unavailable; the load is lost\n");
    // No thread exists, so the very first poll finds the channel closed without any waiting.
    const LoadPoll first = poll_load(pending);
    EXPECT_EQ(first.kind, LoadPoll::Kind::Dead);
    EXPECT_FALSE(first.outcome.has_value());
    EXPECT_TRUE(pending.finished);
    EXPECT_FALSE(fake.seen->has_value());
    // Once finished, nothing more is looked at.
    EXPECT_EQ(poll_load(pending).kind, LoadPoll::Kind::Waiting);
}

TEST(LoadWorker, SendsTheLoadedLevelOnceOnAThreadNamedLevelLoad) {
    RecordingLoader fake;
    JoinedSpawner threads;
    PendingLoad pending = start_load_worker(request(), threads.spawner(), fake.loader());
    // After the join the outcome has been sent, so a single poll must find it and can't report
    // Waiting.
    threads.join();
    EXPECT_EQ(threads.names, std::vector<std::string>{"level-load"});
    LoadPoll got = poll_load(pending);
    ASSERT_EQ(got.kind, LoadPoll::Kind::Outcome);
    EXPECT_NE(take_loaded_level(*got.outcome), nullptr);
    EXPECT_TRUE(pending.finished);
}

TEST(LoadWorker, AnErrorBecomesItsWholeText) {
    JoinedSpawner threads;
    const LevelLoader failing = [](LoadRequest) -> std::expected<LoadedLevel, Error> {
        // The context goes in front of the message with a colon, which gives the full text
        // expected below.
        return std::unexpected(Error("no 07000014.bin in FILES.BIN").context("load 07000014.bin"));
    };
    PendingLoad pending = start_load_worker(request(), threads.spawner(), failing);
    threads.join();
    LoadPoll got = poll_load(pending);
    ASSERT_EQ(got.kind, LoadPoll::Kind::Outcome);
    EXPECT_FALSE(got.outcome->has_level());
    EXPECT_EQ(got.outcome->error(), "load 07000014.bin: no 07000014.bin in FILES.BIN");
}

TEST(LoadWorker, AnExceptionInTheLoadOnlyClosesTheChannel) {
    JoinedSpawner threads;
    const LevelLoader throwing = [](LoadRequest) -> std::expected<LoadedLevel, Error> {
        // An exception that left a thread's body would end the whole program. Getting past the
        // join shows that the worker stops it, and the poll then sees a closed channel with no
        // outcome.
        throw std::logic_error("a bug");
    };
    PendingLoad pending = start_load_worker(request(), threads.spawner(), throwing);
    threads.join();
    const LoadPoll got = poll_load(pending);
    EXPECT_EQ(got.kind, LoadPoll::Kind::Dead);
    EXPECT_FALSE(got.outcome.has_value());
}

TEST(LoadWorker, AHandleDroppedEarlyLetsTheWorkerFinishSilently) {
    JoinedSpawner threads;
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::atomic<bool> done{false};
    const LevelLoader slow = [&](LoadRequest) -> std::expected<LoadedLevel, Error> {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return go; });
        done = true;
        return LoadedLevel{};
    };
    ::testing::internal::CaptureStderr();
    {
        // The handle dies at the end of this block while the loader still waits for `go`, so the
        // worker is certain to send to a receiver that is gone.
        PendingLoad dropped = start_load_worker(request(), threads.spawner(), slow);
    }
    {
        // The flag is set under the mutex that the waiting loader holds while testing it;
        // otherwise the wake-up could fall between its test and its wait and be lost.
        const std::lock_guard lock(m);
        go = true;
    }
    cv.notify_all();
    // The loader uses the mutex, the condition and the flags by reference, so the worker must end
    // before they go out of scope.
    threads.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(WorkerLoadRequest, AnOnlineMatchLoadsAsAMatchWhateverTheRequestSays) {
    struct Row {
        const char* name;
        bool online;
    };
    for (const Row row : {Row{"single player", false}, Row{"online match", true}}) {
        SCOPED_TRACE(row.name);
        WorkerRequest r = request();
        mp::MatchStart online = mp::MatchStart::defaults();
        online.humans = 4;
        // The request keeps its own setup with 5 bots as well, so the online setup with 4 humans
        // has to win over it.
        if (row.online) r.match_start = online;
        RecordingLoader fake;
        JoinedSpawner threads;
        PendingLoad pending = start_load_worker(r, threads.spawner(), fake.loader());
        threads.join();
        ASSERT_TRUE(fake.seen->has_value());
        const LoadRequest& seen = **fake.seen;
        EXPECT_EQ(seen.image_path, std::filesystem::path("/discs/game.iso"));
        EXPECT_EQ(seen.level_name, "07000014.bin");
        EXPECT_TRUE(seen.all_instances);
        EXPECT_TRUE(seen.weapon_models.empty());
        EXPECT_EQ(seen.carry_over, nullptr);
        EXPECT_EQ(seen.arena, row.online);
        EXPECT_EQ(seen.weapon_models_all, !row.online);  // a developer load only off a match
        // The request asks for difficulty 3 and scene word 0x1234; a match replaces them with 1
        // and 0.
        EXPECT_EQ(seen.difficulty, row.online ? 1u : 3u);
        EXPECT_EQ(seen.scene_word, row.online ? 0u : 0x1234u);
        EXPECT_EQ(seen.mp_setup, row.online ? online : *r.mp_setup);
    }
}

TEST(LevelFileName, IgnoresBits20To23OfTheLevelId) {
    struct Row {
        std::uint32_t id;
        const char* name;
    };
    // 0x07300012 loses the 3 and gives 07000012, while the 5 of 0x07050001 lies in bits 16 to 19
    // and stays. Letters come out in lower case.
    const Row rows[] = {{0x07000001, "07000001.bin"}, {0x07F00001, "07000001.bin"}, {0x07300012, "07000012.bin"},
                        {0x07050001, "07050001.bin"}, {0x0700004A, "0700004a.bin"}, {0, "00000000.bin"}};
    for (const Row r : rows) EXPECT_EQ(level_file_name(r.id), r.name) << std::hex << r.id;
}

// The real thread: the outcome arrives while the caller polls without blocking.
TEST(LoadWorker, ThePlatformThreadDeliversWhileTheCallerPolls) {
    RecordingLoader fake;
    PendingLoad pending = start_load_worker(request(), platform::spawn_detached, fake.loader());
    LoadPoll got;
    // The limit turns a lost outcome into a failed assertion instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.kind == LoadPoll::Kind::Waiting && std::chrono::steady_clock::now() < deadline) {
        got = poll_load(pending);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(got.kind, LoadPoll::Kind::Outcome);
    EXPECT_NE(take_loaded_level(*got.outcome), nullptr);
}

// The process may end while a worker still loads: the tables the load uses
// outlive the process's static objects, so the worker never touches freed
// memory (the sanitizer build would say so).
[[noreturn]] void exit_while_loading(int wait_ms) {
    // std::exit destroys static objects but does not unwind this function, so only a static folder
    // gets its destructor run.
    static const test::TempDir dir;
    WorkerRequest r = request();
    r.iso_path = test::write_demo_disc(dir);
    r.level_file = test::demo::LEVEL;
    const LevelLoader endless = [](LoadRequest req) -> std::expected<LoadedLevel, Error> {
        // Loading over and over keeps the worker busy at whatever moment the exit falls.
        for (;;) (void)load_level(req);
    };
    PendingLoad pending = start_load_worker(std::move(r), platform::spawn_detached, endless);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    std::exit(0);
}

TEST(LoadWorkerDeathTest, ExitWhileAWorkerStillLoadsEndsCleanly) {
    // This style runs the child by starting the test program anew, instead of going on from a fork
    // of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exiting child runs the sanitizer's memory checks but not its leak
    // check: the worker's level is still being built and is meant to be left
    // behind, and the leak check would stop the world while the worker holds
    // the allocator's locks.
    const char* old = std::getenv("ASAN_OPTIONS");
    // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0", and an unset or empty
    // variable becomes "detect_leaks=0" with no leading colon.
    const std::string options = std::string(old ? old : "") + (old && *old ? ":" : "") + "detect_leaks=0";
    // Must be set before the child starts, because the child takes its environment from this
    // process.
    const test::ScopedVariable no_leak_check("ASAN_OPTIONS", options.c_str());
    // The exit falls at different points of the load.
    for (const int wait_ms : {0, 5, 120}) EXPECT_EXIT(exit_while_loading(wait_ms), ::testing::ExitedWithCode(0), "");
}

}  // namespace load_worker_test
}  // namespace gw::app
