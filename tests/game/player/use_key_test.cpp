// The use key: one action per press, the ladder press that ends there, the
// usable doors within reach requested nearest first with a line each, the
// nearest fixed gun and its mounted flag, and the use ray cast only in a cel.
#include "game/player/use_key.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "game/player/player_tick.hpp"
#include "game/sim/sim.hpp"
#include "game/world/cel_graph.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::player {
namespace {

// The default view runs along +z, the axis on which reference() steps out from the eye, so a
// target set at reference() lies straight ahead of a press.
constexpr Vec3 FORWARD{0.0f, 0.0f, 1.0f};

// A door of the use key at `at` (its origin and its sphere), usable or not.
objects::Door use_door(Vec3 at, bool usable, std::uint16_t channel) {
    objects::Door d;
    // The rotation is the identity and the position stands in the last row, so the door's origin
    // and its sphere centre are the same point.
    d.transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}}};
    d.sph_pos = at;
    d.sph_r = 0.5f;
    d.use_pick = 0;
    d.flags = usable ? objects::DOOR_USE_KEY_BIT : 0;
    d.ch_open = channel;
    // The placement follows from the channel, so channel 12 gives placement 112, the number the
    // log line is checked for below.
    d.placement = 100u + channel;
    return d;
}

struct UseKeyTest : testing::Test {
    // The sim lives as long as one test, and so does the held state of the key. Tests that run
    // several rows build a new one or clear use_held, because a second press(1) in a row would
    // count as a key still held.
    std::unique_ptr<sim::Sim> s = test::PlayerSimBuilder{}.build();

    // The point the use key reaches from: a metre in front of the eye.
    Vec3 reference() const {
        // The eye is read from the slot at each call, so a test that builds a new sim has to ask
        // for the point again.
        const SlotPoints p = local_slot_points(s->local_slot);
        return {p.eye.x, p.eye.y, p.eye.z + 1.0f};
    }

    // One step of the use key with `use`; what it printed.
    std::string press(std::uint8_t use, Vec3 view = FORWARD) {
        // The parts are made anew from the same sim for each step, so what one step changes is
        // there for the next.
        PlayerSim parts = sim::player_sim(*s);
        PlayerInputs in;
        in.view = view;
        in.use = use;
        // The capture has to start before the step and be collected after it; googletest allows
        // one stderr capture at a time.
        testing::internal::CaptureStderr();
        use_key_step(parts, PlayerContext{}, in);
        return testing::internal::GetCapturedStderr();
    }
};

// Returns the door indices in the order they were printed, so a test can check both which doors
// were requested and in what order.
std::vector<std::size_t> door_lines(const std::string& log) {
    std::vector<std::size_t> doors;
    // The searched prefix is 13 characters long, so the substring below starts at the index, and
    // stoul stops at the first character that is not a digit.
    for (std::size_t at = log.find("[door] door #"); at != std::string::npos; at = log.find("[door] door #", at + 1))
        doors.push_back(std::stoul(log.substr(at + 13)));
    return doors;
}

// Each row also puts a usable door and a free gun at the reach point, so a press that goes past
// the ladder has visible work to do.
TEST_F(UseKeyTest, LadderPressMountsAndEndsThere) {
    struct Row {
        const char* name;
        std::uint8_t notice;
        float ladder_distance;  // along x from the floor point
        bool mounted;
    };
    const Row rows[] = {
        {"at a ladder with the ladder notice", 6, 1.0f, true},
        {"without the notice", 2, 1.0f, false},
        {"ladder 31.7 away: 1004.9 squared", 6, 31.7f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new sim per row drops the held key and the posture left by the row before.
        s = test::PlayerSimBuilder{}.build();
        s->local_slot.notice = r.notice;
        const Vec3 floor = local_slot_points(s->local_slot).floor;
        s->drones.ladders = {HeadingSegment{0, {floor.x + r.ladder_distance, floor.y, floor.z}, 1.0f, 2.0f, 0}};
        s->drones.doors.doors = {use_door(reference(), true, 5)};
        s->drones.fixed_guns = {{7, 0, 3}};
        s->drones.fixed_gun_targets = {{reference(), 1.0f}};
        const std::string log = press(1);
        // Posture 7 is the mark of a player on the ladder; comparing two bools lets one line check
        // both outcomes.
        EXPECT_EQ(local_slot_points(s->local_slot).posture == 7, r.mounted);
        // A press that mounts the ladder does nothing else.
        EXPECT_EQ(door_lines(log).size(), r.mounted ? 0u : 1u) << log;
        // Without a ladder the same press mounts the gun and also requests the door, so neither of
        // these two shuts the other out.
        EXPECT_EQ(s->drones.fixed_guns[0].mounted, r.mounted ? 0 : 1);
        EXPECT_EQ(s->drones.channels.value(5), r.mounted ? 0 : 1);
    }
}

// Only steps 0 and 4 go from released to pressed, so only they print a line. The door is the same
// both times, so a second press requests it again.
TEST_F(UseKeyTest, HeldKeyActsOncePerPress) {
    s->drones.doors.doors = {use_door(reference(), true, 5)};
    const std::uint8_t inputs[] = {1, 1, 1, 0, 1, 1};
    const std::size_t lines[] = {1, 0, 0, 0, 1, 0};
    for (std::size_t t = 0; t < std::size(inputs); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(door_lines(press(inputs[t])).size(), lines[t]);
        // The held mark follows the input on every step, including those where nothing is done.
        EXPECT_EQ(s->player.use_held, inputs[t] != 0);
    }
}

// The usable doors lie 0.2, 0.6 and 0.6 from the reach point, which gives the order 1, 0, 4. Door
// 2 lies exactly on the point and is still left out, since its flag is clear.
TEST_F(UseKeyTest, EveryUsableDoorWithinReachIsRequestedNearestFirst) {
    const Vec3 r = reference();
    s->drones.doors.doors = {
        use_door({r.x + 0.6f, r.y, r.z}, true, 11),  // farther
        use_door({r.x, r.y, r.z + 0.2f}, true, 12),  // nearer
        use_door({r.x, r.y, r.z}, false, 13),        // not usable
        use_door({r.x + 3.0f, r.y, r.z}, true, 14),  // out of reach
        use_door({r.x - 0.6f, r.y, r.z}, true, 15),  // as far as the first: after it
    };
    // No door here uses channel 200; it is set beforehand so that a press losing the other
    // channels would show.
    s->drones.channels.set(200, 9, 1);
    const std::string log = press(1);
    EXPECT_EQ(door_lines(log), (std::vector<std::size_t>{1, 0, 4})) << log;
    EXPECT_NE(log.find("\t[door] door #1 (placement 112) activated by the use key\n"), std::string::npos);
    // Channels 13 and 14 belong to the unusable and the distant door and must stay at 0.
    for (const auto& [channel, value] :
         std::initializer_list<std::pair<std::uint16_t, std::uint8_t>>{{11, 1}, {12, 1}, {13, 0}, {14, 0}, {15, 1}})
        EXPECT_EQ(s->drones.channels.value(channel), value) << channel;
    // The channel block went back whole.
    EXPECT_EQ(s->drones.channels.value(200), 9);
    EXPECT_EQ(s->drones.doors.doors[1].state, objects::DOOR_OPENING);
}

// Covers the choice among several guns, the two fields the mount writes, the weapon switch and the
// log line.
TEST_F(UseKeyTest, NearestFixedGunIsMounted) {
    struct Row {
        const char* name;
        std::vector<float> offsets;  // of each use target along x from the reference point
        std::vector<std::uint8_t> mounted;
        std::optional<std::size_t> winner;
    };
    // Every target has radius 1.0, so offsets of 1.5 and -2.0 reach none. Only the value 1 counts
    // as mounted: a gun holding 2 can still win and is then set to 1.
    const Row rows[] = {
        {"nearest", {0.5f, 0.3f, 0.4f}, {0, 0, 0}, 1},
        {"first of equal", {0.3f, -0.3f}, {0, 0}, 0},
        {"a mounted gun is passed by", {0.1f, 0.4f}, {1, 0}, 1},
        {"another mounted value is not mounted", {0.1f, 0.4f}, {2, 0}, 0},
        {"outside every radius", {1.5f, -2.0f}, {0, 0}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        s = test::PlayerSimBuilder{}.build();
        const Vec3 ref = reference();
        // Gun i and target i belong together by index, so both lists are emptied and refilled in
        // step.
        s->drones.fixed_guns.clear();
        s->drones.fixed_gun_targets.clear();
        for (std::size_t i = 0; i < r.offsets.size(); ++i) {
            // The flags start at a nonzero value so the test can tell the gun whose flags are
            // cleared from those left alone.
            s->drones.fixed_guns.push_back({40 + i, r.mounted[i], 0x5A});
            s->drones.fixed_gun_targets.push_back({{ref.x + r.offsets[i], ref.y, ref.z}, 1.0f});
        }
        const std::string log = press(1);
        for (std::size_t i = 0; i < r.offsets.size(); ++i) {
            const ai::FixedGun& g = s->drones.fixed_guns[i];
            // An empty optional equals no index, so in the row without a winner every gun takes
            // the unchanged branch.
            if (r.winner == i) {
                EXPECT_EQ(g.mounted, 1);
                EXPECT_EQ(g.flags, 0);
            } else {
                EXPECT_EQ(g.mounted, r.mounted[i]) << i;
                EXPECT_EQ(g.flags, 0x5A) << i;
            }
        }
        // Mounting a gun puts the hand in place of the pistol; a press that mounts none leaves the
        // pistol.
        EXPECT_EQ(s->player.weapon.current, r.winner ? test::arms::HAND : test::arms::PISTOL);
        if (r.winner)
            EXPECT_EQ(log, fmt::format("\n[fixedgun] #{} (placement {}) mounted\n", *r.winner, 40 + *r.winner));
        else
            EXPECT_EQ(log, "");
    }
}

// The limit is on the squared distance and is strict: 30 * 30 + 10 * 10 = 1000 is refused. The
// other two tie at 9, and the lower index wins.
TEST(NearestLadder, NearerThan1000FirstOfEqual) {
    const std::vector<HeadingSegment> ladders{
        {0, {30.0f, 0.0f, 10.0f}, 0.0f, 1.0f, 0},  // 1000 exactly: too far
        {0, {0.0f, 3.0f, 0.0f}, 0.0f, 1.0f, 0},
        {0, {0.0f, -3.0f, 0.0f}, 0.0f, 1.0f, 0},
    };
    EXPECT_EQ(nearest_ladder(ladders, {}), 1u);
    EXPECT_EQ(nearest_ladder(std::span(ladders).first(1), {}), std::nullopt);
    EXPECT_EQ(nearest_ladder({}, {}), std::nullopt);
}

TEST_F(UseKeyTest, UseRayMeetsCharactersOnlyInsideACel) {
    const Vec3 r = reference();
    objects::CharacterInstance c;
    c.use_flags = objects::CharacterInstance::USABLE;
    objects::HitShape shape;
    shape.centre = r;
    shape.radius = 0.3f;
    c.hit_shapes = {shape};
    for (const bool in_cel : {false, true}) {
        SCOPED_TRACE(in_cel);
        // The actor is put back fresh each round, so a hit from one round cannot be taken for one
        // in the next.
        s->drones.nis_scripts.actors = {c};
        s->player.cel_boxes.clear();
        if (in_cel) s->player.cel_boxes = {CelBox{{-5, -5, -5}, {5, 5, 5}, 0}};
        // The press of the round before leaves the key held; without this reset the second press
        // would do nothing.
        s->player.use_held = false;
        press(1);
        EXPECT_EQ(s->drones.nis_scripts.actors[0].hit, in_cel ? 1 : 0);
        // Passed by for one press only.
        EXPECT_EQ(s->drones.nis_scripts.actors[0].use_flags, objects::CharacterInstance::USABLE);
    }
}

TEST(CelTransform, GraphCellsThatLocateAndCelBoxes) {
    world::CelGraph g;
    world::CelGraphCell locating;
    locating.box_min = {0, 0, 0};
    locating.box_max = {1, 1, 1};
    // Bit 18 is what lets a graph cell locate a point; the second cell differs from this one only
    // in its place and in lacking that bit.
    locating.flags = 1u << 18;
    world::CelGraphCell other = locating;
    other.box_min = {2, 0, 0};
    other.box_max = {3, 1, 1};
    other.flags = 0;
    g.cells = {locating, other};
    const std::vector<CelBox> boxes{{{4, 0, 0}, {5, 1, 1}, 0}};
    EXPECT_TRUE(cel_transform(&g, boxes, {0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(cel_transform(&g, boxes, {2.5f, 0.5f, 0.5f}));
    // This point lies in no graph cell, so the cel box alone has to answer.
    EXPECT_TRUE(cel_transform(&g, boxes, {4.5f, 0.5f, 0.5f}));
    // A null graph with no boxes is valid input and gives false.
    EXPECT_FALSE(cel_transform(nullptr, {}, {0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace gw::player
