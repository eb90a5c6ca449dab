// Where the listener is, where each item is heard from, and how one sub-slot
// of an item becomes its left, right and rear gains. Integer arithmetic with
// division truncating toward zero throughout; only the last step gives floats.
//
// Positions come from the game and sums of squares are kept in 32 bits, so a
// source far enough away wraps them: every step is written so that such
// values give some answer, never undefined behaviour.
#include "audio/sound_system.hpp"

#include <algorithm>

#include "audio/wrapping.hpp"
#include "core/console_convert.hpp"

namespace gw::audio {
namespace {

// trunc(a x b / d) with the product in 64 bits, narrowed as a 32-bit register
// would hold it. d is never 0.
std::int32_t mul_div(std::int64_t a, std::int64_t b, std::int64_t d) { return static_cast<std::int32_t>(a * b / d); }

Position millimetres(Vec3 v) {
    return {saturate_i32(v.x * 1000.0f), saturate_i32(v.y * 1000.0f), saturate_i32(v.z * 1000.0f)};
}

// (to - from) per axis in decimetres.
Position decimetres(const Position& to, const Position& from) {
    Position d;
    for (std::size_t i = 0; i < 3; ++i) d[i] = wrap_sub(to[i], from[i]) / 100;
    return d;
}

std::int32_t sum_of_squares(const Position& d) {
    return wrap_add(wrap_add(wrap_mul(d[0], d[0]), wrap_mul(d[1], d[1])), wrap_mul(d[2], d[2]));
}

std::int32_t dot(const Position& a, const Position& b) {
    return wrap_add(wrap_add(wrap_mul(a[0], b[0]), wrap_mul(a[1], b[1])), wrap_mul(a[2], b[2]));
}

bool restricted_exempt(std::uint32_t id) {
    return std::ranges::find(RESTRICTED_EXEMPT_IDS, id) != RESTRICTED_EXEMPT_IDS.end();
}

}  // namespace

std::int32_t squared_decimetres(const Position& to, const Position& from) {
    return sum_of_squares(decimetres(to, from));
}

void SoundSystem::set_listener(Vec3 position, Vec3 ahead, Vec3 leftward) {
    listener = millimetres(position);
    forward = millimetres(ahead);
    left = millimetres(leftward);
}

void SoundSystem::move_items(std::uint32_t handle, Vec3 position) {
    const Position at = millimetres(position);
    for (SoundItem& item : items)
        if (handle == 0 || item.handle == handle) item.world_position = at;
}

void SoundSystem::place_item(SoundItem& item) const {
    switch (item.definition ? item.definition->placement_mode : 0) {
        case 1: {
            // Heard straight ahead at the source's own distance.
            const std::int32_t d = wrap_mul(isqrt(squared_decimetres(listener, item.world_position)), 100);
            for (std::size_t i = 0; i < 3; ++i)
                item.effective_position[i] = wrap_add(listener[i], mul_div(forward[i], d, 1000));
            break;
        }
        case 3:
            item.near_distance = 2;
            item.far_distance = 3;
            for (std::size_t i = 0; i < 3; ++i) item.effective_position[i] = wrap_add(listener[i], forward[i]);
            break;
        default: item.effective_position = item.world_position; break;
    }
}

std::array<float, 3> SoundSystem::voice_gains(const SoundItem& item, std::size_t sub_slot) const {
    static const SfxDef no_definition{};
    const SfxDef& def = item.definition ? *item.definition : no_definition;

    std::int32_t v = item.volume.at(sub_slot);
    if (item.sound_id == MENU_MUSIC_SOUND_A || item.sound_id == MENU_MUSIC_SOUND_B) {
        v = mul_div(v, music_volume_, 100);
    } else {
        v = mul_div(wrap_mul(v, effects_volume_), effects_factor, 100);
        if (def.zone_scaled != 0) v = mul_div(v, zone_volume, 100);
        if (restricted_mode && !restricted_exempt(item.sound_id)) v /= 2;
    }
    v = mul_div(v, master_fade, 10000);
    v = mul_div(v, item.item_volume, 100);
    v = mul_div(v, def.volume, 100);
    // A sound that ducks the others is not lowered by its own ducking.
    if (def.duck_depth == 0) v = mul_div(wrap_sub(100, wrap_sub(100, duck_level) / 3), v, 100);
    const std::int32_t loudness = mul_div(v, v, 100);

    std::array<std::int32_t, 3> g{};  // left, right, rear, 0..100 before the last scaling
    switch (def.placement_mode) {
        case 0: {
            const std::int32_t pan = item.pan.at(sub_slot);
            std::int32_t a = std::clamp(mul_div(wrap_sub(100, pan) / 2, loudness, 100), 0, 100);
            std::int32_t b = std::clamp(mul_div(wrap_add(pan, 100) / 2, loudness, 100), 0, 100);
            if (stereo == 0) a = b = (a + b) / 2;
            g = {a, b, 0};
            break;
        }
        case 3: {
            const std::int32_t front = mul_div(v, v, 200);
            g = {front, front, mul_div(loudness, 30, 100)};
            break;
        }
        default: {
            Position d = decimetres(item.effective_position, listener);
            const std::int32_t q = sum_of_squares(d);
            const std::int32_t dist = std::max(wrap_sub(isqrt(q), wrap_mul(item.near_distance, 10)), 0);
            const std::int32_t span = std::max(wrap_mul(wrap_sub(item.far_distance, item.near_distance), 10), 10);
            const std::int32_t att = std::min(std::max(wrap_sub(1000, mul_div(dist, 1000, span)), 0) / 10, 100);

            if (const std::int32_t n = isqrt(q); n != 0)
                for (std::int32_t& c : d) c = mul_div(c, 1000, n);
            const std::uint32_t a2 = static_cast<std::uint32_t>(att * att);
            const std::int32_t attenuation = static_cast<std::int32_t>((a2 * 5243u) >> 19);  // about att^2 / 100

            const std::int32_t side = dot(left, d);
            const std::int32_t fwd = dot(forward, d);
            // 0 for a source straight ahead, all of it straight behind.
            const std::int32_t rear0 = mul_div(wrap_sub(0, fwd) / 1000 + 1000, attenuation, 2000);
            const auto ear = [&](std::int32_t s) {
                return mul_div(mul_div(s / 1000 + 1000, attenuation, 2000), 100 - std::int64_t{rear0}, 100);
            };
            g = {ear(side), ear(wrap_sub(0, side)), mul_div(rear0, 75, 100)};
            if (stereo == 0) {
                const std::int32_t mono = static_cast<std::int32_t>((std::int64_t{g[0]} + g[1] + g[2]) / 3);
                g = {mono, mono, mono};
            }
            for (std::int32_t& x : g) x = mul_div(std::clamp(x, 0, 100), loudness, 100);
            break;
        }
    }

    std::array<float, 3> gains{};
    for (std::size_t i = 0; i < 3; ++i)
        gains[i] = static_cast<float>(std::clamp(mul_div(g[i], 16383, 100), 0, 16383)) / 16383.0f;
    return gains;
}

void SoundSystem::set_zone(std::int32_t level, bool flag) {
    if (level == ZONE_EFFECT_OFF) {
        restricted_mode = true;
        reverb_target = 0;
    } else {
        restricted_mode = false;
        reverb_target = std::clamp(level, 0, 100);
    }
    zone_volume_target = flag ? 50 : 100;
}

}  // namespace gw::audio
