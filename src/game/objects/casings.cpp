/*
 * Turns a trigger pull into bullets, tracers, sounds and a spent casing, and moves the casings
 * until they are freed. A pull pushes its bullets first, then either throws a casing from the aim
 * frame or records one as held. Both kinds enter the ring in the waiting state, and the step
 * counts their delay down; a held one gets its position, velocity and spin at that point. The pull
 * and the casings it throws draw from the same random stream, so the order of the draws is part of
 * the behaviour.
 */
#include "game/objects/casings.hpp"

#include <algorithm>
#include <cmath>

#include "core/host_libm.hpp"
#include "game/objects/drones.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::objects {

namespace {

constexpr float SPIN_SCALE = 0.1f, SPIN_OFFSET = 0.05f;
constexpr float JITTER_SCALE = 0.01f, JITTER_OFFSET = 0.005f;

constexpr std::uint8_t ENERGY_AMMO = 14;  // fires with a charge sound that the bullets follow
constexpr std::uint32_t ENERGY_SOUND = 0x10E;
constexpr std::uint16_t CLICK_WEAPON = 0x54;  // plays its mechanism sound on every pellet
constexpr std::uint32_t CLICK_SOUND = 0xEC;
constexpr std::uint32_t QUARTER_DAMAGE = 0x200;  // behaviour word 0x6C
constexpr std::uint32_t TRACER_BIT = 0x10000;    // behaviour word 0x6C
constexpr std::uint32_t MAX_PELLETS = 16;

// Named locals fix the order in which x, y and z take their values from the random stream.
Vec3 spin_draws(Rng& rng) {
    const float x = rng.range(SPIN_SCALE, SPIN_OFFSET);
    const float y = rng.range(SPIN_SCALE, SPIN_OFFSET);
    const float z = rng.range(SPIN_SCALE, SPIN_OFFSET);
    return {x, y, z};
}

Vec3 jitter_draws(Rng& rng) {
    const float x = rng.range(JITTER_SCALE, JITTER_OFFSET);
    const float y = rng.range(JITTER_SCALE, JITTER_OFFSET);
    const float z = rng.range(JITTER_SCALE, JITTER_OFFSET);
    return {x, y, z};
}

// The casing falls up to 1.5 units below the muzzle before it lands.
float landing_height(float muzzle_height, float r) {
    // With r = 0.5 the offset is 0.25, so a muzzle at height 10 gives a landing height of 8.75.
    const float offset = narrow_toward_zero(0.5 * static_cast<double>(r));
    return muzzle_height - (offset + 1.0f);
}

// a·row0 + b·row1 + c·row2 + jitter, summed left to right.
Vec3 thrown_velocity(const Mat4& frame, Vec3 e, Vec3 jitter) {
    auto axis = [&](std::size_t k, float j) {
        return ((e.x * frame[0][k] + e.y * frame[1][k]) + e.z * frame[2][k]) + j;
    };
    return {axis(0, jitter.x), axis(1, jitter.y), axis(2, jitter.z)};
}

Vec3 frame_position(const Mat4& frame) { return {frame[3][0], frame[3][1], frame[3][2]}; }

// A casing as the weapon defines it, before it moves.
Casing weapon_casing(const WeaponTable& weapons, std::size_t weapon, std::uint32_t model) {
    Casing c;
    c.delay = static_cast<float>(weapons.casing_delay(weapon));
    c.model = model;
    const std::array<float, 3> v = weapons.ejection(weapon);
    c.eject = {v[0], flip_sign(v[1]), v[2]};
    // Keeps the low six bits, so the surface class lies between 0 and 63.
    c.material = static_cast<std::uint16_t>(weapons.casing_material(weapon) & 0x3F);
    c.state = CASING_WAITING;
    return c;
}

}  // namespace

std::uint32_t casing_model(std::span<const std::uint32_t> casing_models, const WeaponTable& weapons,
                           std::size_t weapon) {
    const std::size_t kind = weapons.ammo_type(weapon);
    return kind < casing_models.size() ? casing_models[kind] : 0;
}

// Draws in the same order as Casings::eject, so a held casing uses the random stream in the same
// way, only later. The eject vector stored by weapon_casing is turned by the frame given now, not
// by the one at the time of the shot.
void Casing::release(const Mat4& frame, float muzzle_height, Rng& rng) {
    spin = spin_draws(rng);
    const Vec3 jitter = jitter_draws(rng);
    const float r = rng.next_unit();
    velocity = thrown_velocity(frame, eject, jitter);
    landing_height = gw::objects::landing_height(muzzle_height, r);
    position = frame_position(frame);
    held = 0;
}

// Position, velocity and spin are settled here, but the record still enters the ring as waiting.
// Because held stays 0, the step flips it to flying after the delay without drawing again.
void Casings::eject(std::span<const std::uint32_t> casing_models, const WeaponTable& weapons, std::size_t weapon,
                    const Mat4& frame, float muzzle_height, Rng& rng) {
    const std::uint32_t model = casing_model(casing_models, weapons, weapon);
    if (model == 0) return;
    Casing c = weapon_casing(weapons, weapon, model);
    c.spin = spin_draws(rng);
    const Vec3 jitter = jitter_draws(rng);
    const float r = rng.next_unit();
    c.position = frame_position(frame);
    // The stored vector carries -d in y, so this is c·row0 − d·row1 + e·row2.
    c.velocity = thrown_velocity(frame, c.eject, jitter);
    c.landing_height = landing_height(muzzle_height, r);
    items[cursor] = c;
    ++spawned;
    // Slot 31 is followed by slot 0, and the record there is overwritten whatever its state.
    cursor = (cursor + 1) % capacity;
}

void Casings::attach(std::span<const std::uint32_t> casing_models, const WeaponTable& weapons, std::size_t weapon,
                     std::optional<std::uint64_t> holder) {
    const std::uint32_t model = casing_model(casing_models, weapons, weapon);
    if (model == 0) return;
    Casing c = weapon_casing(weapons, weapon, model);
    c.attach = holder;
    // This flag makes the step call release when the delay ends; until then position, velocity and
    // spin keep their defaults.
    c.held = 1;
    items[cursor] = c;
    ++spawned;
    cursor = (cursor + 1) % capacity;
}

namespace {

constexpr std::uint32_t PLAIN_CASING_MODEL = 0x2000548;
constexpr float CASING_GRAVITY = 0.0027222226f;  // per tick, per tick
constexpr float LIFETIME = 240.0f;               // ticks of flight before the record is freed
constexpr float FREED_AGE = 32767.0f;
constexpr float LANDED_HEIGHT = -1000000.0f;

// The landing sound of a casing: by its surface class, and the plain model's own.
std::optional<std::uint32_t> landing_sound(std::uint16_t w, std::uint32_t model) {
    // The plain model takes precedence over the table: on class 3 it gives 509 where other models
    // give 515. On an unlisted class such as 0 it still sounds, while other models are silent.
    if (model == PLAIN_CASING_MODEL && w != 13 && w != 14) return 509;
    switch (w) {
        case 1:
        case 20: return 511;
        case 3:
        case 4: return 515;
        case 5: return 516;
        case 6: return 512;
        case 10:
        case 21: return 510;
        case 13:
        case 14: return 514;
        case 15:
        case 16:
        case 17:
        case 18: return 513;
        default: return std::nullopt;
    }
}

}  // namespace

void Casings::step(const std::optional<Mat4>& player_frame, float player_ground, std::span<const GuardEject> guards,
                   Rng& rng, SoundEvents& sounds) {
    for (Casing& c : items) {
        if (c.state == CASING_WAITING) {
            // The test follows the decrement, so a delay of 0 or 1 ends on the first step and a
            // delay of 3 on the third. The casing does not move until the step after that.
            c.delay -= 1.0f;
            if (c.delay > 0.0f) continue;
            if (c.held == 0) {
                c.state = CASING_FLYING;
            } else if (c.attach) {
                // The guard is looked up when the delay ends, not when the casing was attached. If
                // its gun is no longer listed, the record is freed without a draw.
                const auto gun =
                    std::ranges::find_if(guards, [&](const GuardEject& g) { return g.owner == *c.attach; });
                if (gun != guards.end()) {
                    c.release(gun->frame, gun->ground, rng);
                    c.state = CASING_FLYING;
                } else {
                    c.held = 0;
                    c.state = CASING_FREE;
                }
            } else if (player_frame) {
                c.release(*player_frame, player_ground, rng);
                c.state = CASING_FLYING;
            } else {
                c.held = 0;
                c.state = CASING_FREE;
            }
        } else if (c.state == CASING_FLYING) {
            c.age += 1.0f;
            // A resting casing skips landing and movement but keeps ageing. Once the ring's zero
            // is cleared, one older than 240 ticks is freed on its next step.
            if (c.zero != 0) {
                if (zero == 0 && c.age > LIFETIME) {
                    c.state = CASING_FREE;
                    c.age = FREED_AGE;
                }
                continue;
            }
            // Tested before the movement below, so it judges the height reached on the previous
            // step.
            if (c.landing_height >= c.position.y) {
                if (const auto sound = landing_sound(c.material, c.model)) sounds.play_at(*sound, c.position);
                const float ground = c.landing_height;
                // Lowering the threshold this far keeps the test above from passing again on the
                // next step, so the landing sound plays once. When the ring's zero is 0 the casing
                // goes on falling past the ground until its lifetime ends.
                c.landing_height = LANDED_HEIGHT;
                c.landed = 1;
                if (zero != 0) {
                    c.zero = 1;
                    c.position.y = ground;
                    c.velocity = {};
                    c.spin = {};
                }
            }
            // An age of 240 still flies and 241 is freed. A casing that has just come to rest is
            // exempt.
            if (c.age > LIFETIME && !(c.zero != 0 && zero != 0)) {
                c.state = CASING_FREE;
                c.age = FREED_AGE;
            }
            if (c.zero == 0) {
                // The old velocity moves the casing before gravity changes it, so swapping these
                // two lines would shift the whole arc.
                c.position = {c.position.x + c.velocity.x, c.position.y + c.velocity.y, c.position.z + c.velocity.z};
                c.velocity.y -= CASING_GRAVITY;
                // The three spin parts add up to one angle: a spin of 0.01, 0.02 and 0.03 turns
                // the casing by 0.06 per tick.
                c.turn = ((c.spin.x + c.spin.y) + c.spin.z) + c.turn;
            }
        }
    }
}

std::uint32_t pellets_of(const WeaponTable& weapons, std::size_t weapon) {
    const std::uint32_t pellets = weapons.pellet_count(weapon);
    // A count of 0 gives 1, 8 stays 8 and 20 is cut to 16.
    return pellets == 0 ? 1 : std::min(pellets, MAX_PELLETS);
}

bool leaves_trail(const WeaponTable& weapons, std::size_t weapon) {
    const std::uint16_t id = weapons.id_hi(weapon);
    return (weapons.behaviour_word(weapon) & TRACER_BIT) != 0 && id != 0x33 && id != 0x6A && id != 0x6E;
}

std::optional<std::size_t> place_tracer(std::vector<Tracer>& tracers, Vec3 at, std::int16_t length) {
    // Start and point coincide at first. The second length is at least 1: a length of 0 is stored
    // as 0 and 1.
    const Tracer t{1, at, at, Tracer::MODEL, length, std::max<std::int16_t>(length, 1), 1};
    // Freed records are reused in place and nothing is erased here, so the indices stored in shots
    // are not shifted.
    const auto free = std::ranges::find_if(tracers, [](const Tracer& r) { return r.state == 0; });
    if (free != tracers.end()) {
        *free = t;
        return static_cast<std::size_t>(free - tracers.begin());
    }
    if (tracers.size() >= MAX_TRACERS) return std::nullopt;
    tracers.push_back(t);
    return tracers.size() - 1;
}

Mat4 player_gun_frame(Vec3 direction, Vec3 muzzle) {
    // The aim frame uses the C library's single-precision routines, not the
    // console's polynomials.
    const float yaw = host_atan2f(direction.x, direction.z);
    // Rounding can push y slightly past 1, where the arcsine would give NaN.
    const float pitch = host_asinf(std::clamp(direction.y, -1.0f, 1.0f));
    const float sy = host_sinf(yaw), cy = host_cosf(yaw);
    const float sp = host_sinf(pitch), cp = host_cosf(pitch);
    Mat4 m{};
    m[0] = {cy, 0.0f, -sy, 0.0f};
    m[1] = {-sy * sp, cp, -cy * sp, 0.0f};
    // For a unit direction this row is the direction itself. Aiming along +x gives a yaw of 90
    // degrees, so this row is about (1, 0, 0) and row 0 about (0, 0, -1).
    m[2] = {sy * cp, sp, cy * cp, 0.0f};
    m[3] = {muzzle.x, muzzle.y, muzzle.z, 1.0f};
    return m;
}

void player_fire_shot(Drones& drones, SoundEvents& sounds, const WeaponTable& weapons,
                      std::span<const std::uint32_t> casing_models, Vec3 muzzle, Vec3 direction, std::size_t weapon,
                      std::optional<BlastRequest> blast) {
    // Returning here leaves the spread override and the casing hold in place for the next pull.
    if (weapon >= weapons.weapons.size()) return;
    const std::uint32_t voice = weapons.ammo_type(weapon) == ENERGY_AMMO ? sounds.play_at(ENERGY_SOUND, muzzle) : 0;

    // Copied before the flag is cleared, so the override covers all pellets of this pull and none
    // of the next.
    const SpreadOverride override_spread = drones.spread_override;
    drones.spread_override.flag = 0;

    const std::uint32_t pellets = pellets_of(weapons, weapon);
    const std::uint32_t flags = weapons.word_68(weapon);
    const std::uint32_t behaviour = weapons.behaviour_word(weapon);
    const std::uint16_t id = weapons.id_hi(weapon);
    const bool tracer_kind = leaves_trail(weapons, weapon);
    for (std::uint32_t k = 0; k < pellets; ++k) {
        // Counts pellets, not pulls: a pull of eight pellets adds 8 while the gate is 0 or 1.
        if (drones.shot_count_gate <= 1) ++drones.shot_counter;
        if (id == CLICK_WEAPON) sounds.play(CLICK_SOUND);
        // The override wins even over the no-spread flag; the weapon's own spread comes last.
        const float spread = override_spread.flag != 0  ? override_spread.value
                             : (flags & NO_SPREAD) != 0 ? 0.0f
                                                        : weapons.base_spread(weapon);
        const Vec3 aimed = apply_random_spread(direction, spread, drones.rng);
        float damage = weapons.damage(weapon);
        // The quartered value goes into the bullet's speed field below, while its damage field
        // takes real_0c unscaled.
        if ((behaviour & QUARTER_DAMAGE) != 0) damage *= 0.25f;

        const std::optional<std::size_t> tracer =
            tracer_kind ? place_tracer(drones.tracers, muzzle, weapons.tracer_length(weapon)) : std::nullopt;

        // The player's bullet has neither an owner nor a shooting guard.
        Shot b;
        // Tracer index 0 can also be a real record, so this flag is what tells a bullet with a
        // tracer from one without.
        b.homing = tracer ? 1u : 0u;
        b.tracer_index = static_cast<std::uint16_t>(tracer.value_or(0));
        b.pos = muzzle;
        b.dir = aimed;
        b.speed = damage;
        b.range = weapons.real_1c(weapon);
        b.damage = weapons.real_0c(weapon);
        b.voice = voice;
        b.frame = drones.frame_counter;
        b.weapon = static_cast<std::uint16_t>(weapon);
        b.homing_delay = 1;
        b.flag_6c_17 = static_cast<std::uint8_t>((behaviour >> 17) & 1u);
        b.flag_6c_3 = static_cast<std::uint8_t>((behaviour >> 3) & 1u);
        b.flag_6c_2 = static_cast<std::uint8_t>((behaviour >> 2) & 1u);
        drones.shots.push_back(b);
    }

    const Mat4 frame = player_gun_frame(direction, muzzle);
    // Bit 0 is a one-shot request: it is read, then cleared, so the next pull throws its casing
    // unless the bit is set again.
    const bool hold = (drones.casing_hold & 1u) != 0;
    drones.casing_hold &= ~1u;
    if (!hold)
        drones.casings.eject(casing_models, weapons, weapon, frame, muzzle.y, drones.rng);
    else
        drones.casings.attach(casing_models, weapons, weapon, std::nullopt);

    // Queued once per pull, however many pellets were fired.
    if (blast) drones.shot_blasts.push_back({blast->word, muzzle, blast->values});
}

}  // namespace gw::objects
