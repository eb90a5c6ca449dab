/*
 * Drives thrown_object_step one tick at a time in a small test world and checks the returned
 * outcome together with what the step did to the object and the random generator. A live object
 * has state 1 and ends in state 2 once it goes off or expires; the weapon and the held, landed and
 * at_rest marks decide which path a tick takes. Fuses weigh age against life, so the tests set
 * these fields to put an object just before an event. Comparing the generator as well shows which
 * paths draw random numbers and which must not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/rng.hpp"
#include "game/mp/combat_state.hpp"
#include "game/mp/mp_test_values.hpp"
#include "game/world/world.hpp"
#include "support/game/mp/thrown_kit.hpp"

namespace gw::mp {
namespace {

using OutcomeKind = ThrownOutcome::Kind;
constexpr std::uint16_t W_TIMED = 59, W_STICKY = 69;
// Speed added downwards in each tick. It is a float because several tests compare positions and
// velocities exactly, and a double would round differently.
constexpr float G = 0.0027222226f;

// World and generator for the steps of one case. A new fixture starts the generator with no draws
// made, which the tests that expect rng.draws to be 0 rely on.
struct ThrownFixture {
    std::unique_ptr<world::World> w = test::thrown_world();
    Rng rng = Rng::for_level(77);
    ThrownOutcome step(ThrownObject& o) { return thrown_object_step(o, *w, rng); }
};

TEST(ThrownObject, FirstFlightStepDrawsOnceAndCoversARandomPartOfATick) {
    ThrownFixture f;
    ThrownObject o = test::thrown_object(W_GRENADE, {0, 20, 0}, {0.1f, 0.0f, -0.2f});
    o.state = 0;
    // The copy predicts the draw: it is advanced by the same below(0.5f) that the step makes, and
    // the real generator must then equal it.
    Rng expected = f.rng;
    const float e = 0.5f + expected.below(0.5f);
    EXPECT_EQ(f.step(o), ThrownOutcome{});
    EXPECT_EQ(f.rng, expected);
    EXPECT_EQ(o.state, 1);
    // Only the move is scaled by e, which starts at 0.5; the velocity has already taken the whole
    // G of the tick.
    EXPECT_EQ(o.position, (Vec3{0.1f * e, 20.0f + (-G) * e, -0.2f * e}));
    // Later steps are whole ticks and draw nothing.
    const Vec3 p = o.position;
    EXPECT_EQ(f.step(o), ThrownOutcome{});
    EXPECT_EQ(f.rng.draws, expected.draws);
    // The second move falls by 2 * G, because the first step took a full G off the velocity
    // although it covered only part of a tick.
    EXPECT_EQ(o.position, (Vec3{p.x + 0.1f, p.y - 2 * G, p.z - 0.2f}));
}

TEST(ThrownObject, FreeFlightFollowsTheArcOfAConstantFall) {
    ThrownFixture f;
    ThrownObject o = test::thrown_object(W_GRENADE, {0, 10, 0}, {0.05f, 0.12f, 0.03f});
    double x = 0, y = 10, z = 0, vy = 0.12;
    for (int tick = 0; tick < 100; ++tick) {
        ASSERT_EQ(f.step(o), ThrownOutcome{});
        // Speed changes before position, as in the step: the first tick rises by 0.1172778, not
        // 0.12. With the order swapped the height would be off by G for each tick, about 0.27
        // after 100, far beyond the tolerance.
        vy -= 0.0027222226;
        x += 0.05, y += vy, z += 0.03;
    }
    EXPECT_NEAR(o.position.x, x, 1e-4);
    EXPECT_NEAR(o.position.y, y, 1e-4);
    EXPECT_NEAR(o.position.z, z, 1e-4);
}

TEST(ThrownObject, BouncesLoseSpeedByTheSurfaceMaterial) {
    struct Row {
        float x;
        std::uint8_t material;
        float keep;  // restitution
    };
    // The start x picks the stretch of floor that is hit, and with it the material. Where keep is
    // 0 the first contact already leaves the object at rest.
    const Row rows[] = {{-40, 13, 0.0f}, {0, 0, 0.5f}, {40, 15, 0.5f}, {80, 22, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        ThrownFixture f;
        ThrownObject o = test::thrown_object(W_GRENADE, {row.x, 0.3f, 0}, {0.1f, -0.5f, 0});
        const ThrownOutcome out = f.step(o);
        EXPECT_EQ(out.kind, OutcomeKind::Bounced);
        EXPECT_EQ(out.material, row.material);
        EXPECT_EQ(o.bounces, 1);
        EXPECT_NEAR(o.position.y, 0.04f, 1e-6f);
        EXPECT_EQ(out.position, o.position);
        // The fall of the tick is added before the contact, so the object hits at 0.5 + G. One
        // factor scales both the sideways and the reversed vertical speed: with 0.5 the result is
        // 0.05 and about 0.25136.
        const Vec3 v{0.1f * row.keep, (0.5f + G) * row.keep, 0.0f};
        EXPECT_EQ(o.velocity, v);
        EXPECT_EQ(o.at_rest, row.keep == 0.0f ? 1 : 0);
    }
}

TEST(ThrownObject, TheTwentiethContactStopsAnObjectWhateverItsSpeed) {
    struct Row {
        std::uint8_t before;
        std::uint8_t after;
        bool stops;
    };
    // The count is tested after it is raised: 18 becomes 19 and the object flies on, 19 becomes 20
    // and it stops. The count holds at 255, since wrapping to 0 would let the object bounce again.
    const Row rows[] = {{18, 19, false}, {19, 20, true}, {254, 255, true}, {255, 255, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.before});
        ThrownFixture f;
        ThrownObject o = test::thrown_object(W_GRENADE, {0, 0.3f, 0}, {2.0f, -0.5f, 0});
        o.bounces = row.before;
        EXPECT_EQ(f.step(o).kind, OutcomeKind::Bounced);
        EXPECT_EQ(o.bounces, row.after);
        EXPECT_EQ(o.at_rest, row.stops ? 1 : 0);
        EXPECT_EQ(o.velocity == Vec3{}, row.stops);
    }
}

TEST(ThrownObject, ARestingGrenadeStillGoesOffWhenItsFuseRunsOut) {
    ThrownFixture f;
    ThrownObject o = test::thrown_object(W_GRENADE, {1, 0.04f, 2}, {}, 3);
    o.at_rest = 1;
    // The fuse runs out when age passes life, not when it reaches it: ages 1 to 5 are quiet and
    // age 6 goes off.
    o.life = 5;
    for (int tick = 0; tick < 5; ++tick) ASSERT_EQ(f.step(o), ThrownOutcome{}) << tick;
    ThrownOutcome expected;
    expected.kind = OutcomeKind::WentOff;
    expected.position = {1, 0.04f, 2};
    expected.weapon = W_GRENADE;
    expected.radius = 4.0f;
    expected.damage = 60.0f;
    expected.owner = 3;
    EXPECT_EQ(f.step(o), expected);
    EXPECT_EQ(o.state, 2);
    EXPECT_EQ(f.step(o), ThrownOutcome{});
    // The seventh step left the age at 6, so an object in state 2 no longer ages and cannot go off
    // twice.
    EXPECT_EQ(o.age, 6.0f);
    EXPECT_EQ(f.rng.draws, 0u);
}

TEST(ThrownObject, PlacedObjectsStickWhereTheyTouch) {
    struct Row {
        std::uint16_t weapon;
        float height;  // of the start
        float fall;    // speed
        float lift;    // above the floor once stuck
        float arming;
    };
    // A slow object is caught by a touch test, a faster one by a sweep of at
    // least a metre: both stick even when the tick's move falls short.
    const Row rows[] = {{W_CHARGE, 0.2f, 0.05f, 0.04f, 0},  {W_CHARGE, 0.8f, 0.2f, 0.04f, 0},
                        {W_TRIP, 0.2f, 0.05f, 0.002f, 120}, {W_TRIP, 0.8f, 0.2f, 0.002f, 120},
                        {W_TIMED, 0.8f, 0.2f, 0.04f, 0},    {W_STICKY, 0.1f, 0.2f, 0.0f, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.weapon << " from " << row.height);
        ThrownFixture f;
        ThrownObject o = test::thrown_object(row.weapon, {3, row.height, 4}, {0, -row.fall, 0});
        o.age = 30;
        o.life = 7015;  // a timed bomb's count stays odd: no beep
        // The old attachment has values of its own in the display and timer fields, so the
        // comparison below shows which ones landing replaces and which it carries over.
        ai::ThrownAttachment old;
        old.quarter_count = 17;
        old.display_on = 1;
        old.tens = 2;
        old.ones = 7;
        old.armed = 1;
        old.arming_timer = 5;
        o.attachment = old;
        const ThrownOutcome out = f.step(o);
        EXPECT_EQ(out.kind, OutcomeKind::Landed);
        EXPECT_EQ(o.landed, 1);
        EXPECT_EQ(o.velocity, Vec3{});
        EXPECT_NEAR(o.position.y, row.lift, 1e-6f);
        EXPECT_NEAR(o.position.x, 3.0f, 1e-6f);
        if (row.weapon == W_STICKY) {
            // Landing restarts the age of this weapon, so its time on the surface counts from the
            // contact; the others simply go on from 30 to 31.
            EXPECT_EQ(o.age, 0.0f);
            EXPECT_EQ(o.attachment, old);
            continue;
        }
        EXPECT_EQ(o.age, 31.0f);
        ai::ThrownAttachment made;
        made.beam = {0, 1, 0};
        made.back = {-0.0f, -1, -0.0f};
        made.arming_timer = row.arming;
        made.display_on = 1;
        if (row.weapon == W_TIMED) {  // its display ran first: 6984 ticks left
            // 6984 / 15 is 465.6, cut to 465. The seconds are 6984 / 60, cut to 116, and tens
            // holds 11 because it is not limited to one digit.
            made.quarter_count = 465;
            made.tens = 11;
            made.ones = 6;
        } else {
            made.quarter_count = 17;
            made.tens = 2;
            made.ones = 7;
        }
        EXPECT_EQ(o.attachment, made);
    }
    // The same slow move of a grenade only falls.
    ThrownFixture f;
    ThrownObject o = test::thrown_object(W_GRENADE, {3, 0.8f, 4}, {0, -0.2f, 0});
    EXPECT_EQ(f.step(o), ThrownOutcome{});
    EXPECT_EQ(o.position.y, 0.8f + (-0.2f - G));
}

TEST(ThrownObject, ATripMineArmsOnceAfter120Ticks) {
    ThrownFixture f;
    ThrownObject o = test::placed_object(W_TRIP, {0, 0.002f, 0});
    o.attachment->arming_timer = 120;
    // Counting from 1 makes 119 quiet steps, so the step after the loop is the 120th and the one
    // that arms the mine.
    for (int tick = 1; tick < 120; ++tick) ASSERT_EQ(f.step(o), ThrownOutcome{}) << tick;
    EXPECT_EQ(o.attachment->armed, 0);
    EXPECT_EQ(f.step(o).kind, OutcomeKind::Armed);
    EXPECT_EQ(o.attachment->armed, 1);
    EXPECT_EQ(f.step(o), ThrownOutcome{});
    EXPECT_EQ(o.state, 1);
}

TEST(ThrownObject, ATimedBombShowsItsSecondsAndBeepsFasterNearTheEnd) {
    struct Row {
        float remaining;  // after this tick's age
        std::int16_t stored;
        std::uint8_t tens, ones;
        bool beep;
    };
    const Row rows[] = {
        {600, 0, 1, 0, true},    // a count of quarters divisible by 4
        {600, 40, 1, 0, false},  // the same count beeps once
        {585, 0, 0, 9, false},   // odd count, 9 s left
        {285, 0, 0, 4, true},    // odd count under 5 s
        {570, 0, 0, 9, true},    // even count under 10 s
        {870, 0, 1, 4, false},   // even count at 14 s
        {3000, 0, 5, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.remaining);
        ThrownFixture f;
        ThrownObject o = test::placed_object(W_TIMED, {0, 0.04f, 0});
        o.age = 100;
        // The step raises the age to 101 before it works out the time left, hence 101 and not 100.
        o.life = 101 + row.remaining;
        // The count from the tick before. With 600 ticks left the new count is 600 / 15 = 40: a
        // stored 0 lets it beep, a stored 40 keeps it quiet.
        o.attachment->quarter_count = row.stored;
        const ThrownOutcome out = f.step(o);
        EXPECT_EQ(out.kind, row.beep ? OutcomeKind::Beep : OutcomeKind::Nothing);
        EXPECT_EQ(o.attachment->display_on, 1);
        EXPECT_EQ(o.attachment->tens, row.tens);
        EXPECT_EQ(o.attachment->ones, row.ones);
        EXPECT_EQ(o.attachment->quarter_count, static_cast<std::int16_t>(row.remaining / 15));
    }
    // A bomb in flight does not move on the tick it beeps.
    ThrownFixture f;
    ThrownObject o = test::thrown_object(W_TIMED, {0, 5, 0}, {0.1f, 0, 0});
    o.attachment = ai::ThrownAttachment{};
    o.age = 0;
    o.life = 601;
    EXPECT_EQ(f.step(o).kind, OutcomeKind::Beep);
    EXPECT_EQ(o.position, (Vec3{0, 5, 0}));
    EXPECT_EQ(o.velocity, (Vec3{0.1f, 0, 0}));
}

TEST(ThrownObject, AHeldTimedBombNeverGoesOffAndDrawsItsFuseEachTick) {
    for (const std::uint8_t landed : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(int{landed});
        ThrownFixture f;
        ThrownObject o = test::thrown_object(W_TIMED, {0, 30, 0});
        o.landed = landed;
        o.attachment = ai::ThrownAttachment{};
        o.held = 1;
        o.life = 0;
        for (int tick = 0; tick < 50; ++tick) {
            Rng expected = f.rng;
            expected.step();
            // One generator step gives the fuse: the low 16 bits of b are scaled to 0 to 5399, so
            // the bomb would go off 60 to 5459 ticks after the age this tick reaches.
            const float fuse = (o.age + 1.0f + 60.0f) + static_cast<float>(((expected.b & 0xFFFFu) * 5400u) >> 16);
            ASSERT_EQ(f.step(o), ThrownOutcome{});
            ASSERT_EQ(f.rng, expected);
            ASSERT_EQ(o.life, fuse);
            ASSERT_EQ(o.state, 1);
            o.life = o.age - 1;  // already overdue next tick
        }
        EXPECT_EQ(o.position, (Vec3{0, 30, 0}));  // it never took a flight step
    }
}

TEST(ThrownObject, StuckObjectsExpireAndRemoteChargesWait) {
    ThrownFixture f;
    ThrownObject sticky = test::placed_object(W_STICKY, {0, 0, 0});
    // The first step reaches 1499 and changes nothing, the second reaches 1500 and ends the
    // object. Expiry returns an empty outcome, so only the state tells of it.
    sticky.age = 1498;
    EXPECT_EQ(f.step(sticky), ThrownOutcome{});
    EXPECT_EQ(sticky.state, 1);
    EXPECT_EQ(f.step(sticky), ThrownOutcome{});
    EXPECT_EQ(sticky.state, 2);

    // A remote charge has no fuse: it only waits, flying or stuck.
    for (const std::uint8_t landed : {std::uint8_t{0}, std::uint8_t{1}}) {
        ThrownObject charge = test::placed_object(W_CHARGE, {0, 0.04f, 0});
        charge.landed = landed;
        charge.at_rest = 1;
        charge.life = 7777;
        // The whole object is compared, so a waiting charge may not even grow older.
        const ThrownObject before = charge;
        EXPECT_EQ(f.step(charge), ThrownOutcome{});
        EXPECT_EQ(charge, before);
    }
    EXPECT_EQ(f.rng.draws, 0u);
}

}  // namespace
}  // namespace gw::mp
