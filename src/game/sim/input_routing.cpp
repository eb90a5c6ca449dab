/*
 * Offers the tick's input to one taker after another and turns what is left into the controller
 * record. A taker that claims the input normally zeroes the record and the buttons, so whatever is
 * tested after it sees an idle player; the order of the tests is therefore the order of priority.
 * `remote_views` is a pass of its own that runs the watched view and the hold after it, while
 * `route_local_input` goes through death, holds, mounted gun, steered item, monitor and keypad.
 * Both keep their memory in `sim.routing`, where the previous use and exit buttons let a held
 * button count as one press.
 */
#include "game/sim/input_routing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "game/mp/keypad_lock.hpp"
#include "game/shots/mounted_guns.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/slot_record.hpp"
#include "game/tick/scene_services.hpp"

namespace gw::sim {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
// The tick that leaves the view is one of the 15: it stores 14, the next 14 ticks count down to 0,
// and the tick that finds 0 lets its input through.
constexpr std::uint16_t VIEW_HOLD_TICKS = 15;
// The guards' holds.
constexpr std::uint8_t INPUT_LOCKED = 2;
constexpr std::uint8_t HELD_CONTROL_MODE = 7;
// The keypad's pad: keys 0 to 8 type 1 to 9 in rows of three, key 9 types 0.
constexpr std::uint64_t PAD_ZERO = 9;
// Single bits of a direction byte. `keypad_grid_move` compares for equality, so two bits set
// together match none of them.
constexpr std::uint8_t UP = 1, DOWN = 2, LEFT = 4, RIGHT = 8;

// Emptying the input: the record and the three buttons for the rest of the tick.
void empty(TickInput& input, std::uint8_t& use, std::uint8_t& second, std::uint8_t& exit) {
    // The parameters are references, so the caller's own input and buttons are cleared, not just
    // the copies used here.
    input = {};
    use = second = exit = 0;
}

const RemoteViewRecord* first_watchable(const std::vector<RemoteViewRecord>& views) {
    // A record is watchable once ready and until done; the first such one in list order is the
    // active view. The pointer goes stale when the vector changes.
    const auto it = std::ranges::find_if(views, [](const RemoteViewRecord& v) { return v.ready == 1 && v.done != 1; });
    return it == views.end() ? nullptr : &*it;
}

bool input_locked(const RoutingState& r) { return r.input_lock_status == INPUT_LOCKED && r.input_lock_enabled != 0; }

bool any_mount_occupied(const Sim& sim) {
    return std::ranges::any_of(sim.drones.mounted_guns, [](const ai::MountedGun& g) { return g.in_use != 0; });
}

// A mount occupied by the local slot, or by anyone without a match.
bool local_mount_occupied(const Sim& sim) {
    // In a match an occupied gun counts only when its id equals the viewed slot.
    if (!sim.mp) return any_mount_occupied(sim);
    const std::uint64_t local = viewed_slot(sim);
    return std::ranges::any_of(sim.drones.mounted_guns,
                               [local](const ai::MountedGun& g) { return g.in_use != 0 && g.id == local; });
}

// After leaving a gun the weapon held before it comes back.
void restore_weapon_after_gun(Sim& sim) {
    player::WeaponState& w = sim.player.weapon;
    // This is called on ticks when no gun has just been left, so it must do nothing unless the gun
    // weapon is still in hand. A previous weapon that is itself the gun weapon is not requested.
    if (w.current == MOUNTED_GUN_WEAPON && w.previous != MOUNTED_GUN_WEAPON && w.previous != w.current)
        w.requested = w.previous;
}

bool rising_exit(const RoutingState& r, std::uint8_t exit_button) { return exit_button != 0 && !r.previous_exit; }

}  // namespace

bool input_held(const Sim& sim, bool networked) {
    const RoutingState& r = sim.routing;
    const std::uint64_t local = viewed_slot(sim);
    // The range test on `local` comes first because it guards the index into `slot_dead`.
    return input_locked(r) || (networked && local < SLOT_COUNT && sim.slot_dead[local] != 0) ||
           r.control_mode == HELD_CONTROL_MODE || sim.player.scripted_hold != 0;
}

std::array<float, 2> view_stick(const TickInput& in) {
    // Both axes are negated and limited to one full deflection. Yaw saturates at a delta of PI/128
    // (about 0.0245) and pitch at 1/64: a yaw delta of PI/256 gives -0.5, a pitch delta of 1/32
    // gives -2 and is clamped to -1.
    return {std::clamp(in.analog[2] * (-128.0f / PI), -1.0f, 1.0f), std::clamp(in.analog[3] * -64.0f, -1.0f, 1.0f)};
}

void take_remote_view(RoutingState& routing) {
    for (RemoteViewRecord& v : routing.remote_views)
        if (v.ready == 1 && v.done != 1) {
            // Only one record is marked per call, so the next ready record in the list becomes the
            // active view.
            v.done = 1;
            return;
        }
}

void remote_views(Sim& sim, TickInput& input, std::uint8_t& use_button) {
    RoutingState& r = sim.routing;
    bool kept = true;
    // In this branch a press of use does not take the view, and neither `view_state` nor the eye
    // changes.
    if (sim.player.replay_stream.swapped_in && r.view_state != view_state::NONE) {
        // A networked tick: the view turns, nothing else of the state moves.
        for (RemoteViewRecord& v : r.remote_views)
            if (v.ready == 1 && v.done != 1) {
                const std::array<float, 2> stick = view_stick(input);
                turn_direction(v.direction, stick[0], stick[1]);
                break;
            }
        input = {};
        kept = false;
    } else if (r.view_state != view_state::NONE) {
        // The press is handled before the search below, so another ready view is shown in this
        // same tick, and with none left the leaving starts at once.
        if (use_button != 0 && !r.previous_use) take_remote_view(r);
        if (first_watchable(r.remote_views) != nullptr) {
            // The same test is searched again because `first_watchable` hands out a const pointer
            // and the direction has to be turned in place.
            RemoteViewRecord& v = *std::ranges::find_if(
                r.remote_views, [](const RemoteViewRecord& w) { return w.ready == 1 && w.done != 1; });
            const std::array<float, 2> stick = view_stick(input);
            turn_direction(v.direction, stick[0], stick[1]);
            r.view_eye = v.position;
            r.view_eye_direction = v.direction;
            r.view_state = view_state::LOOKING;
            input = {};
            kept = false;
        } else if (r.view_state != view_state::LEAVING) {
            r.hold_timer = VIEW_HOLD_TICKS - 1;  // 15, less this tick's
            r.view_state = view_state::LEAVING;
            input = {};
            kept = false;
        } else if (r.hold_timer == 0) {
            // The input is not cleared here: this is the first tick whose input reaches the player
            // again.
            r.view_state = view_state::NONE;
        } else {
            --r.hold_timer;
            input = {};
            kept = false;
        }
    }
    // Stored before the button is cleared below; otherwise a button held through the view would
    // look like a new press on the next tick.
    r.previous_use = use_button != 0;
    if (!kept) use_button = 0;
}

ControllerRecord expand_controls(const TickInput& in) {
    ControllerRecord c;
    c.forward = in.analog[0];
    c.sideways = in.analog[1];
    c.look = {in.analog[2], in.analog[3]};
    for (std::size_t b = 0; b < 16; ++b) {
        c.button_bits[b] = static_cast<std::uint8_t>((in.buttons >> b) & 1u);
        c.word_bits[b] = static_cast<std::uint8_t>((in.word >> b) & 1u);
    }
    for (std::size_t b = 0; b < c.further.size(); ++b) c.further[b] = in.button_bytes[b] != 0 ? 1 : 0;
    c.chosen_weapon = in.button_bytes[TickInput::WEAPON_ID];
    c.fire = c.further[TickInput::FIRE];
    c.trigger = c.further[TickInput::FIRE];
    // The low byte is read as signed, so 0x01 is a step of 1 and 0xFF a step of -1. The high byte
    // of the same word is what the keypad lock reads.
    c.zoom_step = static_cast<std::int8_t>(in.word & 0xFF);
    // NaN compares unequal to zero, so without the second test a NaN axis would count as activity.
    const bool moved = std::ranges::any_of(in.analog, [](float v) { return v != 0.0f && !std::isnan(v); });
    c.activity = moved || in.buttons != 0 || in.word != 0 ||
                         std::ranges::any_of(in.button_bytes, [](std::uint8_t b) { return b != 0; })
                     ? 1
                     : 0;
    return c;
}

ControllerRecord route_local_input(Sim& sim, bool networked, TickInput& input, std::uint8_t& use_button,
                                   std::uint8_t& second_button, std::uint8_t& exit_button) {
    RoutingState& r = sim.routing;
    // Death, then the guards' holds.
    if (sim.player.player_dead != 0) {
        // Death leaves the exit button standing, so unless a hold below clears it too, it still
        // reaches the mounted gun, the item and the monitor.
        input = {};
        use_button = second_button = 0;
    }
    const std::uint64_t local = viewed_slot(sim);
    // Read before the holds empty the buttons, so a press during a cut-scene or control mode 7 is
    // still recorded. Under the input lock the value from before stays.
    if (!input_locked(r)) r.use_requested = use_button != 0;
    if (input_held(sim, networked)) empty(input, use_button, second_button, exit_button);

    // Static, because `weapons` is a reference and needs a table that outlives the expression when
    // the simulation has none.
    static const WeaponTable no_weapons{};
    const WeaponTable& weapons = sim.weapons ? *sim.weapons : no_weapons;
    // Use doubles as the trigger for a gun. It has to be read before the emptying below.
    const std::uint8_t trigger = use_button != 0 ? 1 : input.button_bytes[TickInput::FIRE];
    if (networked) {
        // A slot's gun runs with every slot's input before the bodies move;
        // only the weapon comes back here.
        if (local < SLOT_COUNT && sim.slot_mounted[local] != 0) {
            if (!local_mount_occupied(sim)) restore_weapon_after_gun(sim);
            empty(input, use_button, second_button, exit_button);
        }
    } else {
        if (any_mount_occupied(sim)) {
            const ai::MountInput mount{.pitch = input.analog[3], .yaw = input.analog[2], .fire = trigger != 0,
                                       .release = exit_button != 0};
            // The slot is limited to the last one, so a viewed slot out of range still indexes an
            // existing mount view.
            ai::mounted_gun_step_first(sim.drones, weapons, sim.world.get(), mount,
                                       sim.slot_mount_views[std::min<std::uint64_t>(local, SLOT_COUNT - 1)]);
            empty(input, use_button, second_button, exit_button);
        }
        // Asked again after the step: when the step frees the gun, the weapon comes back in the
        // same tick.
        if (!any_mount_occupied(sim)) restore_weapon_after_gun(sim);
    }

    // The remote-controlled item.
    const bool steered_before = r.item_active;
    if (ai::first_loose_kind7_item(sim.drones)) {
        // The steering is in units of PI/128 and is not clamped: a pitch delta of PI/64 gives 2,
        // the same yaw delta gives -2. Pitch keeps its sign here, unlike in `view_stick`.
        r.item_look = {input.analog[2] / (-PI / 128.0f), input.analog[3] / (PI / 128.0f)};
        r.item_trigger = use_button != 0 ? 1 : input.button_bytes[TickInput::FIRE];
        // The edge must be taken before `previous_exit` is overwritten on the next line.
        r.item_toggle = rising_exit(r, exit_button) ? 1 : 0;
        r.previous_exit = exit_button != 0;
        r.item_active = true;
        empty(input, use_button, second_button, exit_button);
    } else {
        // Requested once, on the first tick without an item, since `item_active` is cleared right
        // after.
        if (steered_before) sim.player.weapon.requested = ITEM_RETURN_WEAPON;
        r.item_active = false;
    }

    // A security monitor.
    if (const std::optional<objects::MonitorView> monitor = sim.drones.monitors.active()) {
        // A held exit button moves on by one camera only; the next change needs a release first.
        if (rising_exit(r, exit_button))
            sim.drones.monitors.next_camera(monitor->monitor,
                                            std::span<const objects::PathRotator>(sim.drones.path_rotators.rotators));
        r.previous_exit = exit_button != 0;
        empty(input, use_button, second_button, exit_button);
    }

    // The keypad lock takes the directions, Enter and Backspace.
    objects::KeypadLock& pad = sim.drones.locks.pad;
    if (pad.open()) {
        const TickInput copy = input;
        // The lock gets the high byte of the word and the first two tail values; the cursor rule
        // is handed in as a function.
        const mp::LockStepResult step =
            mp::lock_step(pad, sim.drones.sound_events, static_cast<std::uint8_t>(copy.word >> 8), copy.tail[0],
                          copy.tail[1], keypad_grid_move);
        if (step.typed) sim.upkeep.pending_key = {.keypad = pad.keypad, .key = *step.typed, .typed = true};
        r.previous_exit = exit_button != 0;
        // The player gets a blank record, but `input` and the buttons keep their values for the
        // caller, unlike with the other takers.
        return {};
    }
    // The second button reloads: it rides beside the use button, not in the
    // button words, so the expansion alone never sees it.
    ControllerRecord controls = expand_controls(input);
    controls.reload = second_button != 0 ? 1 : 0;
    return controls;
}

std::uint64_t keypad_grid_move(std::uint64_t cursor, std::uint8_t direction) {
    // The keys the front end's spatial picker reaches over the keypad's key
    // rectangles, by key and direction (up, down, left, right): a step off
    // an edge wraps to the far key of the same column or row.
    static constexpr std::array<std::array<std::uint8_t, 4>, 10> REACHED{{{6, 3, 2, 1},
                                                                        {9, 4, 0, 2},
                                                                        {8, 5, 1, 0},
                                                                        {0, 6, 5, 4},
                                                                        {1, 7, 3, 5},
                                                                        {2, 8, 4, 3},
                                                                        {3, 0, 8, 7},
                                                                        {4, 9, 6, 8},
                                                                        {5, 2, 7, 6},
                                                                        {7, 1, 9, 9}}};
    const std::size_t way = direction == UP ? 0 : direction == DOWN ? 1 : direction == LEFT ? 2 : direction == RIGHT ? 3 : 4;
    // This return also protects the table, whose rows have only four entries.
    if (way == 4) return cursor;
    // Past the last key the step starts from it; with no key that way the cursor stays.
    const std::uint64_t from = std::min(cursor, PAD_ZERO);
    const std::uint64_t to = REACHED[from][way];
    // The comparison is with the limited key but the original cursor is returned: a cursor of 12
    // pressed left starts from key 9, finds 9 and stays 12, while up takes it to key 7.
    return to == from ? cursor : to;
}

}  // namespace gw::sim
