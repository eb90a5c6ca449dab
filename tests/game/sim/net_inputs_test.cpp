// A networked tick's slots: their inputs as tick inputs, the mounts dead
// slots leave, the guns of mounted slots, and two machines stepping the same
// rows in lockstep.
#include "game/sim/net_inputs.hpp"

#include <gtest/gtest.h>

#include <random>

#include "game/shots/mounted_guns.hpp"
#include "game/sim/component_hashes.hpp"
#include "game/sim/step_tick.hpp"
#include "support/game/mp/arena/headless_match.hpp"
#include "support/game/mp/slot_bodies_kit.hpp"

namespace gw::sim {
namespace {

TEST(NetInputs, ASlotInputBecomesATickInput) {
    SlotInput in;
    in.analog = {1, 2, 3, 4};
    in.aim = 0xFFFFFFFF;
    in.bytes = {0x34, 0x12};
    in.weapon = 9;
    in.option = 5;
    in.buttons = {1, 0, 1, 0, 0, 1, 0, 1};
    in.flags = {1, 0, 1};
    const TickInput t = to_tick_input(in);
    TickInput expected;
    expected.analog = {1, 2, 3, 4};
    expected.buttons = 0x1234;
    expected.button_bytes = {1, 0, 1, 0, 0, 1, 0, 1};
    expected.request_bytes = {5, 0, 0, 0};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(slot_buttons(in), (SlotButtons{.use = 1, .second = 1, .exit = 0}));
    in.option.reset();
    EXPECT_EQ(to_tick_input(in).request_bytes[0], 0);

    TickInput walk;
    walk.analog = {0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
    walk.button_bytes[TickInput::SPACE] = 3;
    const WalkInput w = walk_input(walk);
    EXPECT_EQ(w.forward, 0.5f);
    EXPECT_EQ(w.turn, 0.0f);  // not a number: no turn
    EXPECT_EQ(w.jump, 1);
    EXPECT_EQ(w.crouch, 0);
}

ai::MountedGun mount(std::uint8_t slot) {
    ai::MountedGun g;
    g.in_use = 1;
    g.id = slot;
    return g;
}

// A match whose slots 1 to 3 stand in the arena.
Sim mounted_match() {
    Sim sim = test::headless::make_match({.bots = 3, .nav_points = 64, .pickups = 4});
    for (std::size_t k = 1; k <= 3; ++k)
        sim.slots[k].body = world::Body::spawn(*sim.world, {static_cast<float>(k) * 2.0f, 1.0f, -40.0f}, 0.0f);
    return sim;
}

TEST(NetInputs, DeadSlotsLeaveTheirMountsAndEachMountedSlotTicksItsFirstGun) {
    Sim sim = mounted_match();
    sim.drones.mounted_guns = {mount(2), mount(2), mount(1), mount(1)};
    sim.slot_dead[2] = 1;
    std::array<SlotInput, SLOT_COUNT> inputs{};
    inputs[1].analog[2] = 0.5f;
    ::testing::internal::CaptureStderr();
    step_remote_slots(sim, inputs);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[gunimp] slot 2 died on a mount\n");
    EXPECT_EQ(sim.drones.mounted_guns[0].in_use, 0);
    EXPECT_EQ(sim.drones.mounted_guns[1].in_use, 0);
    EXPECT_EQ(sim.slot_mounted[2], 0);  // freed before the guns ran
    EXPECT_EQ(sim.slot_mounted[1], 1);
    EXPECT_EQ(sim.drones.mounted_guns[2].yaw_goal, 0.5f);
    EXPECT_EQ(sim.drones.mounted_guns[3].yaw_goal, 0.0f);  // a second mount of the slot does not tick
    EXPECT_TRUE(sim.other_slots_stepped);
}

TEST(NetInputs, TheLinesOfLeavingAndFiring) {
    struct Row {
        std::uint32_t frame;
        bool fire, exit;
        const char* line;
    };
    const Row rows[] = {
        {60, true, false, "[gunimp] slot 1 firing (frame 60, heat 2)\n"},
        {61, true, false, ""},
        {60, false, false, ""},
        {61, false, true, "[gunimp] slot 1 dismounted (frame 61)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Sim sim = mounted_match();
        sim.drones.mounted_guns = {mount(1)};
        sim.drones.frame = row.frame;
        std::array<SlotInput, SLOT_COUNT> inputs{};
        inputs[1].buttons[7] = row.fire ? 1 : 0;
        inputs[1].flags[1] = row.exit ? 1 : 0;
        ::testing::internal::CaptureStderr();
        step_remote_slots(sim, inputs);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.line);
    }
}

// What the slots' guns and bodies draw comes from the stream every machine
// shares: the machine's own generator is the same after the tick.
TEST(NetInputs, TheSlotsGunsDrawFromTheSharedStreamOnly) {
    constexpr Rng STREAM{0, 0x1234567, 0x89ABCDE};
    Sim sim = test::slot_bodies::bodies_sim();
    test::slot_bodies::stand(sim, 3, {2, 1, 2});
    ai::MountedGun hot = mount(3);
    hot.overheated = 1;  // smokes every sixth tick while hot: seven draws
    hot.heat = 100.0f;
    sim.drones.mounted_guns = {hot};
    const Rng own = Rng::for_level(5);
    sim.drones.rng = own;
    sim.player.replay_stream.parked = STREAM;
    for (int t = 0; t < 12; ++t) {
        sim.remote_inputs.emplace();
        TickInput local;
        step_tick(sim, {}, local, 0, 0, 0);
    }
    EXPECT_EQ(sim.drones.rng, own);
    EXPECT_NE(sim.player.replay_stream.parked, std::optional<Rng>(STREAM));
}

// Two machines step the same random rows with mounted slots: their state
// agrees every tick, and the end state is the one frozen here.
TEST(NetInputs, TwoMachinesSteppingTheSameRowsStayInLockstep) {
    constexpr Rng STREAM{0, 0x1234567, 0x89ABCDE};
    Sim a = mounted_match();
    Sim b = mounted_match();
    for (Sim* s : {&a, &b}) {
        s->drones.mounted_guns = {mount(1), mount(2)};
        s->player.replay_stream.parked = STREAM;
    }
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
    ::testing::internal::CaptureStderr();
    ComponentHashes last{};
    for (int t = 0; t < 2000; ++t) {
        std::array<SlotInput, SLOT_COUNT> row{};
        for (SlotInput& in : row) {
            in.analog = {axis(gen), axis(gen), axis(gen) * 0.05f, axis(gen) * 0.05f};
            in.buttons[7] = static_cast<std::uint8_t>(gen() % 4 == 0);
            in.buttons[2] = static_cast<std::uint8_t>(gen() % 30 == 0);
            in.flags[1] = static_cast<std::uint8_t>(gen() % 500 == 0);
        }
        for (Sim* s : {&a, &b}) {
            s->remote_inputs = row;
            TickInput local = to_tick_input(row[0]);
            const SlotButtons buttons = slot_buttons(row[0]);
            step_tick(*s, {}, local, buttons.use, buttons.second, buttons.exit);
        }
        last = net_component_hashes(a, 0);
        ASSERT_EQ(last, net_component_hashes(b, 0)) << t;
    }
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(last.combined(), 0x7834030D494226EAu) << std::hex << last.combined();
}

}  // namespace
}  // namespace gw::sim
