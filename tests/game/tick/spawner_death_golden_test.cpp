// Two thousand ticks of the level run with two spawners, the player's death
// and the level's sound emitters. A topping-up spawner (two at a time, three
// waves) and a whole-wave spawner (three at a time) bring their guards in
// once their start channels are set; the test shoots their guards one by
// one, so waves end, copies of guards still lying in play are made from the
// clone budget, the first spawner runs out of waves and sets its done
// channel, and the second is killed by its kill channel and takes its living
// guards out. At tick 1200 the player dies on a stone floor: the death
// script steps and falls, the level hears channel 0x5E at once and 0x62
// 448 ticks later. Emitters start and stop on those channels. The channel
// writes are a ledger; the state is hashed and frozen, and must agree in
// every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "game/ai/setup/spawners.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/sound_emitters.hpp"
#include "game/player/death.hpp"
#include "game/tick/spawners.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/tick/level_run_kit.hpp"

namespace gw::ai {
namespace {

namespace kit = test::kit;

constexpr std::uint32_t GROUP_A = 7, GROUP_B = 8;
constexpr std::uint32_t A_START = 70, A_STOP = 71, A_DONE = 72, A_KILL = 73;
constexpr std::uint32_t B_START = 80, B_STOP = 81, B_DONE = 82, B_KILL = 83;
constexpr std::uint32_t DEATH_TICK = 1200;
constexpr std::uint16_t STEP_SOUND = 140, FALL_SOUND = 141;
constexpr std::uint32_t SPAWN_SKIN = 0x05000011;

Placement level_placement(std::uint32_t kind_word, std::vector<PlacementParam> params, Vec3 at = {}) {
    Placement p;
    p.kind_word = kind_word;
    p.params = std::move(params);
    p.position = at;
    return p;
}

// The death script: steps on alternate feet, a stumble, the fall and a last
// fall on the script's final frame.
void add_death_script(test::PoseKit& pose) {
    pose.anim.script(
        {.id = player::DEATH_SCRIPT,
         .length = 61,
         .steps = {kit::action_event(3, 0), kit::action_event(8, 0), kit::action_event(14, 4), kit::action_event(20, 5),
                   kit::action_event(27, 2), kit::action_event(40, 6), kit::action_event(61, 6)}});
}

struct SpawnRun {
    test::PoseKit pose;
    test::LevelRun run{8, &pose.assets};
    std::array<SurfaceRow, 64> surfaces{};
    std::vector<SoundRow> sounds = std::vector<SoundRow>(300, SoundRow{0, 10.0f, 20.0f, 1.0f, 0, 0});
    std::uint32_t shot = 0;  // guards of the spawners the test shot
    std::uint32_t most_in_play = 0;

    SpawnRun() {
        add_death_script(pose);
        TickRefs& refs = run.level->refs;
        run.level->world = test::flat_world(std::nullopt, test::material::STONE);
        refs.world = run.level->world.get();
        refs.player = &player::GamePlayerServices::game();
        for (SurfaceRow& row : surfaces) row = {.impact_sound = STEP_SOUND, .landing_sound = FALL_SOUND};
        refs.surfaces = &surfaces;
        refs.sounds = &sounds;
        // The death state joins the level's animations, for the shot guards.
        run.calm.tables = test::anim_tables_with({0x09, 0x0A, 0x10, 0x11, 0x13, 0x1A, 0x1E, 0x21, 0x22, 0x24, 0x25,
                                                  0x26, 0x35, 0x37, 0x38, 0x39, 0x44, 0x49, 0x4B});
        // The player stands on the floor and walks slowly down the row.
        run.player_path = [](std::uint32_t t) { return Vec3{10.0f, 1.0f, 20.0f - 0.01f * static_cast<float>(t)}; };

        Drones& d = *run.d;
        d.set_difficulty(2);
        d.channels.history.emplace();
        // Eight candidates out of play, five of the first spawner's group and
        // three of the second's, scattered over the floor.
        const std::array<Vec3, 8> spots{Vec3{-20, 0.6f, 10}, Vec3{-25, 0.6f, -10}, Vec3{30, 0.6f, 40},
                                        Vec3{40, 0.6f, -20}, Vec3{0, 0.6f, 60},    Vec3{-40, 0.6f, 40},
                                        Vec3{50, 0.6f, 10},  Vec3{12, 0.6f, 18}};
        std::vector<std::uint64_t> a, b;
        for (std::size_t i = 0; i < spots.size(); ++i) {
            Drone g = test::guard_at(spots[i], 100 + i);
            g.drone_type = 3;
            g.health = 10.0f;
            g.voice_flag = 1;
            g.character_id = SPAWN_SKIN;
            g.group = i < 5 ? GROUP_A : GROUP_B;
            g.in_play = g.awake = g.drawn = 1;  // until the build takes them out
            (i < 5 ? a : b).push_back(d.guards.size());
            d.guards.push_back(g);
        }
        d.spawn_quota = std::vector<std::pair<std::uint32_t, std::uint32_t>>{{SPAWN_SKIN, 3}};

        // The spawners and the emitters, as the level build makes them.
        std::vector<Placement> placements{
            level_placement(
                0xF1, {{0, 2}, {1, GROUP_A}, {2, 2}, {3, 3}, {4, A_START}, {5, A_STOP}, {6, A_DONE}, {7, A_KILL}}),
            level_placement(0xF1, {{0, 3}, {1, GROUP_B}, {2, 3}, {4, B_START}, {5, B_STOP}, {6, B_DONE}, {7, B_KILL}}),
            level_placement(0xF9, {{0, A_START}, {2, 150}, {4, A_STOP}}, {-20, 1, 10}),
            level_placement(0xF9, {{0, 0x5E}, {1, 1}, {2, 151}, {5, 1}}, {10, 1, 10}),
            level_placement(0x01F9, {{0, 0x62}, {2, 152}, {3, 1}, {7, 1}}),
            level_placement(0xF9, {{0, A_START}, {2, 0xFFFF}}),
            level_placement(0xF9, {{0, A_START}, {2, 153}, {6, 1}}),
            level_placement(0x20F9, {{0, A_START}, {2, 154}}),
        };
        objects::LevelObjectConstructors c;
        install_spawners(c, d);
        for (std::uint64_t i = 0; i < 2; ++i) {
            const std::vector<std::uint64_t>& group = i == 0 ? a : b;
            for (const std::uint64_t g : group) d.guards[g].in_play = d.guards[g].awake = d.guards[g].drawn = 0;
            c.spawner_from_placement(100 + i, placements[i], group);
        }
        d.kind_f9 = c.build_kind_f9_list(placements, d.difficulty);
    }

    void step() {
        Drones& d = *run.d;
        const std::uint32_t t = d.frame + 1;
        if (t == 60) d.channels.set(A_START, 1, t);
        if (t == 90) d.channels.set(B_START, 1, t);
        if (t == 1100) d.channels.set(B_KILL, 1, t);
        if (t == 1700) d.channels.set(A_STOP, 1, t);
        if (t == DEATH_TICK) d.player_health.health = 0.0f;
        // Every 70 ticks the oldest living guard of each spawner is shot.
        if (t >= 150 && t % 70 == 0)
            for (const Spawner& s : d.tail.spawners)
                for (const std::uint64_t g : s.guards)
                    if (g < d.guards.size() && d.guards[g].dead == 0 && d.guards[g].health > 0.0f) {
                        d.guards[g].health = 0.0f;
                        request_state(d.guards[g], 0x44);
                        ++shot;
                        break;
                    }
        run.step();
        std::uint32_t in_play = 0;
        for (const Drone& g : d.guards) in_play += g.in_play != 0 ? 1 : 0;
        most_in_play = std::max(most_in_play, in_play);
    }

    std::uint64_t hash() const {
        const Drones& d = *run.d;
        StateHash h;
        h.u64(run.hash());
        h.count(d.guards.size());
        for (const Drone& g : d.guards) {
            h.u8(g.in_play);
            h.u8(g.dead);
            h.f32(g.pos.x);
            h.f32(g.pos.z);
            h.u32(g.spawn_order);
        }
        h.count(d.spawned_guards.size());
        for (const std::uint64_t g : d.spawned_guards) h.u64(g);
        for (const auto& [skin, left] : *d.spawn_quota) h.u32(left);
        for (const Spawner& s : d.tail.spawners) {
            for (const std::uint8_t u : s.used) h.u8(u);
            h.count(s.guards.size());
            for (const std::uint64_t g : s.guards) h.u64(g);
            h.u64(s.spawned_this_wave);
            h.u32(s.wave);
            h.u8(s.active ? 1 : 0);
            h.u8(s.initial_wave ? 1 : 0);
            h.u8(s.allowed ? 1 : 0);
            h.u8(s.kill ? 1 : 0);
            h.u8(s.done ? 1 : 0);
        }
        h.count(d.channels.history->size());
        for (const ChannelChange& c : *d.channels.history) h.u64(c.word);
        const DeathState& death = d.death;
        h.count(death.events.size());
        for (const DeathEvent& e : death.events) {
            h.u32(e.status);
            h.u32(e.sound);
            h.u32(e.tick);
            h.u16(e.frame);
            h.u16(e.code);
            h.u8(e.foot);
        }
        h.u32(death.ticks);
        h.f32(death.frame);
        h.u8(death.finished ? 1 : 0);
        h.u8(death.signalled ? 1 : 0);
        h.u8(d.player_weapon);
        h.count(d.kind_f9.records.size());
        for (const objects::SoundEmitter& e : d.kind_f9.records) {
            h.u16(e.sound);
            h.u32(e.voice);
        }
        h.u32(d.kind_f9.emitter_slot);
        h.count(d.noises.size());
        return h.value();
    }

    // The frame at which the channel was first set; 0: never.
    std::uint32_t first_set(std::uint32_t channel) const {
        for (const ChannelChange& c : *run.d->channels.history)
            if (c.channel() == channel && c.value() != 0) return c.frame();
        return 0;
    }
};

TEST(SpawnerDeathGolden, TwoThousandTicksOfSpawnersADeathAndEmitters) {
    SpawnRun r;
    const Drones& d = *r.run.d;
    ASSERT_EQ(d.tail.spawners.size(), 2u);
    // The emitter of sound 0xFFFF, the one of difficulty 1 and the kind word
    // 0x20F9 make none.
    ASSERT_EQ(d.kind_f9.records.size(), 3u);
    for (int i = 0; i < 2000; ++i) r.step();

    const Spawner& a = d.tail.spawners[0];
    const Spawner& b = d.tail.spawners[1];
    EXPECT_TRUE(a.done);
    EXPECT_EQ(a.wave, 3u);
    EXPECT_TRUE(b.done);
    EXPECT_TRUE(b.kill);
    EXPECT_GT(d.guards.size(), 17u) << "copies from the clone budget";
    EXPECT_GT(r.shot, 0u);
    // The channel ledger: the starts and the kill the test set, the first
    // spawner's done channel, the death's two channels.
    EXPECT_EQ(r.first_set(A_START), 60u);
    EXPECT_EQ(r.first_set(B_KILL), 1100u);
    EXPECT_NE(r.first_set(A_DONE), 0u);
    EXPECT_EQ(r.first_set(B_DONE), 0u);
    // The channels carry the frame word the tick starts from, one behind the
    // test's count of ticks.
    EXPECT_EQ(r.first_set(0x5E), DEATH_TICK - 1);
    EXPECT_EQ(r.first_set(0x62), DEATH_TICK - 1 + player::DEATH_TICKS);
    std::uint32_t over = 0;
    for (const ChannelChange& c : *d.channels.history) over += c.channel() == 0x62 ? 1 : 0;
    EXPECT_EQ(over, 1u);
    // Seven events, the last on the script's final frame; all but the
    // stumble looked up the stone's sounds.
    ASSERT_EQ(d.death.events.size(), 7u);
    EXPECT_EQ(d.death.events.back().frame, 61);
    std::uint32_t looked_up = 0;
    for (const DeathEvent& e : d.death.events) looked_up += e.status != 0 ? 1 : 0;
    EXPECT_EQ(looked_up, 6u);
    EXPECT_TRUE(d.death.finished);

    const std::uint64_t hash = r.hash();
    SpawnRun again;
    for (int i = 0; i < 2000; ++i) again.step();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(d.guards.size(), 20u);
    EXPECT_EQ(r.most_in_play, 17u);
    EXPECT_EQ(r.shot, 8u);
    EXPECT_EQ(r.first_set(A_DONE), 560u);
    EXPECT_EQ(d.rng.draws, 5286u);
    EXPECT_EQ(hash, 9861245162284578058u);
}

}  // namespace
}  // namespace gw::ai
