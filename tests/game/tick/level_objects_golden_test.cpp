// A scripted level of 3,000 ticks over the level-object services beside the
// guards: the music director with its alert watch and the audio step, the
// channel timers, the casing ring, guards wearing down panes, shapes carried
// along, and the aim ray and draw flags of placed shapes. Its hash is frozen.
#include <vector>

#include <gtest/gtest.h>

#include "game/ai/senses/alert_watch.hpp"
#include "game/tick/channel_timers.hpp"
#include "game/tick/music_director.hpp"
#include "game/objects/breakables.hpp"
#include "game/objects/casings.hpp"
#include "game/objects/shape_objects.hpp"
#include "game/objects/sound_events.hpp"
#include "support/game/tick/fake_game_audio.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Steps the level-object services side by side and boils what they did down to one hash and one
// count. run_objects_level() builds its state afresh, then each tick sets the cues, steps the
// music director, hands its commands to the alert watch and steps the fake audio, before the
// timers, casings, panes and shapes. What the audio step reports reaches the director a tick
// later. Casings and panes share one Rng, so their order in the loop is part of the frozen result.
// The sum of the draw flags stays out of the hash and is checked alone.
struct Outcome {
    std::uint64_t hash = 0;
    std::uint64_t drawn = 0;
};

Outcome run_objects_level() {
    constexpr std::int32_t LEVEL = 0x7000002;
    MapMusic music;
    music.action_tracks = {11, 14};
    music.calm_tracks = {20, 22};
    music.level = LEVEL;
    music.bank = 3;
    music.start_track = 20;
    music.cue6_track = 60;
    music.cue7_track = 70;
    music.end_track_action = 80;
    music.end_track_calm = 81;
    music.alarm_delay = 40;
    music.alarm_hold = 90;
    MapDroneDataEntry row;
    row.level_id = LEVEL;
    row.word8 = 5;
    row.value12 = 12.5f;
    row.half4 = 3;
    const std::vector<MapDroneDataEntry> rows{row};

    MusicDirector director;
    AlertWatch watch;
    apply_level_sound_entry(director, watch, LEVEL, {music}, rows);
    test::FakeGameAudio audio;
    audio.loaded_bank = 3;
    std::uint32_t reported = 0;

    ChannelTimers timers{};
    timers[1].channel = 30;
    timers[3].channel = 31;
    Channels channels;

    objects::Casings ring;
    objects::SoundEvents sounds;
    Rng rng = Rng::for_level(LEVEL);

    objects::Breakables breakables;
    const std::vector<world::Triangle> box = {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 2, 0}},
                                              {Vec3{1, 2, 0.2f}, Vec3{0, 0, 0.2f}, Vec3{1, 0, 0.2f}}};
    for (std::uint32_t k = 0; k < 6; ++k)
        breakables.attach_shape(k, std::vector<std::uint32_t>{2, 40 + k * 20}, box,
                                test::rotation_translation(0, 0, 0, {static_cast<float>(k) * 3.0f, 0, 5}));

    auto world = test::flat_world();
    world->model_triangles[5] = {{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, {{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}};
    std::vector<objects::ShapeObject> shapes;
    for (std::uint16_t k = 0; k < 12; ++k) {
        objects::ShapeObject o;
        const Mat4 m = test::rotation_translation(0, 0.3 * k, 0, {static_cast<float>(k) - 6.0f, 1, -8});
        o.rotation = {Vec3{m[0][0], m[0][1], m[0][2]}, Vec3{m[1][0], m[1][1], m[1][2]},
                      Vec3{m[2][0], m[2][1], m[2][2]}};
        o.translation = {m[3][0], m[3][1], m[3][2]};
        o.shape_id = 5;
        o.link = static_cast<std::uint16_t>(k % 4 == 0 ? 0 : k * 9);
        o.state_b = static_cast<std::uint16_t>(k % 3);
        shapes.push_back(o);
    }
    std::array<std::uint16_t, objects::DRAW_STATE_COUNT> group_states{};

    test::StateHasher h;
    std::uint64_t drawn = 0;
    Mat4 gun = test::rotation_translation(0, 0, 0, {0, 1.5f, 0});
    for (std::uint32_t t = 1; t <= 3000; ++t) {
        // The script of the level's cues.
        auto& cues = director.music_cues;
        if (t % 250 == 40) cues[31] = 1;
        if (t % 250 == 90) cues[15] = 1;
        if (t == 700) cues[11] = 0x600007F;
        if (t == 820) cues[12] = 0x600007F;
        if (t >= 1000 && t < 1060) cues[2] = 5;
        // 1500 % 11 is 4, so the count_guard line further down cannot overwrite this value in the
        // same tick.
        if (t == 1500) cues[2] = 2;
        if (t % 300 == 7) cues[37] = 1;
        if (t == 1900) cues[30] = 1;
        // The hold covers ticks 2200 to 2229 and cue 10 arrives inside it, at 2210, so the
        // director gets a cue while the audio is held.
        if (t == 2200) audio.hold = true;
        if (t == 2230) audio.hold = false;
        if (t == 2210) cues[10] = 1;
        if (t == 2900) cues[3] = 1;
        // count_guard has to stand on the left of the &&: it also updates the watch's count, and
        // behind the modulo test it would run on only one tick in eleven.
        if (watch.count_guard(t % 7, t % 50 < 10, t % 600, static_cast<float>(t % 40)) && t % 11 == 0) cues[2] = 5;

        director.step(reported);
        for (const std::uint64_t c : director.take_watch_commands()) watch.apply(c);
        audio.step(director, reported);

        if (t == 100) channels.values[30] = 1;
        if (t == 400) channels.values[31] = 1;
        if (t == 2000) channels.values[31] = 0;
        for (const TimerEvent& e : step_channel_timers(timers, channels, t)) h.add(e.slot).add(e.stage);

        // A guard's gun turning and firing every 9 ticks; its casing waits 3.
        gun = test::rotation_translation(0, 0.01 * t, 0, {0, 1.5f, 0});
        if (t % 9 == 0) {
            objects::Casing& c = ring.items[ring.cursor];
            // Once the cursor has gone round, the slot still holds an older casing. Without this
            // reset its age, turn or position could carry over into the new one.
            c = {};
            c.state = objects::CASING_WAITING;
            c.delay = 3.0f;
            c.held = 1;
            c.attach = t % 2;
            c.eject = {0.02f, 0.03f, 0.0f};
            c.material = static_cast<std::uint16_t>(t % 22);
            ring.cursor = (ring.cursor + 1) % ring.capacity;
        }
        ring.zero = t > 2500 ? 1 : 0;
        const std::vector<objects::GuardEject> guns = {{gun, 0, 0.2f}};
        ring.step(std::nullopt, 0.0f, guns, rng, sounds);

        // A guard pacing through the panes; the panes' carrier drifts.
        const float x0 = static_cast<float>(t % 200) * 0.1f - 1.0f;
        // x0 runs from -1.0 to 18.9 and starts again every 200 ticks, so the guard passes all six
        // panes, which stand between x 0 and 16, fifteen times in the run. Its z of 5.1 lies
        // between a pane's two triangles, at 5.0 and 5.2.
        for (const objects::BreakHit& hit : objects::guards_crush_breakables(
                 breakables, {x0, 1, 5.1f}, {x0 + 0.1f, 1, 5.1f}, true, t % 13 == 0, 0.0f, rng))
            h.add(hit.placement).add(hit.centre).add(hit.sound).add(hit.kind);
        // A multiple of 50 is even, so t % 6 gives only 0, 2 and 4 here: tick 50 takes pane 2,
        // tick 100 pane 4 and tick 150 pane 0. The matrix equals the one the pane was first
        // attached with, while the list is now empty.
        if (t % 50 == 0)
            breakables.attach_shape(t % 6, {}, box,
                                    test::rotation_translation(0, 0, 0, {static_cast<float>(t % 6) * 3.0f, 0, 5.0f}));

        group_states[(t * 7) % objects::DRAW_STATE_COUNT] = static_cast<std::uint16_t>(t % 3);
        for (const std::uint8_t f : objects::objects_draw_flags(shapes, group_states)) drawn += f;
        if (t % 10 == 0) {
            const float a = static_cast<float>(t) * 0.002f;
            // The last argument's x swings from -2.98 at tick 10 to 3.0 at tick 3000, which sweeps
            // the ray across the row of shapes.
            const objects::ObjectRayHit hit = objects::objects_ray_hit(shapes, *world, {0, 1, 0}, {a - 3.0f, 0, -1});
            h.add(hit.hit).add(hit.index).add(hit.fraction);
        }

        // Slow-moving state is sampled 30 times; timer events, pane hits and ray hits are hashed
        // as they happen.
        if (t % 100 == 0) {
            h.add(reported).add(director.current_track).add(director.pending_track).add(director.alarm);
            h.add(director.hold_a).add(director.hold_b).add(director.ended).add(director.l02_turn);
            h.add(watch.count).add(watch.near_distance).add(watch.counted).add(watch.latched);
            for (const ChannelTimer& ct : timers) h.add(ct.time).add(ct.channel).add(ct.stage);
            for (const objects::Casing& c : ring.items) h.add(c.position).add(c.state).add(c.age).add(c.turn);
            for (const objects::Breakable& b : breakables.items) h.add(b.health).add(b.broken).add(b.box_min);
            h.add(rng.draws).add(rng.a).add(rng.b);
        }
    }
    for (const ai::MusicCommand& c : audio.seen) h.add(c.kind).add(c.flag).add(c.a).add(c.b);
    for (const auto& v : sounds.voices)
        if (v) h.add(v->id).add(v->position);
    return {h.value(), drawn};
}

TEST(LevelObjectsGolden, Runs3000TicksToTheFrozenHashAndDrawCount) {
    // Both runs start from fresh locals, so a difference between their hashes points to state kept
    // outside the function or to unset memory. The frozen value then catches a change that both
    // runs share.
    const Outcome first = run_objects_level();
    const Outcome again = run_objects_level();
    EXPECT_EQ(first.hash, again.hash);
    EXPECT_EQ(first.hash, 12882620047380081005u);
    EXPECT_EQ(first.drawn, 11795u);
}

}  // namespace
}  // namespace gw::ai
