// The gamepad layer's costs, each against a yardstick in the same run, the
// ratio reported as a counter:
//   `GamepadInput::poll` draining 64 events of a scripted reader against 64
//   pops of the same events from a `std::deque` (target: ratio at most 2);
//   `GamepadInput::merge_into` on a connected pad with a stick held against
//   `map_analog_input` alone on the same pad (target: ratio at most 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "app/frame/gamepad_input.hpp"
#include "support/game/player/pad_kit.hpp"
#include "support/platform/scripted_gamepad.hpp"

namespace {

using namespace gw;
using Clock = std::chrono::steady_clock;
using platform::PadAxis;
using platform::PadButton;
using platform::PadEvent;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A frame's worth of a busy pad: sticks sweeping, buttons going down and up.
std::vector<PadEvent> busy_events() {
    // The connect event counts towards the 64, so the loop adds 63 more, one per pass, with i
    // running from 1 to 63. A case that pushed nothing would lengthen the run of i, and one that
    // pushed two could overshoot the size.
    std::vector<PadEvent> out;
    out.push_back(platform::PadEvent::connected());
    for (int i = 1; out.size() < 64; ++i) {
        // The remainder is taken before the subtraction, so v sweeps from -1.0 to 1.0 in steps of
        // 0.1 and then wraps: i = 1 gives -0.9, i = 20 gives 1.0, i = 21 gives -1.0.
        const float v = static_cast<float>(i % 21 - 10) / 10.0f;
        switch (i % 6) {
            case 0: out.push_back(PadEvent::axis_changed(PadAxis::LeftX, v)); break;
            case 1: out.push_back(PadEvent::axis_changed(PadAxis::LeftY, -v)); break;
            case 2: out.push_back(PadEvent::axis_changed(PadAxis::RightX, v)); break;
            case 3: out.push_back(PadEvent::button_pressed(static_cast<PadButton>(i % 14))); break;
            // A release at i names the button that the press at i + 5 uses, so the first releases
            // come before their presses. Button 9 is released at i = 4, pressed at i = 9 and
            // released again at i = 46.
            case 4: out.push_back(PadEvent::button_released(static_cast<PadButton>((i + 5) % 14))); break;
            default: out.push_back(PadEvent::axis_changed(PadAxis::RightTrigger, v)); break;
        }
    }
    return out;
}

app::ActionElfTables pad_tables() {
    app::ActionElfTables t;
    t.stick_mapping = test::stick_curve();
    t.tuning = test::pad_tuning();
    return t;
}

void BM_PollDrainsSixtyFourEvents(benchmark::State& state) {
    // Each clock interval covers 64 batches of 64 events, 4096 in all, which keeps the cost of
    // reading the clock small beside the work.
    constexpr std::size_t ROUNDS = 64;
    const std::vector<PadEvent> events = busy_events();
    const app::ActionElfTables tables = pad_tables();
    double poll = 0, pops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<app::GamepadInput> inputs;
        // Popping empties a queue, so both sides are refilled from the same events on every
        // iteration, while the timer is paused.
        std::vector<std::deque<PadEvent>> queues(ROUNDS);
        for (std::size_t r = 0; r < ROUNDS; ++r) {
            auto reader = std::make_unique<test::ScriptedGamepad>();
            reader->events.assign(events.begin(), events.end());
            inputs.push_back(*app::GamepadInput::create(std::move(reader), tables));
            queues[r].assign(events.begin(), events.end());
        }
        // From here the benchmark's own time takes in both loops and the teardown of the inputs
        // and queues. Only the counters, built from t0, t1 and t2, tell the two sides apart.
        state.ResumeTiming();
        const auto t0 = Clock::now();
        for (app::GamepadInput& input : inputs) benchmark::DoNotOptimize(input.poll());
        const auto t1 = Clock::now();
        for (std::deque<PadEvent>& q : queues)
            while (!q.empty()) {
                // The event is copied out first, because pop_front ends the life of the element
                // that front refers to.
                PadEvent e = q.front();
                q.pop_front();
                benchmark::DoNotOptimize(e);
            }
        const auto t2 = Clock::now();
        poll += seconds(t0, t1);
        pops += seconds(t1, t2);
    }
    // The nanosecond counters are per batch of 64 events, not per event: 10 iterations give n =
    // 640.
    const double n = static_cast<double>(state.iterations() * ROUNDS);
    state.counters["ns_poll"] = 1e9 * poll / n;
    state.counters["ns_pops"] = 1e9 * pops / n;
    state.counters["ratio_to_pops"] = pops > 0 ? poll / pops : 0;
}
BENCHMARK(BM_PollDrainsSixtyFourEvents);

void BM_MergeIntoAgainstTheMappingAlone(benchmark::State& state) {
    constexpr int CALLS = 1000;
    const app::ActionElfTables tables = pad_tables();
    auto reader = std::make_unique<test::ScriptedGamepad>();
    reader->events = {platform::PadEvent::connected(), PadEvent::axis_changed(PadAxis::LeftY, 0.7f),
                      PadEvent::axis_changed(PadAxis::RightX, 0.4f),
                      PadEvent::button_pressed(PadButton::RightShoulder)};
    app::GamepadInput input = *app::GamepadInput::create(std::move(reader), tables);
    (void)input.poll();
    // This is taken after the poll above, so the yardstick maps the pad state which the scripted
    // events left in the input.
    const player::PadState pad{.buttons = input.pad.buttons,
                               .rx = input.pad.right_x,
                               .ry = input.pad.right_y,
                               .lx = input.pad.left_x,
                               .ly = input.pad.left_y};
    // The yardstick works on its own mapper, so its calls leave the one inside the input alone.
    player::InputMapper mapper = input.stick_mapping;
    const TuningTable tuning = input.tuning;
    double merge = 0, alone = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < CALLS; ++i) {
            // A fresh tick per call keeps one merge from building on the last; its construction
            // counts towards the merge time.
            sim::TickInput tick;
            benchmark::DoNotOptimize(input.merge_into(tick, 1.0f, false));
            benchmark::DoNotOptimize(tick);
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < CALLS; ++i) {
            // The last two arguments must match those given to merge_into, or the ratio would
            // compare different work.
            player::PlayerControl c = player::map_analog_input(mapper, pad, tuning, 1.0f, false);
            benchmark::DoNotOptimize(c);
        }
        const auto t2 = Clock::now();
        merge += seconds(t0, t1);
        alone += seconds(t1, t2);
    }
    const double n = static_cast<double>(state.iterations()) * CALLS;
    state.counters["ns_merge_into"] = 1e9 * merge / n;
    state.counters["ns_mapping"] = 1e9 * alone / n;
    state.counters["ratio_to_mapping"] = alone > 0 ? merge / alone : 0;
}
BENCHMARK(BM_MergeIntoAgainstTheMappingAlone);

}  // namespace
