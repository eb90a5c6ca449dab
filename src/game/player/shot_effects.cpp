#include "game/player/shot_effects.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "formats/exe/weapon_preference.hpp"
#include "game/objects/casings.hpp"
#include "game/objects/mechanisms.hpp"
#include "game/objects/particles.hpp"
#include "game/objects/props.hpp"
#include "game/player/aim.hpp"
#include "game/player/gadgets.hpp"
#include "game/player/gun_constants.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/player_state.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/sim_refs.hpp"
#include "game/player/weapon_rules.hpp"
#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::player {

using world::add;
using world::dot;
using world::scale;
using world::sub;

namespace {

// Bits of the weapon record's flag word at 0x68.
constexpr std::uint32_t NO_SMOKE = 0x2000;
constexpr std::uint32_t FROM_MUZZLE = 0x10000;
constexpr std::uint32_t THROWN = 0x20000;
// Bits of the word at 0x6C.
constexpr std::uint32_t FOLLOW_THROWN = 0x4;
constexpr std::uint32_t LAUNCHED = 0x8;
constexpr std::uint32_t AIM_WITHOUT_EYE = 0x800;
// Bits of the word at 0x70.
constexpr std::uint32_t SPREAD_PROJECTILE = 0x184;
constexpr std::uint32_t FIXED_LIFETIME = 0x200;
constexpr std::uint32_t LONG_LIFETIME = 0x10000;

// Attachment kinds of the first-person weapon.
constexpr std::uint32_t MUZZLE = 0;
constexpr std::uint32_t SECOND_MUZZLE = 4;
constexpr std::uint32_t LASER = 4;

constexpr std::uint16_t BASE_STICKY = 55;
constexpr std::uint16_t BASE_SHORT = 105;
constexpr std::uint16_t BASE_TIMED = 59;
constexpr std::uint16_t BASE_COUNTED = 69;  // thrown while its clip entry holds a hundred
constexpr std::int16_t COUNTED_KEEP = 99;   // kept in hand above this
constexpr std::uint16_t TIMED_FUSE = 100;
constexpr std::uint32_t COUNTED_LAUNCH_SOUND = 1519;

constexpr float FLASH_INTENSITY = 2.0f;
constexpr std::uint8_t FLASH_LIGHT_KIND = 1;
constexpr std::uint32_t SMOKE_SPRITE = 0x2000039;
constexpr float TWO_PI = SIN_TWO_PI;  // the float nearest 2π
constexpr float AIM_REACH = 256.0f;   // the far point the aim correction traces toward
constexpr float LASER_REACH = 100.0f;
constexpr float LASER_NUDGE = 0.01f;
constexpr float PUT_OFF = 10.0f;  // ticks past its expiry that a detonated projectile is put

// The word at 0x48: not 0 for a weapon whose shot flashes at the muzzle.
constexpr std::size_t MUZZLE_FLASH_WORD = (0x48 - 48) / 4;

bool has_model(const WeaponTable& table, std::size_t w) { return table.model_id(w) != 0; }

std::optional<Vec3> translation(const std::optional<Mat4>& m) {
    if (!m) return std::nullopt;
    return Vec3{(*m)[3][0], (*m)[3][1], (*m)[3][2]};
}

bool automatic_latched(const PlayerState& p, std::uint32_t flags) {
    return (flags & AUTOMATIC) != 0 && p.trigger_latch != 0;
}

// The weapon's inaccuracy for this shot of the pull, with the counts taken
// as unsigned before the smaller is chosen.
float shot_inaccuracy(const WeaponTable& table, const PlayerState& p, const GunTiming& timing) {
    const std::uint32_t shots = std::uint32_t{timing.rounds_per_pull} - p.weapon.queued_shots;
    const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(timing.capacity, shots));
    const std::uint8_t w = p.weapon.current;
    return objects::weapon_spread(table.spread(w), table.real_98(w), n, n, table.word_68(w), p.trigger_latch);
}

// A projectile that leaves along the spread aim and lives its lifetime.
void launch(PlayerSim& sim, FirstPersonPose& model, const GunTiming& timing, Vec3 eye, Vec3 aim) {
    PlayerState& p = sim.player;
    ai::Drones& d = sim.drones;
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t w = p.weapon.current;
    const std::uint32_t flags = table.word_68(w);
    const bool latched = automatic_latched(p, flags);

    const float inaccuracy = shot_inaccuracy(table, p, timing);
    const Vec3 dir = apply_random_spread(aim, inaccuracy, d.rng);
    const float speed = table.damage(w);  // a projectile's speed is the record's damage figure
    const float lifetime = projectile_lifetime(table, w);
    p.shot = {aim, w, latched};

    Vec3 from = eye;
    if (has_model(table, w) && (flags & FROM_MUZZLE) != 0 && !latched) {
        std::optional<Vec3> muzzle = translation(model.attachment(MUZZLE));
        if (!muzzle) muzzle = translation(first_person_item_transform(sim));
        from = scale(add(eye, *muzzle), 0.5f);
    }

    const std::uint16_t base = table.id_hi(w);
    objects::Shot s;
    if (w == 58 || w == 59) {
        s.homing = 1;
        s.homing_dir = new_guidance_state(dir).direction;
    }
    s.owner = -1;
    s.pos = from;
    s.dir = dir;
    s.speed = speed;
    // The pass ends a flight once `travelled` passes `range` and sets off a
    // timed weapon when `blast` runs below 0; both are the lifetime, the one
    // as the distance flown in it, the other in ticks. A projectile that
    // cannot fly forward (speed 0, negative or not a number) would never pass
    // its range: it ends at its first step.
    s.range = speed > 0.0f ? lifetime * speed : -1.0f;
    s.blast = lifetime;
    s.damage = table.real_0c(w);
    s.params = {table.real_0c(w), table.real_08(w)};
    s.model = table.word_5c(w);
    s.voice = base == BASE_COUNTED ? d.sound_events.play_at(COUNTED_LAUNCH_SOUND, from) : 0;
    s.weapon = w;
    s.homing_delay = base == BASE_TIMED ? TIMED_FUSE : 0;
    s.whizz = table.flag_6e_2(w) ? 1 : 0;
    s.slow_flag = (table.word_70(w) & FIXED_LIFETIME) != 0 ? 1 : 0;
    s.world_flag = table.lacks_flag_6d_3(w) ? 1 : 0;
    s.frame = d.frame_counter & 0xFFu;
    d.shots.push_back(s);
}

// The flash's light at the muzzle and, unless the weapon makes none, its smoke.
void muzzle_flash(PlayerSim& sim, FirstPersonPose& model, Vec3 eye, Vec3 aim) {
    const PlayerState& p = sim.player;
    ai::Drones& d = sim.drones;
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t w = p.weapon.current;
    const std::uint32_t flags = table.word_68(w);
    const bool second = (flags & TWO_MUZZLES) != 0 && p.weapon.alternate_toggle == 0;
    const Vec3 at = translation(model.attachment(second ? SECOND_MUZZLE : MUZZLE)).value_or(add(eye, scale(aim, 0.5f)));
    const std::uint32_t colour =
        std::uint32_t{table.byte_54(w)} << 16 | std::uint32_t{table.byte_55(w)} << 8 | table.byte_56(w);
    d.dynamic_lights.add(table.real_58(w), FLASH_INTENSITY, at, colour, 0, 0, FLASH_LIGHT_KIND, 0, d.rng);
    if ((flags & NO_SMOKE) != 0) return;
    const float angle = d.rng.below(TWO_PI);
    const objects::FlowSample flow = d.rigid_bodies.volume_at(at);
    objects::ParticleSpec spec;
    spec.sprite = SMOKE_SPRITE;
    spec.position = at;
    spec.start_size = 0.05f;
    spec.end_size = 0.1f;
    spec.kind = objects::PARTICLE_DRIFTING;
    spec.start_colour = 0x80304048u;
    spec.end_colour = 1;
    spec.life = 128.0f;
    // The drawn angle turns the sprite in the view; the list may be full.
    if (objects::Particle* smoke = objects::spawn_particle(d.particles, d.rng, spec, flow))
        smoke->orientation = {0.0f, 0.0f, angle};
}

// The record guards and the HUD read, the muzzle frame, the aim turned to
// meet at the muzzle what the eye's aim meets, and the rounds themselves.
void common_shot(PlayerSim& sim, FirstPersonPose& model, const GunTiming& timing, Vec3 eye, Vec3& aim) {
    PlayerState& p = sim.player;
    ai::Drones& d = sim.drones;
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t w = p.weapon.current;
    const std::uint32_t flags = table.word_68(w);
    const bool latched = automatic_latched(p, flags);

    p.last_shot_tick = d.frame_counter;
    p.fired_this_tick = true;
    p.shot = {aim, w, latched};

    const bool second = (flags & TWO_MUZZLES) != 0 && p.weapon.alternate_toggle == 0;
    const std::optional<Mat4> frame = model.attachment(second ? SECOND_SHOT_FRAME : SHOT_FRAME);
    p.shot_transform = frame ? *frame : first_person_item_transform(sim);

    const std::uint16_t base = table.id_hi(w);
    const bool unturned = base == 1 || base == 82 || base == 84 || base == 88 || base == 89 || base == 91;
    if (has_model(table, w) && (flags & FROM_MUZZLE) != 0 && !unturned && !latched) {
        if (const std::optional<Vec3> muzzle = translation(model.attachment(MUZZLE))) {
            const bool see_through = (table.behaviour_word(w) & AIM_WITHOUT_EYE) == 0;
            ai::TickRefs scratch;
            const Vec3 point =
                script::aim_point(d, tick_refs(sim, scratch), eye, add(eye, scale(aim, AIM_REACH)), see_through);
            const Vec3 to = sub(point, *muzzle);
            const float length = std::max(std::sqrt(dot(to, to)), 1e-6f);
            aim = {to.x / length, to.y / length, to.z / length};
        }
    }

    d.spread_override = {1, shot_inaccuracy(table, p, timing)};
    // Casings need the level's casing models, which the player's tick does not carry.
    objects::player_fire_shot(d, d.sound_events, table, {}, eye, aim, w, std::nullopt);

    if ((table.behaviour_word(w) & FOLLOW_THROWN) != 0 && !p.replay_stream.swapped_in && !d.thrown_weapons.empty()) {
        const ai::ThrownWeapon& t = d.thrown_weapons.back();
        const auto bits = [](float f) { return std::uint64_t{std::bit_cast<std::uint32_t>(f)}; };
        p.follow_target =
            FollowTarget{bits(t.position.x) | bits(t.position.y) << 32, static_cast<std::uint32_t>(bits(t.position.z)),
                         bits(t.forward.x) | bits(t.forward.y) << 32, static_cast<std::uint32_t>(bits(t.forward.z)), 0};
    }
}

std::int16_t entry(const std::vector<std::int16_t>& list, std::size_t at) { return at < list.size() ? list[at] : 0; }

// The throw: earlier projectiles of the weapon's group go off, and the weapon
// stays in hand while it has rounds, else the best held weapon with rounds
// replaces it.
void throw_shot(PlayerSim& sim, Vec3 aim) {
    PlayerState& p = sim.player;
    ai::Drones& d = sim.drones;
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t w = p.weapon.current;
    const std::uint16_t base = table.id_hi(w);

    for (objects::Shot& s : d.shots)
        if (s.flight < 2 && s.owner == -1 && table.id_hi(s.weapon) == base) s.blast = -PUT_OFF;
    p.shot = {aim, w, false};

    // The lists still hold the counts the tick started with: the working counts
    // reach them only when the tick ends, so this throw's round is not yet off
    // the copies and weapon 69 thrown with a hundred stays in hand.
    objects::Inventory& inv = d.inventory;
    const std::vector<std::int16_t> reserve = inv.rounds;
    const std::vector<std::int16_t> clips = inv.loaded;

    bool keep = false;
    if (base == BASE_COUNTED) {
        keep = entry(clips, BASE_COUNTED) > COUNTED_KEEP;
    } else {
        const std::uint8_t kind = table.ammo_type(base);
        keep = entry(reserve, kind) != 0 || entry(clips, clip_key(table, static_cast<std::uint8_t>(base))) != 0 ||
               kind == 0;
    }
    if (keep) {
        p.weapon.requested = static_cast<std::uint8_t>(base);
        return;
    }
    if (base < inv.loaded.size()) inv.loaded[base] = 0;
    if (base < inv.held.size()) inv.held[base] = 0;
    // The working clip is that entry while the weapon is in hand; the tick
    // writes it back into the list.
    if (clip_key(table, w) == base) p.weapon.clip = 0;
    const std::vector<std::uint8_t> held = inv.held;
    const WeaponChoice next = gun_check_clip(p.weapon, WEAPON_PREFERENCE, held, clips, reserve, table);
    if (next.found) p.weapon.requested = next.weapon;
}

}  // namespace

float projectile_lifetime(const WeaponTable& table, std::uint8_t weapon) {
    if (weapon >= table.weapons.size()) return 1.0f;
    const std::uint32_t f70 = table.word_70(weapon);
    float lifetime = 1.0f;
    if ((f70 & FIXED_LIFETIME) != 0) {
        lifetime = (f70 & LONG_LIFETIME) != 0 ? 300.0f : 210.0f;
    } else if (const float speed = table.damage(weapon); speed != 0.0f) {
        const float ticks = table.real_1c(weapon) / speed;
        if (std::isfinite(ticks)) lifetime = std::max(ticks, 1.0f);
    }
    switch (table.id_hi(weapon)) {
        case BASE_STICKY: return 7777.0f;
        case BASE_SHORT: return 5.0f;
        case BASE_TIMED: return objects::class_59_range(table.id_lo(weapon));
        default: return lifetime;
    }
}

void shot_step(PlayerSim& sim, const PlayerContext& ctx, const GunTiming& timing, Vec3 eye, Vec3& aim) {
    const WeaponTable& table = sim.weapon_table();
    const std::uint8_t w = sim.player.weapon.current;
    if (w >= table.weapons.size()) return;
    const bool thrown = (table.word_68(w) & THROWN) != 0;

    bool common = true;
    if (w == 86 || w == 87 || thrown || (w >= 74 && w <= 83)) {
        common = gadget_shot(sim, ctx, eye, aim);
        if (w == 82 || w == 83 || w == 86 || w == 87) return;
        if (thrown) {
            throw_shot(sim, aim);
            return;
        }
    }
    // Every attachment point of this shot comes from one posing of the weapon.
    FirstPersonPose model(sim);
    if ((table.behaviour_word(w) & LAUNCHED) != 0 && (table.word_70(w) & SPREAD_PROJECTILE) != 0) {
        launch(sim, model, timing, eye, aim);
        return;
    }
    if (has_model(table, w) && table.word_at(w, MUZZLE_FLASH_WORD) != 0) muzzle_flash(sim, model, eye, aim);
    if (common) common_shot(sim, model, timing, eye, aim);
}

void laser_step(PlayerSim& sim) {
    PlayerState& p = sim.player;
    p.laser.state = laser_state::NONE;
    if (!p.weapon.laser || p.scripted_hold != 0) return;
    const std::optional<Mat4> m = first_person_anim(sim, LASER);
    if (!m) return;
    const Vec3 o{(*m)[3][0], (*m)[3][1], (*m)[3][2]};
    const Vec3 forward{(*m)[2][0], (*m)[2][1], (*m)[2][2]};
    const Vec3 e = add(o, scale(forward, LASER_REACH));
    const Vec3 s = local_slot_points(sim.slot).eye;
    const std::optional<world::SurfaceHit> hit =
        sim.world != nullptr ? sim.world->capsule_sweep_simple(s, e) : std::nullopt;
    LaserRecord& l = p.laser;
    l.origin = o;
    if (hit) {
        l.end = add(s, scale(sub(e, s), hit->fraction));
        l.state = laser_state::HIT;
        l.hit_point = add(l.end, scale(hit->normal, LASER_NUDGE));
        l.normal = hit->normal;
    } else {
        l.end = e;
        l.state = laser_state::MISS;
        l.hit_point = {};
        l.normal = {};
    }
}

}  // namespace gw::player
