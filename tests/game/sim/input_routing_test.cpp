// Who holds the local input: remote views and their hold, death, the guards'
// holds, mounted guns, the remote-controlled item, monitors and the keypad
// lock, and the expansion of what is left.
#include "game/sim/input_routing.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "game/shots/mounted_guns.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {
namespace {

TickInput moving_input() {
    TickInput in;
    in.analog = {0.5f, -0.25f, 0.01f, -0.02f};
    in.buttons = 0x0005;
    in.word = 0x03FF;  // zoom step -1, direction bits 3
    in.button_bytes[TickInput::FIRE] = 1;
    return in;
}

RemoteViewRecord ready_view() { return {{1, 2, 3}, {0, 0, 1}, 7, 0, 1}; }

TEST(InputRouting, LeavingAViewSwallowsFifteenTicksAndHandsBackTheSixteenth) {
    Sim sim;
    sim.routing.remote_views = {ready_view()};
    sim.routing.view_state = view_state::LOOKING;
    std::uint8_t use = 0;
    TickInput in = moving_input();
    remote_views(sim, in, use);
    EXPECT_EQ(in, TickInput{});  // looking through the view
    EXPECT_EQ(sim.routing.view_eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(sim.routing.view_state, view_state::LOOKING);

    sim.routing.remote_views[0].done = 1;  // the view is gone
    std::vector<bool> kept;
    for (int t = 1; t <= 17; ++t) {
        TickInput each = moving_input();
        std::uint8_t pressed = 1;
        remote_views(sim, each, pressed);
        kept.push_back(each == moving_input());
        EXPECT_EQ(pressed, kept.back() ? 1 : 0) << t;
    }
    EXPECT_EQ(std::count(kept.begin(), kept.begin() + 15, false), 15);
    EXPECT_TRUE(kept[15]);
    EXPECT_TRUE(kept[16]);
    EXPECT_EQ(sim.routing.view_state, view_state::NONE);
}

TEST(InputRouting, TheUseButtonTakesAViewOnlyOnItsRisingEdge) {
    Sim sim;
    sim.routing.view_state = view_state::LEAVING;  // no view yet: a press does nothing to the views
    std::uint8_t use = 1;
    TickInput in;
    remote_views(sim, in, use);
    EXPECT_TRUE(sim.routing.remote_views.empty());

    sim.routing = {};
    sim.routing.view_state = view_state::LOOKING;
    sim.routing.remote_views = {ready_view(), ready_view()};
    for (int t = 0; t < 3; ++t) {  // held: one take
        std::uint8_t held = 1;
        TickInput each;
        remote_views(sim, each, held);
    }
    EXPECT_EQ(sim.routing.remote_views[0].done, 1);
    EXPECT_EQ(sim.routing.remote_views[1].done, 0);
}

TEST(InputRouting, ExpandsTheInputIntoTheControllerRecord) {
    const ControllerRecord c = expand_controls(moving_input());
    EXPECT_EQ(c.forward, 0.5f);
    EXPECT_EQ(c.sideways, -0.25f);
    EXPECT_EQ(c.look, (std::array<float, 2>{0.01f, -0.02f}));
    EXPECT_EQ(c.button_bits[0], 1);
    EXPECT_EQ(c.button_bits[1], 0);
    EXPECT_EQ(c.button_bits[2], 1);
    EXPECT_EQ(c.word_bits[8], 1);
    EXPECT_EQ(c.word_bits[10], 0);
    EXPECT_EQ(c.further[TickInput::FIRE], 1);
    EXPECT_EQ(c.fire, 1);
    EXPECT_EQ(c.trigger, 1);
    EXPECT_EQ(c.zoom_step, -1);
    EXPECT_EQ(c.activity, 1);
    EXPECT_EQ(expand_controls(TickInput{}), ControllerRecord{});
}

struct Routed {
    ControllerRecord record;
    TickInput input;
    std::uint8_t use, second, exit;
};

Routed route(Sim& sim, TickInput in, std::uint8_t use = 1, std::uint8_t second = 1, std::uint8_t exit = 0,
             bool networked = false) {
    const ControllerRecord r = route_local_input(sim, networked, in, use, second, exit);
    return {r, in, use, second, exit};
}

TEST(InputRouting, DeathHoldsGunsItemsMonitorsAndTheLockTakeTheInput) {
    // The second button, pressed in every case, is the reload of the record.
    ControllerRecord expanded = expand_controls(moving_input());
    expanded.reload = 1;
    struct Row {
        const char* name;
        void (*setup)(Sim&);
        bool expands;
        bool use_requested;
    };
    const Row rows[] = {
        {"free", [](Sim&) {}, true, true},
        {"dead", [](Sim& s) { s.player.player_dead = 1; }, false, false},
        {"cut-scene", [](Sim& s) { s.player.scripted_hold = 1; }, false, true},
        {"input lock", [](Sim& s) { s.routing.input_lock_status = 2, s.routing.input_lock_enabled = 1; }, false,
         false},
        {"control mode 7", [](Sim& s) { s.routing.control_mode = 7; }, false, true},
        {"mounted gun",
         [](Sim& s) {
             ai::MountedGun g;
             g.in_use = 1;
             s.drones.mounted_guns = {g};
         },
         false, true},
        {"remote item",
         [](Sim& s) {
             ai::LevelItem item;
             item.kind = 7;
             item.holder = -1;
             s.drones.items = {item};
         },
         false, true},
        {"monitor",
         [](Sim& s) {
             objects::Monitor m;
             m.state = objects::Monitors::SHOWING;
             m.camera = 0;
             s.drones.monitors.list = {m};
         },
         false, true},
        {"keypad lock", [](Sim& s) { s.drones.locks.pad.state = objects::KEYPAD_PRIMED; }, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim;
        row.setup(sim);
        const Routed r = route(sim, moving_input());
        EXPECT_EQ(r.record, row.expands ? expanded : ControllerRecord{});
        EXPECT_EQ(sim.routing.use_requested, row.use_requested);
        if (!row.expands && std::string_view(row.name) != "keypad lock") {
            EXPECT_EQ(r.input, TickInput{});
            EXPECT_EQ(r.use, 0);
        }
    }
}

// A match whose local slot 2 sits on a gun of its own; the gun's aim shows
// whether the local gun step ran.
void local_slot_on_gun(Sim& s) {
    s.mp.emplace();
    s.mp->local_slot = 2;
    s.slot_mounted[2] = 1;
    ai::MountedGun g;
    g.in_use = 1;
    g.id = 2;
    s.drones.mounted_guns = {g};
    s.player.weapon.current = MOUNTED_GUN_WEAPON;
    s.player.weapon.previous = 3;
}

TEST(InputRouting, ANetworkedTickLeavesTheLocalGunAndTheDeadSlotToTheSlotsPass) {
    struct Row {
        const char* name;
        void (*setup)(Sim&);
        bool networked;
        bool expands;
        float yaw_goal;          // of the first mount: 0.01 when the local gun step turned it
        std::uint8_t requested;  // the weapon asked for
    };
    const Row rows[] = {
        // The local slot's gun already ran with every slot's input: the local
        // step must not run it again, the input is still taken.
        {"on a gun, networked", local_slot_on_gun, true, false, 0.0f, 0},
        {"on a gun, not networked", local_slot_on_gun, false, false, 0.01f, 0},
        // Off the gun (no mount of the local slot is occupied): the weapon comes back.
        {"left the gun, networked",
         [](Sim& s) {
             local_slot_on_gun(s);
             s.drones.mounted_guns[0].id = 5;  // occupied by another slot
         },
         true, false, 0.0f, 3},
        {"left the gun, remembered is the gun",
         [](Sim& s) {
             local_slot_on_gun(s);
             s.drones.mounted_guns[0].in_use = 0;
             s.player.weapon.previous = MOUNTED_GUN_WEAPON;
         },
         true, false, 0.0f, 0},
        // The dead local slot holds the input in a networked tick only.
        {"dead slot, networked",
         [](Sim& s) {
             s.mp.emplace();
             s.mp->local_slot = 4;
             s.slot_dead[4] = 1;
         },
         true, false, 0.0f, 0},
        {"dead slot, not networked",
         [](Sim& s) {
             s.mp.emplace();
             s.mp->local_slot = 4;
             s.slot_dead[4] = 1;
         },
         false, true, 0.0f, 0},
    };
    // The second button, pressed in every case, is the reload of the record.
    ControllerRecord expanded = expand_controls(moving_input());
    expanded.reload = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim;
        row.setup(sim);
        const Routed r = route(sim, moving_input(), 0, 1, 0, row.networked);
        EXPECT_EQ(r.record, row.expands ? expanded : ControllerRecord{});
        if (!row.expands) {
            EXPECT_EQ(r.input, TickInput{});
            EXPECT_EQ(r.second, 0);
        }
        if (!sim.drones.mounted_guns.empty()) {
            EXPECT_EQ(sim.drones.mounted_guns[0].yaw_goal, row.yaw_goal);
        }
        EXPECT_EQ(sim.player.weapon.requested, row.requested);
    }
}

TEST(InputRouting, ANetworkedTickTurnsTheWatchedViewAndChangesNothingElse) {
    Sim sim;
    sim.player.replay_stream.swapped_in = Rng{};  // the own state parked: a networked tick
    sim.routing.view_state = view_state::LEAVING;
    sim.routing.hold_timer = 5;
    sim.routing.remote_views = {ready_view()};
    TickInput in = moving_input();
    in.analog[2] = 0.5f;  // a full turn to the side
    std::uint8_t use = 1;
    remote_views(sim, in, use);
    EXPECT_EQ(in, TickInput{});
    EXPECT_EQ(use, 0);
    EXPECT_NE(sim.routing.remote_views[0].direction, (Vec3{0, 0, 1}));
    EXPECT_EQ(sim.routing.remote_views[0].done, 0);  // the held use takes nothing
    EXPECT_EQ(sim.routing.view_state, view_state::LEAVING);
    EXPECT_EQ(sim.routing.hold_timer, 5);
    EXPECT_EQ(sim.routing.view_eye, Vec3{});
}

TEST(InputRouting, AMountedGunTurnsWithTheLookAndLettingGoBringsTheWeaponBack) {
    Sim sim;
    ai::MountedGun g;
    g.in_use = 1;
    sim.drones.mounted_guns = {g};
    sim.player.weapon.current = MOUNTED_GUN_WEAPON;
    sim.player.weapon.previous = 3;
    route(sim, moving_input(), 0, 0, 0);
    EXPECT_EQ(sim.drones.mounted_guns[0].yaw_goal, 0.01f);
    EXPECT_EQ(sim.player.weapon.requested, 0);
    route(sim, moving_input(), 0, 0, 1);  // the exit button lets go
    EXPECT_EQ(sim.drones.mounted_guns[0].in_use, 0);
    EXPECT_EQ(sim.player.weapon.requested, 3);
}

TEST(InputRouting, TheRemoteItemSteersAndGivesTheWeaponBackWhenGone) {
    Sim sim;
    ai::LevelItem item;
    item.kind = 7;
    item.holder = -1;
    sim.drones.items = {item};
    constexpr float step = std::numbers::pi_v<float> / 128.0f;
    TickInput in = moving_input();
    in.analog[2] = step;
    in.analog[3] = -2 * step;
    route(sim, in, 0, 0, 1);
    EXPECT_EQ(sim.routing.item_look, (std::array<float, 2>{step / (-step), (-2 * step) / step}));
    EXPECT_EQ(sim.routing.item_trigger, 1);  // the fire byte
    EXPECT_EQ(sim.routing.item_toggle, 1);   // a rising edge of the exit button
    route(sim, in, 0, 0, 1);
    EXPECT_EQ(sim.routing.item_toggle, 0);  // held: no edge
    sim.drones.items.clear();
    route(sim, {}, 0, 0, 0);
    EXPECT_EQ(sim.player.weapon.requested, ITEM_RETURN_WEAPON);
    EXPECT_FALSE(sim.routing.item_active);
}

TEST(InputRouting, HoldingExitOnAMonitorSwitchesTheCameraOnce) {
    Sim sim;
    objects::Monitor m;
    m.state = objects::Monitors::SHOWING;
    m.camera = 0;
    sim.drones.monitors.list = {m};
    sim.drones.path_rotators.rotators.resize(3);
    for (objects::PathRotator& c : sim.drones.path_rotators.rotators) c.is_camera = true;
    for (int t = 0; t < 4; ++t) route(sim, {}, 0, 0, 1);
    EXPECT_EQ(sim.drones.monitors.list[0].camera, std::optional<std::uint64_t>(1));
    route(sim, {}, 0, 0, 0);
    route(sim, {}, 0, 0, 1);
    EXPECT_EQ(sim.drones.monitors.list[0].camera, std::optional<std::uint64_t>(2));
}

TEST(InputRouting, TheKeypadLockKeepsTheExitButtonForTheNextEdge) {
    Sim sim;
    sim.drones.locks.pad.state = objects::KEYPAD_PRIMED;
    route(sim, {}, 0, 0, 1);  // exit held on the keypad
    EXPECT_TRUE(sim.routing.previous_exit);
    sim.drones.locks.pad.state = objects::KEYPAD_CLOSED;
    objects::Monitor m;
    m.state = objects::Monitors::SHOWING;
    m.camera = 0;
    sim.drones.monitors.list = {m};
    sim.drones.path_rotators.rotators.resize(3);
    for (objects::PathRotator& c : sim.drones.path_rotators.rotators) c.is_camera = true;
    route(sim, {}, 0, 0, 1);  // still held: no edge for the monitor
    EXPECT_EQ(sim.drones.monitors.list[0].camera, std::optional<std::uint64_t>(0));
    route(sim, {}, 0, 0, 0);
    route(sim, {}, 0, 0, 1);
    EXPECT_EQ(sim.drones.monitors.list[0].camera, std::optional<std::uint64_t>(1));
}

// A step off an edge wraps to the far key of the column or row; 0 stands
// alone in its row, and a cursor past it steps from it.
TEST(InputRouting, TheKeypadGridMovesAndWrapsAtItsEdges) {
    struct Row {
        std::uint64_t from;
        std::uint8_t direction;
        std::uint64_t to;
    };
    const Row rows[] = {{0, 8, 1}, {2, 8, 0}, {0, 4, 2}, {4, 1, 1}, {1, 1, 9}, {4, 2, 7}, {7, 2, 9},
                        {6, 2, 0}, {9, 1, 7}, {9, 4, 9}, {9, 2, 1}, {12, 1, 7}, {12, 4, 12}};
    for (const Row& row : rows) EXPECT_EQ(keypad_grid_move(row.from, row.direction), row.to) << row.from;
}

}  // namespace
}  // namespace gw::sim
