#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_math.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {

namespace {

constexpr float CLOSE_RANGE = 2.5f;         // nearer opponents raise the aim factor
constexpr float SLOW_MIN_INTERVAL = 60.0f;  // ticks between shots of the slow weapons at least

bool slow_weapon(std::uint8_t w) { return w == 6 || w == 10 || w == 14 || w == 15 || w == 16; }

float aim_factor_of(const MpBot& bot) {
    const bool close = bot.opponent && bot.opponent_distance < CLOSE_RANGE;
    return bot_skill(bot.aim_skill) * (close ? std::min(CLOSE_RANGE - bot.opponent_distance + 1.0f, 3.0f) : 1.0f);
}

// The shots of a burst scaled by the aim factor: at least one, none when the
// figure is not a number.
std::uint32_t scaled_burst(std::uint16_t burst, float factor, std::uint32_t cap) {
    const float shots = static_cast<float>(std::max<std::uint16_t>(burst, 1)) * factor;
    if (std::isnan(shots)) return 0;
    return std::max<std::uint32_t>(1, std::min(saturating_u32(shots), cap));
}

// The ticks a weapon keeps between shots, rounded.
std::uint32_t kept_interval(const MpBot& bot) {
    const float minimum = slow_weapon(bot.weapon) ? SLOW_MIN_INTERVAL : 0.0f;
    return saturating_u32(std::max(static_cast<float>(bot.burst_interval), minimum) + 0.5f);
}

}  // namespace

void MpBot::start_burst(Rng& rng) {
    if (fire_latch != 0) return;
    fire_latch = 1;
    burst_finished = 0;

    if (weapon_logic()) {
        const float factor = aim_factor_of(*this);
        const std::uint32_t r16 = bot_r16(rng);
        burst_left = scaled_burst(burst_count, factor, std::numeric_limits<std::uint32_t>::max());
        aim_factor = factor;
        next_shot_tick = std::max(think_ticks + saturating_u32(60.0f / factor) + ((r16 * 15u) >> 16),
                                  last_shot_tick + kept_interval(*this));
        return;
    }

    float interval = std::max(static_cast<float>(burst_interval), 0.0f);
    if (slow_weapon(weapon)) interval = std::max(interval, SLOW_MIN_INTERVAL);
    if (weapon == 6 || weapon == 10) {
        burst_left = rng.below_int(3) + 2;
    } else if (weapon == 11 || weapon == 12 || weapon == 13) {
        burst_left = 1 + ((bot_r16(rng) >> 15) & 1u);
    } else if (burst_count > 3) {
        // A factor that is not a number carries through to the conversion.
        const float scaled = static_cast<float>(burst_count) * aim_factor;
        burst_left = saturating_u32(scaled < 3.0f ? 3.0f : scaled);
    } else {
        burst_left = burst_count;
    }
    next_fire_time = static_cast<float>(think_ticks) / 60.0f + interval / 60.0f;
}

std::uint32_t MpBot::restart_burst(Rng& rng, bool new_burst) {
    std::uint32_t delay = 0;
    if (new_burst) {
        const float factor = aim_factor_of(*this);
        const std::uint32_t r16 = bot_r16(rng);
        burst_left = scaled_burst(burst_count, factor, std::numeric_limits<std::int32_t>::max());
        aim_factor = factor;
        delay = ((r16 * 15u) >> 16) + saturating_u32(60.0f / factor);
    }
    const std::uint32_t interval = kept_interval(*this);
    next_shot_tick = std::max(delay + think_ticks, interval + last_shot_tick);
    return interval;
}

}  // namespace gw::mp
