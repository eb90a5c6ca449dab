/*
 * Turns one multiplayer shot into bullets appended to the shared shot state, and decides when a
 * per-slot source may repeat. The shot path reads the weapon row once, then spreads and pushes the
 * pellets and ejects the casing last. Pellets and casing share one random generator, so that order
 * fixes which draws each of them gets. The gate keeps its memory in the caller's slots and does
 * not touch the shot state.
 */
#include "game/shots/mp_shots.hpp"

#include <bit>

#include "core/buf.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/bullets.hpp"
#include "game/shots/shot_state.hpp"
#include "game/shots/weapon_row.hpp"

namespace gw::ai {

namespace {

constexpr std::uint8_t ENERGY_AMMO = 14;
constexpr std::uint32_t GATE_START = 30;  // ticks of a match before any release

}  // namespace

// A missing table or a weapon number past its end returns before any sound, draw or bullet.
void mp_effect_shot(ShotState& d, const MpShotContext& ctx, Vec3 origin, Vec3 aim, std::uint8_t weapon, Rng& rng) {
    if (!ctx.weapons || weapon >= ctx.weapons->weapons.size()) return;
    const WeaponTable& weapons = *ctx.weapons;
    // The voice is started once and its link is copied into every pellet; other ammunition types
    // store 0.
    const std::uint32_t voice =
        weapons.ammo_type(weapon) == ENERGY_AMMO ? d.sound_events.play_at(MP_ENERGY_SOUND, origin) : 0;
    const std::uint32_t flags = weapons.behaviour_word(weapon) & 0xFFFFFFu;
    const float spread = (weapons.word_68(weapon) & NO_SPREAD) != 0 ? 0.0f : weapons.spread(weapon);
    float speed = weapons.damage(weapon);
    if ((flags & QUARTER_SPEED) != 0) speed *= 0.25f;
    const bool trail = objects::leaves_trail(weapons, weapon);
    const std::uint32_t pellets = objects::pellets_of(weapons, weapon);
    for (std::uint32_t k = 0; k < pellets; ++k) {
        PlayerBullet b;
        b.dir = apply_random_spread(aim, spread, rng);
        b.speed = speed;
        // When no tracer is placed, the pellet still flies, with `trail_present` left at its
        // default.
        if (trail)
            if (const auto at = objects::place_tracer(d.tracers, origin, weapons.tracer_length(weapon))) {
                b.trail_present = 1;
                b.trail_index = static_cast<std::uint16_t>(*at);
            }
        b.pos = origin;
        b.range = weapons.real_1c(weapon);
        b.damage = weapons.real_0c(weapon);
        b.voice_link = voice;
        b.fired_tick = d.frame;
        b.weapon = weapon;
        b.first_tick = 1;
        b.homing = static_cast<std::uint8_t>((flags >> 17) & 1u);
        b.gravity = static_cast<std::uint8_t>((flags >> 3) & 1u);
        b.quiet = static_cast<std::uint8_t>((flags >> 2) & 1u);
        d.player_bullets.push_back(b);
    }
    const Mat4 frame = objects::player_gun_frame(aim, origin);
    d.casings.eject(ctx.casing_models, weapons, weapon, frame, origin.y, rng);
}

std::optional<GateSource> repeat_gate(const std::vector<GateSource>* sources, std::vector<GateSlot>& slots,
                                      std::size_t index, std::uint32_t now) {
    if (!sources) return std::nullopt;
    // The slots grow but never shrink, so a shorter source list does not wipe the release times
    // already stored.
    if (slots.size() < sources->size()) slots.resize(sources->size());
    if (index >= sources->size() || now < GATE_START || (*sources)[index].present == 0) return std::nullopt;
    const GateSource& s = (*sources)[index];
    GateSlot& slot = slots[index];
    // The sum is taken in 64 bits so that a late tick cannot wrap: last 4294967290 plus interval
    // 10 gives 4294967300, not 4. With last 100 and interval 20, tick 119 is refused and tick 120
    // releases.
    if (slot.fired != 0 && std::uint64_t{now} < std::uint64_t{slot.last} + s.interval) return std::nullopt;
    slot.fired = 1;
    slot.last = now;
    return s;
}

}  // namespace gw::ai
