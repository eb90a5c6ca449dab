/*
 * Builds cover points from level placements and judges how well each one shields a guard from a
 * target. `collect_cover_points` converts the placements of the primary part once, and `rate` can
 * then be asked about a point repeatedly. The points stay constant during rating: what changes is
 * the caller's `CoverState`, whose occupant widens the accepted angles and whose code receives the
 * result. That code is the link to `stand_point`, which turns its posture bits into a position, so
 * `rate` has to run first.
 */
#include "game/ai/cover_point.hpp"

#include <array>
#include <cmath>

#include "game/world/world.hpp"

namespace gw::ai {

namespace {

// Degrees to radians as the game forms its corner limits, in single precision.
float radians_of(float degrees) { return degrees * 3.1415927f / 180.0f; }

constexpr std::uint32_t LEVEL_WIDE_CORNERS = 0x0700000D;  // corners open to 80 degrees
constexpr std::uint32_t LEVEL_HIGH_EYES = 0x07000011;     // the line test ends higher
constexpr std::uint32_t COVER_LINE_FLAGS = 0xA27;

// The first pair of a tag's low byte, 0 when the tag is absent.
std::uint8_t low_byte(const Placement& p, std::uint32_t tag) {
    return static_cast<std::uint8_t>(p.find_param(tag).value_or(0) & 0xFF);
}

// One of the three side choices of a wall point: 2 picks `on_two`, 1 `on_one`,
// anything else (or no parameter) both.
std::uint32_t side_bits(const Placement& p, std::uint32_t tag, std::uint32_t on_two, std::uint32_t on_one) {
    const std::optional<std::uint32_t> v = p.find_param(tag);
    if (v == 2u) return on_two;
    if (v == 1u) return on_one;
    return on_two | on_one;
}

// An offset of a wall point: a tenth of the parameter's low byte, 0.8 when the
// parameter is absent or zero.
float wall_offset(const Placement& p, std::uint32_t tag) {
    const std::uint32_t v = p.find_param(tag).value_or(0);
    if (v == 0) return 0.8f;
    return static_cast<float>(v & 0xFF) * 0.1f;
}

}  // namespace

// Other kinds give nullopt, which lets the collector pass the whole placement list through here.
// Wall and corner points read the same tags differently: tag 3 is the arc in degrees for a wall,
// but a lean switch for a corner.
std::optional<CoverPoint> cover_from_placement(const Placement& placement) {
    const std::uint8_t kind = placement.kind();
    if (kind != CoverPoint::WALL_KIND && kind != CoverPoint::CORNER_KIND) return std::nullopt;
    CoverPoint c;
    c.position = placement.position;
    c.yaw = placement.angles.y;
    c.enable_channel = low_byte(placement, 4);
    c.disable_channel = low_byte(placement, 5);
    if (kind == CoverPoint::WALL_KIND) {
        c.offset_a = wall_offset(placement, 6);
        c.offset_b = wall_offset(placement, 7);
        const std::uint32_t degrees = placement.find_param(3).value_or(0);
        // An absent or zero parameter gives 45 degrees; 90 gives about 1.571 radians.
        c.arc = degrees != 0 ? static_cast<float>(degrees) * 0.017453294f : 0.7853982f;
        // Of these bits `rate` tests only 0x100 and 0x80, so tag 2 decides which of its two wall
        // sectors are open; without that tag both are.
        c.sides = side_bits(placement, 0, 0x04, 0x08) | side_bits(placement, 1, 0x40, 0x20) |
                  side_bits(placement, 2, 0x100, 0x80);
        return c;
    }
    static constexpr std::array<std::uint16_t, 5> STATES = {17, 5, 10, 7, 29};
    // An absent parameter counts as 0 and gives state 17, not the fallback. The fallback serves
    // values above 4: 3 gives 7, while 9 gives 17 or 10 depending on the caller.
    auto state_of = [&](std::uint32_t tag, std::uint16_t fallback) -> std::uint16_t {
        const std::uint32_t v = placement.find_param(tag).value_or(0);
        return v <= 4 ? STATES[v] : fallback;
    };
    c.corner = 1;
    const std::optional<std::uint32_t> shape = placement.find_param(0);
    const std::uint32_t lean_bit = placement.find_param(3) == 1u ? 2u : 0u;
    if (shape == 2u) {
        c.value_a = state_of(1, 17);
        c.value_b = state_of(2, 10);
        c.sides = 1 | lean_bit;
    } else {
        c.value_a = 17;
        c.value_b = shape == 1u ? 5 : 10;
        c.sides = lean_bit;
    }
    return c;
}

std::vector<CoverPoint> collect_cover_points(const Level& level, const NavGraph* nav, const world::World* world,
                                             const CoverNavSearch& search) {
    std::vector<CoverPoint> out;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return out;
    for (const Placement& p : level.parts[*primary].placements) {
        std::optional<CoverPoint> c = cover_from_placement(p);
        if (!c) continue;
        // With an empty `search` the point is still listed, and its `nav_links` keep `found` at 0.
        if (search) c->nav_links = search(nav, world, c->position);
        out.push_back(std::move(*c));
    }
    return out;
}

bool CoverPoint::rate(CoverState& state, const world::World& world, const Channels& channels, std::uint32_t level_id,
                      Vec3 target, Vec3 eye) const {
    // Cleared first so that a point switched off by its channels leaves no code from an earlier
    // rating; `stand_point` gives no spot for 0.
    state.code = 0;
    if (enable_channel != 0 && !channels.is_set(enable_channel)) return false;
    if (disable_channel != 0 && channels.is_set(disable_channel)) return false;

    // A taken point is judged with wider limits, so a target near the edge does not make its guard
    // lose and regain it. A corner holds to 50 degrees instead of 45.
    const bool occupied = state.occupant.has_value();
    float limit = 0.0f, c0 = 0.0f, c1 = 0.0f;
    if (corner != 0) {
        float degrees = level_id == LEVEL_WIDE_CORNERS ? 80.0f : 45.0f;
        if (occupied) degrees += 5.0f;
        limit = radians_of(degrees);
    } else {
        c0 = arc * (occupied ? 0.77f : 0.66f);
        c1 = arc + (occupied ? 0.17453294f : 0.08726647f);
    }

    const float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
    // The distance below 4 as the squared distance below 16: the rounded root
    // of a square sum is below 4 exactly when the sum is below 16, and the root
    // would sit on the rating's path in front of the line test.
    if (dx * dx + dy * dy + dz * dz < 16.0f) {
        state.code = cover_code::TOO_CLOSE;
        return false;
    }
    // The target's bearing relative to the point's yaw, with 0 along +z when yaw is 0. The sector
    // tests below rely on it being wrapped to half a turn either way.
    const float delta = wrapped_angle_delta(yaw, console_atan2(dx, dz));

    std::uint32_t base = 0, covered = 0;
    if (corner != 0) {
        if (std::fabs(delta) > limit) {
            state.code = cover_code::WRONG_SIDE;
            return false;
        }
        base = 0x48;
        covered = 0x408;
    } else if ((sides & 0x100) != 0 && HALF_PI - c0 < delta && delta < c1 + HALF_PI) {
        base = delta < HALF_PI ? 0x12 : 0x02;
        covered = 0x402;
    } else if ((sides & 0x80) != 0 && (delta > SIN_PI - c1 || delta < c0 - SIN_PI)) {
        base = 0x24;
        covered = 0x404;
    } else {
        state.code = cover_code::WRONG_SIDE;
        return false;
    }

    state.code = base;
    const float h = level_id == LEVEL_HIGH_EYES ? 1.5f : 1.15f;
    const Vec3 top{position.x, position.y + h, position.z};
    // A blocked line swaps the code but keeps its posture bit (0x48 becomes 0x408, 0x12 becomes
    // 0x402), so `stand_point` picks the same mode either way. The result is true in both cases.
    if (!world.segment_clear(eye, top, COVER_LINE_FLAGS, {}, false)) state.code = covered;
    return true;
}

std::optional<CoverStand> CoverPoint::stand_point(std::uint32_t code, bool alternate) const {
    std::uint32_t mode = 0;
    if ((code & 0x08) != 0)
        mode = 3;
    else if ((code & 0x04) != 0)
        mode = 2;
    else if ((code & 0x02) != 0)
        mode = 1;
    // `d` runs along the yaw direction and `c` at right angles to it. At yaw 0 with `offset_a`
    // 0.8, code 0x02 gives x + 0.1 and z - 0.8; the height is always the point's own.
    float d = 0.0f, c = 0.0f;
    switch (mode) {
        case 1:
            d = -offset_a;
            c = alternate ? -0.7f : 0.1f;
            break;
        case 2:
            d = alternate ? 0.7f : -0.1f;
            c = offset_b;
            break;
        case 3: d = alternate ? -1.1f : -0.3f; break;
        default: return std::nullopt;
    }
    const float s = console_sin(yaw);
    const float s2 = console_cos(yaw);
    return CoverStand{{d * s + (c * s2 + position.x), position.y, d * s2 + (position.z - c * s)}, mode};
}

}  // namespace gw::ai
