/*
 * Checks the objects that take part in the per-tick control pass: how they are gathered and
 * ordered, when their sparks fly, and what sounds their steps give. The lists are filled by hand
 * in a Drones, and the step functions take an index into one of them. Results come back through
 * the Drones and through the noise and body sound vectors that the caller passes in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/tick/control_list.hpp"
#include "game/objects/drones.hpp"
#include "support/game/ai/guard_worlds.hpp"

namespace gw::ai {
namespace {

TEST(ControlObjects, GathersHeadsDoorsRotatorsAndBodiesInKindOrderWithWholeListIndices) {
    objects::Drones d;
    d.searchlights.lights.resize(3);
    d.searchlights.lights[0].role = objects::SEARCHLIGHT_SPOT;
    d.searchlights.lights[1].role = objects::SEARCHLIGHT_HEAD;
    d.searchlights.lights[1].placement = 40;
    d.searchlights.lights[2].role = objects::SEARCHLIGHT_YOKE;
    d.doors.doors.resize(2);
    d.doors.doors[0].placement = 41;
    d.doors.doors[1].placement = 7;
    d.path_rotators.rotators.resize(1);
    d.path_rotators.rotators[0].placement = 41;
    d.rigid_bodies.bodies.resize(1);
    d.rigid_bodies.bodies[0].placement_index = 0xFFFF;
    std::vector<ControlEntry> list;
    gather_object_entries(d, list);
    // An entry is placement, kind and index in the full list: the head is light 1 and keeps index
    // 1 although the spot before it is skipped. Sorting then puts the highest placement first, so
    // 0xFFFF leads, and the two entries with 41 stay in kind order, 4 before 6.
    EXPECT_EQ(list, (std::vector<ControlEntry>{{40, 3, 1}, {41, 4, 0}, {7, 4, 1}, {41, 6, 0}, {0xFFFF, 7, 0}}));
    sort_control_list(list);
    EXPECT_EQ(list, (std::vector<ControlEntry>{{0xFFFF, 7, 0}, {41, 4, 0}, {41, 6, 0}, {40, 3, 1}, {7, 4, 1}}));
}

TEST(ControlObjects, SparksOnEverySeventhTickOfTheirPhaseWhileTheBeamHits) {
    const Vec3 p{1.0f, 2.0f, 3.0f};
    std::vector<std::uint32_t> frames;
    for (std::uint32_t f = 0; f < 20; ++f)
        if (!spark_points(std::vector<SparkSource>{{1, 2, 1, 5, p}}, f).empty()) frames.push_back(f);
    // Sparks come when frame plus phase divides by 7; with phase 5 that is at 2, 9 and 16. The sum
    // is 32-bit: 0xFFFFFFFF + 1 wraps to 0 and sparks, whereas 2^32 unwrapped would leave a
    // remainder of 4.
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{2, 9, 16}));
    struct Row {
        const char* name;
        SparkSource s;
        std::uint32_t frame;
        bool sparks;
    };
    const Row rows[] = {
        {"the sum wraps", {1, 2, 1, 0xFFFFFFFFu, p}, 1, true},
        {"not wrapped it would be 2^32", {1, 2, 1, 0xFFFFFFFFu, p}, 2, false},
        {"off", {2, 2, 1, 0, p}, 0, false},
        {"no beam hit", {1, 1, 1, 0, p}, 0, false},
        {"hit point not valid", {1, 2, 0, 0, p}, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(spark_points(std::vector<SparkSource>{r.s}, r.frame).size(), r.sparks ? 1u : 0u);
    }
}

TEST(ControlObjects, DoorSoundsArePlayedAndHeardAndRotatorNotesOnlyHeard) {
    const std::unique_ptr<world::World> world = test::walled_world();
    ASSERT_TRUE(world);
    const std::vector<SoundRow> table(400, SoundRow{0, 1.0f, 2.0f, 3.0f, 0, 0});
    for (const bool with_table : {true, false}) {
        SCOPED_TRACE(with_table);
        objects::Drones d;
        objects::Door door;
        door.kind = 1;
        door.ch_open = 5;
        door.snd_open = 300;
        door.pos = {4.0f, 0.0f, 4.0f};
        d.doors.doors.push_back(door);
        d.channels.set(5, 1, 0);
        d.path_rotators.rotators.resize(1);
        d.path_rotators.rotators[0].disable_channel = 6;
        d.channels.set(6, 1, 0);
        d.path_rotators.sound_notes.push_back({301, {1.0f, 1.0f, 1.0f}});
        const ObjectStepInputs in{world.get(), with_table ? &table : nullptr, {}, {}, {}, {}, true, 10};
        std::vector<Noise> noises;
        std::vector<RigidBodySound> body_sounds;
        ObjectStepOutputs out{noises, body_sounds};
        step_door(d, 0, in, out);
        step_path_object(d, 0, in, out);
        EXPECT_TRUE(d.path_rotators.rotators[0].view_off);
        // The notes are cleared and the door sound is requested with or without a sound table; the
        // table decides whether noises are added. Note 301 does not appear among the requests, and
        // its level of 3 is the fourth value of its table row.
        EXPECT_TRUE(d.path_rotators.sound_notes.empty());
        ASSERT_EQ(d.sound_events.requests.size(), 1u);
        EXPECT_EQ(d.sound_events.requests[0].id, 300u);
        if (with_table) {
            ASSERT_EQ(noises.size(), 2u);
            EXPECT_EQ(noises[0].sound, 300u);
            EXPECT_EQ(noises[0].position, (Vec3{4.0f, 0.0f, 4.0f}));
            EXPECT_EQ(noises[1].sound, 301u);
            EXPECT_EQ(noises[1].level, 3.0f);
        } else {
            EXPECT_TRUE(noises.empty());
        }
        // Indices past the lists step nothing.
        step_door(d, 1, in, out);
        step_path_object(d, 1, in, out);
        step_rigid_body(d, 0, in, out);
    }
}

}  // namespace
}  // namespace gw::ai
