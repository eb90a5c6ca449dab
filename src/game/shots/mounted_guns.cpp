/*
 * Drives the mounted gun in use: its aim, heat, the view of whoever sits at it, and its fire. Each
 * step finds one gun, eases it towards the aimed goal, cools it, places the view, and then either
 * falls silent, waits out the cooldown or fires. A shot adds a player bullet and, separately,
 * works out a tracer for display from the same direction. The gun's voice link carries a looping
 * sound from one step to the next, and stopping the voice clears it.
 */
#include "game/shots/mounted_guns.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/buf.hpp"
#include "core/host_libm.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/bullets.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/shots/shot_state.hpp"
#include "game/shots/weapon_row.hpp"
#include "game/objects/voice_link.hpp"
#include "game/objects/particles.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

const std::array<MountKind, 12> MOUNT_KINDS{{
    {{0.0f, 0.27f, 0.92f}, 180.0f, 268, 46},
    {{0.0f, 0.23f, 1.65f}, 10.0f, 266, 96},
    {{0.17f, 0.23f, 0.94f}, 5.0f, 1255, 97},
    {{0.0f, 0.2f, 1.16f}, 180.0f, 1058, 111},
    {{0.0f, 0.27f, 0.92f}, 180.0f, 268, 45},
    {{0.0f, 0.21f, 0.51f}, 120.0f, 1036, 42},
    {{0.0f, 0.21f, 0.51f}, 120.0f, 1036, 43},
    {{0.0f, 0.33f, 1.61f}, 1.0f, 1307, 112},
    {{0.0f, 0.33f, 1.61f}, 1.0f, 1307, 112},
    {{0.0f, 0.33f, 1.61f}, 180.0f, 1059, 50},
    {{0.0f, 0.33f, 1.61f}, 180.0f, 1059, 50},
    {{0.0f, 0.0f, 1.71f}, 1.0f, 1307, 103},
}};

// A kind past the table uses the last row, so kind 200 reads row 11. The HOT_KIND and BURST_KIND
// tests use the unclamped kind.
const MountKind& mount_kind(std::uint8_t kind) { return MOUNT_KINDS[std::min<std::size_t>(kind, 11)]; }

namespace {

// Positive pitch aims down, so the range runs from straight up to 45 degrees below level.
constexpr float PITCH_MIN = NEG_HALF_PI;
constexpr float PITCH_MAX = 0.7853982f;  // π/4
// Share of the remaining gap closed per step: a gap of 1.0 shrinks to 0.85, then to 0.7225.
constexpr float SMOOTHING = 0.15f;
// Heat must exceed this, not just reach it. Kind 2 gains 8 per shot and loses 5 over its five-step
// cooldown, so held fire from cold gives 200 on shot 65 and overheats on shot 66, at 203.
constexpr float OVERHEAT = 200.0f;
constexpr float TRACER_LENGTH = 1000.0f;
constexpr std::uint8_t HOT_KIND = 2;
constexpr std::uint8_t BURST_KIND = 11;  // this kind and above leave impact bursts
constexpr std::uint32_t STOP_SOUND = 1510;
constexpr std::uint32_t SPIN_UP_SOUND = 1508;
constexpr std::uint32_t LOOP_SOUND = 1509;
constexpr std::uint16_t SPIN_WEAPON = 97;
constexpr std::uint32_t FLASH_COLOUR = 0xFFFF00;
constexpr std::uint16_t FLASH_LIFE = 9;
constexpr float FLASH_INTENSITY = 2.0f;
constexpr std::uint32_t STEAM_SPRITE = 0x200001F;

// The tracer's end: the world first, then the unused box props, then the
// unbroken breakables; a later test shortens it only with a smaller t.
std::optional<float> tracer_hit(const ShotState& d, const world::World* world, bool pass, const Vec3& start,
                                const Vec3& end) {
    std::optional<float> best;
    // The t values share one segment, so the smallest is the nearest hit; on a tie the earlier
    // test stands.
    auto take = [&best](std::optional<float> t) {
        if (t && (!best || *t < *best)) best = t;
    };
    if (world) take(world->cast_ray(start, end, true, pass, false).nearest);
    for (const objects::Prop& p : d.props.props)
        if (p.done == 0) take(segment_box(start, end, p.box.min, p.box.max));
    for (const objects::Breakable& b : d.breakables.items)
        if (b.broken == 0) take(segment_box(start, end, b.box_min, b.box_max));
    return best;
}

void fire_mounted_gun(ShotState& d, MountedGun& gun, const WeaponTable& weapons, const world::World* world) {
    const MountKind& k = mount_kind(gun.kind);
    // Cooldown, heat and the looping voice are updated before the weapon row is checked, so a row
    // past the table still costs them but yields no bullet. The shot that overheats the gun is
    // still fired.
    gun.cooldown = k.cooldown;
    gun.heat += gun.kind == HOT_KIND ? 8.0f : 2.0f;
    if (gun.heat > OVERHEAT) gun.overheated = 1;

    std::uint32_t shot_sound = k.sound;
    if (k.weapon == SPIN_WEAPON) {
        // An unset link marks the first shot of a burst: the spin-up plays once and the loop's
        // link is kept. Later shots add just the per-shot sound.
        if (gun.voice_link == 0) {
            d.sound_events.play_at(SPIN_UP_SOUND, gun.pivot);
            gun.voice_link = d.sound_events.play_at(LOOP_SOUND, gun.pivot);
        }
    } else if (k.weapon == 103 || k.weapon == 112) {
        // These guns are one long loop and play nothing per shot.
        if (gun.voice_link == 0) gun.voice_link = d.sound_events.play_at(k.sound, gun.pivot);
        shot_sound = 0;
    }

    const Vec3 m = gun.muzzle();
    const Vec3 aim = gun.aim_dir();
    if (k.weapon >= weapons.weapons.size()) return;
    const std::uint32_t flags = weapons.behaviour_word(k.weapon) & 0xFFFFFFu;
    const float spread = (weapons.word_68(k.weapon) & NO_SPREAD) != 0 ? 0.0f : weapons.spread(k.weapon);
    // The spread is drawn before the light's radius below; swapping them would change both.
    const Vec3 dir = apply_random_spread(aim, spread, d.rng);
    float speed = weapons.damage(k.weapon);
    if ((flags & QUARTER_SPEED) != 0) speed *= 0.25f;

    PlayerBullet b;
    b.pos = m;
    b.dir = dir;
    b.speed = speed;
    b.range = weapons.real_1c(k.weapon);
    b.damage = weapons.real_0c(k.weapon);
    b.fired_tick = d.frame;
    b.weapon = k.weapon;
    b.first_tick = 1;
    b.homing = static_cast<std::uint8_t>((flags >> 17) & 1u);
    b.gravity = static_cast<std::uint8_t>((flags >> 3) & 1u);
    d.player_bullets.push_back(b);

    // The tracer is a 1000-unit segment cut at the nearest hit, so t = 0.25 ends it 250 units out.
    // With no hit it keeps its full length and leaves no blast record.
    const Vec3 far{m.x + TRACER_LENGTH * dir.x, m.y + TRACER_LENGTH * dir.y, m.z + TRACER_LENGTH * dir.z};
    const std::optional<float> t = tracer_hit(d, world, weapons.lacks_flag_6d_3(k.weapon), m, far);
    gun.firing = 1;
    gun.tracer_start = m;
    gun.tracer_end = t ? Vec3{m.x + (far.x - m.x) * *t, m.y + (far.y - m.y) * *t, m.z + (far.z - m.z) * *t} : far;
    if (t && gun.kind >= BURST_KIND) d.blast_records.push_back({-2, gun.tracer_end, 4.0f, 5.0f, 0});
    if (shot_sound != 0) d.sound_events.play_at(shot_sound, m);
    const float radius = 1.5f + d.rng.below(1.0f);
    d.dynamic_lights.add(radius, FLASH_INTENSITY, m, FLASH_COLOUR, 0, FLASH_LIFE, 1, 0, d.rng);
}

}  // namespace

// A link is the voice's index plus one, so link 3 means voices[2] and 0 means no voice. The voice
// is marked as stopping and its entry stays in the list, so other links keep their meaning. The
// link is cleared even if no voice was found.
void stop_voice(objects::SoundEvents& sounds, std::uint32_t& link) {
    if (link != 0 && link <= sounds.voices.size()) {
        std::optional<objects::SoundVoice>& v = sounds.voices[link - 1];
        if (v) v->phase = objects::VoicePhase::Stopping;
    }
    link = 0;
}

// Turns the kind's muzzle offset by the pitch, then by the base yaw plus the gun's yaw, and adds
// the pivot. With both angles 0, kind 0 has its muzzle at the pivot plus (0, 0.27, 0.92).
Vec3 MountedGun::muzzle() const {
    const MountKind& k = mount_kind(kind);
    const float a = base_yaw + yaw, p = pitch;
    const float sa = host_sinf(a), ca = host_cosf(a), sp = host_sinf(p), cp = host_cosf(p);
    const float u = k.muzzle.x, v = k.muzzle.y, w = k.muzzle.z;
    return {sa * cp * w + (sa * sp * v + (ca * u + pivot.x)), cp * v + (0.0f * u + pivot.y) - sp * w,
            ca * cp * w + (ca * sp * v + (pivot.z - sa * u))};
}

Vec3 MountedGun::aim_dir() const {
    const float a = base_yaw + yaw, p = pitch;
    const float cp = host_cosf(p);
    const Vec3 v{host_sinf(a) * cp, -host_sinf(p), host_cosf(a) * cp};
    // The vector is already close to unit length; the division removes rounding error, and the
    // floor rules out dividing by zero.
    const float len = std::max(std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z), 1e-9f);
    return {v.x / len, v.y / len, v.z / len};
}

void steam_puff(objects::ParticleList& particles, Rng& rng, Vec3 pos, Vec3 dir, std::uint32_t param,
                std::optional<std::uint64_t> /*body*/) {
    // Every draw is made, in this order, whether or not the particle fits.
    const float size = rng.below(1.0f);
    // The spin is at most about 1.5 degrees, and the coin picks its direction.
    float angle = rng.below(0.02617994f);
    if (rng.coin() != 0) angle = flip_sign(angle);
    const float off_x = rng.centered(0.4f);
    const float off_z = rng.centered(0.4f);
    rng.below(1.0f);
    rng.below(1.0f);
    if (particles.particles.size() >= objects::ParticleList::CAPACITY) return;
    objects::Particle p;
    p.sprite = STEAM_SPRITE;
    p.sprite_copy = STEAM_SPRITE;
    p.position = {pos.x + off_x, pos.y, pos.z + off_z};
    p.velocity = {dir.x * 0.016666668f, dir.y * 0.016666668f, dir.z * 0.016666668f};
    p.size = 0.5f + size;
    p.size_rate = 0.03125f;
    // Only the low byte of the parameter counts, so 0x1FF gives 255.
    p.colour = {220.0f, 220.0f, 220.0f, static_cast<float>(param & 0xFFu)};
    p.spin = angle;
    p.life = 48.0f;
    p.life_left = 48.0f;
    p.kind = 3;
    particles.particles.push_back(p);
}

void mounted_gun_step(ShotState& d, bool by_id, std::uint8_t id, const WeaponTable& weapons, const world::World* world,
                      const MountInput& input, MountView& view) {
    // By id, the gun must have in_use equal to 1; otherwise the first gun with any nonzero in_use
    // is taken. If none matches, the view is left untouched.
    const auto found = std::ranges::find_if(
        d.mounted_guns, [&](const MountedGun& g) { return by_id ? g.in_use == 1 && g.id == id : g.in_use != 0; });
    if (found == d.mounted_guns.end()) return;
    MountedGun& gun = *found;
    if (input.release) {
        gun.in_use = 0;
        gun.firing = 0;
        stop_voice(d.sound_events, gun.voice_link);
        view.words = {};
        return;
    }
    // Input moves the goals, not the gun itself. Yaw may grow without limit, while pitch is
    // clamped at the goal, so the eased pitch stays in range too.
    gun.yaw_goal += input.yaw;
    gun.pitch_goal = std::clamp(gun.pitch_goal - input.pitch, PITCH_MIN, PITCH_MAX);
    gun.pitch += (gun.pitch_goal - gun.pitch) * SMOOTHING;
    gun.yaw += (gun.yaw_goal - gun.yaw) * SMOOTHING;
    // Heat and cooldown fall before the fire test.
    if (gun.heat > 0.0f)
        gun.heat -= 1.0f;
    else
        gun.overheated = 0;
    gun.cooldown = gun.cooldown > 0.0f ? gun.cooldown - 1.0f : 0.0f;

    const float a = gun.yaw + gun.base_yaw;
    // The view sits on a circle around the pivot at the pivot's height and follows the eased yaw.
    // Its pitch is half the gun's with the sign turned: 0.4 gives -0.2.
    view.pos = {gun.pivot.x + gun.seat_radius * host_sinf(a), gun.pivot.y,
                gun.pivot.z + gun.seat_radius * host_cosf(a)};
    view.yaw = a;
    view.pitch = gun.pitch * -0.5f;
    view.words = {};

    // An overheated gun steams on every sixth frame. The mark clears one step after heat reaches
    // 0, before the fire test, so firing can resume in that step.
    if (gun.overheated != 0 && d.frame % 6 == 0) {
        const Vec3 m = gun.muzzle();
        steam_puff(d.particles, d.rng, m, gun.aim_dir(), gun.smoke_param, std::nullopt);
    }
    if (!input.fire || gun.overheated != 0) {
        // The stop sound needs a link that is still set, so it must come before stop_voice; with
        // the link cleared, it does not repeat on the next idle step.
        if (gun.voice_link != 0 && gun.kind == HOT_KIND) d.sound_events.play_at(STOP_SOUND, gun.pivot);
        stop_voice(d.sound_events, gun.voice_link);
        gun.firing = 0;
        return;
    }
    // Waiting between shots leaves the voice alone, so a loop carries on while the trigger is
    // held. A cooldown of 1 allows a shot on every step, one of 5 on every fifth.
    if (gun.cooldown > 0.0f) {
        gun.firing = 0;
        return;
    }
    fire_mounted_gun(d, gun, weapons, world);
}

void mounted_gun_step_first(ShotState& d, const WeaponTable& weapons, const world::World* world, const MountInput& input,
                            MountView& view) {
    mounted_gun_step(d, false, 0, weapons, world, input, view);
}

}  // namespace gw::ai
