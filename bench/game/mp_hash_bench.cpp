// The peers' per-tick hashes of a busy match: 300 level objects, 100 doors,
// 15 bots, 16 slots and something in flight. Each run also hashes, with a
// plain FNV-1a loop, as many bytes as the component hashes feed, so the
// overhead of walking the state shows as a ratio of the same run.
// Targets: NetComponentHashes at most 60 us and at most 2.5x PlainFnvSameBytes;
// ComponentHashesAll at most 3x PlainFnvSameBytes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "game/mp/combat_hash.hpp"
#include "game/mp/mp_state_hash.hpp"
#include "game/sim/component_hashes.hpp"
#include "support/game/mp/hash_kit.hpp"
#include "support/state_hash_kit.hpp"

namespace {

namespace hk = gw::test::hash_kit;

const gw::sim::Sim& busy_match() {
    static const gw::sim::Sim sim = [] {
        hk::Counts n;
        n.pickups = 100;
        n.triggers = 60;
        n.props = 60;
        n.breakables = 40;
        n.movers = 20;
        n.hurt_zones = 10;
        n.searchlights = 10;
        n.doors = 100;
        n.bots = 15;
        return hk::make_sim(n);
    }();
    return sim;
}

// The bytes `net_component_hashes` feeds for the match, with the bots' and
// the match state's own hashes.
std::size_t fed_bytes(const gw::sim::Sim& s) {
    std::size_t n = 20;  // frame and generator
    for (std::size_t m = 0; m < gw::sim::SLOT_COUNT; ++m)
        n += (m == hk::LOCAL ? s.local_slot.body : s.slots[m].body) ? 29 : 4;
    n += 16 * 8 + 16 * 4;  // vitals
    gw::StateHash combat;
    gw::mp::hash_slot_records(s.combat, combat);
    n += combat.fed();
    n += 12 + 24 + 8;  // match figures, settings, the state's hash
    for (const gw::mp::ScoreRecord& r : s.mp->scores) n += (r.present != 0 ? 12 : 4) + 17;
    n += gw::test::state_hash_bytes(gw::mp::mp_state_hash_input(*s.mp)).size();
    for (const gw::mp::MpBot& bot : s.mp->bots) {
        gw::StateHash h;
        bot.feed_hash(h);
        n += 8 + h.fed() + 5;
    }
    const auto& d = s.drones;
    const std::size_t channels = d.triggers.size() + 2 * d.doors.doors.size() + d.props.props.size() +
                                 d.pickups.size() + d.path_movers.movers.size() + s.placement_links.hurt_zones.size();
    n += 64 + 4 + 26 * d.pickups.size() + 16 * d.doors.doors.size() + d.triggers.size() + 4 * channels;
    n += 5 * d.props.props.size() + 5 * d.breakables.items.size() + 8 * d.path_movers.movers.size() +
         2 * s.placement_links.hurt_zones.size() + 34 * d.searchlights.lights.size();
    return n;
}

void NetComponentHashes(benchmark::State& state) {
    const gw::sim::Sim& s = busy_match();
    for (auto _ : state) benchmark::DoNotOptimize(gw::sim::net_component_hashes(s, hk::LOCAL));
    state.counters["bytes"] = static_cast<double>(fed_bytes(s));
}
BENCHMARK(NetComponentHashes);

void ComponentHashesAll(benchmark::State& state) {
    const gw::sim::Sim& s = busy_match();
    for (auto _ : state) benchmark::DoNotOptimize(gw::sim::component_hashes_all(s, hk::LOCAL));
}
BENCHMARK(ComponentHashesAll);

void PlainFnvSameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(fed_bytes(busy_match()), 0x5A);
    for (auto _ : state) {
        std::uint64_t h = gw::StateHash::OFFSET_BASIS;
        for (const std::uint8_t b : bytes) h = (h ^ b) * gw::StateHash::PRIME;
        benchmark::DoNotOptimize(h);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(PlainFnvSameBytes);

}  // namespace
