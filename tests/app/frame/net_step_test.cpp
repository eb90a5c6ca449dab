// The networked tick step on the demo disc's arena, loaded in process: the
// step against the same calls made by hand, the late joiner's replay of a run
// log (its loads, its join events, its verification), the live tick loop of a
// host against the replay of the rows it logged, and the owned-weapon list.
#include "app/frame/net_step.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/frame/tick_loop.hpp"
#include "app/frame/tick_steps.hpp"
#include "app/load/loader.hpp"
#include "app/online/online.hpp"
#include "game/mp/mp_state.hpp"
#include "game/objects/inventory.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/net_combat.hpp"
#include "game/sim/net_inputs.hpp"
#include "game/sim/sim.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/demo_disc.hpp"
#include "support/net/scripted_session.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace net_step_test {

namespace demo = test::demo;

mp::MatchStart arena_match() {
    mp::MatchStart s;
    s.arena = demo::ARENA_ID;
    s.humans = 2;  // slot 2 is free for a late joiner
    s.match_seed = 7;
    return s;
}

class NetStep : public testing::Test {
protected:
    // The arena as a late join loads it, with no row replayed.
    static LoadedLevel fresh() {
        testing::internal::CaptureStderr();
        std::expected<LateJoinLoaded, std::string> loaded = late_join_load(request({}, 0));
        (void)testing::internal::GetCapturedStderr();
        EXPECT_TRUE(loaded) << loaded.error();
        return std::move(loaded->level);
    }
    static LateJoinRequest request(std::vector<net::TickRow> rows, std::uint32_t tick) {
        return {test::shared_demo_arena_disc(), arena_match(), std::move(rows), {}, 0, 2, tick, 0};
    }
    static std::expected<LateJoinLoaded, std::string> replay(const LateJoinRequest& r) {
        testing::internal::CaptureStderr();
        std::expected<LateJoinLoaded, std::string> out = late_join_load(r);
        (void)testing::internal::GetCapturedStderr();
        return out;
    }
};

// Slot 0 walks and turns, slot 1 walks the other way and fires now and then;
// slot 0's use and reload presses come every so often.
net::TickRow scripted_row(std::uint32_t t) {
    net::TickRow row{};
    row[0].analog = {1.0f, t % 90 < 45 ? 0.5f : -0.5f, 0.01f, 0.0f};
    row[0].buttons[7] = t % 40 == 3;
    row[0].flags[0] = t % 150 == 20;
    row[0].byte_c = 2;
    row[1].analog = {-1.0f, 0.0f, -0.02f, 0.0f};
    row[1].byte_c = 2;
    row[1].buttons[5] = t % 30 < 10;
    row[1].flags[2] = t % 30 == 0;
    return row;
}

TEST_F(NetStep, TheStepEqualsItsCallsMadeByHandAndHonoursTheSkipFlagOnce) {
    LoadedLevel stepped = fresh();
    LoadedLevel by_hand = fresh();
    testing::internal::CaptureStderr();
    for (std::uint32_t t = 0; t < 600; ++t) {
        const net::TickRow row = scripted_row(t);
        const std::uint64_t a = step_net_remotes(stepped.scene, row, 0).combined();

        sim::Sim& sim = *by_hand.scene.sim;
        std::array<sim::SlotInput, sim::SLOT_COUNT> inputs;
        for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = to_slot_input(row[i]);
        sim.remote_inputs = inputs;
        sim::TickInput input = sim::to_tick_input(inputs[0]);
        by_hand.scene.step(input, row[0].buttons[7], row[0].flags[0], row[0].flags[1]);
        // The scene step moved the other slots itself: the flag says so, and is cleared.
        ASSERT_TRUE(std::exchange(sim.other_slots_stepped, false)) << t;
        sim::step_net_combat(sim, inputs, 0);
        for (std::size_t k = 0; k < sim::SLOT_COUNT; ++k) {
            const auto& body = k == 0 ? sim.local_slot.body : sim.slots[k].body;
            if (!body) continue;
            sim.mp->scores[k].present = 1;
            sim.mp->scores[k].pos = body->position;
        }
        ASSERT_EQ(a, sim::net_component_hashes(sim, 0).combined()) << t;
        ASSERT_FALSE(stepped.scene.sim->other_slots_stepped) << t;
    }
    (void)testing::internal::GetCapturedStderr();

}

TEST_F(NetStep, TheReplayStepsTheRowsItHasUpToTheTargetWithItsJoinsBeforeTheirRows) {
    std::vector<net::TickRow> rows;
    for (std::uint32_t t = 0; t < 40; ++t) rows.push_back(scripted_row(t));
    // The same rows stepped by hand from a fresh load give the hashes to meet.
    LoadedLevel by_hand = fresh();
    std::vector<std::uint64_t> hashes;
    testing::internal::CaptureStderr();
    for (std::uint32_t t = 0; t < 40; ++t) {
        if (t == 0) {
            EXPECT_TRUE(sim::respawn_slot_at_join(*by_hand.scene.sim, 2));
        }
        hashes.push_back(step_net_remotes(by_hand.scene, rows[t], 0).combined());
    }
    (void)testing::internal::GetCapturedStderr();

    struct Case {
        const char* name;
        std::size_t rows;
        std::uint32_t tick;
        std::vector<JoinEvent> joins;
        std::optional<std::uint32_t> reached;
        bool slot_2_in;
    };
    for (const Case& c : {
             Case{"no rows: the fresh scene, hash 0", 0, 0, {{2, 0}}, std::nullopt, false},
             Case{"a join at index 0 comes before the first step", 40, 39, {{2, 0}}, 39, true},
             Case{"a join past the last index has no effect", 30, 29, {{2, 30}}, 29, false},
             Case{"fewer rows than the target: what there is", 20, 39, {{2, 0}}, 19, true},
         }) {
        SCOPED_TRACE(c.name);
        LateJoinRequest r = request({rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(c.rows)}, c.tick);
        r.joins = c.joins;
        const std::optional<std::uint64_t> target =
            c.reached && c.slot_2_in ? std::optional<std::uint64_t>(hashes[*c.reached]) : std::nullopt;
        r.expected_hash = target.value_or(0);
        const std::expected<LateJoinLoaded, std::string> out = replay(r);
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->reached_tick, c.reached);
        EXPECT_EQ(out->level.scene.sim->slots[2].body.has_value(), c.slot_2_in);
        EXPECT_EQ(out->hash, c.reached ? target.value_or(out->hash) : 0u);
        // Only a replay that reached the target tick with the hash is verified.
        EXPECT_EQ(out->hash_matches, c.reached == c.tick && target.has_value());
    }
}

TEST_F(NetStep, ADiscWithoutTheArenaFailsWithTheLoadersText) {
    LateJoinRequest no_arena = request({}, 0);
    no_arena.setup.arena = 0x07000077;
    const std::expected<LateJoinLoaded, std::string> missing = replay(no_arena);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "late join: the arena load failed: no 07000077.bin in FILES.BIN");

}

// The host's own tick loop, with the player's presses, logs rows that a late
// joiner's replay (rows only) steps into the host's state at every tick.
TEST_F(NetStep, TheHostsLiveTicksAndTheReplayOfItsLogReachTheSameHashes) {
    test::AppKit k(std::nullopt);
    auto [shared, script] = test::ScriptedSession::make();
    k.app.match_session = shared;
    k.app.scene.emplace(fresh());
    k.app.level_id = demo::ARENA_ID;
    k.app.clocks.match_clock_start = k.clock_now;
    testing::internal::CaptureStderr();
    for (std::uint32_t t = 0; t < 600; ++t) {
        InputState& in = k.app.input;
        in.held_keys.clear();
        in.held_keys.insert(t % 200 < 120 ? platform::Key::KeyW : platform::Key::KeyS);
        if (t % 90 < 30) in.held_keys.insert(platform::Key::KeyA);
        if (t % 37 == 5) k.press(platform::Key::KeyE);
        if (t % 140 == 70) k.press(platform::Key::KeyR);
        if (t % 50 == 11) k.press(platform::Key::Space);
        k.buttons(t % 25 < 8, false);
        k.move_mouse(0.01f, t % 100 < 50 ? 0.002f : -0.002f);
        run_tick_loop(k.app, 1);
    }
    (void)testing::internal::GetCapturedStderr();
    ASSERT_EQ(k.app.clocks.net_tick, 600u);
    ASSERT_EQ(script->logged.size(), 600u);
    ASSERT_EQ(script->hashes.size(), 600u);
    // The presses reached the row: they are what the replay has of them.
    std::size_t uses = 0, reloads = 0;
    std::vector<net::TickRow> rows;
    for (const auto& [tick, row] : script->logged) {
        uses += row[0].buttons[7] ? 1 : 0;
        reloads += row[0].flags[0] ? 1 : 0;
        rows.push_back(row);
    }
    EXPECT_GT(uses, 0u);
    EXPECT_GT(reloads, 0u);

    LoadedLevel replayed = fresh();
    testing::internal::CaptureStderr();
    for (std::uint32_t t = 0; t < 600; ++t)
        ASSERT_EQ(step_net_remotes(replayed.scene, rows[t], 0).combined(), script->hashes[t].second) << t;
    (void)testing::internal::GetCapturedStderr();
    LateJoinRequest r = request(rows, 599);
    r.expected_hash = script->hashes.back().second;
    const std::expected<LateJoinLoaded, std::string> joined = replay(r);
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_TRUE(joined->hash_matches);
}

TEST(OwnedWeaponList, TheHeldWeaponsInNumberOrderAndNothingForNone) {
    objects::Inventory set;
    EXPECT_TRUE(owned_weapon_list(set).empty());
    set.held.assign(12, 0);
    EXPECT_TRUE(owned_weapon_list(set).empty());
    set.held[2] = 1;
    set.held[9] = 1;
    set.held[4] = 1;
    EXPECT_EQ(owned_weapon_list(set), (std::vector<OwnedWeaponEntry>{{2, false}, {4, false}, {9, false}}));
    EXPECT_EQ(mp::MpState::count_owned_weapons(set), 3u);
    EXPECT_EQ(mp::MpState::owned_weapon_at(set, 3), std::nullopt);
}

}  // namespace net_step_test
}  // namespace gw::app
