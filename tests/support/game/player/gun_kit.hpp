// The gun's test kit: the player kit's arsenal with firing weapons added (a
// pistol that reloads and fidgets, alternating, random and empty-clip
// alternatives, a burst gun, a wind-up gun, a redraw weapon, the charging
// weapon, weapons whose sound ids are remapped), gun scripts with sound
// events, and a driver that runs whole ticks the way the scene step does,
// with fire, trigger, reload and activity inputs per tick. Inline, so the
// support library needs no simulation code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/player_tick.hpp"
#include "game/sim/sim.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::test {

// Gun-script addresses by role and weapon.
enum class GunRole : std::uint32_t { Fire = 1, Alt, Reload, ReloadStart, ReloadEnd, WindUp, WindDown, Fidget };
constexpr std::uint32_t gun_script(GunRole role, std::uint8_t w) {
    return 0x00400000u + (static_cast<std::uint32_t>(role) << 8) + w;
}

inline constexpr std::uint16_t FIRE_FRAMES = 6;    // last frame 5
inline constexpr std::uint16_t ALT_FRAMES = 4;     // last frame 3
inline constexpr std::uint16_t RELOAD_FRAMES = 8;  // each reload script
inline constexpr std::uint16_t WIND_FRAMES = 6;    // last frame 5: four ticks at 1.25
inline constexpr std::uint16_t FIDGET_FRAMES = 10;

// The firing weapons.
namespace guns {
inline constexpr std::uint8_t PISTOL = 2;  // capacity 8, one shot per pull, fidget, reload scripts
inline constexpr std::uint8_t CUE_3 = 3;   // fire event 0x403 at frame 1
inline constexpr std::uint8_t CUE_4 = 4;   // the rifle of the arsenal, with the same fire script event
inline constexpr std::uint8_t CUE_5 = 5;
inline constexpr std::uint8_t CUE_30 = 30;         // fire event 0x106
inline constexpr std::uint8_t TOGGLE = 40;         // alternating fire scripts
inline constexpr std::uint8_t RANDOM = 41;         // random alternative
inline constexpr std::uint8_t EMPTY_ALT = 42;      // the alternative plays on the empty clip
inline constexpr std::uint8_t BURST = 43;          // three shots per pull, four ticks apart
inline constexpr std::uint8_t WIND = 44;           // automatic with a wind-up and no wind-down
inline constexpr std::uint8_t REDRAW = 46;         // the alternative is a redraw carrying the delayed shot
inline constexpr std::uint8_t RAPID = 47;          // automatic, capacity 30, a pull holds 30 shots
inline constexpr std::uint8_t CHARGING = 51;       // charge frames 8, capacity 20
inline constexpr std::uint8_t NO_WEAPONS_OK = 48;  // fires although the slot allows no weapons
inline constexpr std::uint8_t FOLLOW = 49;         // the alternative follows the fire script
inline constexpr std::uint8_t KEEP = 53;           // automatic; a shot does not restart the playing fire script
}  // namespace guns

inline constexpr std::uint8_t GUN_AMMO = 7;  // the ammunition kind every firing weapon uses
inline constexpr std::uint16_t CHARGE_FRAMES = 8;

inline WeaponTableBuilder gun_arsenal() {
    WeaponTableBuilder b = arsenal();
    const auto gun = [&](std::uint8_t w) -> WeaponRecordBuilder& {
        WeaponRecordBuilder& r = b.weapon(w);
        r.slot(w)
            .model(0x05000000u + w)
            .ammo_kind(GUN_AMMO)
            .idle_script(idle_script(w))
            .fire_script(gun_script(GunRole::Fire, w))
            .rounds_per_shot(1)
            .clip_size(8)
            .fire_interval(1)
            .range(50.0f)
            .u16(0x28, 1);  // one round per pull under every selector
        return r;
    };
    gun(guns::PISTOL)
        .reload_start_script(gun_script(GunRole::ReloadStart, 2))
        .reload_script(gun_script(GunRole::Reload, 2))
        .reload_end_script(gun_script(GunRole::ReloadEnd, 2))
        .fidget_script(gun_script(GunRole::Fidget, 2))
        .holster_script(holster_script(2))
        .draw_script(draw_script(2));
    gun(guns::CUE_3);
    gun(guns::CUE_4).holster_script(holster_script(4)).draw_script(draw_script(4)).flags_68(0x8);
    gun(guns::CUE_5);
    gun(guns::CUE_30);
    gun(guns::TOGGLE).alt_fire_script(gun_script(GunRole::Alt, guns::TOGGLE)).flags_68(0x40000);
    gun(guns::RANDOM).alt_fire_script(gun_script(GunRole::Alt, guns::RANDOM)).flags_68(0x80000);
    gun(guns::EMPTY_ALT)
        .alt_fire_script(gun_script(GunRole::Alt, guns::EMPTY_ALT))
        .reload_script(gun_script(GunRole::Reload, guns::EMPTY_ALT))
        .flags_68(0x1000);
    gun(guns::BURST).fire_interval(4).clip_size(30).u16(0x28, 3).u16(0x2A, 3).u16(0x2C, 3).u16(0x2E, 3);
    gun(guns::WIND).flags_68(0x40).clip_size(30).wind_up_script(gun_script(GunRole::WindUp, guns::WIND));
    gun(guns::REDRAW)
        .alt_fire_script(gun_script(GunRole::Alt, guns::REDRAW))
        .behaviour(0x400)
        .charge_frames(2)
        .clip_size(1)
        .draw_script(draw_script(guns::REDRAW));
    gun(guns::RAPID).flags_68(0x40).clip_size(30).fire_interval(3).u16(0x28, 30);
    gun(guns::CHARGING).charge_frames(CHARGE_FRAMES).clip_size(20);
    gun(guns::NO_WEAPONS_OK).flags_68(0x2);
    gun(guns::FOLLOW).alt_fire_script(gun_script(GunRole::Alt, guns::FOLLOW)).flags_68(0x400);
    gun(guns::KEEP).flags_68(0x100040).clip_size(30).u16(0x28, 30);
    b.weapon(arms::GADGET).rounds_per_shot(1).clip_size(8).u16(0x28, 1);
    return b;
}

// A script of `frames` frames in the table, its events to be added.
inline SequenceTable& gun_script_entry(player::GunScripts& s, std::uint32_t id, std::uint16_t frames) {
    SequenceTable& t = s[id];
    t.id = id;
    t.value = frames;
    return t;
}
// A start-sound event (kind 1) and a stop-sound event (kind 4, argument 3).
inline void sound_at(SequenceTable& t, std::uint16_t frame, std::uint16_t sound) {
    t.records.push_back({{frame, sound}, 1});
}
inline void stop_at(SequenceTable& t, std::uint16_t frame, std::uint16_t sound) {
    t.records.push_back({{frame, 3, sound}, 4});
}

// The fire scripts carry one start sound at frame 1 (0x500 + the weapon; the
// cue weapons their remapped ids); the alternatives one at frame 2 (0x600 + w).
inline player::GunScripts gun_scripts() {
    player::GunScripts s = arsenal_scripts();
    for (const std::uint8_t w :
         {guns::CUE_3, guns::CUE_5, guns::CUE_30, guns::TOGGLE, guns::RANDOM, guns::EMPTY_ALT, guns::BURST, guns::WIND,
          guns::REDRAW, guns::RAPID, guns::CHARGING, guns::NO_WEAPONS_OK, guns::FOLLOW, guns::KEEP})
        gun_script_entry(s, idle_script(w), IDLE_FRAMES);
    for (const std::uint8_t w : {guns::PISTOL, guns::CUE_3, guns::CUE_4, guns::CUE_5, guns::CUE_30, guns::TOGGLE,
                                 guns::RANDOM, guns::EMPTY_ALT, guns::BURST, guns::WIND, guns::REDRAW, guns::RAPID,
                                 guns::CHARGING, guns::NO_WEAPONS_OK, guns::FOLLOW, guns::KEEP}) {
        const std::uint16_t cue = w == guns::CUE_3 || w == guns::CUE_4 || w == guns::CUE_5 ? 0x403
                                  : w == guns::CUE_30                                      ? 0x106
                                                                                           : 0x500 + w;
        const std::uint16_t frames = w == guns::CHARGING ? 12 : FIRE_FRAMES;
        sound_at(gun_script_entry(s, gun_script(GunRole::Fire, w), frames), 1, cue);
    }
    for (const std::uint8_t w : {guns::TOGGLE, guns::RANDOM, guns::EMPTY_ALT, guns::REDRAW, guns::FOLLOW})
        sound_at(gun_script_entry(s, gun_script(GunRole::Alt, w), ALT_FRAMES), 2, 0x600 + w);
    gun_script_entry(s, gun_script(GunRole::ReloadStart, 2), RELOAD_FRAMES);
    gun_script_entry(s, gun_script(GunRole::Reload, 2), RELOAD_FRAMES);
    gun_script_entry(s, gun_script(GunRole::ReloadEnd, 2), RELOAD_FRAMES);
    gun_script_entry(s, gun_script(GunRole::Reload, guns::EMPTY_ALT), RELOAD_FRAMES);
    gun_script_entry(s, gun_script(GunRole::Fidget, 2), FIDGET_FRAMES);
    gun_script_entry(s, gun_script(GunRole::WindUp, guns::WIND), WIND_FRAMES);
    gun_script_entry(s, draw_script(guns::REDRAW), DRAW_FRAMES);
    return s;
}

// A simulation with the gun arsenal, `weapon` in hand, its clip at `clip`
// and `reserve` rounds of the common ammunition.
inline std::unique_ptr<sim::Sim> gun_sim(std::uint8_t weapon, std::int16_t clip, std::int16_t reserve) {
    PlayerSimBuilder b;
    b.weapons = gun_arsenal();
    b.scripts = gun_scripts();
    b.start = weapon;
    auto s = b.build();
    s->drones.inventory.loaded[weapon] = clip;
    s->drones.inventory.rounds[GUN_AMMO] = reserve;
    s->player.weapon.clip = static_cast<std::uint32_t>(clip);
    s->player.weapon.reserve = static_cast<std::uint32_t>(reserve);
    return s;
}

// The inputs of one tick.
struct GunInput {
    std::uint8_t fire = 0;
    std::uint8_t trigger = 0;
    std::uint8_t reload = 0;
    std::uint8_t activity = 0;
};
// Fire and trigger held.
inline constexpr GunInput PULL{1, 1, 0, 0};

// What one tick left.
struct GunTick {
    std::uint32_t script = 0;
    float time = 0.0f;
    float rate = 0.0f;
    std::uint32_t clip = 0;
    bool fired = false;
    bool shot = false;  // the shot happened this tick
    std::uint8_t phase_active = 0;
    std::uint8_t latch = 0;
    std::uint64_t draws = 0;  // random draws this tick
    std::vector<std::uint32_t> sounds;
    std::string log;  // standard error during the tick, when captured
};

// Options of a run.
struct GunRun {
    const std::vector<ai::SoundRow>* sounds = nullptr;  // the level's sound table
    bool capture = false;
};

// Runs `count` ticks from tick `first` as the scene step does: the trigger
// gate first (its answer with the trigger gives `shot_allowed`), then the
// player's tick with the inputs `input` gives for the tick number, the fire
// input let through only while a shot is allowed.
inline std::vector<GunTick> drive_gun(sim::Sim& s, std::uint32_t first, std::uint32_t count,
                                      const std::function<GunInput(std::uint32_t)>& input, GunRun run = {}) {
    std::vector<GunTick> out;
    for (std::uint32_t t = first; t < first + count; ++t) {
        s.drones.frame_counter = t;
        s.drones.sound_events.requests.clear();
        s.drones.sound_events.voices.clear();
        player::PlayerSim parts = sim::player_sim(s);
        parts.sounds = run.sounds;
        const GunInput in = input(t);
        const std::uint64_t draws = s.drones.rng.draws;
        if (run.capture) testing::internal::CaptureStderr();
        const bool gate = player::fire_trigger_gate(parts, in.trigger != 0);
        s.player.shot_allowed = in.trigger != 0 && gate ? 1 : 0;
        s.player.attach_permitted = s.local_slot.notice == 2 ? 1 : 0;
        const player::SlotPoints sp = player::local_slot_points(s.local_slot);
        const Vec3 view{0.0f, 0.0f, 1.0f};
        Vec3 aim = view;
        const std::uint8_t fire = in.fire != 0 && s.player.shot_allowed != 0 ? 1 : 0;
        player::player_tick(parts, sp.floor, sp.floor, sp.eye, view, aim, fire, in.trigger, in.reload, 0, in.activity);
        GunTick r;
        if (run.capture) r.log = testing::internal::GetCapturedStderr();
        r.script = s.player.gun.script;
        r.time = s.player.gun.time;
        r.rate = s.player.gun.rate;
        r.clip = s.player.weapon.clip;
        r.fired = s.player.weapon.fired;
        r.shot = s.player.fired_this_tick;
        r.phase_active = static_cast<std::uint8_t>(s.player.phase_active);
        r.latch = s.player.trigger_latch;
        r.draws = s.drones.rng.draws - draws;
        for (const objects::SoundRequest& q : s.drones.sound_events.requests) r.sounds.push_back(q.id);
        out.push_back(std::move(r));
    }
    return out;
}

// The ticks on which a shot happened.
inline std::vector<std::uint32_t> shot_ticks(const std::vector<GunTick>& ticks, std::uint32_t first = 0) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (ticks[i].shot) out.push_back(first + static_cast<std::uint32_t>(i));
    return out;
}

}  // namespace gw::test
