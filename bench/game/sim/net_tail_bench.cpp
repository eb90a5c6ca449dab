// The passes around the player tick of a networked match: the presence list
// of 16 players and 15 bots over 200 zones stays under 30 µs; stepping the
// 16 match bodies' animation stays within 1.5× the 16 layer updates alone
// (compare the two in one run); the end of the tick and its networked tail
// with 16 firing slots stay under 200 µs.
#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/anim/slot_body.hpp"
#include "game/sim/after_player_tick.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/presence.hpp"
#include "game/sim/slot_look.hpp"
#include "support/game/mp/combat_damage_kit.hpp"

namespace {

using namespace gw;

// 16 humans on a row, 15 bots beside them, 200 zones on a grid, 8 breakables.
sim::Sim crowded_match() {
    sim::Sim s = test::damage_sim(16);
    for (std::uint64_t k = 0; k < 16; ++k) {
        world::Body& b = k == 0 ? *s.local_slot.body : *s.slots[k].body;
        b.position = {static_cast<float>(k) * 2.0f, 1.1f, 0.0f};
        b.heading = 0.1f * static_cast<float>(k);
        b.move_smooth = {0.02f, 0.08f};
    }
    for (std::uint16_t b = 0; b < 15; ++b) {
        s.mp->bots.push_back(test::damage_bot(16 + b, b, {static_cast<float>(b) * 2.0f, 1.8f, 6.0f}));
        s.mp->bots.back().opponent = b;
    }
    for (int i = 0; i < 8; ++i) {
        objects::Breakable pane;
        pane.box_min = {static_cast<float>(i) * 4.0f, 0.0f, 30.0f};
        pane.box_max = {static_cast<float>(i) * 4.0f + 1.0f, 2.0f, 30.2f};
        pane.health = 1e9f;
        s.drones.breakables.items.push_back(pane);
    }
    s.slot_bodies = {{1, 0}};
    s.mp_anim_present = 1;
    return s;
}

std::vector<world::CelZone> zone_grid() {
    std::vector<world::CelZone> zones;
    for (int i = 0; i < 200; ++i) {
        world::CelZone z;
        const float x = static_cast<float>(i % 20) * 3.0f - 10.0f, zc = static_cast<float>(i / 20) * 3.0f - 10.0f;
        z.box_min = {x, -5.0f, zc};
        z.box_max = {x + 4.0f, 5.0f, zc + 4.0f};
        zones.push_back(z);
    }
    return zones;
}

void BM_PlayerPresence(benchmark::State& state) {
    const sim::Sim s = crowded_match();
    const std::vector<world::CelZone> zones = zone_grid();
    world::CelGraph graph;
    graph.zone_cells.assign(zones.size(), std::uint64_t{3});
    for (auto _ : state) benchmark::DoNotOptimize(sim::player_presence(s, zones, graph));
}
BENCHMARK(BM_PlayerPresence);

void BM_StepSlotLook(benchmark::State& state) {
    sim::Sim s = crowded_match();
    for (auto _ : state) sim::step_slot_look(s);
}
BENCHMARK(BM_StepSlotLook);

// The 16 layer updates alone, with the inputs made once beforehand.
void BM_SixteenLayerUpdates(benchmark::State& state) {
    sim::Sim s = crowded_match();
    const std::array<script::AnimRow, 16> rows = sim::body_anim_rows(s.mp_anim_block);
    const anim::ScriptLengths lengths(s.assets.scripts);
    std::array<script::BodyAnimInput, 16> inputs{};
    for (std::uint64_t k = 0; k < 16; ++k) inputs[k] = sim::slot_anim_input(s, k).value_or(script::BodyAnimInput{});
    for (auto _ : state)
        for (std::size_t k = 0; k < 16; ++k) s.slot_body_anims[k].update(rows, lengths, inputs[k]);
}
BENCHMARK(BM_SixteenLayerUpdates);

void BM_AfterPlayerTickSixteenFiring(benchmark::State& state) {
    sim::Sim s = crowded_match();
    std::array<sim::SlotInput, sim::SLOT_COUNT> inputs{};
    for (sim::SlotInput& in : inputs) in.flags[sim::SlotInput::FIRE] = 1;
    for (auto _ : state) {
        sim::after_player_tick(s, {});
        sim::networked_tail(s, inputs);
    }
}
BENCHMARK(BM_AfterPlayerTickSixteenFiring);

}  // namespace
