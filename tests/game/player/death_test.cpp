#include "game/player/death.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/anim/anim_set.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::player {
namespace {

using ai::DeathEvent;
using objects::SoundRequest;

constexpr std::uint32_t SOURCE = 77;   // the frame word the channels get
constexpr std::uint8_t GROUND = 0x83;  // surface row 3
constexpr std::uint16_t STEP_SOUND = 200, FALL_SOUND = 300;

// A level with a flat floor of material GROUND at y = 0, the death script
// (when given), a sound table and the ground's step and fall sounds; the
// player stands at (2, 1, 3) with no health left.
struct DeathLevel {
    std::unique_ptr<world::World> world = test::flat_world(std::nullopt, GROUND);
    world::SequenceTables scripts;
    world::AnimationTable seqs;
    std::map<std::uint32_t, CharacterSkin> skins;
    std::map<std::uint8_t, Skeleton> skeletons;
    CollisionBones bones;
    anim::PoseAssets assets{scripts, seqs, skins, skeletons, bones};
    std::vector<ai::SoundRow> sounds = std::vector<ai::SoundRow>(400);
    std::array<ai::SurfaceRow, 64> surfaces{};
    ai::TickRefs refs;
    ai::Drones d;
    Vec3 player{2.0f, 1.0f, 3.0f};

    DeathLevel() {
        sounds[DEATH_SOUND] = {0, 4.0f, 8.0f, 2.0f, 0, 0};
        sounds[FALL_SOUND] = {0, 5.0f, 9.0f, 3.0f, 0, 0};
        surfaces[3] = {STEP_SOUND, 0, 0, FALL_SOUND};
        refs.world = world.get();
        refs.pose_assets = &assets;
        refs.sounds = &sounds;
        refs.surfaces = &surfaces;
        d.player_health.health = 0.0f;
    }
    void add_script(std::uint16_t frames, std::vector<SequenceRecord> steps) {
        SequenceTable t;
        t.id = DEATH_SCRIPT;
        t.value = frames;
        t.records = std::move(steps);
        scripts[DEATH_SCRIPT] = std::move(t);
    }
    void step() { player_death_step(d, refs, player, SOURCE); }
};

SequenceRecord event_record(std::uint16_t frame, std::uint16_t code) { return {{frame, code}, 4}; }

// The death script of six frames: steps on frames 2, 3 and 5, the fall and a
// silent event on the last frame, and steps the death never plays.
std::vector<SequenceRecord> six_frame_script() {
    return {
        event_record(1, 0),                      // the starting frame is never passed over
        event_record(2, 0), {{3}, 4},            // one value: not an event
        {{3, 0}, 1},        event_record(3, 0),  // another kind
        event_record(5, 4), event_record(6, 6), event_record(6, 3), event_record(7, 5),  // past the last frame
    };
}

TEST(PlayerDeath, BeginsThenPlaysTheScriptTwoFramesATickUpToItsLastFrame) {
    DeathLevel k;
    k.add_script(6, six_frame_script());
    k.d.props.props.resize(2);
    k.d.props.props[1].touched = 1;

    k.step();
    const ai::DeathState& s = k.d.death;
    EXPECT_TRUE(s.dying);
    EXPECT_TRUE(s.down);
    EXPECT_EQ(s.frame, 1.0f);
    EXPECT_EQ(s.ticks, 0u);
    EXPECT_EQ(k.d.channels.value(0x5E), 1);
    EXPECT_EQ(k.d.channels.set_frames[0x5E], SOURCE);
    EXPECT_EQ(k.d.player_died, 1u);
    EXPECT_EQ(k.d.player_weapon, 71);
    EXPECT_EQ(k.d.props.props[1].touched, 0);
    EXPECT_EQ(k.d.sound_events.requests, (std::vector<SoundRequest>{{DEATH_SOUND, 1, k.player}}));
    ASSERT_EQ(k.d.noises.size(), 1u);
    EXPECT_EQ(k.d.noises[0].level, 2.0f);
    EXPECT_TRUE(s.events.empty());

    const float frames[] = {3.0f, 5.0f, 6.0f, 6.0f};
    for (const float f : frames) {
        k.step();
        EXPECT_EQ(s.frame, f);
    }
    EXPECT_EQ(s.ticks, 4u);
    EXPECT_EQ(s.events, (std::vector<DeathEvent>{
                            {1, STEP_SOUND, 2, 2, 0, 8},  // code 0 turns the foot over
                            {1, STEP_SOUND, 2, 3, 0, 4},
                            {1, STEP_SOUND, 3, 5, 4, 4},  // code 4: the first foot
                            {1, FALL_SOUND, 4, 6, 6, 0},
                            {0, 0, 4, 6, 3, 0},  // logged, no sound
                        }));
    const std::vector<SoundRequest>& played = k.d.sound_events.requests;
    ASSERT_EQ(played.size(), 5u);
    for (std::size_t i = 1; i < played.size(); ++i) {
        EXPECT_EQ(played[i].id, i < 4 ? STEP_SOUND : FALL_SOUND);
        EXPECT_EQ(played[i].position.x, 2.0f);
        EXPECT_NEAR(played[i].position.y, 0.0f, 1e-6f);  // the floor below, not the player
        EXPECT_EQ(played[i].position.z, 3.0f);
    }
    // Only the fall is heard, at half its loudness.
    ASSERT_EQ(k.d.noises.size(), 2u);
    EXPECT_EQ(k.d.noises[1].sound, FALL_SOUND);
    EXPECT_EQ(k.d.noises[1].position, played[4].position);
    EXPECT_EQ(k.d.noises[1].inner, 5.0f);
    EXPECT_EQ(k.d.noises[1].outer, 9.0f);
    EXPECT_EQ(k.d.noises[1].level, 1.5f);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(k.d.channels.value(0x62), 0);
}

TEST(PlayerDeath, LogsStepsThatFindNoGroundSoundButPlaysNothing) {
    struct Row {
        const char* name;
        float player_y;
        bool surfaces, quiet_rows;
        std::uint32_t status, sound;
    };
    const Row rows[] = {
        {"no ground below", 10.0f, true, false, 0, 0},
        {"no surface table", 1.0f, false, false, 0, 0},
        {"a surface without sounds", 1.0f, true, true, 1, 0xFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeathLevel k;
        k.add_script(9, {event_record(2, 5), event_record(3, 6)});
        k.player.y = row.player_y;
        if (!row.surfaces) k.refs.surfaces = nullptr;
        if (row.quiet_rows) k.surfaces[3] = {};
        k.step();
        k.step();
        EXPECT_EQ(k.d.death.events,
                  (std::vector<DeathEvent>{{row.status, row.sound, 2, 2, 5, 8}, {row.status, row.sound, 2, 3, 6, 0}}));
        EXPECT_EQ(k.d.sound_events.requests.size(), 1u);  // the cry at the start only
        EXPECT_EQ(k.d.noises.size(), 1u);
    }
}

TEST(PlayerDeath, StartsWithoutChannelsOrCryWhenTheLevelLacksThem) {
    struct Row {
        const char* name;
        std::uint32_t missions_off;
        bool sounds;
        std::uint8_t channel;
        std::size_t played;
    };
    const Row rows[] = {
        {"mission logic off", 1, true, 0, 1},
        {"no sound table", 0, false, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeathLevel k;
        k.add_script(9, {event_record(2, 5)});
        k.d.missions.mission_events_off = row.missions_off;
        if (!row.sounds) k.refs.sounds = nullptr;
        k.step();
        EXPECT_EQ(k.d.channels.value(0x5E), row.channel);
        EXPECT_EQ(k.d.player_died, row.channel);
        EXPECT_EQ(k.d.player_weapon, 71);
        EXPECT_EQ(k.d.sound_events.requests.size(), row.played);
        EXPECT_EQ(k.d.noises.size(), row.played);
        // The script runs either way.
        k.step();
        EXPECT_EQ(k.d.death.events.size(), 1u);
        EXPECT_EQ(k.d.sound_events.requests.size(), row.played + 1);
    }
}

TEST(PlayerDeath, TellsTheLevelOnceThatTheDeathIsOver) {
    struct Row {
        const char* name;
        std::uint32_t missions_off;
        std::optional<std::uint32_t> skip_at;  // the tick count at which the skip flag is raised
        std::vector<std::uint32_t> signalled_at;
    };
    const Row rows[] = {
        {"runs its course", 0, std::nullopt, {448}},
        {"skipped", 0, 10, {10}},
        {"mission logic off", 1, 10, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeathLevel k;  // no death script: the ticks count on all the same
        k.d.missions.mission_events_off = row.missions_off;
        std::vector<std::uint32_t> seen;
        std::optional<std::uint32_t> finished_at;
        for (int i = 0; i < 470; ++i) {
            if (row.skip_at && k.d.death.ticks + 1 == *row.skip_at) k.d.death_skip = 1;
            k.step();
            if (k.d.channels.value(0x62) != 0) {
                seen.push_back(k.d.death.ticks);
                k.d.channels.values[0x62] = 0;  // so that a second write would show
            }
            if (k.d.death.finished && !finished_at) finished_at = k.d.death.ticks;
        }
        EXPECT_EQ(seen, row.signalled_at);
        EXPECT_EQ(finished_at, 448u);
        EXPECT_EQ(k.d.death.signalled, !row.signalled_at.empty());
    }
}

TEST(PlayerDeath, ClearsEverythingWhenHealthReturns) {
    DeathLevel k;
    k.add_script(9, {event_record(2, 0), event_record(3, 0)});
    k.step();
    k.step();
    k.d.death_skip = 1;
    k.step();
    ASSERT_TRUE(k.d.death.signalled);
    k.d.player_health.health = 50.0f;
    k.step();
    EXPECT_EQ(k.d.death, ai::DeathState{});
    // Alive and not dying: nothing at all happens.
    k.d.sound_events.requests.clear();
    k.d.channels.values[0x5E] = 0;
    k.step();
    EXPECT_EQ(k.d.death, ai::DeathState{});
    EXPECT_TRUE(k.d.sound_events.requests.empty());
    EXPECT_EQ(k.d.channels.value(0x5E), 0);
    // A second death starts over, with the foot and the frame from the start.
    k.d.player_health.health = 0.0f;
    k.step();
    k.step();
    EXPECT_EQ(k.d.death.frame, 3.0f);
    EXPECT_EQ(k.d.death.events.back().foot, 4);
    EXPECT_EQ(k.d.channels.value(0x5E), 1);
}

TEST(GamePlayerServices, RunTheDeathFromTheGuardTick) {
    auto level = test::empty_level_refs();
    level->refs.player = &GamePlayerServices::game();
    ai::Drones d;
    d.player_health.health = 0.0f;
    d.frame = 41;
    d.tick(level->refs, level->view, nullptr);
    EXPECT_TRUE(d.death.dying);
    EXPECT_EQ(d.channels.value(0x5E), 1);
    EXPECT_EQ(d.channels.set_frames[0x5E], 41u);  // the frame word before the tick counts it
}

}  // namespace
}  // namespace gw::player
