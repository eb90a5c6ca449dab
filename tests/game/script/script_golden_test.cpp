// A cut-scene of 3,000 ticks (actors on spline and straight tracks, a camera,
// a point entity, an animated object, a looping nested script, a skip and a
// second start) hashed over its entities, events, channels and players. The
// value is the same in every build.
#include <gtest/gtest.h>

#include "game/script/script_player.hpp"
#include "script_rig.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::script {
namespace {

using test::ScriptAsm;
using test::ScriptKey;
using test::ScriptRig;
using test::StateHasher;

// The rig is given one script under each id; the sixth stream of MAIN nests SUB, so both have to
// be added before the first tick.
constexpr std::uint32_t MAIN = 0x06006000, SUB = 0x06006001;

void feed(StateHasher& h, const Mat4& m) {
    for (const auto& row : m)
        for (const float v : row) h.f32(v);
}
// The presence byte comes first so that an empty optional and entity 0 hash differently: empty
// feeds 0 then 0, entity 0 feeds 1 then 0.
void feed(StateHasher& h, const OptEntity& e) {
    h.u8(e ? 1 : 0);
    h.u64(e.value_or(0));
}

// Feeds the tag, then the fields of whichever alternative the event holds. The tests are if
// constexpr because each instantiation may name only members that its own type has. An alternative
// without a branch adds its tag alone, so a new event with data needs a branch here before the
// hash can notice that data.
void feed(StateHasher& h, const ScriptEvent& e) {
    h.u32(e.tag());
    std::visit(
        [&h](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ev::FreePlayer>) {
                if (v.matrix) feed(h, *v.matrix);
                h.u8(v.mode);
            } else if constexpr (std::is_same_v<T, ev::ScriptSound>) {
                feed(h, v.entity);
                h.u32(v.script_id);
                h.u8(v.stream);
                h.u32(v.sound_id);
            } else if constexpr (std::is_same_v<T, ev::CueSound>) {
                feed(h, v.entity);
                h.u32(v.sound_id);
            } else if constexpr (std::is_same_v<T, ev::Footsteps>) {
                feed(h, v.entity);
                // The length goes in ahead of the bytes, so moving a code from one list to the
                // next changes the hash even when the joined bytes are the same. The parameters of
                // a command and the parts of an actor are counted for the same reason.
                h.count(v.codes.size());
                h.add_bytes(v.codes);
            } else if constexpr (std::is_same_v<T, ev::SoundSpan>) {
                h.u32(v.first);
                h.u32(v.second);
            } else if constexpr (std::is_same_v<T, ev::StopScriptSounds>) {
                h.u32(v.script_id);
                h.u8(v.stream);
            } else if constexpr (std::is_same_v<T, ev::Command>) {
                h.count(v.params.size());
                for (const auto p : v.params) h.u32(p);
                h.u8(v.command);
            } else if constexpr (std::is_same_v<T, ev::PlayerCommand>) {
                h.u32(v.value);
            } else if constexpr (std::is_same_v<T, ev::LoadLevel>) {
                h.u32(v.level_id);
            } else if constexpr (std::is_same_v<T, ev::ScriptCamera>) {
                h.u32(v.script_id);
                h.u8(v.on);
            } else if constexpr (std::is_same_v<T, ev::SetAiActive>) {
                h.u8(v.on);
            } else if constexpr (std::is_same_v<T, ev::AttachEntity>) {
                h.u64(v.player);
                h.u64(v.entity);
                h.u16(v.slot);
            } else if constexpr (std::is_same_v<T, ev::Fade>) {
                h.f32(v.frames);
                h.u8(v.direction);
                h.u8(v.hold);
            } else if constexpr (std::is_same_v<T, ev::Line>) {
                h.u32(v.line_id);
                h.u16(v.frames);
            } else if constexpr (std::is_same_v<T, ev::SpawnGuard>) {
                feed(h, v.entity);
                h.u32(v.guard_type);
                h.u32(v.ai_script);
                h.u32(v.variant);
            } else if constexpr (std::is_same_v<T, ev::BreakNearby>) {
                feed(h, v.entity);
            }
        },
        e.v);
}

// The kind is hashed before any field, and get() picks the one branch that matches. A slot that
// matches none of the five types adds only its kind, so it still keeps its place in the sequence.
void feed(StateHasher& h, const ScriptEntity& e) {
    h.u8(e.kind());
    if (const auto* a = e.get<ActorEntity>()) {
        h.u8(a->type);
        h.u32(a->id);
        h.f32(a->extra);
        feed(h, a->matrix);
        h.u32(a->script_id);
        h.u8(a->stream);
        h.count(a->part_ids.size());
        for (const auto p : a->part_ids) h.u32(p);
    } else if (const auto* o = e.get<AnimEntity>()) {
        h.u8(o->flag);
        h.u8(o->started);
        h.u32(o->value);
        h.u32(o->object_id);
        h.f32(o->frames);
        h.u32(o->script_id);
        h.u8(o->stream);
        feed(h, o->base_matrix);
        feed(h, o->second_matrix);
    } else if (const auto* c = e.get<CameraEntity>()) {
        h.f32(c->parameter);
        h.u32(c->script_id);
        h.u8(c->stream);
        feed(h, c->matrix);
    } else if (const auto* r = e.get<RectEntity>()) {
        h.u16(r->flags);
        h.u32(r->value);
        h.u32(r->script_id);
        h.u8(r->stream);
        for (const float v : {r->x0, r->y0, r->x1, r->y1}) h.f32(v);
    } else if (const auto* p = e.get<PointEntity>()) {
        h.u8(p->value);
        for (const auto b : p->colour) h.u8(b);
        h.u8(p->updated);
        h.u32(p->script_id);
        h.u8(p->stream);
        for (const float v : {p->x, p->y, p->z, p->level}) h.f32(v);
    }
}

// Hashes what a player carries from one tick to the next. Queued events go through the event
// overload, and each variable-length list is preceded by its count. The order and width of these
// calls are part of the pinned value: regrouping them changes the hash even if the player behaves
// the same.
void feed(StateHasher& h, const ScriptPlayer& p) {
    h.count(p.pending_events.size());
    for (const auto& e : p.pending_events) feed(h, e);
    h.count(p.pending_flag_sets.size());
    for (const auto& [i, v] : p.pending_flag_sets) {
        h.u64(i);
        h.u8(v);
    }
    h.count(p.streams.size());
    for (const StreamState& s : p.streams) {
        feed(h, s.entity);
        // The cursor and the sub-player share the optional overload with the entity, so a stream
        // that has ended (no cursor) hashes differently from one standing at offset 0.
        feed(h, s.cursor);
        feed(h, s.sub_player);
        h.u8(s.watch ? 1 : 0);
        h.u32(s.watch.value_or(0));
        // A braced list in a range-for needs elements of one type, hence the separate groups of
        // floats, half-words and bytes. A field whose type changes has to move to the group of its
        // new type or the line won't compile.
        for (const float v : {s.anim_start, s.anim_frames, s.now, s.wait_until}) h.f32(v);
        for (const auto v : {s.first_key, s.last_key, s.bind_stamp, s.key_flags, s.watch_stamp}) h.u16(v);
        h.u8(s.role);
        h.u8(s.parent);
        h.u8(s.entity_type);
    }
    feed(h, p.base_matrix);
    h.u64(p.number);
    h.u8(p.free_event ? 1 : 0);
    if (p.free_event) feed(h, *p.free_event);
    for (const float v : {p.rate, p.time, p.fade}) h.f32(v);
    h.u32(static_cast<std::uint32_t>(p.delay));
    h.u16(p.control);
    for (const auto v : {p.auto_fade, p.camera_used, p.state, p.fade_length, p.skip, p.mode, p.depth}) h.u8(v);
}

// Builds a key without a colour; the two keys that need one get it after construction.
ScriptKey k(float frame, std::array<float, 3> pos, std::array<float, 4> rot, float a, float b) {
    ScriptKey key;
    key.frame = frame;
    key.position = pos;
    key.rotation = rot;
    key.a = a;
    key.b = b;
    return key;
}

TEST(ScriptGolden, ThreeThousandTicksOfACutScene) {
    ScriptRig rig;
    // The history is optional and gets dereferenced at the end of the test, so it has to exist
    // before the run.
    rig.channels.history.emplace();
    // Everything keyed by 0x77 belongs to the object that the fifth main stream binds with
    // anim(0x77, 9, 3). Its start frame 3 lies within the 90 frames given here, so it is not
    // clamped.
    rig.world.frames[0x77] = 90;
    rig.world.matrices[0x77] = IDENTITY_MATRIX;
    rig.world.matrices[0x77][3] = {3, 0, -2, 1};
    rig.world.parent_matrices[0x77] = rig.world.matrices[0x77];
    rig.world.cues[0x77] = {{10, 0x600}, {40, 0x601}, {80, 0x602}};
    rig.world.foot_codes[0x77] = {2, 1};
    rig.world.spans[0x77] = {{5, 6}};

    // Two tracks share this list. Indices 0 to 3 run from frame 0 to 300, and at index 4 the
    // frames start again from 0 and reach 500 at index 6. Streams select a track by index, so
    // inserting a key shifts the ranges of the streams below.
    const std::vector<ScriptKey> keys{
        k(0, {0, 0, 0}, {0, 0, 0, 1}, 1.0f, 0.0f),
        k(60, {4, 1, 0}, {0, 0.38268343f, 0, 0.92387953f}, 1.5f, 0.25f),
        k(140, {8, 1, 6}, {0, 0.70710678f, 0, 0.70710678f}, 0.5f, 1.0f),
        k(300, {2, 3, -5}, {0.2f, 0.1f, 0.3f, 0.9273618f}, 1.0f, 0.0f),
        k(0, {0, 5, -10}, {0, 0, 0, 1}, 0.75f, 0.0f),
        k(200, {1, 5, -12}, {0.1305262f, 0, 0, 0.9914449f}, 0.9f, 0.0f),
        k(500, {5, 6, -8}, {0, 0.258819f, 0, 0.9659258f}, 0.8f, 0.0f),
    };
    ScriptKey c0 = k(0, {0, 2, 0}, {0, 0, 0, 1}, 200, 0), c1 = k(400, {0, 3, 1}, {0, 0, 0, 1}, 50, 0);
    c0.colour = std::array<std::uint8_t, 4>{255, 0, 40, 0};
    c1.colour = std::array<std::uint8_t, 4>{0, 255, 40, 0};

    test::ScriptFile sub;
    sub.length = 120;
    sub.loop_start = 10;
    // The first two numbers of a stream are its first and last key, both included. In {1, 0} the
    // last lies before the first, which makes an empty range for a stream that needs no keys.
    sub.streams = {{0, 2, ScriptAsm{}.actor(0x2001, 0x11, {}, {}, true).end(110).bytes()},
                   {1, 0, ScriptAsm{}.wait(30).line(0x700, 20).sound(0x4242).wait(60).stop_sounds().end(115).bytes()}};
    sub.keys = keys;
    rig.add(SUB, sub);

    test::ScriptFile main;
    main.length = 2400;
    // Waits name frames of the script, not distances: the camera stream waits for 900 and then
    // 2200, which as distances would add up to 3100, past the length of 2400. Every stream ends at
    // 2390, inside that length.
    main.streams = {
        {0, 3,
         ScriptAsm{}.actor(0x1001, 0xF0, {1, 2, 3, 4, 5, 6}, {}, true).wait(2000).release_actor().end(2390).bytes()},
        {1, 0, ScriptAsm{}.actor(0, 0x19, {}, 0).wait(1000).actor(0, 0x20, {}, 0).end(2390).bytes()},
        {0, 0, ScriptAsm{}.camera(4, 7, true).wait(900).camera(4, 7).wait(2200).camera_end().end(2390).bytes()},
        {7, 8, ScriptAsm{}.point(4, 0).wait(1500).release_point().end(2390).bytes()},
        {1, 0,
         ScriptAsm{}
             .anim(0x77, 9, 3)
             .command(11, {1})
             .wait(300)
             .command(8, {5, 6, 7, 8})
             .command(6, {1})
             .end(2390)
             .bytes()},
        {0, 2, ScriptAsm{}.nested(SUB, 0).wait(1800).release_nested().end(2390).bytes()},
        {1, 0,
         ScriptAsm{}
             .line(1, 30)
             .command(13, {0x40, 1})
             .wait(50)
             .command(17, {0x40, 0x41, 0x42, 3})
             .fade(30.0f)
             .rect(10, 20, 300, 200, 6, 0x55)
             .wait(700)
             .release_rect()
             .line(2, 40)
             .command(15, {1})
             .command(0x33, {9, 8})
             .end(2390)
             .bytes()},
    };
    main.keys = keys;
    // The list already holds seven keys, so these two land at indices 7 and 8, the range that the
    // point stream names. They have to be appended in this order and after the shared keys.
    main.keys.push_back(c0);
    main.keys.push_back(c1);
    rig.add(MAIN, main);
    rig.start(MAIN, STATE_PLAYING, CONTROL_FREE_AT_FINISH | CONTROL_AI_AT_FINISH);
    rig.player.base_matrix[3] = {100, 0, 50, 1};

    StateHasher h;
    std::uint64_t event_count = 0;
    for (int t = 0; t < 3000; ++t) {
        // The skip begins between ticks, so its events land in a local vector and not in the rig's
        // list. They are hashed here, ahead of the events of tick 1200.
        if (t == 1200) {
            std::vector<ScriptEvent> evs;
            begin_skip(rig.player, rig.subs, rig.scene, evs);
            for (const auto& e : evs) feed(h, e);
        }
        // The first run is finished before the second starts, and what finishing raises is hashed
        // too. The number and rate are set after start().
        if (t == 1500) {
            std::vector<ScriptEvent> evs;
            finish_player(rig.player, rig.subs, rig.scene, evs);
            for (const auto& e : evs) feed(h, e);
            rig.start(MAIN);
            rig.player.number = 2;
            rig.player.rate = 0.5f;
        }
        rig.tick();
        // The tick number and event count are hashed even when nothing was raised, which ties each
        // event to its tick: the same events one tick later give another value.
        h.u32(static_cast<std::uint32_t>(t));
        h.count(rig.events.size());
        for (const auto& e : rig.events) feed(h, e);
        event_count += rig.events.size();
        rig.scene.spawns_f0.clear();  // taken by the guard tick every tick
    }
    h.count(rig.scene.entities.size());
    for (const auto& e : rig.scene.entities) feed(h, e);
    h.add_bytes(rig.channels.values);
    for (const auto c : *rig.channels.history) h.u64(c.word);
    feed(h, rig.player);
    h.count(rig.subs.size());
    for (const auto& s : rig.subs) {
        // Empty slots are marked, so a sub-player that moved to another index would change the
        // hash.
        h.u8(s ? 1 : 0);
        if (s) feed(h, *s);
    }
    // The second start comes before tick 1500, which leaves 1,500 ticks up to the end of the loop.
    // The clock is expected to equal that count even though the rate is 0.5.
    EXPECT_EQ(rig.player.time, 1500.0f);
    // Guards the pinned value itself: a scene that raised next to nothing would also have a stable
    // hash, but it would fail here.
    EXPECT_GT(event_count, 100u);
    // On a mismatch the message prints the value as 0x and 16 digits, in the form used by the
    // constant, with the event count as a first hint of whether events were gained or lost.
    EXPECT_EQ(h.value(), 0xefd24fec189bd33au) << fmt::format("{:#018x} after {} events", h.value(), event_count);
}

}  // namespace
}  // namespace gw::script
