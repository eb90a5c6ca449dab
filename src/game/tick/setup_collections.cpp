/*
 * Builds short lists and small records from the values passed in and keeps nothing between calls.
 * Goal points take two stages: a distance filter yields candidates that carry their point's index,
 * then a second pass spends line tests on candidates in the order it is given. The first stage
 * does not sort, so the order set between the two decides which goals are kept. The remaining
 * routines work alone and return their result by value.
 */
#include "game/tick/setup_collections.hpp"

#include <cmath>

namespace gw::ai {

std::vector<GoalCandidate> collect_near_goals(std::span<const Vec3> points, std::size_t count, Vec3 bot) {
    std::vector<GoalCandidate> out;
    for (std::size_t i = 0; i < count && i < points.size(); ++i) {
        const Vec3& p = points[i];
        const float dz = p.z - bot.z;
        const float dx = p.x - bot.x;
        const float d = std::sqrt(dz * dz + dx * dx);
        // The strict test drops a point at exactly 30: dx 18 and dz 24 give d = 30 and no
        // candidate.
        if (d < 30.0f && std::fabs(p.y + 0.7f - bot.y) < 3.0f) out.push_back({d, i});
    }
    return out;
}

std::vector<GoalChoice> collect_visible_goals(std::span<const GoalCandidate> candidates, std::span<const Vec3> points,
                                              Vec3 bot, const SegmentClear& clear, std::uint32_t wanted,
                                              std::uint32_t budget) {
    std::vector<GoalChoice> out;
    for (const GoalCandidate& c : candidates) {
        if (wanted == 0 || budget == 0) break;
        // The budget is charged before the index is checked, so a candidate whose index is out of
        // range still uses up one examination.
        --budget;
        if (c.index >= points.size()) continue;
        const Vec3& p = points[c.index];
        const float h = p.y + 0.7f;
        // The height test comes first and spares both line tests when it fails. Both ends drop by
        // the same amount: with bot.y 0.7 and p.y 0, h is 0.7 and the segments run level at 0.6
        // and -0.05.
        if (std::fabs(h - bot.y) < 1.5f && clear({bot.x, bot.y - 0.1f, bot.z}, {p.x, h - 0.1f, p.z}) &&
            clear({bot.x, bot.y - 0.75f, bot.z}, {p.x, h - 0.75f, p.z})) {
            out.push_back({c.index, c.distance});
            --wanted;
        }
    }
    return out;
}

std::vector<std::uint64_t> collect_own_explosives(std::span<const ThrownWeapon> thrown, std::size_t first,
                                                  std::size_t end, std::int64_t owner, std::uint16_t weapon_class,
                                                  const WeaponTable* weapons) {
    std::vector<std::uint64_t> out;
    for (std::size_t i = first; i < end && i < thrown.size(); ++i) {
        const ThrownWeapon& t = thrown[i];
        if (t.state < 2 && t.deployed == 1 && t.owner == owner && WeaponTable::id_hi(weapons, t.weapon) == weapon_class)
            out.push_back(i);
    }
    return out;
}

Billboard segment_billboard(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 f{a.x - b.x, a.y - b.y, a.z - b.z};
    const float length = std::sqrt(f.z * f.z + (f.y * f.y + f.x * f.x));
    const Vec3 up{c.x - a.x, c.y - a.y, c.z - a.z};
    const Mat4 basis = basis_from_forward(f, up, up);
    Billboard out;
    out.length = length;
    for (std::size_t k = 0; k < 3; ++k) {
        // Scaling row 0 by 1.5 and row 2 by the length lets a unit quad cover the segment. For a =
        // (0, 0, 4) and b = (0, 0, 1) the length is 3.
        out.transform[0][k] = basis[0][k] * 1.5f;
        out.transform[1][k] = basis[1][k];
        out.transform[2][k] = basis[2][k] * length;
    }
    out.transform[0][3] = basis[0][3];
    out.transform[1][3] = basis[1][3];
    out.transform[2][3] = basis[2][3];
    out.transform[3] = {a.x, a.y, a.z, 1.0f};
    return out;
}

AttachState frame_state_attach_step(const AttachInput& in) {
    static constexpr std::array<std::uint8_t, 15> KEYS = {0, 19, 20, 21, 31, 32, 35, 49, 50, 51, 52, 53, 54, 55, 56};
    const float g = in.no_fade ? 0.0f : in.distance;
    std::int16_t count = in.count;
    // The decrement comes before the zero test, so a count of 1 ends in state 2 during this same
    // call.
    if ((in.type == 2 || in.type == 3) && !in.a) count = static_cast<std::int16_t>(count - 1);
    AttachState s;
    if (count == 0) {
        s.state = 2;
        s.count = 0;
        return s;
    }
    // This branch leaves the pairs and the intensity at zero.
    if (in.hidden || in.flags == 0) {
        s.flags = 16;
        s.state = 1;
    } else {
        s.flags = in.flags | 0x10;
        if (g > 10.0f) {
            s.state = 1;
        } else {
            for (std::size_t i = 0; i < KEYS.size(); ++i) s.pairs[i] = {KEYS[i], in.words[i]};
            // 128 * 0.00390625 is 0.5, so the glow is count * (1 - g / 10) / 2: count 100 at
            // distance 5 gives 25.
            const float y = static_cast<float>(count) * (g * -0.1f + 1.0f) * 128.0f * 0.00390625f;
            std::int32_t v = 0;
            // Converting a NaN or an out-of-range float to an integer is undefined in C++, so
            // these cases are settled before the cast.
            if (y != y)
                v = 0;
            else if (y >= 2147483648.0f)
                v = 0x7FFFFFFF;
            else if (y <= -2147483648.0f)
                v = static_cast<std::int32_t>(0x80000000u);
            else
                v = static_cast<std::int32_t>(y);
            s.intensity = static_cast<std::uint8_t>(v & 0xFF);
            s.state = 0;
        }
    }
    s.count = count;
    return s;
}

std::vector<float> sample_track_values(const AnimChannelBlock& block, std::uint64_t first, std::uint64_t end,
                                       std::uint32_t frame) {
    std::vector<float> out;
    for (std::uint64_t c = first; c < end; ++c) out.push_back(anim_value(block, c, frame));
    return out;
}

}  // namespace gw::ai
