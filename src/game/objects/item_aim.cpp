/*
 * Picks what a self-aiming item tracks, turns its heading into a matrix and tests a line of fire
 * against guards. The picker filters candidates by id, range and facing, sorts the survivors by
 * distance, and only then looks at visibility. The one state carried between calls is
 * `item.target`, where 0 means no target; the other two functions change nothing themselves.
 */
#include "game/objects/item_aim.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/host_libm.hpp"

namespace gw::objects {
namespace {

struct Kept {
    std::int32_t id = 0;
    float distance_sq = 0.0f;
    std::uint8_t visible = 0;
};

bool skipped_by_id(const ItemRecord& item, const AimCandidate& c, std::uint8_t short_range) {
    // In short range the item's own id is the one exclusion; the -1 and `unmarked_only` rules
    // below apply to long range alone.
    if (short_range != 0) return c.id == item.own_id;
    if (item.own_id == -1 && c.id == -1) return true;
    return item.unmarked_only != 0 && (c.id != -1 || c.marked != 0);
}

}  // namespace

AimTarget pick_item_target(ItemRecord& item, std::span<const AimCandidate> candidates, std::uint8_t short_range) {
    // A remembered target that has left the candidate list is dropped first, so its id cannot win
    // the keep test at the end.
    if (item.target != 0 &&
        std::ranges::none_of(candidates, [&](const AimCandidate& c) { return c.id == item.target; }))
        item.target = 0;

    // Limits are squared: 500 reaches about 22.4 units and 2500 reaches 50, or twice that for a
    // marked candidate.
    const float limit = short_range != 0 ? 500.0f : 2500.0f;
    std::vector<Kept> kept;
    kept.reserve(std::min(candidates.size(), MAX_AIM_CANDIDATES));
    for (const AimCandidate& c : candidates) {
        if (kept.size() == MAX_AIM_CANDIDATES) break;
        if (skipped_by_id(item, c, short_range)) continue;
        const float ox = c.position.x - item.position.x;
        const float oy = c.position.y - item.position.y;
        const float oz = c.position.z - item.position.z;
        float d2 = ox * ox + oy * oy + oz * oz;
        if (c.marked != 0) d2 *= 0.25f;  // marked candidates count as half as far
        // Written as a negated comparison so that a NaN distance is rejected too.
        if (!(d2 < limit)) continue;
        if (d2 > 0.0f) {
            // The offset over the (possibly quartered) distance, as the game has it.
            const float d = std::sqrt(d2);
            // For a marked candidate `d` is half the true distance, so `dot` is twice the cosine:
            // 40 units away gives d2 = 1600 * 0.25 = 400 and d = 20. A candidate exactly at the
            // item's position skips this test and the division by zero.
            const float dot = ox / d * item.facing.x + oy / d * item.facing.y + oz / d * item.facing.z;
            if (dot < 0.01f) continue;
        }
        kept.push_back({c.id, d2, c.visible});
    }
    // Stable, so candidates at equal distance keep the caller's order.
    std::ranges::stable_sort(kept, {}, &Kept::distance_sq);

    const Kept* c1 = nullptr;
    const Kept* c2 = nullptr;
    for (const Kept& k : kept) {
        if (k.visible == 0) continue;
        if (c1 == nullptr) {
            c1 = &k;
        } else {
            c2 = &k;
            break;
        }
    }
    if (c1 == nullptr) {
        item.target = 0;
        return {false, 0};
    }
    // Tolerating second place stops the aim flipping between two close rivals: tracking 5 with
    // visible candidates 7 at 90 and 5 at 100 stays on 5, until another visible one pushes 5 to
    // third.
    const bool keep = item.target != 0 && (item.target == c1->id || (c2 != nullptr && item.target == c2->id));
    if (!keep) item.target = c1->id;
    return {true, item.target};
}

Mat4 item_aim_frame(const ItemRecord& item) {
    // Only the horizontal heading is taken from `facing`: (0, 0, 1) gives yaw 0 and (1, 0, 0) a
    // quarter turn. Its y is ignored, and a positive `pitch` tips row 2 towards negative y.
    const float yaw = gw::atan2(item.facing.x, item.facing.z) + item.yaw_offset;
    // The host's single-precision sine and cosine, as the game's frame uses them.
    const float cy = host_cosf(yaw), sy = host_sinf(yaw);
    const float cp = host_cosf(item.pitch), sp = host_sinf(item.pitch);
    Mat4 m{};
    m[0] = {cy, 0.0f, -sy, 0.0f};
    m[1] = {sy * sp, cp, cy * sp, 0.0f};
    m[2] = {sy * cp, -sp, cy * cp, 0.0f};
    m[3] = {item.position.x, item.position.y, item.position.z, 1.0f};
    return m;
}

bool first_guard_near_segment(std::span<const Drone> before, std::span<const Drone> after, const world::World& world,
                              const Vec3& start, const Vec3& end, const SegmentClearance& segment_clearance) {
    for (const std::span<const Drone> range : {before, after})
        for (const Drone& guard : range) {
            if (guard.in_play != 1 || guard.strike_flag == 0 || guard.strike_block != 0) continue;
            if (segment_clearance(guard, world, start, end)) return true;
        }
    return false;
}

}  // namespace gw::objects
