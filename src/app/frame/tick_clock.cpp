/*
 * Turns frame time into whole ticks at 60 per second. The movie clock, the simulation clock and
 * the panel keep their remainder in the caller's variables, so each call moves them on. The match
 * target keeps nothing and is worked out afresh from two instants.
 */
#include "app/frame/tick_clock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace gw::app {

namespace {
constexpr double U32_MAX = 4294967295.0;

// Clamped to 0..2^32 - 1 and cut to a whole count; NaN gives 0.
std::uint32_t saturate_u32(double x) {
    if (!(x > 0.0)) return 0;
    // Checked before the cast, because converting a double outside the target's range is undefined
    // in C++.
    if (x >= U32_MAX) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(x);
}
}  // namespace

std::uint32_t movie_ticks(float& clock, float dt) {
    const float t = clock + 60.0f * dt;
    // The float's own bound: the last float below 2^32 is 4294967040.
    std::uint32_t ticks = 0;
    // The 0.001 counts a sum that falls just short: 0.9995 gives one tick, and the negative
    // remainder is stored as 0.
    const float whole = std::floor(t + 0.001f);
    if (whole > 4294967040.0f) ticks = 0xFFFFFFFFu;
    else if (whole > 0.0f) ticks = static_cast<std::uint32_t>(whole);
    const float left = t - static_cast<float>(ticks);
    clock = left > 0.0f ? left : 0.0f;
    return ticks;
}

std::uint32_t due_ticks(double& sim_clock, float dt, std::uint64_t cap) {
    const double old_clock = sim_clock;
    const double new_clock = old_clock + 60.0 * static_cast<double>(dt);
    sim_clock = new_clock;
    // A clock going from 10.75 to 12.25 crosses 12 - 10 = 2 ticks; the cap trims only the result,
    // since the clock has already moved.
    const double crossed = std::floor(std::clamp(new_clock, 0.0, U32_MAX)) - std::floor(std::clamp(old_clock, 0.0, U32_MAX));
    const std::uint32_t due = saturate_u32(crossed);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(due, cap));
}

std::uint32_t panel_ticks(DevPanel& panel, std::uint32_t due) {
    if (panel.open) {
        const bool step = panel.step_request;
        panel.step_request = false;
        return step ? 1 : 0;
    }
    // At scale 0.5 one due tick gives 0 and carries 0.5, and the next gives 1; a scale of 0 or
    // less drops the carry.
    const float x = panel.time_scale > 0.0f ? static_cast<float>(due) * panel.time_scale + panel.tick_carry : 0.0f;
    std::uint32_t count = saturate_u32(static_cast<double>(x));
    // A NaN carry handed in would stay forever; it counts as none.
    panel.tick_carry = std::isnan(x) ? 0.0f : x - static_cast<float>(count);
    if (panel.step_request) {
        panel.step_request = false;
        if (count < PANEL_MAX_TICKS) ++count;
    }
    return std::min(count, PANEL_MAX_TICKS);
}

std::uint32_t match_target_tick(net::Instant start, net::Instant now) {
    const double seconds = std::chrono::duration<double>(now - start).count();
    return saturate_u32(seconds * 60.0);
}

}  // namespace gw::app
