// The weapon's upkeep before the player tick: the weapons that refill
// themselves, the switches it asks for, and the sway while aiming.
#include "game/sim/weapon_upkeep.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "core/switches.hpp"
#include "game/sim/sim.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::sim {
namespace {

// Sizes both the weapon table and the inventory, so a weapon id used in these tests must stay
// below it; the highest is 0x55, which is 85.
constexpr std::size_t WEAPONS = 96;
constexpr std::uint32_t FIRE = 0x00400001, SECOND_FIRE = 0x00400002;
// The second fire animation has ten frames, 0 to 9, so its last frame begins at time 9.0. The rows
// with times 8.5 and 9.0 stand on either side of that edge.
constexpr std::uint16_t SECOND_FIRE_FRAMES = 10;

// Firearms 1, 2 and 4, weapon 3 without a model, weapon 6 with three states
// and no variant, gadget 80, the scope pair 84/85 and the six weapons that
// refill themselves (at most 100 each, 3 for weapon 0x4F), all without
// ammunition kinds, so each is usable whenever it is owned.
WeaponTable upkeep_table() {
    test::WeaponTableBuilder b(WEAPONS);
    // Hands back the record's builder, so a call chained after it overrides the defaults set here.
    // Weapon 3 relies on this: it first gets a model like the others, then model(0) takes it away.
    const auto weapon = [&](int id, int base) -> test::WeaponRecordBuilder& {
        const auto w = static_cast<std::uint8_t>(id);
        return b.weapon(w).slot(static_cast<std::uint16_t>(base)).model(0x05000000u + w).level_restricted(1);
    };
    for (const int w : {1, 2, 4, 80}) weapon(w, w);
    weapon(3, 3).model(0);
    weapon(6, 6).u8(7, 3);
    // The pair shares slot 0x54, and each variant byte is a step to the other weapon: 0x54 + 1 is
    // 0x55, and 0x55 + 0xFF wraps in eight bits to 0x54.
    weapon(0x54, 0x54).variant(1);
    weapon(0x55, 0x54).variant(0xFF);
    for (const int w : {0x4A, 0x4E, 0x33, 0x4C, 0x45}) weapon(w, w).clip_size(100);
    // The only weapon here with fire scripts, which is why the test of the held refill uses it.
    // Its small maximum of 3 also lets twelve ticks run into the limit.
    weapon(0x4F, 0x4F).clip_size(3).fire_script(FIRE).alt_fire_script(SECOND_FIRE);
    return b.build();
}

// One simulation and its controls, fresh for each row. It starts with the given weapon in hand but
// owning nothing, so a test whose switch depends on ownership must call own first.
struct UpkeepSim {
    Sim sim;
    ControllerRecord controls;
    explicit UpkeepSim(std::uint8_t held) {
        sim.weapons = upkeep_table();
        sim.drones.inventory = objects::Inventory::empty(WEAPONS, 4);
        sim.player.weapon = player::WeaponState::start(held, 0, 0);
        // Only the second fire script gets a sequence, because its length decides when the refill
        // resumes. The first one blocks the refill at any frame and needs no length.
        SequenceTable second;
        second.id = SECOND_FIRE;
        second.value = SECOND_FIRE_FRAMES;
        sim.gun_scripts[SECOND_FIRE] = second;
    }
    void own(std::initializer_list<std::uint8_t> weapons) {
        for (const std::uint8_t w : weapons) sim.drones.inventory.held[w] = 1;
    }
};

// Collects the sound ids of the occupied voices in voice order, skipping empty ones, so an empty
// result means that no sound was started.
std::vector<std::uint32_t> played(const Sim& sim) {
    std::vector<std::uint32_t> ids;
    for (const auto& v : sim.drones.sound_events.voices)
        if (v) ids.push_back(v->id);
    return ids;
}

// No weapon is passed to own here and weapon 2 is in hand, so the refill depends neither on owning
// the weapon nor on holding it.
TEST(WeaponUpkeep, SelfRefillingWeaponsGainOnTheirTicks) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::int16_t start;
        bool dead;
        std::int16_t after;  // after the ticks with frame counters 0 to 11
    };
    // Counter 0 counts as due. Over 0 to 11 a fourth-tick weapon gains at 0, 4 and 8, a
    // second-tick weapon six times, and a sixth-tick weapon at 0 and 6, which takes 98 to 100.
    // Weapon 0x4F is due six times too but stops at 3.
    const Row rows[] = {
        {"0x4A every fourth tick", 0x4A, 0, false, 3},
        {"0x4E every fourth tick", 0x4E, 0, false, 3},
        {"0x33 every fourth tick", 0x33, 10, false, 13},
        {"0x4C every second tick", 0x4C, 0, false, 6},
        {"0x4F every second tick, up to its maximum", 0x4F, 0, false, 3},
        {"0x45 every sixth tick", 0x45, 98, false, 100},
        {"a full weapon stays full", 0x4A, 100, false, 100},
        {"a weapon not on the list", 0x4B, 0, false, 0},
        {"nothing while dead", 0x4C, 5, true, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpkeepSim u(2);
        u.sim.player.player_dead = row.dead ? 1 : 0;
        u.sim.drones.inventory.loaded[row.weapon] = row.start;
        for (std::uint32_t t = 0; t < 12; ++t) {
            u.sim.drones.frame_counter = t;
            weapon_upkeep(u.sim, u.controls);
        }
        EXPECT_EQ(u.sim.drones.inventory.loaded[row.weapon], row.after);
        EXPECT_EQ(u.sim.player.shown_ammo, 0u);  // not the held weapon
    }
}

// The weapon in hand refills only when its view is not playing a fire animation, and a refill also
// updates the displayed count.
TEST(WeaponUpkeep, TheHeldWeaponsFireAnimationHoldsTheRefill) {
    struct Row {
        const char* name;
        std::uint8_t view_on;
        std::uint32_t script;
        float time;
        std::int16_t start;
        std::int16_t after;
        std::uint32_t shown;
    };
    const Row rows[] = {
        {"idle", 1, 0x00300000, 0.0f, 0, 1, 1},
        {"first fire animation, at any frame", 1, FIRE, 50.0f, 0, 0, 77},
        {"second fire animation before its last frame", 1, SECOND_FIRE, 8.5f, 0, 0, 77},
        {"second fire animation at its last frame", 1, SECOND_FIRE, 9.0f, 0, 1, 1},
        {"first-person weapon not shown", 0, FIRE, 0.0f, 0, 1, 1},
        {"a negative count is shown as 0", 1, 0x00300000, 0.0f, -5, -4, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpkeepSim u(0x4F);
        // 77 is a marker no refill in these rows could produce. If it survives the call, the
        // displayed count was not written at all; otherwise it shows the new count, with anything
        // below zero shown as 0, as when -5 becomes -4.
        u.sim.player.shown_ammo = 77;
        u.sim.player.weapon_view_on = row.view_on;
        u.sim.player.gun = {row.script, row.time, 1.0f};
        u.sim.drones.inventory.loaded[0x4F] = row.start;
        weapon_upkeep(u.sim, u.controls);  // frame counter 0
        EXPECT_EQ(u.sim.drones.inventory.loaded[0x4F], row.after);
        EXPECT_EQ(u.sim.player.shown_ammo, row.shown);
    }
}

// Each row makes one call from a fresh simulation. The four sources of a switch are the automatic
// one, the game's request, a direct choice and the cycle or back controls, and they differ in what
// they check and what they remember.
TEST(WeaponUpkeep, SwitchesArePlacedAsRequests) {
    using Prepare = void (*)(UpkeepSim&);
    struct Row {
        const char* name;
        std::uint8_t held;
        Prepare setup;
        // Equals the held weapon in the rows where no switch is expected.
        std::uint8_t requested;
        // The two remembered weapons stay 0 unless the switch records the weapon being left, or
        // the setup puts a value there.
        std::uint8_t last_firearm = 0;
        std::uint8_t last_gadget = 0;
        bool clicked = false;
    };
    const Row rows[] = {
        {"auto: the scope's switch pressed", 0x54,
         [](UpkeepSim& u) { u.controls.button_bits[weapon_control::SWITCH] = 1; }, 0x55, 0, 0x54},
        {"auto: the variant goes back, remembered as 0x54", 0x55,
         [](UpkeepSim& u) { u.controls.button_bits[weapon_control::SWITCH] = 1; }, 0x54, 0, 0x54},
        {"auto: the switch held since the last tick", 0x54,
         [](UpkeepSim& u) {
             u.controls.button_bits[weapon_control::SWITCH] = 1;
             // Marks the control as already down on the tick before. Only a fresh press switches,
             // so the request stays at 0x54.
             u.sim.player.switch_control_before = 1;
         },
         0x54},
        {"auto: the scope's switch on another weapon", 2,
         [](UpkeepSim& u) { u.controls.button_bits[weapon_control::SWITCH] = 1; }, 2},
        {"auto: the second switch on any weapon with a variant", 0x54,
         [](UpkeepSim& u) { u.controls.button_bits[weapon_control::SECOND_SWITCH] = 1; }, 0x55, 0, 0x54},
        {"auto: not while a switch runs", 0x54,
         [](UpkeepSim& u) {
             u.controls.button_bits[weapon_control::SWITCH] = 1;
             u.sim.player.weapon.switch_state = player::switch_state::VARIANT_SWAP;
         },
         0x54},
        {"game: another weapon", 2,
         [](UpkeepSim& u) {
             // The flag comes first, then the weapon. Weapon 4 is not owned here and is requested
             // all the same, and weapon 2 is not remembered as the last firearm, unlike with a
             // direct choice.
             u.sim.drones.weapon_switch_request = {1, 4};
         },
         4},
        {"game: a flag other than 1 is not taken here", 2,
         [](UpkeepSim& u) {
             u.sim.drones.weapon_switch_request = {2, 4};
         },
         2},
        {"direct: an owned weapon with a model", 2,
         [](UpkeepSim& u) {
             u.own({2, 4});
             u.controls.further[weapon_control::SELECT] = 1;
             u.controls.chosen_weapon = 4;
         },
         4, 2},
        {"direct: a weapon not owned", 2,
         [](UpkeepSim& u) {
             u.own({2});
             u.controls.further[weapon_control::SELECT] = 1;
             u.controls.chosen_weapon = 4;
         },
         2},
        {"direct: a weapon without a model", 2,
         [](UpkeepSim& u) {
             // Weapon 3 is owned, so the missing model is the only reason left for refusing it.
             u.own({2, 3});
             u.controls.further[weapon_control::SELECT] = 1;
             u.controls.chosen_weapon = 3;
         },
         2},
        {"direct: not while zoomed", 2,
         [](UpkeepSim& u) {
             u.own({2, 4});
             // Weapon 4 is owned and has a model, so only the zoom stands in the way. An automatic
             // switch behaves differently: it goes ahead and ends the zoom.
             u.sim.player.zoom = 2.0f;
             u.controls.further[weapon_control::SELECT] = 1;
             u.controls.chosen_weapon = 4;
         },
         2},
        {"cycle: the next owned firearm", 2,
         [](UpkeepSim& u) {
             // From weapon 2 the cycle moves forward to 4, not back to 1, and does not stop at
             // gadget 80 while firearms are owned.
             u.own({1, 2, 4, 80});
             u.controls.button_bits[weapon_control::CYCLE] = 1;
         },
         4, 2},
        {"cycle: the gadgets when no firearm is owned", 71,
         [](UpkeepSim& u) {
             // Weapon 71 is in hand without being owned. With no firearm to go to, the cycle falls
             // through to gadget 80, and 71 is remembered as a firearm.
             u.own({80});
             u.controls.button_bits[weapon_control::CYCLE] = 1;
         },
         80, 71},
        {"back: from a gadget to the last firearm", 80,
         [](UpkeepSim& u) {
             u.own({4, 80});
             u.sim.player.weapon.last_firearm = 4;
             u.controls.button_bits[weapon_control::BACK] = 1;
         },
         4, 4, 80},
        {"back: the last firearm is no longer owned", 80,
         [](UpkeepSim& u) {
             // Weapon 4 is remembered but no longer owned, so nothing is requested and the gadget
             // in hand is not recorded either.
             u.own({80});
             u.sim.player.weapon.last_firearm = 4;
             u.controls.button_bits[weapon_control::BACK] = 1;
         },
         80, 4},
        {"level 0x7000007: cycling asks for weapon 1", 2,
         [](UpkeepSim& u) {
             u.own({1, 2, 4});
             // Without this level the same press would lead from 2 to 4, as in the plain cycle
             // row.
             u.sim.drones.level_id = FIRST_WEAPON_LEVEL;
             u.controls.button_bits[weapon_control::CYCLE] = 1;
         },
         1, 2},
        {"level 0x7000007: cycling while holding weapon 1 clicks", 1,
         [](UpkeepSim& u) {
             u.own({1, 2, 4});
             u.sim.drones.level_id = FIRST_WEAPON_LEVEL;
             // Weapon 1 is already in hand, so the press is answered with the refusal sound alone:
             // no request, and nothing remembered.
             u.controls.button_bits[weapon_control::CYCLE] = 1;
         },
         1, 0, 0, true},
        {"level 0x7000007 with channel 0x48 set cycles as anywhere", 1,
         [](UpkeepSim& u) {
             u.own({1, 2, 4});
             u.sim.drones.level_id = FIRST_WEAPON_LEVEL;
             u.sim.drones.channels.values[FIRST_WEAPON_CHANNEL] = 1;
             u.controls.button_bits[weapon_control::CYCLE] = 1;
         },
         2, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpkeepSim u(row.held);
        row.setup(u);
        testing::internal::CaptureStderr();
        weapon_upkeep(u.sim, u.controls);
        const std::string log = testing::internal::GetCapturedStderr();
        const player::WeaponState& w = u.sim.player.weapon;
        // Upkeep only files the request; the weapon in hand must not change during this call.
        EXPECT_EQ(w.current, row.held);
        EXPECT_EQ(w.requested, row.requested);
        EXPECT_EQ(w.last_firearm, row.last_firearm);
        EXPECT_EQ(w.last_gadget, row.last_gadget);
        EXPECT_EQ(played(u.sim),
                  row.clicked ? std::vector<std::uint32_t>{REFUSED_SOUND} : std::vector<std::uint32_t>{});
        const std::string line =
            fmt::format("[weapon-switch] tick 0: requesting switch from {:#x} to {:#x}\n", row.held, row.requested);
        // The log line appears only when the GW_SOUNDLOG switch is present and a different weapon
        // was requested, so the expectation holds with the switch on or off.
        EXPECT_EQ(log, switch_present("GW_SOUNDLOG") && row.requested != row.held ? line : "");
    }
}

TEST(WeaponUpkeep, AnAutomaticSwitchEndsTheZoomAndTheGameRequestIsTakenOnce) {
    UpkeepSim u(0x54);
    u.sim.player.zoom = 3.0f;
    // The zoom is kept in two places, and both must return to 1 together with the active flag.
    u.sim.player.held_view.zoom = 2.5f;
    u.sim.player.zoom_active = 1;
    u.controls.button_bits[weapon_control::SWITCH] = 1;
    weapon_upkeep(u.sim, u.controls);
    EXPECT_EQ(u.sim.player.weapon.requested, 0x55);
    EXPECT_EQ(u.sim.player.zoom, 1.0f);
    EXPECT_EQ(u.sim.player.held_view.zoom, 1.0f);
    EXPECT_EQ(u.sim.player.zoom_active, 0);

    UpkeepSim g(2);
    g.sim.drones.weapon_switch_request = {1, 2};  // the weapon in hand: nothing to ask for
    // A request for another weapon is already waiting. The game's request names the weapon in
    // hand, so it must leave this 4 alone, yet its flag is still cleared so that it is not taken
    // again.
    g.sim.player.weapon.requested = 4;
    weapon_upkeep(g.sim, g.controls);
    EXPECT_EQ(g.sim.player.weapon.requested, 4);
    EXPECT_EQ(g.sim.drones.weapon_switch_request.flag, 0);
}

TEST(WeaponUpkeep, ASwitchWithoutAVariantStepsTheWeaponsStateRound) {
    // Weapon 6 counts three states: 0, 1, 2, then 0 again; it is never switched away.
    UpkeepSim u(6);
    // Set once and never released, yet each of the four calls steps the state. Unlike the scope's
    // switch, this path does not wait for a new press.
    u.controls.button_bits[weapon_control::SECOND_SWITCH] = 1;
    std::vector<int> states;
    for (int t = 0; t < 4; ++t) {
        weapon_upkeep(u.sim, u.controls);
        states.push_back(u.sim.drones.inventory.weapon_marks[6]);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(u.sim.player.weapon.requested, 6);
}

// The sway step in double precision.
struct SwayModel {
    double x, y, look_x, look_y;
};
SwayModel sway_model(double x, double y, double lx, double ly) {
    // Constants are written as floats and then widened, so the model works with the float's
    // rounded value and not with the exact decimal.
    const double half_pi = static_cast<double>(1.5707964f);
    const double tx = x - lx / static_cast<double>(0.76966f);
    const double ty = y + ly * half_pi / static_cast<double>(0.57724f);
    const double cx = std::clamp(tx, -static_cast<double>(0.296f), static_cast<double>(0.296f));
    const double cy = std::clamp(ty, -static_cast<double>(0.4f), static_cast<double>(0.4f));
    return {cx, cy, (tx - cx) * -static_cast<double>(0.76966f), (ty - cy) * static_cast<double>(0.57724f) / half_pi};
}

TEST(WeaponUpkeep, AimingTheLookMovesTheSwayAndKeepsWhatItsBoxCutOff) {
    struct Row {
        const char* name;
        float x, y, look_x, look_y;
    };
    const Row rows[] = {
        {"inside the box: the look is used up", 0.0f, 0.0f, 0.05f, 0.02f},
        {"past the yaw edge", 0.25f, 0.0f, -0.2f, 0.0f},
        {"past both edges", -0.29f, 0.39f, 0.3f, 0.1f},
        {"below the pitch edge", 0.0f, -0.35f, 0.0f, -0.3f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpkeepSim u(2);
        // Weapon 2 lacks flag 0x40, so it takes its aiming pose from the second control.
        u.controls.further[weapon_control::SECOND_AIM] = 1;
        // The sway position is held in recoil_kick: yaw first, then pitch.
        u.sim.player.recoil_kick = {row.x, row.y};
        u.sim.player.sway_eased = {0.1f, -0.1f};
        u.controls.look = {row.look_x, row.look_y};
        weapon_upkeep(u.sim, u.controls);
        const SwayModel m = sway_model(row.x, row.y, row.look_x, row.look_y);
        const player::PlayerState& p = u.sim.player;
        EXPECT_EQ(p.aim_pose, 1);
        EXPECT_NEAR(p.recoil_kick[0], m.x, 1e-6);
        EXPECT_NEAR(p.recoil_kick[1], m.y, 1e-6);
        // The box limits are checked without tolerance: a clamped sway may equal the edge but
        // never pass it.
        EXPECT_LE(std::abs(p.recoil_kick[0]), 0.296f);
        EXPECT_LE(std::abs(p.recoil_kick[1]), 0.4f);
        EXPECT_NEAR(u.controls.look[0], m.look_x, 1e-6);
        EXPECT_NEAR(u.controls.look[1], m.look_y, 1e-6);
        // The eased sway moves half of the way from its old value to the new, already clamped
        // sway.
        EXPECT_NEAR(p.sway_eased[0], (0.1 + m.x) / 2.0, 1e-6);
        EXPECT_NEAR(p.sway_eased[1], (-0.1 + m.y) / 2.0, 1e-6);
        // The aim offset eased toward the sway as it stood before this tick's look.
        EXPECT_EQ(p.aim_offset[0], row.x * -0.76966f * 0.5f);
    }
}

// Which control gives the pose depends on flag 0x40. Without the pose, both sway pairs shrink by
// half per tick and the look deltas pass through untouched.
TEST(WeaponUpkeep, WithoutTheAimingPoseTheSwayHalvesAndTheLookStays) {
    struct Row {
        const char* name;
        std::uint32_t flags;
        std::size_t control;  // the aim control pressed; the other stays clear
        std::uint8_t pose;
    };
    const Row rows[] = {
        {"no aim control", 0, TickInput::CROUCH, 0},
        {"a zoom-aim weapon takes the second control", 0, weapon_control::AIM, 0},
        {"a weapon flagged 0x40 takes the first control", 0x40, weapon_control::SECOND_AIM, 0},
        {"a weapon flagged 0x40 aims with the first", 0x40, weapon_control::AIM, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpkeepSim u(2);
        WeaponTable table = upkeep_table();
        test::WeaponRecordBuilder rec;
        // Starts from weapon 2's finished bytes, so only the flags differ from the common table
        // and the slot and model remain.
        rec.bytes = table.weapons[2];
        rec.flags_68(row.flags);
        table.weapons[2] = rec.bytes;
        u.sim.weapons = table;
        u.controls.further[row.control] = 1;
        u.sim.player.recoil_kick = {0.2f, -0.3f};
        u.sim.player.sway_eased = {0.1f, 0.05f};
        // The pitch is not a number, to tell the two paths apart: the aiming path must replace it
        // with 0, the other must leave it as it is.
        u.controls.look = {0.01f, std::numeric_limits<float>::quiet_NaN()};
        weapon_upkeep(u.sim, u.controls);
        EXPECT_EQ(u.sim.player.aim_pose, row.pose);
        if (row.pose != 0) {
            // No number among the look deltas moves nothing and is not kept.
            EXPECT_EQ(u.controls.look[1], 0.0f);
            continue;
        }
        // Exact comparison is sound here, since halving a float of this size loses nothing: half
        // of 0.2f is exactly 0.1f.
        EXPECT_EQ(u.sim.player.recoil_kick, (std::array<float, 2>{0.1f, -0.15f}));
        EXPECT_EQ(u.sim.player.sway_eased, (std::array<float, 2>{0.05f, 0.025f}));
        EXPECT_EQ(u.controls.look[0], 0.01f);
        // NaN compares unequal even to itself, so an equality check could not show that it was
        // kept.
        EXPECT_TRUE(std::isnan(u.controls.look[1]));
    }
}

}  // namespace
}  // namespace gw::sim
