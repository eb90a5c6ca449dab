/*
 * Serves the use presses of a networked tick, before the player tick runs. Each slot's eye and
 * view come from its body and drive the use action, the request list, the doors and the search for
 * a gun, in that order. Taking a gun marks it in use at once, which the search of the next slot
 * reads.
 */
#include "game/sim/use_actions.hpp"

#include <cmath>
#include <optional>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "game/player/use_key.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/slot_record.hpp"
#include "game/tick/player_interactions.hpp"

namespace gw::sim {
namespace {

constexpr std::size_t USE_BUTTON = 7;
constexpr std::uint8_t GUN_WEAPON = 0x47;

// The nearest free mount whose use target accepts `eye`; the first of equal distances.
std::optional<std::size_t> nearest_free_mount(const Sim& sim, Vec3 eye) {
    const ai::Drones& d = sim.drones;
    // Cut to the shorter list, because the filter below uses a target's index to look up its gun.
    const std::span<const ai::UseTarget> targets =
        std::span(d.fixed_gun_targets).first(std::min(d.mounted_guns.size(), d.fixed_gun_targets.size()));
    return ai::nearest_free_gun(targets, sim.world.get(), eye,
                                [&d](std::size_t i) { return d.mounted_guns[i].in_use == 0; });
}

void mount(Sim& sim, std::size_t index, std::uint64_t slot, std::uint64_t local) {
    ai::MountedGun& gun = sim.drones.mounted_guns[index];
    if (gun.in_use != 1) {
        gun.in_use = 1;
        gun.id = static_cast<std::uint8_t>(slot);
    }
    player::WeaponState& w = sim.player.weapon;
    // Testing the current weapon keeps `previous` from being overwritten with the gun weapon
    // itself. Current and requested are set together and the switch state is idle, so no weapon
    // switch is left pending.
    if (slot == local && w.current != GUN_WEAPON) {
        w.previous = w.current;
        w.current = GUN_WEAPON;
        w.requested = GUN_WEAPON;
        w.switch_state = player::switch_state::IDLE;
    }
    diag_line(fmt::format("[gunimp] #{} mounted by slot {} (frame {})", index, slot, sim.drones.frame));
}

}  // namespace

void slot_use_actions(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs) {
    const std::uint64_t local = viewed_slot(sim);
    for (std::uint64_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (inputs[slot].buttons[USE_BUTTON] != 1 || sim.slot_dead[slot] != 0 || sim.slot_mounted[slot] != 0) continue;
        const PlayerSlot& record = slot_record(sim, slot, local);
        if (!record.body) continue;
        const Vec3 eye = record.body->eye_point();
        const Vec3 view = record.body->view_dir();
        if (sim.world) (void)ai::slot_use_action(sim.drones, *sim.world, eye, view, sim.drones.frame_counter);
        sim.drones.use_requests.push_back({eye, view});
        // The ray ends one view vector from the eye: eye (2, 1, 5) with view (0, 0, 1) gives (2,
        // 1, 6).
        const Vec3 ray_end{eye.x + view.x, eye.y + view.y, eye.z + view.z};
        player::use_doors(sim.drones, sim.world.get(), ray_end, eye);
        if (const std::optional<std::size_t> gun = nearest_free_mount(sim, eye)) mount(sim, *gun, slot, local);
    }
}

}  // namespace gw::sim
