// The helicopters' events as the tick applies them, helicopters that share
// their script objects, and the space missiles as the scripted-objects pass
// starts and steps them.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"
#include "game/tick/copter_pass.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/objects/script_host_fake.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// An attach slot as the attach event writes it: present, entity index, actor id.
std::array<std::uint8_t, 24> slot_of(std::uint8_t entity, std::uint8_t id) {
    std::array<std::uint8_t, 24> s{};
    s[0] = 1;
    s[8] = entity;
    s[16] = id;
    return s;
}

struct EventLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable weapons;
    Drones d;
    EventLevel() {
        weapons.weapons.resize(0x80);
        level->refs.weapons = &weapons;
        level->refs.difficulty = 1;
        level->view.body_pos = {0.0f, 0.0f, 30.0f};
        level->view.head = {0.0f, 1.2f, 30.0f};
        // Three mounts at x = 1, 2 and 3, their actors in entities 0 to 2.
        for (std::uint8_t k = 0; k < 3; ++k) {
            script::ActorEntity actor;
            actor.id = 40u + k;
            actor.matrix = test::identity_transform();
            actor.matrix[3] = {1.0f + k, 10.0f, 0.0f, 1.0f};
            d.script_scene.entities.push_back({actor});
        }
        script::ScriptObject o;
        o.placement = 7;
        d.scripted_objects.push_back(o);
    }
    TickArgs args() const { return {level->refs, level->view, nullptr}; }
    // An attacking helicopter with all three mounts bound.
    objects::Copter& attacker() {
        objects::Copter c;
        c.placement = 7;
        c.state = objects::CopterState::Attack;
        c.transform = test::identity_transform();
        c.transform[3] = {0.0f, 10.0f, 0.0f, 1.0f};
        for (std::uint8_t k = 0; k < 3; ++k) c.slots[k] = slot_of(k, static_cast<std::uint8_t>(40 + k));
        d.copters.push_back(c);
        return d.copters.back();
    }
    std::vector<std::uint32_t> sounds() const {
        std::vector<std::uint32_t> out;
        for (const objects::SoundRequest& r : d.sound_events.requests) out.push_back(r.id);
        return out;
    }
};

TEST(CopterEvents, AnAttackRaisesTheAlarmAndAMissileSoundsBeforeItFlies) {
    EventLevel p;
    p.d.copter_attack_mode = 1;  // odd: the launcher
    p.attacker().missile_counter = 5;
    copter_pass(p.d, p.args());
    EXPECT_EQ(p.d.alert_level, 1u);
    EXPECT_EQ(p.sounds(), (std::vector<std::uint32_t>{1503}));
    ASSERT_EQ(p.d.sound_events.requests.size(), 1u);
    ASSERT_EQ(p.d.shots.size(), 1u);
    EXPECT_EQ(p.d.shots[0].weapon, 0x71);
    // The sound plays where the missile starts: just off the launcher (slot 2,
    // its actor at x = 3), towards the player.
    const Vec3 at = p.d.shots[0].pos;
    EXPECT_EQ(p.d.sound_events.requests[0].position, at);
    EXPECT_LT(std::fabs(at.x - 3.0f) + std::fabs(at.y - 10.0f) + std::fabs(at.z), 1.0f);
    EXPECT_GT(at.z, 0.0f);
}

TEST(CopterEvents, AGunShotFliesWithoutASoundAndAnAlarmAloneFiresNothing) {
    EventLevel p;
    p.d.copter_attack_mode = 0;  // even: the guns, firing on frames that are multiples of 60
    p.d.frame_counter = 120;
    p.attacker();
    copter_pass(p.d, p.args());
    EXPECT_EQ(p.d.alert_level, 1u);
    EXPECT_TRUE(p.sounds().empty());
    ASSERT_EQ(p.d.shots.size(), 1u);
    EXPECT_EQ(p.d.shots[0].weapon, 109);
    const float x = p.d.shots[0].pos.x;
    EXPECT_TRUE(x == 1.0f || x == 2.0f) << x;  // gun a or gun b

    EventLevel quiet;
    quiet.d.frame_counter = 121;
    quiet.attacker();
    copter_pass(quiet.d, quiet.args());
    EXPECT_EQ(quiet.d.alert_level, 1u);
    EXPECT_TRUE(quiet.d.shots.empty());
    EXPECT_TRUE(quiet.sounds().empty());
}

TEST(CopterEvents, TwoHelicoptersOnOneScriptObjectLeaveItTheLatersMatrix) {
    EventLevel p;
    // Two flat paths of two keys at x = 5 and x = 6: each helicopter moves along its own.
    for (float x : {5.0f, 6.0f}) {
        objects::EnvPath e;
        objects::KeyPath k;
        k.keys = {{Quat{}, Vec3{x, 10.0f, 0.0f}}, {Quat{}, Vec3{x, 10.0f, 100.0f}}};
        k.prepare();
        e.keys = k;
        e.last_key = 1;
        e.speed = 0.001f;
        p.d.env_objects.paths.push_back(e);
    }
    p.attacker().path = 0;
    p.attacker().path = 1;
    p.d.copters[0].slots = {};
    copter_pass(p.d, p.args());
    EXPECT_EQ(p.d.scripted_objects[0].base_matrix[3][0], 6.0f);
    // Both read the same script object's actors: the second, fully bound,
    // still finds its launcher while the first has none.
    ASSERT_EQ(p.d.copters.size(), 2u);

    // The first one ends: the shared object finishes, the other flies on.
    p.d.copters[0].state = objects::CopterState::Destroyed;
    copter_pass(p.d, p.args());
    ASSERT_EQ(p.d.copters.size(), 1u);
    EXPECT_EQ(p.d.copters[0].transform[3][0], 6.0f);
    EXPECT_EQ(p.d.scripted_objects[0].state, 5);
    ASSERT_EQ(p.d.impact_effects.size(), 1u);
    EXPECT_EQ(p.d.impact_effects[0].centre.x, 5.0f);
}

TEST(SpaceMissilePass, LooksItsScriptsUpOnceStepsThemAndKeepsTheResults) {
    auto level = test::empty_level_refs();
    test::RecordingScriptHost host;
    host.spawn_results = {11, 12, std::nullopt, 14};
    host.arrive_after_runs[11] = 2;
    level->refs.script_host = &host;
    const TickArgs a{level->refs, level->view, nullptr};
    Drones d;
    d.frame_counter = 40;
    objects::ScriptMarker m;
    m.tag0 = 0x70;
    m.tags_8_to_11 = {0x78, 0, 0x7A, 0x7B};
    m.target_channel = 2;
    m.miss_model = 0x50;
    m.hit_channel = 21;
    m.miss_channel = 20;
    d.script_markers.push_back(m);

    scripted_objects_pass(d, a);
    const objects::ScriptMarker& s = d.script_markers[0];
    EXPECT_EQ(s.zero, 1);
    // Tag 9 is 0: its slot stays empty; the third lookup finds nothing.
    EXPECT_EQ(s.slots[0], std::optional<std::uint64_t>{11});
    EXPECT_EQ(s.slots[1], std::optional<std::uint64_t>{12});
    EXPECT_FALSE(s.slots[2].has_value());
    EXPECT_FALSE(s.slots[3].has_value());
    EXPECT_EQ(s.slots[4], std::optional<std::uint64_t>{14});
    EXPECT_EQ(s.state, 1);  // launched at once: no start channel, no delay
    EXPECT_EQ(d.missile_results[1], 1);
    const std::vector<std::string> first{"spawn 0x70", "spawn 0x78", "spawn 0x7a", "spawn 0x7b", "run 11"};
    ASSERT_GE(host.calls.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + 5), first);

    // Later ticks look nothing up again; the carried scripts run with the missile.
    host.calls.clear();
    scripted_objects_pass(d, a);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"run 12", "run 14", "run 11", "arrived 11"}));
    EXPECT_EQ(d.script_markers[0].state, 2);  // arrived on its second run
    scripted_objects_pass(d, a);              // the target channel is clear: a miss, with no miss script left to spawn
    EXPECT_EQ(d.missile_results[1], 3);
    EXPECT_EQ(d.script_markers[0].outcome, 1);
}

}  // namespace
}  // namespace gw::ai
