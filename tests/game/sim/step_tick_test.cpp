// The tick's order of passes and the records it keeps between ticks: the
// level delay, the one-tick mission request, the remote inputs and the two
// random states of network play.
#include "game/sim/step_tick.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/player/player_tick.hpp"
#include "support/game/mp/arena/headless_match.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace gw::sim {
namespace {

using Passes = std::vector<std::string_view>;

// Start state for the parked network stream. A tick counts as networked through
// replay_stream.parked, so handing this value over is how a case turns network play on.
constexpr Rng NETWORK_STREAM{0, 0x1234567, 0x89ABCDE};

// A match whose network stream each case sets itself.
Sim small_match() {
    Sim s = test::headless::make_match({.bots = 3, .nav_points = 64, .pickups = 4});
    s.player.replay_stream = {};
    return s;
}

// Runs one tick and returns the names of its passes in the order they ran. The trace lives on this
// stack frame, so the pointer in sim has to be cleared again before returning, or a later tick
// would write through a dangling pointer.
Passes traced_tick(Sim& sim, TickInput input = {}) {
    TickTrace trace;
    sim.tick_trace = &trace;
    step_tick(sim, {}, input, 0, 0, 0);
    sim.tick_trace = nullptr;
    return trace.passes;
}

TEST(StepTick, RunsThePassesInTheirOrderForEachKindOfTick) {
    // Head of a tick that is not delayed; a level delay ends the tick after prof_report, before
    // mission_request.
    const Passes head{"prof_report", "mission_request"};
    const Passes middle{"lights", "remote_views", "tick_upkeep", "route_local_input", "weapon_upkeep",
                        "carry_and_props"};
    const auto join = [](std::initializer_list<Passes> parts) {
        Passes all;
        for (const Passes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Row {
        const char* name;
        bool match, network_rng, remote_inputs, dead;
        std::uint32_t delay;
        Passes expected;
    };
    // Each condition adds or removes passes. A dead player loses player_body_phase. A match brings
    // match_rules; claim_loose_items and mp_pickups also need the network stream to be absent. The
    // stream alone brackets the tick with swap_in and swap_back and drops step_mp_fx.
    // step_remote_slots, player_presence and slot_use_actions need stream and remote inputs
    // together, and networked_tail needs a match on top of both. Remote inputs without a stream
    // change nothing: that row equals the local match.
    const std::vector<Row> rows{
        {"single player", false, false, false, false, 0,
         join({head, {"respawn_slots", "step_mp_bots", "take_remote_inputs"}, middle,
               {"player_body_phase", "player_effects", "player_tick_pass", "after_player_tick", "step_mp_fx",
                "body_sounds", "close"}})},
        {"dead player", false, false, false, true, 0,
         join({head, {"respawn_slots", "step_mp_bots", "take_remote_inputs"}, middle,
               {"player_effects", "player_tick_pass", "after_player_tick", "step_mp_fx", "body_sounds", "close"}})},
        {"counting delay", true, true, true, false, 1, {"prof_report", "level_delay"}},
        {"holding delay", false, false, false, false, 7, {"prof_report", "level_delay"}},
        {"local match", true, false, false, false, 0,
         join({head,
               {"match_rules", "respawn_slots", "claim_loose_items", "step_mp_bots", "mp_pickups",
                "take_remote_inputs"},
               middle,
               {"player_body_phase", "player_effects", "player_tick_pass", "after_player_tick", "step_mp_fx",
                "body_sounds", "close"}})},
        {"remote inputs without a network stream", true, false, true, false, 0,
         join({head,
               {"match_rules", "respawn_slots", "claim_loose_items", "step_mp_bots", "mp_pickups",
                "take_remote_inputs"},
               middle,
               {"player_body_phase", "player_effects", "player_tick_pass", "after_player_tick", "step_mp_fx",
                "body_sounds", "close"}})},
        {"networked match", true, true, true, false, 0,
         join({head, {"match_rules", "respawn_slots", "step_mp_bots", "take_remote_inputs", "swap_in",
                      "step_remote_slots"},
               middle,
               {"player_body_phase", "player_effects", "player_presence", "slot_use_actions", "player_tick_pass",
                "after_player_tick", "swap_back", "networked_tail", "body_sounds", "close"}})},
        {"network stream without inputs", true, true, false, false, 0,
         join({head, {"match_rules", "respawn_slots", "step_mp_bots", "take_remote_inputs", "swap_in"}, middle,
               {"player_body_phase", "player_effects", "player_tick_pass", "after_player_tick", "swap_back",
                "body_sounds", "close"}})},
        {"networked without a match", false, true, true, true, 0,
         join({head, {"respawn_slots", "step_mp_bots", "take_remote_inputs", "swap_in", "step_remote_slots"},
               middle,
               {"player_effects", "player_presence", "slot_use_actions", "player_tick_pass", "after_player_tick",
                "swap_back", "body_sounds", "close"}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = row.match ? small_match() : Sim{};
        if (row.network_rng) sim.player.replay_stream.parked = NETWORK_STREAM;
        if (row.remote_inputs) sim.remote_inputs.emplace();
        sim.player.player_dead = row.dead ? 1 : 0;
        sim.drones.level_fade = {row.delay, 0, 5, 5};
        EXPECT_EQ(traced_tick(sim), row.expected);
        // A delayed tick ends before take_remote_inputs, so only a full tick has to have consumed
        // the inputs and set player_alive from player_dead.
        if (row.delay == 0) {
            EXPECT_FALSE(sim.remote_inputs.has_value());
            EXPECT_EQ(sim.player.player_alive, row.dead ? 0 : 1);
        }
    }
}

TEST(StepTick, LevelDelayFlushesOnlyUntilItsCountEnds) {
    struct Row {
        const char* name;
        std::uint32_t mode, count, held_ticks, mode_after;
    };
    // Mode 1 holds for the count but for one tick at least: count 3 holds three ticks, counts 1
    // and 0 both hold one. Mode 2 does not count down, so its fade_ticks is still 3 after ten
    // ticks.
    for (const Row& row : {Row{"mode 1, count 1", 1, 1, 1, 0}, Row{"mode 1, count 0", 1, 0, 1, 0},
                           Row{"mode 1, count 3", 1, 3, 3, 0}, Row{"mode 2 holds", 2, 3, 10, 2}}) {
        SCOPED_TRACE(row.name);
        Sim sim;
        sim.drones.level_fade = {row.mode, 0, row.count, row.count};
        for (std::uint32_t i = 0; i < row.held_ticks; ++i) EXPECT_EQ(traced_tick(sim).back(), "level_delay") << i;
        // The mode falls back to 0 within the last held tick, so the very next tick runs through
        // to close.
        EXPECT_EQ(sim.drones.level_fade.running, row.mode_after);
        if (row.mode_after == 0) {
            EXPECT_EQ(traced_tick(sim).back(), "close");
        } else {
            EXPECT_EQ(sim.drones.level_fade.fade_ticks, row.count);
        }
    }
}

TEST(StepTick, ThePlayerTickEntryStepsTheSameDelay) {
    for (const std::uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        Sim sim;
        sim.drones.level_fade = {mode, 0, 2, 2};
        player::PlayerSim p = player_sim(sim);
        Vec3 view{0.0f, 0.0f, 1.0f};
        // Four calls against a count of 2: in mode 1 the two after the end must leave the unsigned
        // fade_ticks at 0 and not wrap it below.
        for (int i = 0; i < 4; ++i) player::player_tick_entry(p, {}, view, 0, 0);
        EXPECT_EQ(sim.drones.level_fade.running, mode == 1 ? 0u : 2u);
        EXPECT_EQ(sim.drones.level_fade.fade_ticks, mode == 1 ? 0u : 2u);
    }
}

TEST(StepTick, TheMissionRequestLastsOneTick) {
    Sim sim;
    TickInput input;
    // Only the third byte is expected in the first byte of retry_word; a 9 there would mean a
    // neighbour was read instead.
    input.request_bytes = {9, 9, 1, 9};
    traced_tick(sim, input);
    EXPECT_EQ(sim.player.retry_word[0], 1);
    traced_tick(sim);
    EXPECT_EQ(sim.player.retry_word[0], 0);
}

TEST(StepTick, RemoteInputsWithoutANetworkStreamAreDropped) {
    Sim sim = small_match();
    // The twin never gets remote inputs. The pressed trigger on slot 1 could make the two
    // simulations drift apart if the dropped inputs were used anywhere.
    Sim twin = small_match();
    sim.remote_inputs.emplace();
    (*sim.remote_inputs)[1].buttons[SlotInput::TRIGGER] = 1;
    const Passes with = traced_tick(sim);
    EXPECT_EQ(traced_tick(twin), with);
    EXPECT_FALSE(sim.remote_inputs.has_value());
    EXPECT_FALSE(sim.other_slots_stepped);
    EXPECT_EQ(sim.drones.rng, twin.drones.rng);
    // Not kept for the next tick either.
    sim.player.replay_stream.parked = NETWORK_STREAM;
    // The stream is now present, so a missing step_remote_slots means that no inputs were left
    // over from the tick before.
    EXPECT_EQ(std::ranges::count(traced_tick(sim), "step_remote_slots"), 0);
}

// Everything a networked tick draws comes from the network stream: a twin
// whose own generator starts where that stream starts ends where it ends.
TEST(StepTick, ANetworkedTickDrawsFromTheNetworkStreamAndRestoresItsOwn) {
    const Rng own = Rng::for_level(77);
    Sim sim;
    Sim twin;
    sim.drones.rng = own;
    // The twin has no parked stream and draws straight from its own generator, which makes it the
    // reference for what the tick should take from the network stream.
    twin.drones.rng = NETWORK_STREAM;
    sim.player.replay_stream.parked = NETWORK_STREAM;
    for (Sim* s : {&sim, &twin}) {
        // Adding the light draws from a throwaway copy, so neither simulation's generator moves
        // before the first tick and both get the same light.
        Rng setup = own;
        s->drones.dynamic_lights.add(1.0f, 1.0f, {}, 0, 0, 65535, 0, 1, setup);  // never ages; flickers every few ticks
    }
    for (int t = 0; t < 120; ++t) {
        // A tick uses up its remote inputs, so they are supplied anew each time.
        sim.remote_inputs.emplace();
        TickInput a, b;
        step_tick(sim, {}, a, 0, 0, 0);
        step_tick(twin, {}, b, 0, 0, 0);
    }
    EXPECT_EQ(sim.drones.rng, own);
    ASSERT_TRUE(sim.player.replay_stream.parked.has_value());
    // Without this the comparison below could pass although nothing was drawn.
    EXPECT_NE(*sim.player.replay_stream.parked, NETWORK_STREAM);
    EXPECT_EQ(*sim.player.replay_stream.parked, twin.drones.rng);
    EXPECT_FALSE(sim.player.replay_stream.swapped_in.has_value());
}

// A slot body that jumps is heard taking off and landing, each once, where
// it was; what its step gathered is gone after the tick.
TEST(StepTick, TheBodiesSoundsOfATickAreHeardOnce) {
    Sim sim = test::slot_bodies::bodies_sim();
    world::Body& body = test::slot_bodies::stand(sim, 3, {2, 1, 2});
    sim.local_slot.body = world::Body::spawn(*sim.world, {6, 1, 6}, 0.0f);
    sim.local_slot.body->sounds_at = {{0x51, {6, 1, 6}}};
    // Starts with the local body's sound, since that one is queued before the loop and is not
    // among the slot_body_events gathered below.
    std::vector<world::SoundAt> gathered{{0x51, {6, 1, 6}}};
    for (int t = 0; t < 120; ++t) {
        std::array<WalkInput, SLOT_COUNT> walk{};
        walk[3].jump = t == 10 ? 1 : 0;
        step_slot_bodies(sim, walk, nullptr, 0);
        // Copied before step_tick, which empties slot_body_events.
        gathered.insert(gathered.end(), sim.slot_body_events.begin(), sim.slot_body_events.end());
        TickInput input;
        step_tick(sim, {}, input, 0, 0, 0);
        EXPECT_TRUE(sim.slot_body_events.empty());
    }
    // The jump at tick 10 has to be over by now, otherwise the landing sound would be missing from
    // the count.
    ASSERT_EQ(body.jump_state, 0);
    ASSERT_EQ(gathered.size(), 3u);  // the local body's, the take-off, the landing
    std::vector<world::SoundAt> heard;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v && v->positional) heard.push_back({v->id, v->position});
    EXPECT_EQ(heard, gathered);
    EXPECT_TRUE(sim.local_slot.body->sounds_at.empty());
}

// The plain sounds the local body queues as it changes its movement mode
// are played once, without a position.
TEST(StepTick, TheLocalBodysModeSoundsArePlayedOnce) {
    Sim sim = test::slot_bodies::bodies_sim();
    sim.local_slot.body = world::Body::spawn(*sim.world, {6, 1, 6}, 0.0f);
    sim.local_slot.body->set_mode(world::body_mode::LADDER);
    // Copied before the ticks because playing the sounds empties the queue.
    const std::vector<std::uint32_t> queued = sim.local_slot.body->sounds;
    ASSERT_FALSE(queued.empty());
    traced_tick(sim);
    // A second tick would double the list if the queue were played again.
    traced_tick(sim);
    std::vector<std::uint32_t> heard;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v && !v->positional) heard.push_back(v->id);
    EXPECT_EQ(heard, queued);
    EXPECT_TRUE(sim.local_slot.body->sounds.empty());
}

// The player's own body animation moves on only in single play, while the
// body walks and the level has the set table; the player tick (and with it
// the guard tick's frame) runs in every tick.
TEST(StepTick, ThePlayersBodyAnimatesOnlyWhenWalkingAlone) {
    struct Row {
        const char* name;
        bool match;
        std::uint8_t mode;
        bool table;
        bool animates;
    };
    // The first row meets all conditions, and each of the others breaks exactly one of them.
    for (const Row& row : {Row{"walking alone", false, world::body_mode::WALK, true, true},
                           Row{"in a match", true, world::body_mode::WALK, true, false},
                           Row{"on a ladder", false, world::body_mode::LADDER, true, false},
                           Row{"no set table", false, world::body_mode::WALK, false, false}}) {
        SCOPED_TRACE(row.name);
        Sim sim = row.match ? small_match() : test::slot_bodies::bodies_sim();
        sim.local_slot.body = world::Body::spawn(*sim.world, {6, 1, 6}, 0.0f);
        sim.local_slot.body->mode = row.mode;
        // Held, so the body keeps its mode through the tick's walk.
        sim.player.scripted_hold = 1;
        sim.drones.player_health.health = 100.0f;
        sim.mp_anim_present = row.table ? 1 : 0;
        const std::uint32_t frame = sim.drones.frame;
        traced_tick(sim);
        // anim_set 999 serves as the mark that the animation step ran; in the other rows it must
        // not appear.
        EXPECT_EQ(sim.local_body_anim.anim_set == 999, row.animates);
        EXPECT_EQ(sim.drones.frame, frame + 1);
    }
}

// In a match the player tick reaches the match through the simulation's
// link: the local player's death is registered once and the body comes
// back at a spawn point after its delay.
TEST(StepTick, ALocalDeathInAMatchReachesTheMatch) {
    Sim sim = small_match();
    // The death is set up directly in the health and death fields, so the first tick finds a
    // player already down.
    sim.drones.player_health.health = 0.0f;
    sim.drones.death.dying = true;
    sim.drones.death.down = true;
    const std::int32_t deaths = sim.mp->scores[0].deaths;
    traced_tick(sim);
    EXPECT_EQ(sim.mp->scores[0].deaths, deaths + 1);
    // Bounded at 400 ticks so a body that never respawns fails the next check instead of looping
    // forever.
    for (int t = 0; t < 400 && sim.drones.death.dying; ++t) traced_tick(sim);
    EXPECT_FALSE(sim.drones.death.dying);
    EXPECT_GT(sim.drones.player_health.health, 0.0f);
    // The body may stay dying for many ticks, so an unchanged count shows the death was not
    // registered again.
    EXPECT_EQ(sim.mp->scores[0].deaths, deaths + 1);
}

}  // namespace
}  // namespace gw::sim
