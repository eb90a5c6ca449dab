// The player tick's test kit: a simulation on a flat floor with a small
// arsenal (weapons with and without holster, draw and variant scripts, a
// gadget, a weapon whose scripts the gun-script table lacks), and a driver
// that runs ticks with requests at chosen ticks and records what each tick
// left. Inline, so the support library needs no simulation code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "core/state_hash.hpp"
#include "game/player/player_tick.hpp"
#include "game/sim/sim.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::test {

// Gun-script addresses by weapon and role.
constexpr std::uint32_t idle_script(std::uint8_t w) { return 0x00300000u + w; }
constexpr std::uint32_t holster_script(std::uint8_t w) { return 0x00310000u + w; }
constexpr std::uint32_t draw_script(std::uint8_t w) { return 0x00320000u + w; }
constexpr std::uint32_t swap_script(std::uint8_t w) { return 0x00330000u + w; }
constexpr std::uint32_t UNKNOWN_SCRIPT = 0x00399999u;  // never in the table

inline constexpr std::uint16_t IDLE_FRAMES = 20;
inline constexpr std::uint16_t HOLSTER_FRAMES = 6;  // last frame 5: four ticks at 1.25
inline constexpr std::uint16_t DRAW_FRAMES = 5;     // last frame 4: four ticks at 1.25
inline constexpr std::uint16_t SWAP_FRAMES = 4;     // last frame 3: three ticks at 1.3

// The arsenal's weapons.
namespace arms {
inline constexpr std::uint8_t PISTOL = 2;       // holster and draw, ammunition 1
inline constexpr std::uint8_t RIFLE = 4;        // holster and draw, ammunition 1, laser sight
inline constexpr std::uint8_t DRAW_ONLY = 6;    // no holster script
inline constexpr std::uint8_t BARE = 8;         // neither holster nor draw
inline constexpr std::uint8_t SMG = 10;         // base of the variants 11 to 13, ammunition 3
inline constexpr std::uint8_t SMG_SWAP = 11;    // same model, a variant script
inline constexpr std::uint8_t SMG_PLAIN = 12;   // same model, no variant script
inline constexpr std::uint8_t SMG_OTHER = 13;   // another model and ammunition 4
inline constexpr std::uint8_t UNSCRIPTED = 20;  // holster and draw scripts the table lacks
inline constexpr std::uint8_t HAND = 71;
inline constexpr std::uint8_t GADGET = 80;
inline constexpr std::uint8_t GADGET_85 = 85;
}  // namespace arms

inline constexpr std::size_t ARSENAL_SIZE = 96;
inline constexpr std::size_t AMMO_KINDS = 8;

inline WeaponTableBuilder arsenal() {
    WeaponTableBuilder b(ARSENAL_SIZE);
    const auto armed = [&](std::uint8_t w, std::uint16_t base, std::uint8_t ammo) -> WeaponRecordBuilder& {
        return b.weapon(w).slot(base).model(0x05000000u + w).ammo_kind(ammo).idle_script(idle_script(w));
    };
    armed(arms::PISTOL, 2, 1).holster_script(holster_script(2)).draw_script(draw_script(2));
    armed(arms::RIFLE, 4, 1).holster_script(holster_script(4)).draw_script(draw_script(4)).flags_68(0x8);
    armed(arms::DRAW_ONLY, 6, 2).draw_script(draw_script(6));
    armed(arms::BARE, 8, 2);
    armed(arms::SMG, 10, 3).holster_script(holster_script(10)).draw_script(draw_script(10));
    armed(arms::SMG_SWAP, 10, 3).variant(1).model(0x0500000A).swap_script(swap_script(11));
    armed(arms::SMG_PLAIN, 10, 3).variant(2).model(0x0500000A);
    armed(arms::SMG_OTHER, 10, 4).variant(3).holster_script(holster_script(13)).draw_script(draw_script(13));
    armed(arms::UNSCRIPTED, 20, 5).holster_script(UNKNOWN_SCRIPT).draw_script(UNKNOWN_SCRIPT);
    armed(arms::HAND, 71, 0);
    armed(arms::GADGET, 80, 6).holster_script(holster_script(80)).draw_script(draw_script(80));
    armed(arms::GADGET_85, 85, 0).holster_script(holster_script(85)).draw_script(draw_script(85));
    return b;
}

inline player::GunScripts arsenal_scripts() {
    player::GunScripts s;
    const auto add = [&](std::uint32_t id, std::uint16_t frames) {
        SequenceTable t;
        t.id = id;
        t.value = frames;
        s[id] = t;
    };
    for (const std::uint8_t w : std::initializer_list<std::uint8_t>{2, 4, 6, 8, 10, 11, 12, 13, 20, 71, 80, 85})
        add(idle_script(w), IDLE_FRAMES);
    for (const std::uint8_t w : std::initializer_list<std::uint8_t>{2, 4, 10, 13, 80, 85})
        add(holster_script(w), HOLSTER_FRAMES);
    for (const std::uint8_t w : std::initializer_list<std::uint8_t>{2, 4, 6, 10, 13, 80, 85})
        add(draw_script(w), DRAW_FRAMES);
    add(swap_script(11), SWAP_FRAMES);
    return s;
}

// A simulation with the arsenal, a flat floor and the local body standing at
// the origin with `start` in hand and empty lists of rounds.
struct PlayerSimBuilder {
    WeaponTableBuilder weapons = arsenal();
    player::GunScripts scripts = arsenal_scripts();
    std::uint8_t start = arms::PISTOL;

    std::unique_ptr<sim::Sim> build() const {
        auto s = std::make_unique<sim::Sim>();
        s->world = flat_world();
        s->weapons = weapons.build();
        s->gun_scripts = scripts;
        s->local_slot.body = world::Body::spawn(*s->world, {0.0f, 0.0f, 0.0f}, 0.0f);
        s->drones.inventory = objects::Inventory::empty(s->weapons->weapons.size(), AMMO_KINDS);
        s->player.weapon = player::WeaponState::start(start, 0, 0);
        s->player.gun = {idle_script(start), 0.0f, 1.0f};
        return s;
    }
};

// Something the driver does before a tick.
struct PlayerAction {
    enum class Kind { Request, GunPhase, PickUp };
    std::uint32_t tick = 0;
    Kind kind = Kind::Request;
    std::uint8_t value = 0;
};

// What one tick left.
struct SwitchTick {
    std::uint32_t tick = 0;
    std::uint8_t state = 0;
    std::uint8_t current = 0;
    std::uint8_t requested = 0;
    std::uint8_t shown = 0;
    std::uint32_t script = 0;
    std::uint32_t time_bits = 0;
    std::uint32_t rate_bits = 0;
    std::vector<std::uint32_t> sounds;
    std::string log;  // standard error during the tick, when captured
};

// Runs ticks first..first+count-1 through the entry (trigger and fire off),
// the frame counter set to the tick number before each.
inline std::vector<SwitchTick> drive_ticks(sim::Sim& s, std::uint32_t first, std::uint32_t count,
                                           std::span<const PlayerAction> actions, bool capture = false) {
    std::vector<SwitchTick> out;
    for (std::uint32_t t = first; t < first + count; ++t) {
        for (const PlayerAction& a : actions) {
            if (a.tick != t) continue;
            switch (a.kind) {
                case PlayerAction::Kind::Request: s.player.weapon.requested = a.value; break;
                case PlayerAction::Kind::GunPhase:
                    // A reload phase that lasts until the next such action sets it back.
                    s.player.weapon.gun_phase = a.value;
                    s.player.weapon.reload_timer = a.value != 0 ? 0xFFFFu : 0u;
                    break;
                case PlayerAction::Kind::PickUp: s.drones.weapon_switch_request = {1, a.value}; break;
            }
        }
        s.drones.frame_counter = t;
        s.drones.sound_events.requests.clear();
        s.drones.sound_events.voices.clear();
        player::PlayerSim parts = sim::player_sim(s);
        Vec3 view{0.0f, 0.0f, 1.0f};
        if (capture) testing::internal::CaptureStderr();
        player::player_tick_entry(parts, player::local_slot_points(s.local_slot).eye, view, 0, 0);
        SwitchTick r;
        if (capture) r.log = testing::internal::GetCapturedStderr();
        const player::WeaponState& w = s.player.weapon;
        r.tick = t;
        r.state = w.switch_state;
        r.current = w.current;
        r.requested = w.requested;
        r.shown = s.player.shown_weapon;
        r.script = s.player.gun.script;
        r.time_bits = float_bits(s.player.gun.time);
        r.rate_bits = float_bits(s.player.gun.rate);
        for (const objects::SoundRequest& q : s.drones.sound_events.requests) r.sounds.push_back(q.id);
        out.push_back(std::move(r));
    }
    return out;
}

// Feeds the player's tick state: the weapon state, the gun-script player, the
// trigger and slot bytes, the counts of the inventory and the frame counter.
inline void hash_player(StateHash& h, const sim::Sim& s) {
    const player::PlayerState& p = s.player;
    const player::WeaponState& w = p.weapon;
    h.u32(s.drones.frame_counter);
    h.u64(w.variant_choice.size());
    for (const std::uint8_t v : w.variant_choice) h.u8(v);
    h.u32(w.clip);
    h.u32(w.reserve);
    h.f32(w.cooldown);
    h.u32(w.queued_shots);
    h.u32(w.reload_timer);
    for (const bool b : {w.trigger_was_held, w.reload_round_done, w.fired, w.shot_released, w.laser, w.manual_reload,
                         w.fire_blocked, w.out_of_ammo})
        h.u8(b ? 1 : 0);
    for (const std::uint8_t b : {w.current, w.gun_phase, w.requested, w.previous, w.last_firearm, w.last_gadget,
                                 w.switch_state, w.alternate_toggle})
        h.u8(b);
    h.u32(p.gun.script);
    h.f32(p.gun.time);
    h.f32(p.gun.rate);
    for (const std::uint8_t b : {p.trigger_held, p.trigger_held_before, p.pull_fired, p.shot_allowed, p.trigger_latch,
                                 p.attach_permitted, p.weapon_view_on, p.shown_weapon, p.latch_copy, p.crouch_still})
        h.u8(b);
    h.u32(p.lean.leaning);
    h.u64(p.lean.slot_word);
    h.u8(s.drones.player_weapon);
    for (const std::int16_t v : s.drones.inventory.loaded) h.u16(static_cast<std::uint16_t>(v));
    for (const std::int16_t v : s.drones.inventory.rounds) h.u16(static_cast<std::uint16_t>(v));
    h.u64(s.drones.sound_events.requests.size());
    for (const objects::SoundRequest& q : s.drones.sound_events.requests) h.u32(q.id);
}

}  // namespace gw::test
