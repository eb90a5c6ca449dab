#include "game/objects/pickups.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/core.h>

#include "formats/exe/weapon.hpp"
#include "game/objects/pickup_log.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr float GRAVITY_PER_TICK2 = 0.000277777814f;  // 1/3600: one tick squared in seconds
constexpr float FALL_LENGTH_FLOOR = 1e-12f;
// The sine of 1/60 radian, and of 1/60 plus a quarter turn (its cosine).
constexpr float SPIN_ANGLE = 0.016666668f;
constexpr float SPIN_COS_ANGLE = 1.587463f;
constexpr std::uint16_t ITEM_SOUND_NONE = 0xFFFF;
constexpr std::uint32_t ITEM_KIND_SOUND = 245;
constexpr std::uint16_t ITEM_KIND_RESPAWN = 3;
constexpr std::uint32_t LIFE_TICKS_PER_SECOND = 60;

float length3(Vec3 v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

void set_position(Mat4& m, Vec3 p) {
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
}

}  // namespace

std::optional<Pickup> Pickup::from_placement(Vec3 position, Vec3 angles, std::uint16_t kind, std::uint16_t weapon,
                                             std::uint16_t rounds, std::uint16_t take_channel, std::uint16_t own_sound,
                                             std::uint16_t respawn_units, std::uint8_t life_seconds,
                                             std::uint32_t model_id, Vec3 hold_offset, float hold_radius,
                                             const WeaponTable& table, const PickupModels& models, bool allow_kind_6) {
    if (weapon == 0xFFFF || (kind == 6 && !allow_kind_6)) return std::nullopt;
    if (kind >= ITEM_KIND_FIRST && kind <= ITEM_KIND_LAST) return for_item_kind(position, angles, kind, table, models);
    if (model_id == 0) return std::nullopt;
    Pickup p;
    p.matrix = objects::placed_turn(angles, position);
    if (kind == 0 && rounds == 0) rounds = table.word_92(weapon);
    p.own_sound_on = own_sound != ITEM_SOUND_NONE ? 1 : 0;
    p.own_sound = own_sound;
    p.hold_offset = hold_offset;
    p.hold_radius = hold_radius;
    p.model_id = model_id;
    p.prev_position = position;
    p.kind = kind;
    p.weapon = weapon;
    p.rounds = static_cast<std::int16_t>(rounds);
    p.take_channel = take_channel;
    p.respawn_units = respawn_units;
    p.life_left = static_cast<std::uint16_t>(std::uint32_t{life_seconds} * LIFE_TICKS_PER_SECOND);
    p.spinning = kind == 6 ? 1 : 0;
    p.pick_state = 1;
    return p;
}

std::optional<Pickup> Pickup::for_item_kind(Vec3 position, Vec3 angles, std::uint16_t item_kind,
                                            const WeaponTable& table, const PickupModels& models,
                                            const ItemKindWeapons& weapons) {
    if (item_kind < ITEM_KIND_FIRST || item_kind > ITEM_KIND_LAST) return std::nullopt;
    const std::uint16_t w = table.id_hi(weapons[item_kind - ITEM_KIND_FIRST]);
    // The model comes from the word at 0x80 here, while the take reads the
    // model id field: the two may differ, and each caller keeps its own.
    const std::uint32_t m = table.word_80(w);
    const auto found = models.find(m);
    if (found == models.end()) return std::nullopt;
    Pickup p;
    p.hold_offset = found->second.hold_offset;
    p.hold_radius = found->second.hold_radius;
    p.matrix = objects::placed_turn(angles, position);
    p.own_sound_on = 1;
    p.own_sound = ITEM_KIND_SOUND;
    p.model_id = m;
    p.prev_position = position;
    p.kind = 0;
    p.weapon = w;
    p.rounds = static_cast<std::int16_t>(2 * std::uint32_t{table.word_92(w)});
    p.respawn_units = ITEM_KIND_RESPAWN;
    p.pick_state = 1;
    return p;
}

// Inline in the pass's header, which the take test there needs.
Vec3 Pickup::hold_point() const { return hold_point_of(matrix, hold_offset); }

void Pickup::fall(const world::World& world) {
    if (pick_state != 0) return;
    fall_velocity.y = fall_velocity.y + world.gravity * GRAVITY_PER_TICK2;
    Vec3 at = position();
    at.x = at.x + fall_velocity.x;
    at.y = at.y + fall_velocity.y;
    at.z = at.z + fall_velocity.z;
    set_position(matrix, at);
    const Vec3 target{at.x, at.y - hold_offset.y, at.z};
    const world::RayCast ray = world.cast_ray(prev_position, target, true, false, false);
    if (ray.nearest) {
        const float f = *ray.nearest;
        const Vec3 d{target.x - prev_position.x, target.y - prev_position.y, target.z - prev_position.z};
        const float hit_y = prev_position.y + f * d.y;
        // Only ground above the moved position stops the fall.
        if (hit_y > at.y) {
            const Vec3 h{prev_position.x + f * d.x, hit_y, prev_position.z + f * d.z};
            const float l = std::max(length3(d), FALL_LENGTH_FLOOR);
            const Vec3 p = hold_point();
            const float back = hold_offset.y;
            at = {(at.x - p.x) + (h.x - (d.x / l) * back), (at.y - p.y) + (h.y - (d.y / l) * back),
                  (at.z - p.z) + (h.z - (d.z / l) * back)};
            set_position(matrix, at);
            fall_velocity = {};
            pick_state = 1;
        }
    }
    prev_position = position();
}

void Pickup::spin() {
    if (spinning != 1) return;
    // The same two sines every tick, so they are taken once.
    static const float s = console_sin(SPIN_ANGLE);
    static const float c = console_sin(SPIN_COS_ANGLE);
    // When every entry read is zero or of magnitude 2^-60 to 2^61, the
    // products and sums need none of their range checks: s and c lie in
    // [2^-6, 1), so each product is zero or of magnitude 2^-67 to 2^61, a
    // single normal (the mask of its exact double rounds it); and two such
    // operands, aligned, are multiples of 2^-90 below 2^62, so their sum is
    // zero or a single normal too. The products and sums then stay in double
    // registers, as the console sine's do (`detail::mul` and
    // `detail::console_add` without checks; the values are ones that singles
    // hold exactly, so the loads and stores are the only conversions).
    // Rotated rows stay far inside that range; anything else (subnormals,
    // infinities, NaN, the very large) takes the checked single functions.
    const auto in_range = [](float v) -> bool {
        const std::uint32_t u = float_bits(v);
        const std::uint32_t e = (u >> 23) & 0xFFu;
        return (e - 67u <= 120u) | ((u << 1) == 0u);
    };
    const bool fast = in_range(matrix[0][0]) && in_range(matrix[0][2]) && in_range(matrix[1][0]) &&
                      in_range(matrix[1][2]) && in_range(matrix[2][0]) && in_range(matrix[2][2]);
    if (fast) [[likely]] {
        const double sd = s, cd = c;
        for (std::size_t row = 0; row < 3; ++row) {
            // Both from the old pair: b taken from the new a would shrink the
            // rows a little every tick.
            const double a = matrix[row][0], b = matrix[row][2];
            const double x = detail::console_add<true>(detail::mul<true>(sd, b), detail::mul<true>(cd, a));
            const double z =
                detail::console_add<true>(detail::mul<true>(cd, b), detail::flip_sign(detail::mul<true>(sd, a)));
            matrix[row][0] = static_cast<float>(x);
            matrix[row][2] = static_cast<float>(z);
        }
        return;
    }
    for (std::size_t row = 0; row < 3; ++row) {
        const float a = matrix[row][0], b = matrix[row][2];
        matrix[row][0] = console_add(rtz_mul(s, b), rtz_mul(c, a));
        matrix[row][2] = console_add(rtz_mul(c, b), flip_sign(rtz_mul(s, a)));
    }
}

std::string take_test_log_line(const Pickup& p, Vec3 taker, Vec3 centre, float dist, float reach, bool los) {
    return fmt::format(
        "[take-test] weapon {:#x} kind {} state {}: player ({:.3f}, {:.3f}, {:.3f}) centre ({:.3f}, {:.3f}, {:.3f}) "
        "dist {:.3f} vs r {:.3f} los {}",
        p.weapon, p.kind, p.pick_state, taker.x, taker.y, taker.z, centre.x, centre.y, centre.z, dist, reach, los);
}

bool take_line_clear(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                     std::uint64_t ignore_object, Vec3 taker, Vec3 from, Vec3 h, float d2, float r, PickupLog& log) {
    const std::optional<float> hit = world.line_of_sight(ignore_mode, ignore_object, from, h, false);
    const bool los = !hit || *hit >= PICKUP_LINE_CLEAR;
    if (log.on()) std::fprintf(stderr, "%s\n", take_test_log_line(pickup, taker, h, std::sqrt(d2), r, los).c_str());
    return los;
}

bool pickup_take_test(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                      std::uint64_t ignore_object, Vec3 taker, Vec3 from) {
    PickupLog log;
    return pickup_take_test(pickup, world, ignore_mode, ignore_object, taker, from, log);
}

}  // namespace gw::ai
