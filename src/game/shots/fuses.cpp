/*
 * Counts a timed charge down by one each tick, then either sends out its blast or refreshes the
 * two shown digits and the beep. The order matters: a blast, a stopped flight or a hold ends the
 * step before the beep is reached.
 */
#include "game/shots/fuses.hpp"

#include <algorithm>
#include <cmath>

#include "formats/exe/weapon.hpp"

namespace gw::ai {

namespace {

constexpr float TICKS_TO_SECONDS = 0.016666668f;
constexpr float TICKS_TO_QUARTERS = 0.06666667f;  // one unit per 15 ticks
constexpr std::uint32_t HOLD_SPREAD = 5400;
constexpr std::uint32_t HOLD_MIN = 60;
constexpr std::uint8_t FLIGHT_STOPPED = 2;

// Whole seconds left; NaN and negatives show 0, and the display is bytes, so
// anything past the u32 range shows the same as its largest value.
std::uint32_t whole_seconds(float blast) {
    const float s = blast * TICKS_TO_SECONDS;
    if (!(s > 0.0f)) return 0;
    if (s >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(s);
}

std::int16_t quarter_of(float blast) {
    const float q = blast * TICKS_TO_QUARTERS;
    // Converting NaN or an out-of-range float to an integer is undefined, hence this test and the
    // clamp.
    if (std::isnan(q)) return 0;
    return static_cast<std::int16_t>(std::clamp(q, -32768.0f, 32767.0f));
}

}  // namespace

void shot_fuse_step(const WeaponTable* weapons, objects::Shot& shot, std::vector<ImpactEffect>& blasts,
                    std::vector<Vec3>& beeps, Rng& rng) {
    if (shot.slow_flag != 1 || weapons == nullptr || shot.weapon >= weapons->weapons.size()) return;
    if (static_cast<std::int16_t>(weapons->id_hi(shot.weapon)) != FUSE_WEAPON_CLASS) return;

    shot.blast = shot.blast - 1.0f;
    // The test is strict: a blast of 1 drops to 0 and survives this tick, then goes off on the
    // next.
    if (shot.blast < 0.0f) {
        shot.flight = FLIGHT_STOPPED;
        const float radius = weapons->real_08(shot.weapon);
        blasts.push_back(
            {-1, shot.pos, radius, weapons->real_0c(shot.weapon), FUSE_BLAST_EFFECT, radius, shot.weapon, 0});
        return;
    }
    if (shot.flight >= FLIGHT_STOPPED) return;

    const std::uint32_t secs = whole_seconds(shot.blast);
    shot.fuse_shown = 1;
    shot.fuse_tens = static_cast<std::uint8_t>(secs / 10);
    shot.fuse_units = static_cast<std::uint8_t>(secs % 10);

    if (shot.fuse_hold != 0) {
        // The redraw starts at 60 ticks, so the next countdown cannot set off a held charge.
        shot.blast = static_cast<float>(rng.below_int(HOLD_SPREAD) + HOLD_MIN);
        return;
    }

    // The record keeps the signed count in a 16-bit word.
    const std::int16_t q = quarter_of(shot.blast);
    if (static_cast<std::uint16_t>(q) == shot.fuse_quarter) return;
    shot.fuse_quarter = static_cast<std::uint16_t>(q);
    const bool odd = q % 2 != 0;
    // Beeps come on whole seconds, on halves below 10 seconds and on quarters below 5. At 8
    // seconds a count of 34 beeps and 33 does not.
    if (q % 4 == 0 || (odd && secs < 5) || (!odd && secs < 10)) beeps.push_back(shot.pos);
}

}  // namespace gw::ai
