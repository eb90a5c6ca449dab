/*
 * Turns a press of the use key into actions on the level. A ladder comes first, and mounting one
 * ends the press. Otherwise a point one view vector ahead of the eye serves as the common
 * reference, and the ray's target, the doors, the fixed guns and the gun case are tried in turn,
 * none of them stopping the next. The door, ladder and cel lookups can also be called on their
 * own.
 */
#include "game/player/use_key.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "game/player/gun_case.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/sim_refs.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/tick/player_interactions.hpp"
#include "game/tick/tick.hpp"
#include "game/world/cel_graph.hpp"
#include "game/world/world.hpp"

namespace gw::player {

namespace {

// A squared distance, compared without a root: a ladder 30 units away gives 900 and is in reach,
// one 32 away gives 1024 and is not.
constexpr float LADDER_REACH2 = 1000.0f;
// The body's guide-line mode is the ladder the use key mounts.
constexpr std::uint8_t ON_LADDER = world::body_mode::GUIDE_LINE;
constexpr std::uint8_t ON_FOOT = world::body_mode::WALK;
constexpr std::uint8_t NOTICE_LADDER = 6;
constexpr std::uint32_t CELL_LOCATES = 1u << 18;

float distance2(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return (dx * dx + dy * dy) + dz * dz;
}

bool box_holds(Vec3 lo, Vec3 hi, Vec3 p) {
    // The faces belong to the box, so a point on the border of two boxes is inside both.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// The use ray: the script characters as (usable, index) entries matched
// against those whose use shapes the unit segment from `eye` along `view`
// passes near. Outside every cel the ray is not cast and meets none.
std::vector<bool> use_ray_matches(const ai::Drones& d, Vec3 eye, Vec3 view, bool cast) {
    const Vec3 end{eye.x + view.x, eye.y + view.y, eye.z + view.z};
    const std::vector<objects::CharacterInstance>& actors = d.nis_scripts.actors;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
    std::vector<std::uint64_t> met;
    entries.reserve(actors.size());
    for (std::size_t i = 0; i < actors.size(); ++i) {
        const objects::CharacterInstance& a = actors[i];
        // Each actor gets an entry even when the ray is not cast, so the entries keep the actors'
        // order and number; only the list of those met stays empty.
        entries.emplace_back((a.use_flags & objects::CharacterInstance::USABLE) != 0 ? 1u : 0u, i);
        if (!cast) continue;
        for (const objects::HitShape& h : a.hit_shapes)
            if (objects::segment_near_point(eye, end, h.centre, h.radius)) {
                met.push_back(i);
                // One shape is enough; stopping here keeps an actor with several shapes near the
                // ray from being listed twice.
                break;
            }
    }
    return collect_held_matches(entries, met);
}

}  // namespace

void use_doors(ai::Drones& d, const world::World* world, Vec3 reference, Vec3 measured_from) {
    if (world == nullptr) return;
    struct Candidate {
        std::size_t door;
        float distance;
    };
    std::vector<Candidate> candidates;
    const std::vector<objects::Door>& doors = d.doors.doors;
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const objects::Door& door = doors[i];
        if (!objects::door_usable(door)) continue;
        const Mat4 t = objects::door_world_transform(door);
        if (!objects::door_in_reach(*world, reference, door, t)) continue;
        const Vec3 origin{t[3][0], t[3][1], t[3][2]};
        // Reach was decided from the reference, while this distance sets only the order. Doors at
        // equal distance stay in list order because the sort is stable.
        candidates.push_back({i, std::sqrt(distance2(measured_from, origin))});
    }
    std::ranges::stable_sort(candidates, {}, &Candidate::distance);
    for (const Candidate& c : candidates) {
        Channels block = std::exchange(d.channels, Channels{});
        const bool activated = objects::door_open_request(d.doors.doors[c.door], block, d.frame_counter);
        d.channels = std::move(block);
        if (activated)
            fmt::print(stderr, "\t[door] door #{} (placement {}) activated by the use key\n", c.door,
                       d.doors.doors[c.door].placement);
    }
}

namespace {

void mount_fixed_gun(PlayerSim& sim, Vec3 reference) {
    ai::Drones& d = sim.drones;
    // The targets are cut to the shorter of the two lists, so an index found among them is also
    // valid for the guns.
    const std::span<const ai::UseTarget> targets =
        std::span(d.fixed_gun_targets).first(std::min(d.fixed_guns.size(), d.fixed_gun_targets.size()));
    const std::optional<std::size_t> best = ai::nearest_free_gun(
        targets, sim.world, reference, [&d](std::size_t i) { return d.fixed_guns[i].mounted != 1; });
    if (!best) return;
    ai::FixedGun& gun = d.fixed_guns[*best];
    if (gun.mounted != 1) {
        gun.mounted = 1;
        gun.flags = 0;
    }
    force_empty_hand(sim.player.weapon);
    fmt::print(stderr, "\n[fixedgun] #{} (placement {}) mounted\n", *best, gun.placement);
}

}  // namespace

std::optional<std::size_t> nearest_ladder(std::span<const HeadingSegment> ladders, Vec3 p) {
    std::optional<std::size_t> best;
    // Starting from the limit lets one strict comparison do two jobs: it rejects ladders at
    // exactly 1000 or beyond, and it keeps the first of two equally near.
    float best_distance = LADDER_REACH2;
    for (std::size_t i = 0; i < ladders.size(); ++i) {
        const float d = distance2(ladders[i].centre, p);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

bool cel_transform(const world::CelGraph* graph, std::span<const CelBox> boxes, Vec3 p) {
    // Cells without the locating flag are passed over even if their box holds the point. Without a
    // graph, or with no matching cell, the level's cel boxes decide.
    if (graph != nullptr)
        for (const world::CelGraphCell& c : graph->cells)
            if ((c.flags & CELL_LOCATES) != 0 && box_holds(c.box_min, c.box_max, p)) return true;
    return smallest_cel_at(boxes, p).has_value();
}

void use_key_step(PlayerSim& sim, const PlayerContext&, const PlayerInputs& in) {
    PlayerState& p = sim.player;
    if (in.use == 0) {
        p.use_held = false;
        return;
    }
    // The earlier state is read before it is overwritten, so only the change from released to
    // pressed acts: use values of 1, 1, 0, 1 over four ticks act on the first and the fourth.
    const bool held = p.use_held;
    p.use_held = true;
    if (held) return;

    ai::Drones& d = sim.drones;
    const SlotPoints s = local_slot_points(sim.slot);
    if (s.posture == ON_FOOT) {
        const std::optional<std::size_t> ladder = nearest_ladder(d.ladders, s.floor);
        // Being near a ladder is not enough: the slot must also be showing the ladder notice, and
        // both a body and a world must exist.
        if (ladder && sim.slot.notice == NOTICE_LADDER && sim.slot.body && sim.world != nullptr)
            sim.slot.body->mount_ladder(*ladder, *sim.world, d.ladders);
        // The posture is read again because the copy above predates the mount. If the mount did
        // not take, the same press goes on to the other uses.
        if (local_slot_points(sim.slot).posture == ON_LADDER) return;
    }

    const Vec3 eye = s.eye;
    const std::vector<bool> matches = use_ray_matches(d, eye, in.view, cel_transform(sim.cells, p.cel_boxes, eye));
    const Vec3 reference{eye.x + in.view.x, eye.y + in.view.y, eye.z + in.view.z};
    if (sim.world != nullptr)
        ai::drone_use_target(d, *sim.world, eye, in.view, d.frame_counter, reference, matches);

    use_doors(sim.drones, sim.world, reference, reference);
    mount_fixed_gun(sim, reference);
    ai::TickRefs scratch;
    script::fold_gun_cases(d, tick_refs(sim, scratch), reference);
}

}  // namespace gw::player
