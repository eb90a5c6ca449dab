/*
 * Checks how a monitor picks a camera of its own group, shows it, moves on to the next and
 * switches off. A level with one placement is built into Monitors; use_monitor and next_camera
 * then choose from a read-only span of cameras, while step takes the same cameras writable, marks
 * the shown one as watched and sets its channel. The monitor refers to its camera by index, so
 * successive calls must get the same list in the same order. The last test follows the same path
 * with PathRotator in place of MonitorCamera.
 */
#include "game/objects/monitors.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/path_objects.hpp"
#include "support/game/objects/prop_kit.hpp"

namespace gw::objects {
namespace {

MonitorCamera camera(std::uint8_t group, std::uint16_t channel, std::uint16_t state = 0, std::uint8_t is_camera = 1) {
    return {channel, is_camera, 0, group, state};
}

// The box is deliberately lopsided in y: its middle is (0, 1, 0), so a placement at (4, 0, 0) must
// give the centre (4, 1, 0). A build that took the bare placement position would give y = 0.
Monitors one_monitor(std::uint8_t group) {
    test::PropSpec s{test::kind::MONITOR, {{0, group}, {1, 1}}, {4, 0, 0}};
    const Level level = test::object_level({test::boxed_entity({-1, -1, -1}, {1, 3, 1})}, {test::object_placement(s)});
    return Monitors::build(level);
}

TEST(Monitors, BuildFromTheMonitorPlacements) {
    const Monitors m = one_monitor(5);
    ASSERT_EQ(m.list.size(), 1u);
    EXPECT_EQ(m.list[0].group, 5);
    EXPECT_EQ(m.list[0].enabled, 0.0f);
    EXPECT_NEAR(m.list[0].centre.x, 4, 1e-5);
    EXPECT_NEAR(m.list[0].centre.y, 1, 1e-5);
    EXPECT_NEAR(m.list[0].centre.z, 0, 1e-5);
    EXPECT_FALSE(m.list[0].camera);
    // With neither properties nor an entity behind it, the placement yields no monitor rather than
    // one with default values.
    test::PropSpec s{test::kind::MONITOR, {}, {}};
    EXPECT_TRUE(Monitors::build(test::object_level({}, {test::object_placement(s)}, false)).list.empty());
}

// A script of operations: 'u' use, 'n' next camera, 's' step, 'x' break camera
// the camera the row names; after each, the monitor's camera (-1 for none), state and the result.
TEST(Monitors, SequencesOfUseNextAndSteps) {
    struct Op {
        char op;
        int camera;
        std::uint8_t state;
        bool result;
    };
    struct Row {
        const char* name;
        std::vector<MonitorCamera> cameras;
        std::vector<Op> ops;
    };
    // Cameras 1 and 3 belong to group 5; camera 0 is of another group, camera
    // 2 is no security camera.
    const std::vector<MonitorCamera> two{camera(4, 10), camera(5, 11), camera(5, 12, 0, 0), camera(5, 13)};
    // All three belong to the monitor's group and work, so only a break during the script can make
    // the search skip one.
    const std::vector<MonitorCamera> three{camera(5, 10), camera(5, 11), camera(5, 12)};
    // Switching off sets state 9, and each step lowers it until 4; the step after 4 goes straight
    // to 0. That makes six steps in which use is refused, and only at 0 can the monitor be used
    // again.
    const Row rows[] = {
        {"no working camera", {camera(4, 10), camera(5, 11, 3)}, {{'u', -1, 0, false}, {'n', -1, 0, false}}},
        {"use, use, use, rest, idle",
         two,
         {{'u', 1, 2, true},
          {'u', 3, 2, true},
          {'u', -1, 9, true},
          {'u', -1, 9, false},
          {'s', -1, 8, false},
          {'s', -1, 7, false},
          {'s', -1, 6, false},
          {'s', -1, 5, false},
          {'s', -1, 4, false},
          {'u', -1, 4, false},
          {'s', -1, 0, false},
          {'u', 1, 2, true}}},
        {"next camera only while showing", two, {{'n', -1, 0, false}, {'u', 1, 2, true}, {'n', 3, 2, true}}},
        {"the shown camera breaks: search past it",
         three,
         {{'u', 0, 2, true}, {'n', 1, 2, true}, {'n', 2, 2, true}, {'x', 2, 2, false}, {'s', 0, 2, false}}},
        {"the shown camera breaks: the next one after it",
         three,
         {{'u', 0, 2, true}, {'n', 1, 2, true}, {'x', 1, 2, false}, {'s', 2, 2, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Monitors m = one_monitor(5);
        std::vector<MonitorCamera> cams = row.cameras;
        Channels ch;
        for (std::size_t i = 0; i < row.ops.size(); ++i) {
            const Op& op = row.ops[i];
            bool result = false;
            const std::span<const MonitorCamera> view(cams);
            switch (op.op) {
                case 'u': result = m.use_monitor(0, view); break;
                case 'n': result = m.next_camera(0, view); break;
                case 's': m.step(std::span<MonitorCamera>(cams), ch, 1); break;
                // A break changes only the camera, so the monitor still shows it until the next
                // step notices. The row's camera number is both the one broken here and the one
                // expected below, so a script can break only the shown camera.
                case 'x': cams[static_cast<std::size_t>(op.camera)].state = CAMERA_OFF; break;
            }
            const int shown = m.list[0].camera ? static_cast<int>(*m.list[0].camera) : -1;
            EXPECT_EQ(shown, op.camera) << "op " << i;
            EXPECT_EQ(m.list[0].state, op.state) << "op " << i;
            EXPECT_EQ(result, op.result) << "op " << i;
        }
    }
}

TEST(Monitors, TheShownCamerasChannelIsSetOnEveryStep) {
    Monitors m = one_monitor(5);
    std::vector<MonitorCamera> cams{camera(5, 40), camera(5, 41)};
    Channels ch;
    ASSERT_TRUE(m.use_monitor(0, std::span<const MonitorCamera>(cams)));
    EXPECT_EQ(m.active(), (std::optional<MonitorView>{MonitorView{0, 0}}));
    for (int i = 0; i < 3; ++i) {
        // Cleared by hand before each step, so a channel set just once, when the camera was
        // chosen, would fail on the first pass.
        ch.values[40] = 0;
        m.step(std::span<MonitorCamera>(cams), ch, 1);
        EXPECT_TRUE(ch.is_set(40)) << i;
        EXPECT_EQ(cams[0].watched, 1);
    }
    // Breaking the last working camera switches the monitor off.
    cams[0].state = CAMERA_OFF;
    cams[1].state = CAMERA_OFF;
    m.step(std::span<MonitorCamera>(cams), ch, 1);
    // The step that finds no camera leaves the full 9; it does not also count down to 8.
    EXPECT_EQ(m.list[0].state, 9);
    EXPECT_FALSE(m.active());
    // The list holds one monitor, so index 1 is out of range and must be refused.
    EXPECT_FALSE(m.use_monitor(1, std::span<const MonitorCamera>(cams)));
}

TEST(Monitors, CycleThePathRotatorsOfTheirGroup) {
    Monitors m = one_monitor(5);
    std::vector<PathRotator> rotators(3);
    for (std::size_t i = 0; i < rotators.size(); ++i) {
        rotators[i].is_camera = true;
        rotators[i].group = 5;
        rotators[i].channel = static_cast<std::uint16_t>(30 + i);
    }
    // Rotator 0 is moved to another group, so the first match is rotator 1 with channel 31, and
    // after that one goes off, rotator 2 with channel 32. The second step both switches and sets
    // the new channel.
    rotators[0].group = 6;
    Channels ch;
    ASSERT_TRUE(m.use_monitor(0, std::span<const PathRotator>(rotators)));
    m.step(std::span<PathRotator>(rotators), ch, 1);
    EXPECT_EQ(m.list[0].camera, 1u);
    EXPECT_TRUE(ch.is_set(31));
    EXPECT_TRUE(rotators[1].watched);
    rotators[1].state = RotatorState::Off;
    m.step(std::span<PathRotator>(rotators), ch, 1);
    EXPECT_EQ(m.list[0].camera, 2u);
    EXPECT_TRUE(ch.is_set(32));
}

}  // namespace
}  // namespace gw::objects
