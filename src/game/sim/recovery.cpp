/*
 * Keeps the local player's body inside the level's cels. recovery_check looks for the cel at the
 * body's position; when it finds none, recover_from clamps the anchor into the body's last cel and
 * recover_player moves the body there.
 */
#include "game/sim/recovery.hpp"

#include <cmath>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/float_text.hpp"
#include "core/switches.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

// Each axis is compared by itself and strictly: a move of 2.9 on all three axes is no jump though
// it is about 5.02 long, and neither is exactly 3.0 on one axis.
bool is_jump(Vec3 p, Vec3 a) {
    return std::fabs(p.x - a.x) > RECOVERY_JUMP || std::fabs(p.y - a.y) > RECOVERY_JUMP ||
           std::fabs(p.z - a.z) > RECOVERY_JUMP;
}

std::string point_text(Vec3 p) {
    return fmt::format("[{}, {}, {}]", debug_float(p.x), debug_float(p.y), debug_float(p.z));
}

// Back into cel `cel` near `from`; none when there is no such cel to go to.
std::optional<std::uint64_t> recover_from(Sim& sim, Vec3 from, Vec3 anchor) {
    const world::Body& body = *sim.local_slot.body;
    const std::optional<world::WorldCellGraph>& graph = sim.world->cell_graph();
    // The body's last known cel is the only place to return to. Without one, or with a number past
    // the boxes, the body stays where it is.
    if (!body.cell || !graph || *body.cell >= graph->cell_boxes.size()) return std::nullopt;
    const world::CellBox& box = graph->cell_boxes[*body.cell];
    const Vec3 target{recovery_coordinate(from.x, box.min.x, box.max.x),
                      recovery_coordinate(from.y, box.min.y, box.max.y),
                      recovery_coordinate(from.z, box.min.z, box.max.z)};
    return recover_player(sim, *body.cell, target, anchor);
}

}  // namespace

float recovery_coordinate(float x, float lo, float hi) {
    // With bounds 0..10, -5 becomes 1.0576, 12 becomes 8.9424 and 4 stays 4.
    if (x < lo + RECOVERY_MARGIN) return lo + RECOVERY_MARGIN;
    const float top = hi - RECOVERY_MARGIN;
    // Needed before the last comparison, which is false for a NaN and would return the NaN as the
    // coordinate.
    if (std::isnan(top)) return x;  // a cel without a ceiling leaves the height free
    return x < top ? x : top;
}

std::optional<std::uint64_t> recovery_check(Sim& sim) {
    if (!sim.local_slot.body || !sim.world) return std::nullopt;
    world::Body& body = *sim.local_slot.body;
    const world::World& world = *sim.world;
    const Vec3 p = body.position;
    const Vec3 anchor = sim.local_slot.anchor.value_or(body.spawn_position);
    if (is_jump(p, anchor)) {
        // A jump is accepted as the new anchor even when the body is then pulled back.
        sim.local_slot.anchor = p;
        if (const std::optional<std::uint64_t> cel = world.cell_at(p).cell) return cel;
        // `anchor` is the copy taken before the new one was stored, so the body goes back towards
        // where it was, not towards the end of the jump.
        return recover_from(sim, anchor, anchor);
    }
    // Tracking from the anchor with the body's last cel is tried first; the lookup by point alone
    // is the fallback.
    if (const std::optional<std::uint64_t> cel = world.track_cell(body.cell, anchor, p, p)) return cel;
    if (const std::optional<std::uint64_t> cel = world.cell_at(p).cell) return cel;
    return recover_from(sim, anchor, anchor);
}

std::uint64_t recover_player(Sim& sim, std::uint64_t cel, Vec3 target, Vec3 anchor) {
    ++sim.recoveries;
    const std::uint64_t tick = sim.drones.frame;
    sim.last_recovery = {tick, target, anchor, cel};
    if (recovery_log_on())
        diag_line(fmt::format("[recovery] tick {} pos {} prev {} cel Some({})", tick, point_text(target),
                              point_text(anchor), cel));
    // Needs a local body, which recovery_check has tested. Only the position changes here; the cel
    // goes back to the caller as the result.
    sim.local_slot.body->position = target;
    return cel;
}

}  // namespace gw::sim
