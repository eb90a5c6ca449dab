/*
 * Turns every slot's input into walk values, steps the mounted guns, and then has the slots'
 * bodies moved. step_remote_slots sets the order: guns held by dead slots are released before the
 * remaining occupants are marked in slot_mounted and their guns stepped, and the marks are
 * complete when the bodies move. Walk values pass through a TickInput and a filter that turns NaN
 * and infinities into 0.
 */
#include "game/sim/net_inputs.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t FIRING_REPORT_PERIOD = 30;
constexpr std::size_t VERTICAL_AT = 4;  // the vertical axis, a float in bytes 4 to 7

// Looser than first_mount_of: any non-zero in_use counts. A gun with in_use 2 is therefore
// released when its slot dies, though it does not make that slot count as mounted.
bool occupied_by(const ai::MountedGun& gun, std::size_t slot) { return gun.in_use != 0 && gun.id == slot; }

// The slot's mounts that are occupied (in use exactly 1) by it, in list order.
ai::MountedGun* first_mount_of(ai::ShotState& d, std::size_t slot) {
    const auto it = std::ranges::find_if(d.mounted_guns, [slot](const ai::MountedGun& g) {
        return g.in_use == 1 && g.id == slot;
    });
    return it == d.mounted_guns.end() ? nullptr : &*it;
}

// Dead slots let go of every gun they sit at.
void free_mounts_of_dead(Sim& sim) {
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (sim.slot_dead[slot] == 0) continue;
        bool freed = false;
        for (ai::MountedGun& gun : sim.drones.mounted_guns) {
            if (!occupied_by(gun, slot)) continue;
            gun.in_use = 0;
            // Cleared together with in_use, since a slot without a mount is skipped by
            // tick_mounted_slots and its gun step no longer runs.
            gun.firing = 0;
            freed = true;
        }
        if (freed) diag_line(fmt::format("[gunimp] slot {} died on a mount", slot));
    }
}

void tick_mounted_slots(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs) {
    const std::uint64_t local = sim.mp ? sim.mp->local_slot : 0;
    const std::uint32_t frame = sim.drones.frame;
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (first_mount_of(sim.drones, slot) == nullptr) continue;
        // Marked before the body test, so a slot that holds a gun but has no body still counts as
        // mounted.
        sim.slot_mounted[slot] = 1;
        if (!slot_record(sim, slot, local).body) continue;
        const SlotInput& in = inputs[slot];
        const SlotButtons buttons = slot_buttons(in);
        const ai::MountInput mount{.pitch = in.analog[3], .yaw = in.analog[2], .fire = buttons.use != 0,
                                   .release = buttons.exit != 0};
        static const WeaponTable no_weapons{};
        ai::mounted_gun_step(sim.drones, true, static_cast<std::uint8_t>(slot), sim.weapons ? *sim.weapons : no_weapons,
                             sim.world.get(), mount, sim.slot_mount_views[slot]);
        if (buttons.exit != 0) diag_line(fmt::format("[gunimp] slot {} dismounted (frame {})", slot, frame));
        // Searched after the gun step, so a slot that has just let go is not reported. Only the
        // low byte of firing counts: 0x100 reads as not firing.
        const auto firing = std::ranges::find_if(sim.drones.mounted_guns, [slot](const ai::MountedGun& g) {
            return occupied_by(g, slot) && (g.firing & 0xFF) != 0;
        });
        if (firing != sim.drones.mounted_guns.end() && frame % FIRING_REPORT_PERIOD == 0)
            diag_line(fmt::format("[gunimp] slot {} firing (frame {}, heat {:.0f})", slot, frame, firing->heat));
    }
}

// A float of the input that no value may turn into a fault of the walk.
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

SlotButtons slot_buttons(const SlotInput& in) {
    return {.use = in.buttons[SlotInput::ACTION], .second = in.flags[0], .exit = in.flags[1]};
}

TickInput to_tick_input(const SlotInput& in) {
    TickInput out;
    out.analog = in.analog;
    // The first byte is the low one: 0x34 and 0x12 give 0x1234.
    out.buttons = static_cast<std::uint16_t>(in.bytes[0] | in.bytes[1] << 8);
    out.button_bytes = in.buttons;
    out.word = static_cast<std::uint16_t>(in.byte << 8);
    // A missing option and an option of 0 look the same from here on.
    out.request_bytes[0] = in.option.value_or(0);
    return out;
}

WalkInput walk_input(const TickInput& in) {
    WalkInput out;
    out.forward = finite_or_zero(in.analog[0]);
    out.strafe = finite_or_zero(in.analog[1]);
    out.turn = finite_or_zero(in.analog[2]);
    out.look = finite_or_zero(in.analog[3]);
    std::array<std::uint8_t, 4> vertical{};
    std::copy_n(in.bytes.begin() + VERTICAL_AT, 4, vertical.begin());
    // The four bytes are read in the host's own byte order. to_tick_input leaves them unset, so a
    // slot's networked walk has a rise of 0.
    out.rise = finite_or_zero(std::bit_cast<float>(vertical));
    out.jump = in.button_bytes[TickInput::SPACE] != 0 ? 1 : 0;
    out.crouch = in.button_bytes[TickInput::CROUCH] != 0 ? 1 : 0;
    return out;
}

void step_remote_slots(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs) {
    std::array<WalkInput, SLOT_COUNT> walk{};
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) walk[slot] = walk_input(to_tick_input(inputs[slot]));
    // Marks are only ever set while the mounts are stepped, so without this reset a slot that left
    // its gun would stay marked.
    sim.slot_mounted = {};
    free_mounts_of_dead(sim);
    tick_mounted_slots(sim, inputs);
    step_slot_bodies(sim, walk, &inputs, viewed_slot(sim));
    sim.other_slots_stepped = true;
}

}  // namespace gw::sim
