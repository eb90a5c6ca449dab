// Scripted shooters: the aim, fire and finish cycle with its commands and
// draws, the kill channel, the tracers, and the pass around them.
#include <gtest/gtest.h>

#include <map>

#include "game/tick/scripted_shooters.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/objects/script_host.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using Cmd = ShooterCommand;

// The timers are set against the step of 1/60: an aim timer of 0.01 runs out in the first step, a
// finish timer of 0.02 lasts through one step and runs out in the next, and an activity timer of
// 100 stays out of the way. Tests that need another path change single fields of their copy.
ScriptedShooter shooter() {
    ScriptedShooter s;
    s.aim_scripts = {11, 12};
    s.finish_script = 13;
    s.finish_timer = 0.02f;
    s.activity_timer = 100.0f;
    s.aim_timer = 0.01f;  // aims on the first tick
    s.start_point = {0.0f, 2.0f, 0.0f};
    return s;
}

// Keeps the order of the commands and drops their payload, so a whole step can be compared at once
// and the script, direction or brightness checked apart.
std::vector<Cmd::Kind> kinds(const std::vector<Cmd>& c) {
    std::vector<Cmd::Kind> out;
    for (const Cmd& x : c) out.push_back(x.kind);
    return out;
}

// The step learns about its aiming script through two flags of the context, which the test flips
// by hand between steps: running, past half, ended. That way the cycle needs no level and no
// script host.
TEST(ScriptedShooters, AimFireAndWaitWithOneDrawPerAimAndPerShot) {
    ScriptedShooter s = shooter();
    Channels ch;
    Rng rng = Rng::from_seed(5);
    std::vector<Cmd> out;
    ShooterContext cx{&ch, 1, {3.0f, 2.0f, 4.0f}, true, false};

    shooter_step(s, cx, rng, out);
    EXPECT_EQ(s.state, SHOOTER_AIMING);
    EXPECT_EQ(rng.draws, 1u);
    ASSERT_EQ(out.size(), 1u);
    // The low bit of the draw picks one of the two aim scripts, so the expected one is read back
    // from the generator after the step.
    EXPECT_EQ(out[0].script, s.aim_scripts[rng.b & 1]);
    EXPECT_EQ(out[0].copy, 1);
    EXPECT_EQ(s.target_point, cx.player);

    out.clear();
    cx.script_past_half = true;
    shooter_step(s, cx, rng, out);
    EXPECT_EQ(kinds(out), std::vector<Cmd::Kind>{Cmd::AimSoundOn});
    cx.script_running = false;  // the aiming script ended: firing next tick, the sound just dropped
    out.clear();
    // Leaving the aim this way clears sound_on without an AimSoundOff command, unlike a death by
    // the kill channel, which does emit one.
    shooter_step(s, cx, rng, out);
    EXPECT_EQ(s.state, SHOOTER_FIRING);
    EXPECT_EQ(s.sound_on, 0);
    EXPECT_TRUE(out.empty());

    shooter_step(s, cx, rng, out);
    EXPECT_EQ(kinds(out), (std::vector<Cmd::Kind>{Cmd::Fire, Cmd::TracerLine, Cmd::Burst}));
    // From the start point (0, 2, 0) to the player at (3, 2, 4) is (3, 0, 4), 5 long, hence (0.6,
    // 0, 0.8).
    EXPECT_EQ(out[0].direction, (Vec3{0.6f, 0.0f, 0.8f}));
    // Seven bits of the draw plus 127 keep the brightness between 127 and 254. rng.b is read after
    // the step, so this holds as long as the shot's draw is the last one made.
    EXPECT_EQ(out[1].brightness, ((rng.b >> 9) & 0x7F) + 127);
    EXPECT_EQ(rng.draws, 2u);
    EXPECT_EQ(s.state, SHOOTER_WAITING);
    EXPECT_EQ(s.aim_timer, 10.0f);
}

TEST(ScriptedShooters, AnOffShooterNeitherAgesNorAimsButItsKillChannelKills) {
    ScriptedShooter s = shooter();
    s.enable_channel = 30;
    s.kill_channel = 31;
    s.sound_on = 1;
    Channels ch;
    Rng rng;
    std::vector<Cmd> out;
    const ShooterContext cx{&ch, 1, {}, false, false};
    // Channel 30 is clear, so both timers must come back unchanged, even the 0.01 that one step
    // would use up.
    shooter_step(s, cx, rng, out);
    EXPECT_EQ(s.activity_timer, 100.0f);
    EXPECT_EQ(s.aim_timer, 0.01f);
    EXPECT_TRUE(out.empty());
    // The enable channel stays clear, so the kill channel has to be honoured while the shooter is
    // off.
    ch.set(31, 1, 1);
    shooter_step(s, cx, rng, out);
    EXPECT_EQ(s.state, SHOOTER_DEAD);
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(kinds(out), std::vector<Cmd::Kind>{Cmd::AimSoundOff});  // the sound stops on the way out
}

// Activity and aim both run out in the first step; the single command and the zero draws show that
// finishing takes precedence over a new aim.
TEST(ScriptedShooters, ActivityEndsInTheFinishScriptThenTheFinishChannel) {
    ScriptedShooter s = shooter();
    s.activity_timer = 0.0f;
    s.finish_channel = 40;
    Channels ch;
    Rng rng;
    std::vector<Cmd> out;
    const ShooterContext cx{&ch, 9, {}, false, false};
    shooter_step(s, cx, rng, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Cmd::run(1, 0, 13));
    EXPECT_EQ(s.state, SHOOTER_FINISHING);
    EXPECT_EQ(rng.draws, 0u);
    // The step that started the script did not age the finish timer; had it done so, 0.02 would
    // already be below 0 here.
    shooter_step(s, cx, rng, out);
    EXPECT_FALSE(ch.is_set(40));  // 0.02 - 1/60 is still above 0
    shooter_step(s, cx, rng, out);
    EXPECT_TRUE(ch.is_set(40));
}

TEST(ScriptedShooters, TracersLeaveAtZero) {
    // 1 counts to 0 and leaves, 3 counts to 2 and stays, and the entry that starts at 0 leaves as
    // well instead of wrapping round.
    std::vector<Tracer> t{{{}, {}, 1, 1}, {{}, {}, 3, 2}, {{}, {}, 0, 3}};
    age_tracers(t);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].brightness, 2);
    EXPECT_EQ(t[0].remaining, 2);
}

// Plays every script to its end at once and reports one point per run.
class EndingHost : public objects::ScriptHost {
public:
    std::vector<std::uint32_t> found;
    std::optional<std::uint64_t> spawn(std::uint32_t model, const Mat4&) override {
        found.push_back(model);
        return found.size();
    }
    void run(std::uint64_t, Channels&, std::uint32_t) override {}
    std::uint32_t arrived(std::uint64_t) override { return 0; }
    // With nothing ever playing, the aim ends in the pass after it began, and the shot falls in
    // the third pass.
    bool playing(std::uint64_t) override { return false; }
    void release(std::uint64_t) override {}
    // Differs from the shooter's own start point (0, 2, 0), so the test can tell that the reported
    // point replaced it.
    std::vector<Vec3> run_reporting(std::uint64_t, Channels&, std::uint32_t) override { return {{1.0f, 2.0f, 0.0f}}; }
    std::optional<Progress> progress(std::uint64_t) override { return Progress{0x03, 0.0f, 10}; }
};

TEST(ScriptedShooters, AShotEndsAThousandUnitsAwayWithItsTracerAndBurstButNoProjectileWithoutWeapon107) {
    auto level = test::empty_level_refs();
    EndingHost host;
    level->refs.script_host = &host;
    Drones d;
    d.shooters.push_back(shooter());
    d.shooters.push_back(shooter());
    d.shooters.back().kill_channel = 50;
    d.channels.set(50, 1, 0);
    level->view.body_pos = {1.0f, 12.0f, 0.0f};  // straight above the copied muzzle
    const TickArgs a{level->refs, level->view, nullptr};
    scripted_objects_pass(d, a);       // aims: the script reports the muzzle at (1, 2, 0)
    ASSERT_EQ(d.shooters.size(), 1u);  // the killed one is gone
    EXPECT_EQ(d.shooters[0].start_point, (Vec3{1.0f, 2.0f, 0.0f}));
    scripted_objects_pass(d, a);  // the script has ended
    EXPECT_EQ(d.shooters[0].state, SHOOTER_FIRING);
    EXPECT_FALSE(d.shooters[0].script_found);
    scripted_objects_pass(d, a);
    ASSERT_EQ(d.shooter_tracers.size(), 1u);
    // From (1, 2, 0) to the body at (1, 12, 0) is straight up, so 1000 units end at y = 2 + 1000.
    // The target point moves from the player to that end.
    EXPECT_EQ(d.shooter_tracers[0].end, (Vec3{1.0f, 1002.0f, 0.0f}));
    EXPECT_EQ(d.shooters[0].target_point, (Vec3{1.0f, 1002.0f, 0.0f}));
    EXPECT_TRUE(d.shots.empty());
    EXPECT_EQ(d.sound_events.requests.size(), 1u);  // the shot's sound
}

// A keyed script of 90 frames with two empty streams.
void add_script(Drones& d, std::uint32_t id) {
    NisScript script;
    script.id = id;
    script.end_time = 90;
    script.streams.resize(2);
    // The map key is the number a shooter or marker names; an id not added, such as 99 below,
    // starts nothing.
    d.nis_scripts.scripts.entries[id] = std::make_shared<const NisScript>(script);
}

TEST(ScriptedObjectsInTheTick, ShootersPlayTheLevelsScriptsAndFinishWithAPersistentOne) {
    auto level = test::empty_level_refs();  // no script host of its own: the level's instances answer
    Drones d;
    for (const std::uint32_t id : {11u, 12u, 13u}) add_script(d, id);
    d.shooters.push_back(shooter());  // aims on the first tick
    d.shooters.push_back(shooter());
    d.shooters.back().activity_timer = 0.01f;  // runs out on the first tick: the finish script
    d.tick(level->refs, level->view, nullptr);
    ASSERT_EQ(d.script_instances.size(), 2u);
    EXPECT_TRUE(d.shooters[0].script_found);
    // 0 is a real handle here, the index of the first instance, so script_found has to tell
    // whether there is a script.
    EXPECT_EQ(d.shooters[0].script_handle, 0u);
    EXPECT_EQ(d.shooters[0].state, SHOOTER_AIMING);
    EXPECT_EQ(d.script_instances[0].flags & script::INSTANCE_PERSISTENT, 0);
    EXPECT_EQ(d.shooters[1].script_handle, 1u);
    EXPECT_EQ(d.shooters[1].state, SHOOTER_FINISHING);
    EXPECT_NE(d.script_instances[1].flags & script::INSTANCE_PERSISTENT, 0);
}

TEST(ScriptedObjectsInTheTick, ASpaceMissileStartsItsScriptsOnce) {
    auto level = test::empty_level_refs();
    Drones d;
    add_script(d, 21);
    add_script(d, 22);
    objects::ScriptMarker m;
    m.tag0 = 21;
    m.tags_8_to_11 = {0, 22, 0, 99};  // 99: no such script
    m.transform = script::IDENTITY_MATRIX;
    d.script_markers.push_back(m);
    for (int t = 0; t < 2; ++t) d.tick(level->refs, level->view, nullptr);
    const objects::ScriptMarker& after = d.script_markers[0];
    EXPECT_EQ(after.zero, 1);
    EXPECT_EQ(after.slots[0], std::optional<std::uint64_t>{0});
    // Tag i of the four belongs to slot i + 1, behind tag0 in slot 0: 22 at index 1 fills slot 2,
    // and 99 at index 3 leaves slot 4 empty.
    EXPECT_EQ(after.slots[2], std::optional<std::uint64_t>{1});
    EXPECT_FALSE(after.slots[4]);
    EXPECT_EQ(d.script_instances.size(), 2u);
}

}  // namespace
}  // namespace gw::ai
