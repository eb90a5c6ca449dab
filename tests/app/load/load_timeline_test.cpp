#include "app/load/load_timeline.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gw::app {
namespace load_timeline_test {

using Entries = std::vector<std::pair<std::string, double>>;

// Every reading is `step_ns` past the one before.
class SteppingClock final : public scene::BuildClock {
public:
    SteppingClock(std::int64_t start_ns, std::int64_t step_ns) : next_(start_ns), step_(step_ns) {}
    std::int64_t now_ns() override {
        const std::int64_t t = next_;
        next_ += step_;
        return t;
    }

private:
    std::int64_t next_, step_;
};

// Ten stages the way the loader marks them: an instant at the start, a fresh
// one after each mark.
void run_load(SteppingClock& clock, const std::string& tag) {
    std::int64_t start = clock.now_ns();
    for (int stage = 1; stage <= 10; ++stage) {
        mark_load_stage(tag + std::to_string(stage), start, clock);
        start = clock.now_ns();
    }
}

// The entries one thread leaves after two loads with the given clock step.
Entries two_loads_on_a_fresh_thread(std::int64_t step_ns, const std::string& tag) {
    Entries out;
    std::thread([&] {
        SteppingClock clock(5'000'000'000, step_ns);
        run_load(clock, tag + "a");
        run_load(clock, tag + "b");
        out = thread_load_timeline().entries;
    }).join();
    return out;
}

TEST(LoadTimeline, MarksAreSecondsSinceTheInstantInCallOrder) {
    const Entries entries = two_loads_on_a_fresh_thread(1'500'000'250, "s");
    ASSERT_EQ(entries.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(entries[i].first, std::string(i < 10 ? "sa" : "sb") + std::to_string(i % 10 + 1));
        EXPECT_EQ(entries[i].second, 1.50000025);
    }
}

TEST(LoadTimeline, EachThreadKeepsItsOwnList) {
    Entries first, second;
    std::thread a([&] { first = two_loads_on_a_fresh_thread(1'000, "x"); });
    std::thread b([&] { second = two_loads_on_a_fresh_thread(3'000'000'000, "y"); });
    a.join();
    b.join();
    ASSERT_EQ(first.size(), 20u);
    ASSERT_EQ(second.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(first[i].first[0], 'x');
        EXPECT_EQ(first[i].second, 1e-6);
        EXPECT_EQ(second[i].first[0], 'y');
        EXPECT_EQ(second[i].second, 3.0);
    }
}

}  // namespace load_timeline_test
}  // namespace gw::app
