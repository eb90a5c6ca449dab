/*
 * Calls duel_aid on a small sim, a flat floor with a match of two humans, and checks where slot 1
 * is put, which way the bodies turn, what is printed and what is returned. Both tests are tables:
 * each row builds a new Duel, places bodies, sets the switches, calls duel_aid once and compares.
 * Duel lets them address a body by slot number, whichever slot is the local player's.
 */
#include "app/online/duel_aid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "game/mp/mp_state.hpp"
#include "game/sim/sim.hpp"
#include "game/world/body.hpp"
#include "support/game/mp/match_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::app {
namespace duel_aid_test {

using test::Facing;

// A floor at 0 from -100 to 100, and the given boxes.
std::unique_ptr<world::World> floor_with(const std::vector<test::Triangles>& extra) {
    test::LevelFixture f;
    f.add_part(1, "duel floor");
    // The boxes are appended to the floor's triangles, so one placed object carries all the
    // geometry.
    test::Triangles geometry = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    for (const test::Triangles& t : extra) test::append(geometry, t);
    f.add_placed(0, f.add_object(0, test::MapObject{"FLOOR", 1, 0, geometry}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    // A function that returns a value cannot use ASSERT; GoogleTest reports the exception as a
    // failure of the running test.
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

struct Duel {
    sim::Sim sim;
    explicit Duel(std::unique_ptr<world::World> world, std::uint64_t local = 0) {
        sim.world = std::move(world);
        sim.mp = mp::MpState::create(test::MatchStartBuilder{}.humans(2).build());
        sim.mp->local_slot = local;
    }
    // The local player's body is kept in local_slot and the others in slots. With local 1, body(1)
    // is local_slot.body and body(0) is slots[0].body. The reference lets put() replace the body.
    std::optional<world::Body>& body(std::uint64_t slot) {
        return slot == sim.mp->local_slot ? sim.local_slot.body : sim.slots[slot].body;
    }
    void put(std::uint64_t slot, Vec3 at, float heading = 0.0f) { body(slot) = world::Body::spawn(*sim.world, at, heading); }
};

TEST(DuelAid, PlacesSlotOneAtTheFirstClearSpotAroundSlotZero) {
    // The angle of the next spot tried when straight ahead, +z, is blocked. At distance 5 that
    // spot is about (1.91, 4.62), and the line to it passes z = 3 at x = 1.24, beyond the box's
    // edge at x = 1.
    const float eighth = std::numbers::pi_v<float> / 8.0f;
    struct Row {
        const char* name;
        std::vector<test::Triangles> boxes;
        std::uint64_t local;
        std::optional<std::string> distance;
        bool slot_one_present;
        std::optional<Vec3> want;  // none: slot 1 stays where it was
        // When empty, a row with a wanted spot leaves the output unchecked, and a row without one
        // requires that nothing is printed.
        std::string line;
    };
    const Row rows[] = {
        {"open floor", {}, 0, "5", true, Vec3{0.0f, 1.1f, 5.0f},
         "[net] duel aid: slot 1 placed 5 from slot 0 at [0.0, 1.1, 5.0]\n"},
        {"a wall straight ahead", {test::box({-1, 0, 3}, {1, 3, 4}, Facing::Outside)}, 0, "5", true,
         Vec3{5.0f * std::sin(eighth), 1.1f, 5.0f * std::cos(eighth)}, ""},
        {"the local player is slot 1", {}, 1, "2.5", true, Vec3{0.0f, 1.1f, 2.5f},
         "[net] duel aid: slot 1 placed 2.5 from slot 0 at [0.0, 1.1, 2.5]\n"},
        {"walled in", {test::box({-2, 0, -2}, {2, 4, 2}, Facing::Inside)}, 0, "5", true, std::nullopt,
         "[net] duel aid: no clear spot 5 from slot 0\n"},
        {"not a number", {}, 0, "five", true, std::nullopt, ""},
        {"no switch", {}, 0, std::nullopt, true, std::nullopt, ""},
        {"no slot 1", {}, 0, "5", false, std::nullopt, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Duel duel(floor_with(r.boxes), r.local);
        duel.put(0, {0, 1.1f, 0});
        const Vec3 before{40, 1.1f, 40};
        // The heading of 1 tells a fresh body, whose heading is 0, from an old one that was merely
        // moved.
        if (r.slot_one_present) duel.put(1, before, 1.0f);
        DuelAidSwitches sw;
        sw.duel = r.distance;
        ::testing::internal::CaptureStderr();
        // The result follows face_other, which is not set here, so it is false even when slot 1 is
        // placed.
        EXPECT_FALSE(duel_aid(duel.sim, sw));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (!r.line.empty()) {
            EXPECT_EQ(printed, r.line);
        }
        if (!r.slot_one_present) {
            EXPECT_FALSE(duel.body(1).has_value());
            EXPECT_EQ(printed, "");
            continue;
        }
        const Vec3 at = duel.body(1)->position;
        if (!r.want) {
            EXPECT_FLOAT_EQ(at.x, before.x);
            EXPECT_FLOAT_EQ(at.z, before.z);
            // The score entry is marked present, with its position filled in, only when slot 1 is
            // placed.
            EXPECT_EQ(duel.sim.mp->scores[1].present, 0u);
            if (r.line.empty()) {
                EXPECT_EQ(printed, "");
            }
            continue;
        }
        EXPECT_NEAR(at.x, r.want->x, 1e-4f);
        EXPECT_NEAR(at.y, r.want->y, 1e-4f);
        EXPECT_NEAR(at.z, r.want->z, 1e-4f);
        EXPECT_FLOAT_EQ(duel.body(1)->heading, 0.0f);  // a fresh body
        EXPECT_EQ(duel.sim.mp->scores[1].present, 1u);
        EXPECT_FLOAT_EQ(duel.sim.mp->scores[1].pos.z, at.z);
    }
}

TEST(DuelAid, PlayersFaceTheNearestOtherAndTurnByTheirSwitches) {
    const float pi = std::numbers::pi_v<float>;
    struct Row {
        const char* name;
        bool face_other;
        std::optional<std::string> turn1, turn;
        float want_local, want_one, want_two;
        float want_local_pitch;
    };
    // In the first row slots 0 and 1 are 5 apart and face each other, 0 and pi. Slot 2 is 10 from
    // slot 0 and about 11.2 from slot 1, so it faces slot 0 along -x, -pi/2. Turns are added to
    // the heading: 0.2 + 0.5 = 0.7. In the list, "0:0.25:0.5" turns slot 0 to 0.35 with pitch 0.5
    // and "2:1" turns slot 2 to 1.3. The other four entries are skipped, so slot 1 stays at 0.2.
    const Row rows[] = {
        {"face each other", true, std::nullopt, std::nullopt, 0.0f, pi, -pi / 2.0f, 0.0f},
        {"slot 1 turned", false, "0.5", std::nullopt, 0.1f, 0.7f, 0.3f, 0.0f},
        {"per-slot turns, bad entries skipped", false, std::nullopt, "0:0.25:0.5,2:1,x:1,20:1,1:2:3:4,1:", 0.35f,
         0.2f, 1.3f, 0.5f},
        {"unparsable turn", false, "half", std::nullopt, 0.1f, 0.2f, 0.3f, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Duel duel(floor_with({}));
        duel.put(0, {0, 1.1f, 0}, 0.1f);
        duel.put(1, {0, 1.1f, 5}, 0.2f);
        duel.put(2, {10, 1.1f, 0}, 0.3f);
        DuelAidSwitches sw;
        sw.face_other = r.face_other;
        sw.face_turn1 = r.turn1;
        sw.face_turn = r.turn;
        EXPECT_EQ(duel_aid(duel.sim, sw), r.face_other);
        EXPECT_NEAR(duel.body(0)->heading, r.want_local, 1e-5f);
        EXPECT_NEAR(duel.body(1)->heading, r.want_one, 1e-5f);
        EXPECT_NEAR(duel.body(2)->heading, r.want_two, 1e-5f);
        EXPECT_FLOAT_EQ(duel.body(0)->pitch, r.want_local_pitch);
    }
}

}  // namespace duel_aid_test
}  // namespace gw::app
