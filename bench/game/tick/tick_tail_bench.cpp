// The tail of the guard tick: its steps for 16, 64 and 256 guards (each with
// a message and a speech request every tick), the dynamic part list of 64
// characters of 20 parts, 64 doors and 256 movables against a plain copy of
// as many records, and the pick-up pass over 256 pick-ups with 1 and 16
// takers.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "game/tick/tail.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

void BM_TailSteps(benchmark::State& state) {
    auto level = test::empty_level_refs();
    const std::vector<SpeechLine> lines{{400, 0, 0}, {401, 0, 5}};
    const std::vector<SoundRow> sounds(1200);
    level->refs.speech_lines = &lines;
    level->refs.sounds = &sounds;
    // Built after the speech lines and sounds are set in refs, so the arguments see them whether
    // they copy the refs or refer to them. Both tables are locals that must outlive the loop.
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    d.frame = 100;
    const auto n = static_cast<std::size_t>(state.range(0));
    d.guards = test::guard_line(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) {
            // Each guard names the next one and the last wraps round to the first (of 16, guard 15
            // names 0), so the messages are spread evenly. The speech requests alternate between 0
            // and 1, matching the two lines above.
            d.guards[i].direct_messages.push_back({(i + 1) % n, 6});
            d.guards[i].speech_requests.push_back({i % 2, 0});
            // Sets these two fields back every tick, so each iteration starts the steps from the
            // same values.
            d.guards[i].speaking = 0;
            d.guards[i].stat_count = 1;
        }
        d.sound_events.voices.clear();
        d.sound_events.requests.clear();
        d.noises.clear();
        tail_messages_and_speech(d, a);
        guard_flag_flush(d, a);
        timers_and_mover_sounds(d, a);
        sound_batch(d, a);
        count_statistics(d, d.frame);
        // The frame moves on only after all five steps, so they work on one and the same frame
        // number.
        ++d.frame;
    }
    state.SetComplexityN(state.range(0));
}
// With no curve named, the library picks the one that fits best, so growth worse than linear shows
// up in the report.
BENCHMARK(BM_TailSteps)->Arg(16)->Arg(64)->Arg(256)->Complexity();

// Stands in for posing a character: it returns 20 records with only the index filled in. The
// benchmark thus times the gathering of the list, along with one small allocation per character.
class TwentyParts : public PlayerServices {
public:
    std::vector<DynamicPart> set_dynamic_parts(const TickRefs&, std::uint32_t, std::uint32_t, float) override {
        std::vector<DynamicPart> out(20);
        for (std::uint32_t p = 0; p < 20; ++p) out[p].index = p;
        return out;
    }
};

// 64 doors and 256 movables: 96 in the first list, 96 channel movers and 64
// in the third list.
constexpr std::size_t DOORS = 64, FIRST_MOVABLES = 96, MOVERS = 96, THIRD_MOVABLES = 64;
// Comes to 1280 + 64 + 96 + 96 + 64 = 1600. The 64 * 20 must match the character loop below and
// the part count in TwentyParts.
constexpr std::size_t DYNAMIC_RECORDS = 64 * 20 + DOORS + FIRST_MOVABLES + MOVERS + THIRD_MOVABLES;

void BM_DynamicParts(benchmark::State& state) {
    TwentyParts parts;
    TickRefs refs;
    // The player services are the only reference set here; if the list's build comes to need
    // another, it must be set here too.
    refs.player = &parts;
    const PlayerView view;
    Drones d;
    for (std::uint32_t e = 0; e < 64; ++e) {
        script::AnimEntity c;
        c.value = e;
        d.script_scene.entities.push_back(script::ScriptEntity{c});
    }
    d.doors.doors.resize(DOORS);
    for (std::size_t i = 0; i < DOORS; ++i) d.doors.doors[i].glist = static_cast<std::uint32_t>(100 + i);
    d.tail.movables_first.resize(FIRST_MOVABLES, MovableObject{7, {}, 0, 0});
    d.path_movers.movers.resize(MOVERS);
    for (objects::PathObject& m : d.path_movers.movers) m.model_id = 8;
    // The last value is 16 for i 16 to 31 and 48 to 63 and 0 for the rest, so half of these
    // records carry that bit.
    for (std::size_t i = 0; i < THIRD_MOVABLES; ++i)
        d.tail.movables_third.push_back({9, {}, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i & 0x10)});
    for (auto _ : state) {
        std::vector<world::WorldObject> out = build_dynamic_parts(d, refs, view);
        // A build that left records out would look faster than it is and could not be compared
        // with the plain copy, so a wrong count is reported as an error.
        if (out.size() != DYNAMIC_RECORDS) state.SkipWithError("wrong part count");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DynamicParts);

// The yardstick: as many part records copied into a fresh list.
void BM_DynamicPartsPlainCopy(benchmark::State& state) {
    const std::vector<world::WorldObject> source(DYNAMIC_RECORDS);
    for (auto _ : state) {
        // No space is reserved, so the time includes the list's regrowth as well as the copies.
        std::vector<world::WorldObject> out;
        for (const world::WorldObject& o : source) out.push_back(o);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DynamicPartsPlainCopy);

void BM_PickupPassTakers(benchmark::State& state) {
    auto level = test::empty_level_refs();
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    for (int i = 0; i < 256; ++i) {
        Pickup p;
        // The pick-ups form a 16 by 16 grid, 3 m apart, over x 0 to 45 and z 20 to 65.
        const Vec3 at{static_cast<float>(i % 16) * 3.0f, 0.0f, 20.0f + static_cast<float>(i / 16) * 3.0f};
        p.matrix[0][0] = p.matrix[1][1] = p.matrix[2][2] = p.matrix[3][3] = 1.0f;
        p.matrix[3][0] = at.x;
        p.matrix[3][2] = at.z;
        p.prev_position = at;
        p.hold_radius = 0.4f;
        p.kind = 1;
        p.pick_state = 1;
        d.pickups.push_back(p);
    }
    const auto takers = static_cast<std::size_t>(state.range(0));
    // With argument 0 the presence list stays unset, which is not the same as an empty list; this
    // is the single-player case.
    if (takers > 0) {
        d.player_presence.emplace();
        for (std::size_t t = 0; t < takers; ++t) {
            PlayerPresence k;
            k.alive = 1;
            k.is_bot = static_cast<std::uint8_t>(t % 2);
            // Takers stand at x -50 and beyond, over 50 m from the nearest pick-up and its 0.4
            // hold radius. The pick-ups can therefore stay in place, and the loop needs no refill
            // between passes.
            k.base = {-50.0f - static_cast<float>(t), 0.0f, 0.0f};
            d.player_presence->push_back(k);
        }
    }
    for (auto _ : state) pickup_pass(d, a);
    state.SetLabel(takers == 0 ? "single player" : fmt::format("{} takers", takers));
}
BENCHMARK(BM_PickupPassTakers)->Arg(0)->Arg(1)->Arg(16);

}  // namespace
}  // namespace gw::ai
