// A synthetic level that the whole guard tick runs through `run_tick`:
// patrolling guards on a row of navigation nodes, a switch trigger, a
// scripted alarm, self-starting script objects and one keyed
// script instance, the unit table's cues, debris that ages, two doors on the
// patrol row (one opened by a script channel, one by a script timer's end
// channel), spent casings that land, the level's music with a player that
// reports its track back, a searchlight whose beam smokes, a scorch mark that
// a guard walks into and a guard going through a third door. The
// golden run and the benchmarks share it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/state_hash.hpp"
#include "formats/level/level.hpp"
#include "game/tick/level_world.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/nis_script_host.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/nav/kit_nav.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/tick/fake_game_audio.hpp"
#include "support/game/objects/searchlight_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::test {

inline constexpr std::uint32_t LEVEL_RUN_SCRIPT = 0x6000700;
inline constexpr std::uint16_t LEVEL_RUN_TIMER_END = 88;  // the script timer's end channel: opens the second door
inline constexpr std::uint32_t LEVEL_RUN_TRACK_CALM = 2, LEVEL_RUN_TRACK_ACTION = 6;
inline constexpr std::uint32_t LEVEL_RUN_SCORCH_TICK = 250;  // a scorch mark appears under guard 2
inline constexpr std::uint32_t LEVEL_RUN_BURNING = 0x2000273;

struct LevelRun {
    std::unique_ptr<TickLevel> level = empty_level_refs(0x7000005);
    CalmLevel calm;
    // The patrol row, flagged closed, with three stop nodes.
    KitNav nav = kit_nav({row_path(16, {0, 0, 0}, {0, 0, 0x01, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0}, 0x04)});
    std::unique_ptr<ai::Drones> d = std::make_unique<ai::Drones>();
    std::unique_ptr<ai::LevelWorldAccess> world;  // what the test's own script runs ask
    std::unique_ptr<script::NisScriptHost> host;  // starts and runs the keyed instance beside the tick's
    std::uint64_t instance = 0;
    FakeGameAudio audio;
    std::uint32_t casings_landed = 0;  // landings seen by `step`
    std::map<std::uint32_t, ai::SphereRow> spheres{{LEVEL_RUN_BURNING, {{0.0f, 0.0f, 0.0f}, 0.5f}}};
    std::uint64_t door_guard = 0;  // goes through the third door
    // The first smoke puff of the searchlight's beam: when it came, its height
    // then, when it left the list and its last height there (seen by `step`).
    std::uint32_t first_puff = 0, first_puff_gone = 0;
    float first_puff_y = 0.0f, first_puff_last_y = 0.0f;
    // Where the player stands at each tick; unset: walking from (10, 0, 20)
    // toward the row, 0.02 a tick.
    std::function<Vec3(std::uint32_t)> player_path;

    // With `pose`, the guards' bodies are posed from it, in the tick and in
    // the test's own script runs.
    explicit LevelRun(std::size_t guards, const anim::PoseAssets* pose = nullptr) {
        calm.tables = anim_tables_with({0x09, 0x0A, 0x10, 0x11, 0x13, 0x1A, 0x1E, 0x21, 0x22, 0x24, 0x25, 0x26, 0x35,
                                        0x37, 0x38, 0x39, 0x49, 0x4B});
        calm.rows = type_rows({{6, 0x1D}});
        for (std::uint32_t i = 0; i < 300; ++i) calm.lines.push_back(speech_line(3000 + i));
        calm.wire(level->refs);
        level->refs.nav = &nav.graph();
        level->refs.setup = nav.setup.get();
        level->refs.spheres = &spheres;
        level->refs.pose_assets = pose;
        world = std::make_unique<ai::LevelWorldAccess>(level->refs);
        host = std::make_unique<script::NisScriptHost>(*d, *world);

        ai::Drones& s = *d;
        s.rng = Rng::for_level(0x7000005);
        s.level_id = 0x7000005;
        for (std::size_t i = 0; i < guards; ++i) {
            ai::Drone g = guard_at({2.0f * static_cast<float>(i % 16), 0.6f, 4.0f * static_cast<float>(i / 16)}, i + 1);
            g.drone_type = 3;
            g.health = 10.0f;
            g.voice_flag = 1;
            g.dist_to_player = 12.0f;
            g.player_pos = {30.0f, 0.6f, 30.0f};
            set_property(g, 31);
            set_property(g, 70);
            set_property(g, 37);  // joins the patrol row
            s.guards.push_back(g);
            s.control_list.push_back(guard_entry(i));
        }
        // Beside a third door, off the patrol row, a guard about to go through
        // it, the door bound: it works the shut door, waits for it to stand
        // open and goes through.
        {
            ai::Drone g = guard_at({30.5f, 0.6f, 0.5f}, guards + 1);
            g.drone_type = 3;
            g.health = 10.0f;
            g.voice_flag = 1;
            g.state = 0x8D;
            g.started = 1;
            g.door = 2;
            door_guard = s.guards.size();
            s.guards.push_back(g);
        }
        script::Trigger trigger;
        trigger.type = script::TRIGGER_SWITCH;
        trigger.placement_index = 900;
        s.triggers.push_back(trigger);

        // An armed unit-table slot that fires now and then, and a plain one.
        s.slot_table.slots[0].second = 1;
        s.slot_table.slots[0].key = 1;
        s.slot_table.slots[0].range = 120;
        s.slot_table.slots[0].reload = 30;
        s.slot_table.slots[1].first = 2;
        s.unit_input = 0x0102;

        NisScript script;
        script.id = LEVEL_RUN_SCRIPT;
        script.end_time = 90;
        script.streams.resize(2);
        s.nis_scripts.scripts.entries[LEVEL_RUN_SCRIPT] = std::make_shared<const NisScript>(script);
        for (std::uint64_t i = 0; i < 2; ++i) {
            script::ScriptObject o;
            o.placement = 700 + i;
            o.script_ids = {LEVEL_RUN_SCRIPT, 0};
            o.modes = {static_cast<std::uint16_t>(i == 0 ? 2 : 8), 0};
            o.state = static_cast<std::uint16_t>(i == 0 ? 0 : 6);
            o.channel = static_cast<std::uint16_t>(60 + i);
            s.scripted_objects.push_back(o);
        }

        // Doors across the patrol row: a two-way door that the script
        // object's channel 60 opens, and a one-way door for the timer.
        {
            namespace tag = door_tag;
            const Level panels = door_level(3);
            const std::vector<std::vector<std::uint8_t>> blocks{key_block(swing_keys({9.0f, 0.0f, 0.0f})),
                                                                key_block(one_way_keys({21.0f, 0.0f, 0.0f})),
                                                                key_block(swing_keys({30.0f, 0.0f, 0.0f}))};
            DoorSpec a;
            a.tags = {{tag::KIND, 0}, {tag::CH_OPEN, 60}, {tag::SND_OPEN, 40}, {tag::SND_CLOSE, 41}};
            a.position = {9.0f, 0.0f, 0.0f};
            a.key_count = 3;
            a.frames = 40;
            DoorSpec b;
            b.tags = {{tag::KIND, 1}, {tag::CH_OPEN, LEVEL_RUN_TIMER_END}, {tag::SND_OPEN, 40}};
            b.position = {21.0f, 0.0f, 0.0f};
            b.key_count = 2;
            b.frames = 30;
            b.block = 1;
            b.entity_index = 1;
            DoorSpec c;
            c.tags = {{tag::KIND, 0}, {tag::SND_OPEN, 40}, {tag::SND_CLOSE, 41}};
            c.position = {30.0f, 0.0f, 0.0f};
            c.key_count = 3;
            c.frames = 40;
            c.block = 2;
            c.entity_index = 2;
            s.doors = objects::Doors::build(
                std::vector<Placement>{door_placement(a), door_placement(b), door_placement(c)}, blocks, panels, 0);
        }

        // A script timer whose clocks run while channel 60 is on: after two
        // such seconds it starts the level's script and, a second later,
        // raises the second door's channel.
        const std::vector<PlacementParam> timer{{0, LEVEL_RUN_SCRIPT},
                                                {1, LEVEL_RUN_SCRIPT},
                                                {2, LEVEL_RUN_SCRIPT},
                                                {3, 2},
                                                {4, 1},
                                                {5, LEVEL_RUN_TIMER_END},
                                                {7, 60}};
        s.script_timers.push_back(objects::ScriptTimer::from_params(950, timer));
        s.script_timers.back().origin = {15.0f, 0.0f, 2.0f};

        // Landed casings stay on the floor.
        s.casings.zero = 1;

        // A searchlight sweeping the floor far from the player's path: its beam
        // smokes every seventh tick.
        {
            const Level lamps = searchlight_level(searchlight_group({60.0f, 10.0f, 60.0f}));
            Rng lamp_rng = Rng::for_level(0x7000005);
            s.searchlights = objects::Searchlights::build(lamps.parts[0].placements, lamp_rng, lamps, 0);
        }

        // The level's music: calm at the start, action on the alarm.
        ai::MapMusic music;
        music.level = 0x7000005;
        music.bank = 3;
        music.start_track = LEVEL_RUN_TRACK_CALM;
        music.calm_tracks = {LEVEL_RUN_TRACK_CALM};
        music.action_tracks = {LEVEL_RUN_TRACK_ACTION};
        music.end_track_action = LEVEL_RUN_TRACK_ACTION;
        music.end_track_calm = LEVEL_RUN_TRACK_CALM;
        music.alarm_delay = 30;
        music.alarm_hold = 120;
        audio.loaded_bank = 3;
        ai::apply_level_sound_entry(s.music_director, s.alert_watch, 0x7000005, {music}, {});
    }

    // One tick, with the inputs scheduled for it.
    void step() {
        ai::Drones& s = *d;
        const std::uint32_t t = s.frame + 1;
        const Vec3 at = player_path ? player_path(t) : Vec3{10.0f, 0.0f, 20.0f - 0.02f * static_cast<float>(t)};
        level->view.body_pos = at;
        level->view.eye = {at.x, at.y + 1.6f, at.z};
        level->view.head = {at.x, at.y + 1.15f, at.z};
        if (t == 100) instance = host->spawn(LEVEL_RUN_SCRIPT, script::IDENTITY_MATRIX).value_or(0);
        if (t > 100 && t < 300) host->run(instance, s.channels, t);
        if (t == 300) host->release(instance);
        if (t == 150) s.channels.set(60, 1, t);
        if (t == 200)
            for (ai::Drone& g : s.guards) {
                g.hearing_gain = 0.3f;
                g.posted_msg = 20;
            }
        if (t == 400) {
            s.channels.set(164, 1, t);  // the level's alarm channel: the music turns to action
            s.alarm_running = 1;
            s.alarm_timer = 20.0f;
            for (std::size_t i = 0; i < s.guards.size(); i += 4) s.guards[i].posted_msg = 30;
        }
        if (t == 450) s.paused = 1;
        if (t == 455) s.paused = 0;
        if (t % 100 == 1) {
            objects::Debris p;
            p.position = {0.0f, 5.0f, 0.0f};
            p.velocity = {0.01f, 0.05f, 0.0f};
            p.life = static_cast<std::uint16_t>(t % 90);
            s.effects.debris.push_back(p);
        }
        if (t % 120 == 20) {
            // A short burst's casings, thrown from above the row.
            for (std::uint64_t k = 0; k < 3; ++k) {
                objects::Casing& c = s.casings.items[s.casings.cursor];
                s.casings.cursor = (s.casings.cursor + 1) % objects::Casings::CAPACITY;
                c = objects::Casing{};
                c.state = objects::CASING_FLYING;
                c.position = {4.0f + static_cast<float>(k), 1.2f, 0.5f};
                c.velocity = {0.01f, 0.03f * static_cast<float>(k + 1), 0.0f};
                c.spin = {0.1f, 0.2f, 0.05f};
                c.model = 1;
                c.material = static_cast<std::uint16_t>(k == 0 ? 1 : 5);
            }
        }
        if (t == 250) s.music_director.music_cues[13] = 1;
        if (t == LEVEL_RUN_SCORCH_TICK) s.scorch_marks.push_back({s.guards[2].pos, 40});
        std::array<std::uint8_t, objects::Casings::CAPACITY> landed{};
        for (std::size_t k = 0; k < landed.size(); ++k) landed[k] = s.casings.items[k].landed;
        s.run_tick(level->refs, level->view, nullptr);
        for (std::size_t k = 0; k < landed.size(); ++k)
            if (landed[k] == 0 && s.casings.items[k].landed != 0) ++casings_landed;
        watch_first_puff(t);
        audio.step(s.music_director, s.music_reported_track);
    }

    // The beam's puffs are the level's only particles; the oldest stays at the
    // front of the list until its life runs out.
    void watch_first_puff(std::uint32_t t) {
        const std::vector<objects::Particle>& list = d->particles.particles;
        if (first_puff == 0) {
            if (list.empty()) return;
            first_puff = t;
            first_puff_y = first_puff_last_y = list.front().position.y;
        } else if (first_puff_gone == 0) {
            if (list.empty() || list.front().life_left != 128.0f - static_cast<float>(t - first_puff))
                first_puff_gone = t;
            else
                first_puff_last_y = list.front().position.y;
        }
    }

    std::uint64_t hash() const {
        const ai::Drones& s = *d;
        StateHash h;
        h.u64(hash_tick_state(s));
        h.u64(s.rng.draws);
        h.u32(s.slot_table.fired_mask);
        for (const objects::Slot& slot : s.slot_table.slots) {
            h.u32(static_cast<std::uint16_t>(slot.wait_ticks));
            h.u32(static_cast<std::uint16_t>(slot.delay));
            h.u32(static_cast<std::uint16_t>(slot.pulse));
        }
        h.u32(s.unit_input);
        h.u8(s.unit_input_flag);
        h.count(s.sound_events.requests.size());
        for (const objects::SoundRequest& r : s.sound_events.requests) h.u32(r.id);
        h.count(s.script_events.size());
        h.count(s.script_instances.size());
        for (const script::ScriptObject& o : s.scripted_objects) {
            h.u32(o.state);
            h.u8(o.finished ? 1 : 0);
        }
        h.count(s.effects.debris.size());
        for (const objects::Debris& p : s.effects.debris) h.f32(p.position.y);
        h.f32(s.alarm_timer);
        h.u8(s.alarm_running);
        for (const ai::Drone& g : s.guards) h.u8(g.posted_msg.value_or(0xFF));
        for (const objects::Door& door : s.doors.doors) {
            h.u16(door.state);
            h.f32(door.pos01);
        }
        h.count(s.script_timers.size());
        for (const objects::ScriptTimer& t : s.script_timers) {
            h.u16(t.stage);
            h.f32(t.duration);
            h.f32(t.end_delay);
        }
        for (const objects::Casing& c : s.casings.items) {
            h.u8(c.state);
            h.u8(c.landed);
            h.f32(c.position.y);
        }
        h.u32(casings_landed);
        h.count(audio.seen.size());
        for (const ai::MusicCommand& c : audio.seen) {
            h.u8(c.kind);
            h.u32(c.a);
        }
        h.u32(s.music_reported_track);
        h.count(s.particles.particles.size());
        for (const objects::Particle& p : s.particles.particles) {
            h.f32(p.position.x);
            h.f32(p.position.y);
            h.f32(p.position.z);
            h.f32(p.life_left);
        }
        h.count(s.scorch_marks.size());
        return h.value();
    }
};

}  // namespace gw::test
