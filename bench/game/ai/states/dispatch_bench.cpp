// The guard state machine's fixed costs: a message to a state without code
// against a direct call of the same state code, a state change, an
// animation-state request and a property test.
//
// Targets: message 3 to a state without code within 15 ns and 4x the direct
// call in the same run; one change (exit, switch, log record, enter) within
// 60 ns amortised; request_anim_state within 15 ns; has_bits within 3 ns.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/ai/states/dispatch.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/states/fake_brain.hpp"

namespace {

using namespace gw;
using namespace gw::ai;

void BM_UpdateToAStateWithoutCode(benchmark::State& state) {
    const TickRefs refs = test::brain_refs();
    Rng rng = Rng::for_level(1);
    objects::Drone guard = test::brain_guard(0x10);
    std::uint32_t now = 0;
    for (auto _ : state) {
        dispatch_message(guard, production_state_handlers(), refs, rng, ++now, DroneMsg::Update);
        benchmark::DoNotOptimize(guard.state);
    }
}
BENCHMARK(BM_UpdateToAStateWithoutCode);

// The yardstick: the same (empty) state code called straight through the table.
void BM_DirectStateCode(benchmark::State& state) {
    const TickRefs refs = test::brain_refs();
    Rng rng = Rng::for_level(1);
    objects::Drone guard = test::brain_guard(0x10);
    const StateHandlers* code = &production_state_handlers();
    std::uint32_t now = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(code->state_code(guard, refs, rng, ++now, 0x10, DroneMsg::Update));
    }
}
BENCHMARK(BM_DirectStateCode);

// Updates that request the other of two states: every dispatch is one delivery
// and one change.
class PingPong final : public StateHandlers {
public:
    bool state_code(Guard& g, const TickRefs&, Rng&, std::uint32_t, DroneState s, DroneMsg m) const override {
        if (m == DroneMsg::Update) request_state(g, s == 0x2E ? 0x2F : 0x2E);
        return true;
    }
};

void BM_OneStateChange(benchmark::State& state) {
    const TickRefs refs = test::brain_refs();
    const PingPong code;
    Rng rng = Rng::for_level(1);
    objects::Drone guard = test::brain_guard(0x2E);
    std::uint32_t now = 0;
    for (auto _ : state) {
        dispatch_message(guard, code, refs, rng, ++now, DroneMsg::Update);
        // The log is kept for a long time in play; trimmed here only so memory stays flat.
        if (guard.state_log.size() == 1u << 16) guard.state_log.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneStateChange);

void BM_RequestAnimState(benchmark::State& state) {
    const DroneAnimTables tables = test::anim_tables({.any_class = {0x19, 0x21}});
    objects::Drone guard = test::brain_guard(0x10, 3);
    std::uint16_t a = 0x19;
    for (auto _ : state) {
        // Alternating requests: each one replaces the pending one.
        a = a == 0x19 ? 0x1F : 0x19;  // 0x1F falls back to 0x1E, then to 0x24
        request_anim_state(guard, tables, a, 0, 0x56, DroneMsg::None);
        benchmark::DoNotOptimize(guard.anim_request);
    }
}
BENCHMARK(BM_RequestAnimState);

void BM_HasBits(benchmark::State& state) {
    std::vector<std::uint16_t> descs(80);
    for (std::size_t i = 0; i < descs.size(); ++i) descs[i] = static_cast<std::uint16_t>(i * 37 % 256 | (i % 6) << 8);
    const DroneTypes types = test::drone_types(descs, {0x1, 0x6, 0xF0, 0xFF00, 0x80000000u});
    objects::Drone guard = test::brain_guard();
    guard.bit_words = {0x12345678, 0x9ABCDEF0, 0x0F0F0F0F};
    std::uint32_t k = 0;
    for (auto _ : state) {
        k = (k + 7) % 80;
        benchmark::DoNotOptimize(has_bits(guard, types, k));
    }
}
BENCHMARK(BM_HasBits);

}  // namespace
