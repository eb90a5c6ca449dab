#include "game/ai/guard_targets.hpp"

#include <algorithm>
#include <cmath>

namespace gw::ai {
namespace {

using objects::Drone;

// 800 units: how far a guard without an opponent looks.
constexpr float OPEN_RANGE2 = 640000.0f;

Vec3 eye_of(const Drone& g) { return {g.pos.x, g.pos.y + 0.6f, g.pos.z}; }

bool targetable(const Drone& g) { return g.awake != 0 && g.dead == 0 && g.health > 0.0f && g.untargetable == 0; }

bool eyes_clear(const GuardWorld& world, const Drone& a, const Drone& b) {
    return world.segment_clear(eye_of(a), eye_of(b), 0xA27);
}

TargetChoice choice_of(const Drone& g, std::uint64_t k, const Drone& t) {
    const float dx = t.pos.x - g.pos.x, dy = t.pos.y - g.pos.y, dz = t.pos.z - g.pos.z;
    return {1, k, t.pos, std::sqrt(dx * dx + dy * dy + dz * dz), console_atan2(dx, dz)};
}

}  // namespace

GuardTargets pick_guard_targets(std::span<const Drone> guards, std::uint16_t& ray_count, const GuardWorld& world) {
    const std::uint64_t n = guards.size();
    GuardTargets out;
    out.choices.assign(n, TargetChoice{});
    out.cursors = collect_scan_cursors(guards, 0, n);
    // The targetable team-1 guards in list order, with the two coordinates the
    // range test reads: the scan below visits only these, since every other
    // guard is passed over without a test or a ray.
    struct Candidate {
        std::uint64_t index = 0;
        float x = 0.0f, z = 0.0f;
    };
    std::vector<Candidate> candidates;
    for (std::uint64_t k = 0; k < n; ++k)
        if (targetable(guards[k]) && guards[k].team == 1) candidates.push_back({k, guards[k].pos.x, guards[k].pos.z});
    const std::size_t m = candidates.size();
    for (std::uint64_t i = 0; i < n; ++i) {
        const Drone& g = guards[i];
        if (g.in_play == 0 || g.team != 2) continue;
        // An opponent past the end of the list counts as none.
        const std::optional<std::uint64_t> opponent =
            g.opponent && *g.opponent < n ? g.opponent : std::optional<std::uint64_t>{};
        bool keep = false;
        float range2 = OPEN_RANGE2;
        if (opponent) {
            const Drone& j = guards[*opponent];
            ++ray_count;
            keep = eyes_clear(world, g, j) && targetable(j);
            range2 = g.attack_range * g.attack_range;
        }
        // The scan goes once round the list from the cursor; a scan that
        // stops leaves the cursor just after the guard it stopped at, one that
        // goes all the way round leaves it where it started.
        const std::uint64_t start = out.cursors[i] % n;
        const std::uint16_t r0 = ray_count;
        std::uint64_t after_last = start;
        bool chosen = false;
        const std::size_t first = static_cast<std::size_t>(
            std::ranges::lower_bound(candidates, start, {}, &Candidate::index) - candidates.begin());
        for (std::size_t t = 0; t < m; ++t) {
            const Candidate& c = candidates[first + t < m ? first + t : first + t - m];
            const std::uint64_t k = c.index;
            if (k == i || (opponent && k == *opponent)) continue;
            const float dx = c.x - g.pos.x, dz = c.z - g.pos.z;
            if (!(dx * dx + dz * dz < range2)) continue;
            ++ray_count;
            const std::uint64_t next = k + 1 == n ? 0 : k + 1;
            if (eyes_clear(world, g, guards[k])) {
                out.cursors[i] = next;
                out.choices[i] = choice_of(g, k, guards[k]);
                chosen = true;
                break;
            }
            // The counter wraps: from 65535 the budget is not spent after one ray.
            if (!(ray_count <= r0)) {
                after_last = next;
                break;
            }
        }
        if (chosen) continue;
        out.cursors[i] = after_last;
        if (keep) out.choices[i] = choice_of(g, *opponent, guards[*opponent]);
    }
    return out;
}

std::vector<std::uint64_t> collect_scan_cursors(std::span<const Drone> guards, std::uint64_t first,
                                                std::uint64_t count) {
    std::vector<std::uint64_t> out;
    if (first >= guards.size()) return out;
    const std::uint64_t end = first + std::min<std::uint64_t>(count, guards.size() - first);
    out.reserve(end - first);
    for (std::uint64_t i = first; i < end; ++i) out.push_back(guards[i].scan_cursor);
    return out;
}

void apply_guard_targets(std::span<Drone> guards, const GuardTargets& targets) {
    for (std::uint64_t i = 0; i < guards.size(); ++i) {
        if (i < targets.choices.size()) {
            const TargetChoice& c = targets.choices[i];
            guards[i].opponent = c.chosen != 0 ? std::optional<std::uint64_t>{c.target} : std::nullopt;
        }
        if (i < targets.cursors.size()) guards[i].scan_cursor = targets.cursors[i];
    }
}

}  // namespace gw::ai
