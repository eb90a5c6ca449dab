/*
 * Builds searchlight parts from level placements and checks how they are grouped, switched, shot
 * at and swept. The build cases read the parts right after construction; the others step one head
 * through LampRun and read the results from the head and from the parts it links to. World, random
 * generator, channels, viewer and frame counter live in LampRun and carry over from tick to tick,
 * so the order of ticks and channel writes within a case matters. The free functions for sweep
 * limits, sweep angles and the spot's matrix are checked on their own with fixed numbers.
 */
#include "game/objects/searchlights.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "support/game/objects/searchlight_kit.hpp"

namespace gw::objects {
namespace {

using test::searchlight_placement;

// Positions of the parts in the list that searchlight_group yields, not role numbers. The two
// differ for the first pair: the head has role 1 but index 0, the yoke role 0 but index 1. From 2
// to 4 index and role agree, so SPOT, BEAM and GLARE also serve as slots in links.
constexpr std::size_t HEAD = 0, YOKE = 1, SPOT = 2, BEAM = 3, GLARE = 4;

// The generator comes in by reference, so a caller can count the draws the build made or keep
// drawing from where it stopped.
Searchlights build_lights(const std::vector<Placement>& placements, Rng& rng) {
    const Level level = test::searchlight_level(placements);
    return Searchlights::build(level.parts[0].placements, rng, level, 0);
}

// A head that runs on its own, with a floor below it.
struct LampRun {
    std::unique_ptr<world::World> world = test::floor_world();
    // Must stay declared above lights: members are initialised in declaration order, and the
    // constructor hands rng to build_lights while it initialises lights.
    Rng rng = Rng::for_level(0);
    Searchlights lights;
    Channels channels;
    SearchlightViewer viewer{{500, 0, 500}, {0, 2, 30}};
    std::uint32_t frame = 0;

    explicit LampRun(const std::vector<Placement>& placements) : lights(build_lights(placements, rng)) {}
    // Steps the head alone; the yoke, spot, beam and glare change only through the head's links.
    // The frame counter is raised before the call, so the first step sees frame 1. Channels and
    // viewer may be changed between ticks and take effect on the next one.
    std::vector<SearchlightSound> tick(std::span<const SearchlightShot> shots = {}) {
        return lights.step(HEAD, *world, viewer, channels, shots, ++frame);
    }
    const Searchlight& head() const { return lights.lights[HEAD]; }
    const Searchlight& part(std::size_t i) const { return lights.lights[i]; }
};

TEST(Searchlights, PicksPlacementsByTheMaskedKindWord) {
    struct Row {
        std::uint32_t kind_word;
        bool picked;
    };
    // Bits 0x0100 and 0x4000 are ignored when the kind is compared, while 0x2000 and 0x8000 still
    // count: 0x40DE is picked and 0x80DE is not.
    const Row rows[] = {{0xDE, true}, {0x01DE, true}, {0x40DE, true}, {0x20DE, false}, {0x80DE, false}, {0xDF, false}};
    std::vector<Placement> placements;
    std::vector<std::uint64_t> expected;
    for (const Row& row : rows) {
        // Read before the push, so the size is the index this row is about to get.
        if (row.picked) expected.push_back(placements.size());
        placements.push_back(searchlight_placement({.kind_word = row.kind_word}));
    }
    EXPECT_EQ(searchlight_placement_indices(placements), expected);
}

TEST(Searchlights, GroupsPartsAroundTheirHeadAndDrawsOncePerPlacementAndOnceMorePerSpot) {
    Rng rng = Rng::for_level(0);
    const Searchlights s = build_lights(test::searchlight_group({0, 10, 0}, 40, 7), rng);
    // Five placements give five draws, and the single spot among them adds the sixth.
    EXPECT_EQ(rng.draws, 5u + 1u);
    const Searchlight& head = s.lights[HEAD];
    for (std::size_t role = 0; role < 5; ++role) {
        SCOPED_TRACE(role);
        // Swaps the first two numbers, because the yoke (role 0) is at index 1 and the head (role
        // 1) at index 0. The head's slot for its own role stays empty.
        const std::size_t index = role == 1 ? HEAD : role == 0 ? YOKE : role;
        if (role == 1)
            EXPECT_FALSE(head.links[role].has_value());
        else
            EXPECT_EQ(head.links[role], index);
    }
    // A head with an on channel hides every part but its yoke until it comes on.
    EXPECT_TRUE(s.lights[YOKE].visible);
    EXPECT_FALSE(s.lights[BEAM].visible);
    EXPECT_FALSE(s.lights[GLARE].visible);
    EXPECT_EQ(head.state, SEARCHLIGHT_OFF);
    const Searchlight& spot = s.lights[SPOT];
    EXPECT_EQ(spot.light_option, std::optional<std::uint16_t>(0));
    // A freshly built spot is parked 10000 units off along each axis while base_position keeps its
    // place: 0.5 - 10000 = -9999.5 and 10 - 10000 = -9990. The head has to project its beam before
    // the spot is anywhere useful.
    EXPECT_EQ(spot.position, (Vec3{-9999.5f, -9990, -10000}));
    EXPECT_EQ(spot.base_position, (Vec3{0.5f, 10, 0}));
    EXPECT_EQ(head.lamp_radius, test::LAMP_RADIUS);
    // A full sweep lasts 480 ticks, so a start time has to lie strictly below that.
    for (const Searchlight& r : s.lights) EXPECT_LT(r.sweep_time, 480.0f);
}

TEST(Searchlights, LinksOnlyPartsStrictlyWithinThreeUnitsAndNeverASpotPlacedBeforeItsHead) {
    Rng rng = Rng::for_level(0);
    const Searchlights s = build_lights(
        {
            searchlight_placement({.role = 2, .position = {0, 0, 1}}),  // spot before its head
            searchlight_placement({.role = 1, .position = {0, 0, 0}, .on = 5}),
            searchlight_placement({.role = 3, .position = {3, 0, 0}}),  // exactly 3 away
            searchlight_placement({.role = 7, .position = {0, 1, 0}}),  // no such role
            searchlight_placement({.role = 4, .position = {0, -1, 0}}),
            searchlight_placement({.role = 4, .position = {0, -2, 0}}),
        },
        rng);
    const Searchlight& head = s.lights[1];
    // The spot was placed only 1 unit from the head, well within reach, so it is the order that
    // keeps it out: it was built, and parked far away, before the head looked for parts.
    EXPECT_FALSE(head.links[SEARCHLIGHT_SPOT].has_value());
    EXPECT_FALSE(head.links[SEARCHLIGHT_BEAM].has_value());
    // Role 7 has no slot: not linked, and not hidden by the head's on channel.
    for (const auto& link : head.links) EXPECT_NE(link, std::optional<std::uint64_t>(3));
    EXPECT_EQ(s.lights[3].role, 7);
    EXPECT_FALSE(s.lights[3].visible);  // role 7 is not below 2
    // Parts built after their head each take the slot in turn: the last one keeps it.
    EXPECT_EQ(head.links[SEARCHLIGHT_GLARE], std::optional<std::uint64_t>(5));
}

TEST(Searchlights, APartWithARoleAboveFourNearAHeadIsNeitherLinkedNorHidden) {
    Rng rng = Rng::for_level(0);
    const Searchlights s = build_lights(
        {
            searchlight_placement({.role = 1, .position = {0, 0, 0}, .on = 5}),
            searchlight_placement({.role = 0, .position = {0, 1, 0}}),
            searchlight_placement({.role = 9, .position = {0, 1, 0}}),
        },
        rng);
    EXPECT_EQ(s.lights[0].links[0], std::optional<std::uint64_t>(1));
    // The part with role 9 is just 1 unit away, yet no other slot picks it up: a role without a
    // slot is dropped, not folded into a valid one.
    for (std::size_t k = 1; k < 5; ++k) EXPECT_FALSE(s.lights[0].links[k].has_value());
    // The same kind of group with the head placed last, so that the head has to search for parts
    // that already exist. The lambda gives it a generator of its own, unaffected by the draws of
    // the first build.
    Searchlights reversed = [] {
        Rng r = Rng::for_level(0);
        return build_lights({searchlight_placement({.role = 0, .position = {0, 1, 0}}),
                             searchlight_placement({.role = 9, .position = {0, 1, 0}}),
                             searchlight_placement({.role = 4, .position = {0, 1, 0}}),
                             searchlight_placement({.role = 4, .position = {0, 2, 0}}),
                             searchlight_placement({.role = 1, .position = {0, 0, 0}, .on = 5})},
                            r);
    }();
    const Searchlight& head = reversed.lights[4];
    EXPECT_EQ(head.links[0], std::optional<std::uint64_t>(0));
    // A head built after its parts visits them from the last: the earliest glare ends in the slot.
    EXPECT_EQ(head.links[SEARCHLIGHT_GLARE], std::optional<std::uint64_t>(2));
    for (std::size_t k = 1; k < 4; ++k) EXPECT_FALSE(head.links[k].has_value());
}

TEST(Searchlights, GroupsByDistanceWhateverTheOrderOfThePartsAlongX) {
    Rng rng = Rng::for_level(0);
    // Comparisons with NaN are false, so a part with such an x has no place in an ordering along x
    // and no distance below 3. It must neither be linked nor disturb the search for its
    // neighbours.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Floats are so coarse here that FAR + 3 rounds to FAR + 4. A range bound computed as x + 3
    // would therefore let in the beam that is really 4 away; the distance itself has to decide.
    constexpr float FAR = 16777216.0f;  // 2^24, where x steps by 2
    const Searchlights s = build_lights(
        {
            searchlight_placement({.role = 4, .position = {102.5f, 0, 0}}),
            searchlight_placement({.role = 4, .position = {98, 1, 0}}),
            searchlight_placement({.role = 3, .position = {103.5f, 0, 0}}),  // 3.5 away along x alone
            searchlight_placement({.role = 3, .position = {nan, 0, 0}}),
            searchlight_placement({.role = 1, .position = {100, 0, 0}, .on = 5}),
            searchlight_placement({.role = 3, .position = {97.5f, 0.5f, 0.5f}}),
            searchlight_placement({.role = 0, .position = {100, 0, 2.9f}}),
            searchlight_placement({.role = 1, .position = {FAR, 0, 0}}),
            searchlight_placement({.role = 4, .position = {FAR + 2, 0, 0}}),
            searchlight_placement({.role = 3, .position = {FAR + 4, 0, 0}}),
        },
        rng);
    const Searchlight& head = s.lights[4];
    // Both glares are in reach; visited from the last, the earlier one keeps the slot.
    EXPECT_EQ(head.links[SEARCHLIGHT_GLARE], std::optional<std::uint64_t>(0));
    // This glare is nearer than the one that keeps the slot, about 2.24 units against 2.5, so
    // order decides and not distance.
    EXPECT_FALSE(s.lights[1].visible);
    // The earlier beams do not qualify: one is 3.5 away and one has a NaN position. This one is at
    // (-2.5, 0.5, 0.5) from the head, about 2.6 units.
    EXPECT_EQ(head.links[SEARCHLIGHT_BEAM], std::optional<std::uint64_t>(5));
    EXPECT_EQ(head.links[SEARCHLIGHT_YOKE], std::optional<std::uint64_t>(6));
    EXPECT_FALSE(head.links[SEARCHLIGHT_SPOT].has_value());
    const Searchlight& far = s.lights[7];
    // FAR + 2 is exactly 2 away and in reach, while the beam at FAR + 4 must leave its slot empty.
    EXPECT_EQ(far.links[SEARCHLIGHT_GLARE], std::optional<std::uint64_t>(8));
    for (const std::uint8_t role : {SEARCHLIGHT_YOKE, SEARCHLIGHT_SPOT, SEARCHLIGHT_BEAM})
        EXPECT_FALSE(far.links[role].has_value()) << int{role};
}

TEST(Searchlights, BuildFromALevelReadFromItsBytes) {
    const auto level = Level::parse(test::searchlight_archive());
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const std::size_t primary = level->primary_part().value();
    Rng rng = Rng::for_level(0);
    const Searchlights s = Searchlights::build(level->parts[primary].placements, rng, *level, primary);
    // An assertion that stops the test, because the checks below index up to the seventh part.
    ASSERT_EQ(s.lights.size(), 7u);
    // Seven placements, two of them spots, make nine draws.
    EXPECT_EQ(rng.draws, 7u + 2u);
    EXPECT_EQ(s.lights[HEAD].links[SEARCHLIGHT_SPOT], std::optional<std::uint64_t>(SPOT));
    EXPECT_EQ(s.lights[HEAD].alarm_channel, 40);
    EXPECT_EQ(s.lights[HEAD].lamp_radius, test::LAMP_RADIUS);
    // The second head's spot came first and had moved away.
    EXPECT_FALSE(s.lights[6].links[SEARCHLIGHT_SPOT].has_value());
    EXPECT_EQ(s.lights[6].state, SEARCHLIGHT_OFF);
    EXPECT_EQ(s.lights[6].on_channel, 7);
}

TEST(Searchlights, AnOnParameterOf256StartsOffWithAChannelByteOfZeroSoItNeverComesOn) {
    LampRun run({searchlight_placement({.role = 1, .position = {0, 10, 0}, .on = 256})});
    EXPECT_EQ(run.head().state, SEARCHLIGHT_OFF);
    EXPECT_EQ(run.head().on_channel, 0);
    // Raises channel 0 itself. A head that took its zero channel byte as a real channel number
    // would come on in the ticks below; zero has to mean that there is no channel.
    run.channels.set(0, 1, 0);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(run.tick().empty());
    EXPECT_EQ(run.head().state, SEARCHLIGHT_OFF);
}

TEST(Searchlights, SweepLimitsAndAnglesFollowTheConsoleRounding) {
    // 30 and 60 degrees: the product by 0.017453294 is cut toward zero.
    const auto [amplitude, centre] = sweep_limits(60, 30);
    EXPECT_EQ(sweep_limits(30, 60), std::make_pair(amplitude, centre));
    EXPECT_NEAR(amplitude, 0.2617994, 1e-6);
    EXPECT_NEAR(centre, 0.7853982, 1e-6);
    EXPECT_EQ(sweep_limits(0, 0), std::make_pair(0.0f, 0.0f));
    // Unsigned comparison: 0xFFFFFFFF is the upper limit.
    EXPECT_GT(sweep_limits(0xFFFFFFFFu, 1).first, 0.0f);

    // At t = 0 the beam points at (pitch centre, yaw centre + amplitude).
    const auto [pitch, yaw] = sweep_angles(0.0f, amplitude, centre, 1.0f);
    EXPECT_EQ(pitch, centre);
    EXPECT_NEAR(yaw, 1.0f + amplitude, 1e-6);
    // 480 ticks make one round.
    const auto [p480, y480] = sweep_angles(480.0f, amplitude, centre, 1.0f);
    EXPECT_NEAR(p480, pitch, 1e-5);
    EXPECT_NEAR(y480, yaw, 1e-5);
    // Results are brought into (-π, π].
    const auto [wp, wy] = sweep_angles(0.0f, 0.5f, 3.0f, 3.0f);
    EXPECT_EQ(wp, 3.0f);
    EXPECT_GT(wy, -SIN_PI);
    EXPECT_LT(wy, 0.0f);
    // Damaged limits end, with angles that are numbers.
    const auto [bp, by] = sweep_angles(123.0f, 3e7f, 0.0f, 0.0f);
    EXPECT_FALSE(std::isnan(bp) || std::isnan(by));
}

TEST(Searchlights, TheSpotsMatrixBuilderGivesTheConsolesCosineOfZero) {
    // The spot's matrix is rotation_from_angles_b; these two are the matrices
    // the game's volumes show for it.
    const Mat4 zero = rotation_from_angles_b({0, 0, 0}, {1, 2, 3});
    // Two float steps above 1, about 1.0000002. The table is compared bit for bit because an
    // ordinary comparison takes -0 and +0 as equal and would miss the sign bits in 0x80000000.
    const std::uint32_t one = 0x3F800002u;
    const std::array<std::array<std::uint32_t, 4>, 4> expected_zero = {
        {{one, 0, 0x80000000u, 0},
         {0, one, 0, 0},
         {0, 0x80000000u, one, 0},
         {0x3F800000u, 0x40000000u, 0x40400000u, 0x3F800000u}}};
    // A quarter turn about the last angle. The entries near 1 and -1 are again a few steps off,
    // but the diagonal ones must be exactly +0.
    const Mat4 quarter = rotation_from_angles_b({0, 0, HALF_PI}, {0, 0, 0});
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(float_bits(zero[r][c]), expected_zero[r][c]) << r << c;
    EXPECT_EQ(float_bits(quarter[0][0]), 0u);
    EXPECT_EQ(float_bits(quarter[0][1]), 0x3F800001u);
    EXPECT_EQ(float_bits(quarter[0][2]), 0x80000000u);
    EXPECT_EQ(float_bits(quarter[1][0]), 0xBF800003u);
    EXPECT_EQ(float_bits(quarter[1][1]), 0u);
    EXPECT_EQ(float_bits(quarter[1][2]), 0u);
}

TEST(Searchlights, TheOnChannelShowsThePartsOnceAndTheOffChannelPutsTheLightOutForGood) {
    // Alarm channel 40, on channel 7, off channel 8. The first tick runs with the on channel still
    // clear, so nothing may happen.
    LampRun run(test::searchlight_group({0, 10, 0}, 40, 7, 8));
    EXPECT_TRUE(run.tick().empty());
    EXPECT_EQ(run.head().state, SEARCHLIGHT_OFF);
    EXPECT_FALSE(run.part(SPOT).visible);

    run.channels.set(7, 1, 0);
    const auto on = run.tick();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0], (SearchlightSound{SOUND_SEARCHLIGHT_ON, {0, 10, 0}}));
    EXPECT_EQ(run.head().state, SEARCHLIGHT_SWEEPING);
    EXPECT_TRUE(run.part(BEAM).visible);
    EXPECT_TRUE(run.part(YOKE).visible);
    // The angles keep their built values on the tick it comes on: level, so
    // the beam misses the floor; sweeping, it lands.
    EXPECT_FALSE(run.part(SPOT).visible);
    EXPECT_TRUE(run.tick().empty());  // comes on once
    EXPECT_TRUE(run.part(SPOT).visible);
    EXPECT_NEAR(run.part(SPOT).position.y, 0.01f, 1e-5);

    run.channels.set(8, 1, 0);
    EXPECT_TRUE(run.tick().empty());
    const Searchlight& head = run.head();
    EXPECT_EQ(head.state, SEARCHLIGHT_OFF);
    EXPECT_TRUE(head.switched_off && head.unlit);
    // Channel numbers are not negative, so a sum of zero means that all three were cleared. The
    // test leaves channel 7 raised, so the quiet ticks at the end show that the head no longer
    // listens to it.
    EXPECT_EQ(head.on_channel + head.off_channel + head.alarm_channel, 0);
    // Uses the same number as link slot and as part index, which works for these three only. The
    // yoke is left out because it stays linked after the light goes out.
    for (const std::size_t i : {SPOT, BEAM, GLARE}) {
        EXPECT_FALSE(head.links[i].has_value());
        EXPECT_FALSE(run.part(i).visible);
    }
    EXPECT_FALSE(run.part(SPOT).light_option.has_value());
    EXPECT_EQ(head.links[0], std::optional<std::uint64_t>(YOKE));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(run.tick().empty());
    EXPECT_EQ(run.head().state, SEARCHLIGHT_OFF);
}

TEST(Searchlights, EveryHittingShotWithDamagePutsTheLampOutAndTheOffChannelStopsTheDroop) {
    // Without an on channel the head is lit from the start, so the shots meet a burning lamp.
    LampRun run(test::searchlight_group({0, 10, 0}, 40, std::nullopt, 8));
    run.tick();
    const Vec3 lamp{0, 10, 0};
    // The last field tells a segment (1) from a point (0), which uses only its first position. The
    // points at 0.7 and 0.8 units bracket the reach of radius plus 0.25. The segment of no length
    // has no direction to project onto, and must count as a plain miss here.
    const std::vector<SearchlightShot> shots = {
        {{-5, 10, 0.3f}, {5, 10, 0.3f}, 10.0f, 1},  // a segment through the lamp
        {{0, 10, 0}, {0, 0, 0}, 0.0f, 0},           // a point with no damage
        {{0.7f, 10, 0}, {}, 5.0f, 0},               // a point within r + 0.25
        {{0, 10.8f, 0}, {}, 5.0f, 0},               // a point just out of reach
        {{3, 3, 3}, {3, 3, 3}, 5.0f, 1},            // a segment of no length, far away
    };
    const auto sounds = run.tick(shots);
    // The segment through the lamp and the point at 0.7 count. Both sound, although the first has
    // already put the lamp out.
    ASSERT_EQ(sounds.size(), 2u);
    for (const auto& s : sounds) EXPECT_EQ(s, (SearchlightSound{SOUND_SEARCHLIGHT_SHOT, lamp}));
    EXPECT_EQ(run.head().state, SEARCHLIGHT_SHOT_OUT);
    EXPECT_TRUE(run.head().unlit);
    EXPECT_FALSE(run.part(SPOT).light_option.has_value());

    const float before = run.head().pitch;
    EXPECT_TRUE(run.tick(shots).empty());
    // The limit is tested before the step is added, so the pitch can end above 0.8: from 0.79 it
    // goes to 0.84 and then stays.
    EXPECT_EQ(run.head().pitch, before < 0.8f ? before + 0.05f : before);
    run.channels.set(8, 1, 0);
    run.tick();
    // Read after the tick that saw the off channel, so that only later movement would show as a
    // difference.
    const float off = run.head().pitch;
    run.tick();
    EXPECT_EQ(run.head().state, SEARCHLIGHT_OFF);
    EXPECT_EQ(run.head().pitch, off);
}

TEST(Searchlights, FindsAPlayerOnItsCircleRaisesTheAlarmEveryTickAndSweepsAgain900TicksAfterHeLeaves) {
    // Runs half a round with the player out of the way to learn a point the spot passes over. Both
    // runs build from the same seed and so start at the same sweep time, which puts the point on
    // the second run's circle too.
    LampRun probe(test::searchlight_group({0, 10, 0}));
    for (int k = 0; k < 240; ++k) probe.tick();
    const Vec3 on_circle{probe.part(SPOT).position.x, 0, probe.part(SPOT).position.z};

    LampRun run(test::searchlight_group({0, 10, 0}));
    run.viewer.player = on_circle;
    int found = 0;
    // One round of 480 ticks covers the whole circle, so the bound ends the loop if the player is
    // missed and the assertion below reports it.
    while (found < 480 && run.head().state == SEARCHLIGHT_SWEEPING) {
        run.tick();
        ++found;
    }
    ASSERT_EQ(run.head().state, SEARCHLIGHT_TRACKING) << "not found within 480 ticks";
    EXPECT_LE(found, 480);

    for (int k = 0; k < 100; ++k) {
        // Cleared ahead of the tick, so a value of 1 afterwards must have been written by that
        // very tick.
        run.channels.values[40] = 0;
        run.tick();
        ASSERT_EQ(run.channels.value(40), 1) << k;
        ASSERT_EQ(run.head().state, SEARCHLIGHT_TRACKING);
    }
    EXPECT_LT(std::hypot(run.part(SPOT).position.x - on_circle.x, run.part(SPOT).position.z - on_circle.z), 2.0f);

    run.viewer.player = {150, 0, 150};
    int after = 0;
    while (after < 2000 && run.head().state == SEARCHLIGHT_TRACKING) {
        run.tick();
        ++after;
    }
    // The head still tracks after 900 ticks and goes back to sweeping on the next one, which the
    // loop also counts.
    EXPECT_EQ(after, 901);
    EXPECT_EQ(run.head().state, SEARCHLIGHT_SWEEPING);
}

TEST(Searchlights, TheGlareShowsOnlyWhenTheCameraLooksIntoTheLamp) {
    LampRun run(test::searchlight_group({0, 10, 0}));
    run.viewer.camera = {0, 30, -30};  // behind and above: c below 0.2
    run.tick();
    EXPECT_FALSE(run.part(GLARE).visible);
    // In front of the lamp, along its beam.
    const Searchlight& head = run.head();
    // Taken from the angles before the next tick. That tick moves the sweep on a little, so the
    // camera ends up close to the beam's axis, not exactly on it. The pitch changes sign to suit
    // vector_from_angles.
    const Vec3 f = vector_from_angles(1.0f, head.yaw, flip_sign(head.pitch));
    run.viewer.camera = {f.x * 5, 10 + f.y * 5, f.z * 5};
    run.tick();
    const Searchlight& glare = run.part(GLARE);
    EXPECT_TRUE(glare.visible);
    EXPECT_TRUE(glare.glare_visible);
    EXPECT_GT(glare.glare_alpha, 0);
    EXPECT_LT(glare.glare_alpha, 255);
    EXPECT_GT(glare.glare_size, 1.5f);
}

}  // namespace
}  // namespace gw::objects
