/*
 * Runs four script objects for 600 ticks and folds the state they leave behind into one 64-bit
 * hash, which must match a stored value. Small keyed scripts are parsed into the level's script
 * table, and the objects refer to them by id. Each tick sets the inputs first (channel, pulse,
 * damage, player position and queued events) and then calls the control step. The seed, the inputs
 * and the order in which fields are hashed all shape the result, so changing them calls for a new
 * stored value.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/state_hash.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/script_events_run.hpp"
#include "game/script/script_object.hpp"
#include "support/game/script/script_world_fake.hpp"
#include "support/script/script_asm.hpp"

namespace gw {
namespace {

using namespace script;
using test::ScriptAsm;

constexpr std::uint32_t DOOR_OPEN = 0x6000200, DOOR_CLOSE = 0x6000201, CUT = 0x6000202, TARGET = 0x6000203,
                        LOUD = 0x6000204;

// Every stream gets the whole key range, 0 to the last index. The key list must not be empty,
// since size() - 1 would wrap to 65535, and it is moved only after the loop has read its size.
test::ScriptFile keyed_script_file(std::uint16_t length, std::vector<ScriptAsm> streams,
                                   std::vector<test::ScriptKey> keys) {
    test::ScriptFile f;
    f.length = length;
    for (const ScriptAsm& a : streams) f.streams.push_back({0, static_cast<std::uint16_t>(keys.size() - 1), a.bytes()});
    f.keys = std::move(keys);
    return f;
}

// Four keys at frames 0, 10, 20 and 30 that climb from the given x: keys(4.0f) runs from x 4.0, y
// 0 to x 4.75, y 1.5, at z -1.
std::vector<test::ScriptKey> keys(float x) {
    std::vector<test::ScriptKey> out;
    for (int i = 0; i < 4; ++i) {
        test::ScriptKey k;
        k.frame = static_cast<float>(10 * i);
        k.position = {x + 0.25f * static_cast<float>(i), 0.5f * static_cast<float>(i), -1.0f};
        k.rotation = {0.0f, 0.1f * static_cast<float>(i), 0.0f, 0.99f};
        out.push_back(k);
    }
    return out;
}

void hash_object(StateHash& h, const ScriptObject& o) {
    h.u16(o.state);
    h.u64(o.current);
    h.u8(o.hold_off);
    h.u8(o.pulse ? 1 : 0);
    h.u8(o.finished ? 1 : 0);
    h.f32(o.damage);
    h.f32(o.damage_in);
    for (const auto& row : o.matrix)
        for (const float v : row) h.f32(v);
    for (const auto& slot : o.slots) {
        h.u8(slot ? 1 : 0);
        if (!slot) continue;
        h.u8(slot->state);
        h.f32(slot->time);
        h.u32(static_cast<std::uint32_t>(slot->delay));
    }
}

std::uint64_t hash_run(ai::Drones& d) {
    StateHash h;
    // The generator's state is hashed, so one extra or missing random step anywhere in the run
    // changes the result.
    h.u64(d.rng.draws);
    h.u32(d.rng.b);
    for (std::size_t c = 0; c < d.channels.values.size(); ++c) h.u8(d.channels.values[c]);
    for (const ScriptObject& o : d.scripted_objects) hash_object(h, o);
    for (const auto& s : d.script_sounds) {
        h.u32(s.script_id);
        h.u32(s.voice);
    }
    for (const auto& n : d.noises) {
        h.u32(n.sound);
        h.f32(n.position.x);
        h.f32(n.inner);
    }
    for (const auto& l : d.timed_lines) {
        h.u32(l.start);
        h.u32(l.end);
    }
    h.f32(d.script_fade.rate);
    h.u8(d.fade_dir);
    h.u32(d.level_change.next_level);
    // Only the lengths of these three lists enter the hash; what their entries hold does not.
    h.count(d.guards.size());
    h.count(d.player_events.size());
    h.count(d.sound_events.voices.size());
    h.u8(d.stride_foot);
    h.u32(d.skip_script);
    h.u32(d.camera_on_script);
    return h.value();
}

// Replaces the real guard construction. It steps the generator once per guard, so a spawn leaves
// its mark on the random sequence, and takes only position and yaw from the request.
struct PlainSetup : ai::GuardSetup {
    std::optional<ai::Drone> construct_guard(const ai::TickRefs&, Rng& rng, const ai::ScriptGuardRequest& r) override {
        rng.step();
        ai::Drone g;
        g.pos = r.position;
        g.facing = r.yaw;
        return g;
    }
};

// A door pair on a channel, a cut-scene that starts on touch, a target that
// takes damage while its script waits, and a script that raises every kind of
// event, stepped 600 ticks through the control step of kind 5.
TEST(ScriptObjectGolden, SixHundredTicksOfMixedObjects) {
    ai::Drones d;
    d.rng = Rng::for_level(0x1234);
    ai::TickRefs refs;
    test::FakeScriptWorld world;
    world.record = false;
    world.spheres[31] = {0.0f, 0.5f, 0.0f, 0.4f};
    PlainSetup setup;
    refs.world_access = &world;
    refs.setup = &setup;
    const std::vector<ai::SoundRow> table = {{0, 2.0f, 8.0f, 1.0f, 0, 0}, {0, 3.0f, 9.0f, 1.0f, 1, 0}};
    refs.sounds = &table;
    d.line_mode = 1;

    auto add = [&](std::uint32_t id, const test::ScriptFile& f) {
        d.nis_scripts.scripts.entries[id] = std::make_shared<const NisScript>(f.parse(id));
    };
    add(DOOR_OPEN, keyed_script_file(40, {ScriptAsm{}.actor(30, 1).end(20)}, keys(0.0f)));
    add(DOOR_CLOSE, keyed_script_file(40, {ScriptAsm{}.actor(30, 1).end(25)}, keys(1.0f)));
    add(CUT,
        keyed_script_file(60, {ScriptAsm{}.actor(31, 1).wait(20).line(7, 30).end(50), ScriptAsm{}.sound(1).wait(50)},
                          keys(4.0f)));
    add(TARGET, keyed_script_file(80, {ScriptAsm{}.command(3, {}).sound(2).end(70)}, keys(8.0f)));
    add(LOUD, keyed_script_file(90,
                                {ScriptAsm{}
                                     .actor(32, 1)
                                     .sound(0x100000)
                                     .wait(5)
                                     .stop_sounds()
                                     .fade(-12.0f)
                                     .wait(10)
                                     .command(0x40, {0x6000999})
                                     .command(4, {})
                                     .line(3, 20)
                                     .end(80)},
                                keys(-3.0f)));

    auto place = [&](std::uint64_t placement, std::uint32_t a, std::uint32_t b, std::uint16_t mask,
                     std::uint16_t state) {
        ScriptObject o;
        o.placement = placement;
        o.script_ids = {a, b};
        o.trigger_mask = mask;
        o.channel = static_cast<std::uint16_t>(50 + placement);
        o.state = state;
        d.scripted_objects.push_back(o);
    };
    place(1, DOOR_OPEN, DOOR_CLOSE, TRIGGER_CHANNEL | TRIGGER_PULSE, 6);
    place(2, CUT, 0, TRIGGER_CONTACT, 0);
    // State 0 with a first mode of at least 2 is what the start loop below looks for; the objects
    // in state 7 are passed over there and start in their own step.
    d.scripted_objects.back().modes = {2, 0};
    place(3, TARGET, 0, TRIGGER_PULSE, 7);
    d.scripted_objects.back().modes = {1, 0};
    d.scripted_objects.back().damage_threshold = 4.0f;
    place(4, LOUD, LOUD, TRIGGER_PULSE, 7);
    d.scripted_objects.back().modes = {1, 8};
    // Pushed before any script starts, so it takes entity index 0.
    d.script_scene.entities.push_back({ActorEntity{32, 5, 1.0f, IDENTITY_MATRIX, 0, 0, {3}}});
    // Two guards to begin with; the final count of 3 means that one of the six spawn requests
    // produced a guard.
    d.guards.resize(2);
    d.guards[0].in_play = 1;
    // The scripts head's first run starts the self-starting objects.
    for (ScriptObject& o : d.scripted_objects)
        if ((o.state == 0 || o.state == 6) && o.modes[0] >= 2)
            o.start_slot(d.nis_scripts.scripts, d.script_scene, d.channels, world, 0, d.script_events);

    for (std::uint32_t tick = 1; tick <= 600; ++tick) {
        d.frame = tick;
        // Channel 51 belongs to placement 1, the door pair (50 + 1). It is set at ticks 90, 180
        // and so on to 540.
        if (tick % 90 == 0) d.channels.set(51, 1, tick);
        if (tick % 150 == 0) d.scripted_objects[3].pulse = true;
        // The value is rewritten every tick. While the script waits, hits of 1.5 pass the
        // threshold of 4.0 on the third one, with 4.5.
        d.scripted_objects[2].damage_in = tick % 3 == 0 ? 1.5f : 0.0f;
        // The player walks from x 11.98 to 0 and is level with the cut-scene's keys, x 4.75 to
        // 4.0, at about ticks 363 to 400.
        const float x = 12.0f - 0.02f * static_cast<float>(tick);
        d.player_contacts = {{{x, 0.5f, -1.0f}, 0.6f}};
        if (tick % 100 == 0) {
            d.script_events.push_back({ev::CueSound{0, 4}});
            d.script_events.push_back({ev::Footsteps{0, {0, 7}}});
            d.script_events.push_back({ev::SoundSpan{tick, 2}});
            d.script_events.push_back({ev::ScriptCamera{tick, static_cast<std::uint8_t>(tick % 200 == 0)}});
            d.script_events.push_back({ev::SetAiActive{static_cast<std::uint8_t>(tick % 200 == 0)}});
            d.script_events.push_back({ev::AttachEntity{1, 0, 1}});
            d.script_events.push_back({ev::SpawnGuard{0, 1, 2, 3}});
            d.script_events.push_back({ev::BreakNearby{0}});
            d.script_events.push_back({ev::PlayerCommand{tick}});
            d.script_events.push_back({ev::FreePlayer{std::nullopt, 1}});
            d.script_events.push_back({ev::LoadLevel{0x7000000 + tick}});
        }
        // Counts from 0 to 4 inclusive, which covers both the list indices 0 to 3 and the
        // placements 1 to 4.
        for (std::uint64_t i = 0; i <= d.scripted_objects.size(); ++i) control_step_script_object(d, refs, i);
    }
    EXPECT_TRUE(d.scripted_objects[1].finished || d.scripted_objects[1].state > 1);  // the touch started it
    EXPECT_EQ(d.guards.size(), 3u);  // the broken actor gives later spawns no pose
    // 0x64 is 100, so the first of the six load requests stands and the later ones do not replace
    // it.
    EXPECT_EQ(d.level_change.next_level, 0x7000064u);
    EXPECT_EQ(hash_run(d), 0x2a61176e0718c01aull);
}

}  // namespace
}  // namespace gw
