/*
 * Checks how floating and pushed bodies are built from level placements and how they move each
 * tick. Building turns placements into water volumes, currents and bodies, and assigns bodies and
 * currents to the volumes that hold them. In a tick, collide consumes a body's contacts into
 * impulse, twist and events, and step then turns these into motion, so the tests call them in that
 * order. Most tests work out one rule by hand on a pool level or a bare RigidBody, and the last
 * one freezes 2000 ticks in a hash. Random draws are counted throughout, since an extra or lost
 * draw would shift all that follow from the same generator.
 */
#include "game/world/rigid_bodies.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#if defined(GW_HAVE_EIGEN)
#include <Eigen/Geometry>
#endif

#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/pool_kit.hpp"

namespace gw::world {
namespace {

using test::PoolBody;
using test::PoolSpec;
namespace pool_model = test::pool_model;

// The float nearest to 1/60 of a second.
constexpr float TICK = 0.016666668f;

// A failed build is recorded as a test failure and returned as null, so callers must assert the
// pointer before they use it.
std::unique_ptr<World> world_of_level(const Level& level) {
    auto built = World::build(level, {}, std::nullopt);
    if (!built) ADD_FAILURE() << built.error().message();
    return built ? std::move(*built) : nullptr;
}

// Builds without a world, so volumes are found from the placements' boxes alone. The single body
// is at index 0.
RigidBodies one_body(PoolBody body, bool with_current = true) {
    PoolSpec spec;
    spec.with_current = with_current;
    spec.bodies.push_back(std::move(body));
    return RigidBodies::build(test::pool_level(spec), nullptr);
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(RigidBodies, BuildsVolumesCurrentsAndBodiesFromPlacements) {
    const RigidBodies built = RigidBodies::build(test::pool_level(test::three_body_pools()), nullptr);
    ASSERT_EQ(built.volumes.size(), 2u);
    EXPECT_EQ(built.volumes[0].cell, 0u);
    EXPECT_EQ(built.volumes[0].surface, 4.0f);
    EXPECT_EQ(built.volumes[0].has_current, 1u);
    EXPECT_EQ(built.volumes[1].cell, 1u);
    // A volume's surface and its top are separate values: the deep volume has surface -500, while
    // its body further down reads top 10.
    EXPECT_EQ(built.volumes[1].surface, -500.0f);
    EXPECT_EQ(built.volumes[1].has_current, 0u);
    ASSERT_EQ(built.currents.size(), 1u);
    const Current& current = built.currents[0];
    // The box's centre after the console rotation, whose cosine of 0 is 1.0000001.
    EXPECT_EQ(current.origin,
              (Vec3{float_from_bits(0x41200002u), float_from_bits(0x40000002u), float_from_bits(0x41200002u)}));
    EXPECT_EQ(current.strength, 2.0f);
    EXPECT_EQ(current.active, 2.0f);
    EXPECT_EQ(current.speed, -1.0f);
    EXPECT_EQ(current.inverse_extent, 1.0f / 14.0f);
    // Float equality treats -0 and 0 as equal, so this passes with either sign.
    EXPECT_EQ(current.direction.y, -0.0f);
    // The current's heading is an angle of 1.5 rad about y, with x as its sine and z as its
    // cosine.
    EXPECT_NEAR(current.direction.x, std::sin(1.5), 1e-6);
    EXPECT_NEAR(current.direction.z, std::cos(1.5), 1e-6);
    EXPECT_EQ(built.multi_volume_count, 0u);

    ASSERT_EQ(built.bodies.size(), 3u);
    // No parameters: a free body of mass 3.
    const RigidBody& crate = built.bodies[0];
    EXPECT_EQ(crate.shape, 0);
    EXPECT_EQ(crate.mass, 3.0f);
    EXPECT_EQ(crate.inverse_mass, 1.0f / 3.0f);
    // The solid box formula m(a² + b²)/12 with a² + b² = 2, which gives 3 * 2/12 = 0.5. The
    // constant is the float nearest 1/12, so the product rounds as in the code under test.
    EXPECT_EQ(crate.inertia[0], 3.0f * 2.0f * 0.083333336f);
    EXPECT_EQ(crate.bounce, -0.5f);
    EXPECT_EQ(crate.linear_damping_time, 1.0f);
    EXPECT_EQ(crate.angular_damping_time, 31.0f);
    EXPECT_EQ(crate.sound, 0x2D8890u);
    EXPECT_EQ(crate.contact_mode, 0x101);
    // 0xFFFF is what a body carries when its placement sets no impact parameter; collide passes it
    // on in its events as it is.
    EXPECT_EQ(crate.impact_param, 0xFFFFu);
    EXPECT_EQ(crate.radius, 0.87f);
    EXPECT_EQ(crate.lever, 0.5f);
    EXPECT_EQ(crate.flags, 0x44);
    EXPECT_EQ(crate.in_volume, 1u);
    EXPECT_EQ(crate.in_current, 1u);
    // Taken from the volume that holds the body, here volume 0 with its surface at 4.
    EXPECT_EQ(crate.surface, 4.0f);
    EXPECT_EQ(crate.position, (Vec3{4, 3.5f, 6}));
    // For a free body this vector is its velocity, so zero means that it starts at rest rather
    // than anchored at the origin.
    EXPECT_EQ(crate.anchor, Vec3{});
    // Placements 0 to 2 are the two volumes and the current, so the first body is number 3.
    EXPECT_EQ(crate.placement_index, 3);
    EXPECT_EQ(crate.model, 0x80000002u);
    // Shape 2: radius min(sx, sz), sound of the other shapes, parameter 4 as impact.
    const RigidBody& pole = built.bodies[1];
    EXPECT_EQ(pole.shape, 2);
    EXPECT_EQ(pole.radius, 0.4f);
    EXPECT_EQ(pole.sound, 0x2D6200u);
    EXPECT_EQ(pole.impact_param, 77u);
    EXPECT_EQ(pole.contact_mode, 0);
    EXPECT_EQ(pole.angular_damping_time, 25.0f);
    EXPECT_EQ(pole.linear_damping_time, 0.0f);
    EXPECT_EQ(pole.bounce, -0.75f);
    // Mass 6 from parameter 0; parameter 3's low byte; the deep volume.
    const RigidBody& heavy = built.bodies[2];
    EXPECT_EQ(heavy.mass, 6.0f);
    EXPECT_EQ(heavy.param3, 0xFF);
    EXPECT_EQ(heavy.volume_cell, 1u);
    EXPECT_EQ(heavy.surface, -500.0f);
    EXPECT_EQ(heavy.top, 10.0f);
    EXPECT_EQ(heavy.in_current, 0u);
}

TEST(RigidBodies, RadiusFollowsTheShape) {
    struct Row {
        std::uint32_t shape;
        float radius;
    };
    // Half the diagonal of the 0.4 by 0.4 cross-section, about 0.283.
    const float across = 0.5f * std::sqrt(0.4f * 0.4f + 0.4f * 0.4f);
    const Row rows[] = {{0, 1.05f}, {1, across}, {2, 0.4f}, {3, 1.05f}, {4, 0.4f}, {5, across}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        // Placement parameter 2 selects the shape, so one model can stand in for all six rows.
        const RigidBodies built = one_body({pool_model::POLE, {50, 0, 0}, {{2, row.shape}}, {}});
        EXPECT_EQ(built.bodies.at(0).radius, row.radius);
        // The angular damping time depends on the shape alone: 31 for free bodies, 250 for shape 3
        // and 25 for the rest.
        EXPECT_EQ(built.bodies.at(0).angular_damping_time, row.shape == 0 ? 31.0f : row.shape == 3 ? 250.0f : 25.0f);
    }
}

// Parameters 0 and 3 are signed: -1 as a mass makes every inertia term
// negative, which fails the check.
TEST(RigidBodies, SignedParametersGiveANegativeMassThatFailsTheCheck) {
    // Read as unsigned, this parameter would be a mass of about 4.29 billion and would pass the
    // check.
    const RigidBodies built = one_body({pool_model::CRATE, {50, 0, 0}, {{0, 0xFFFFFFFFu}}, {}});
    const RigidBody& b = built.bodies.at(0);
    // A failed check clears mass, inertia, their reciprocals and the sound together, so no later
    // step works with half of a rejected mass.
    EXPECT_EQ(b.inertia_valid, 0);
    EXPECT_EQ(b.mass, 0.0f);
    EXPECT_EQ(b.inverse_mass, 0.0f);
    EXPECT_EQ(b.inertia, (std::array<float, 3>{}));
    EXPECT_EQ(b.inverse_inertia, (std::array<float, 3>{}));
    EXPECT_EQ(b.sound, 0u);

    PoolSpec spec;
    // Currents store a tenth of their signed parameter, so -20 gives -2 and the flow runs
    // backwards; unsigned it would be about 429 million.
    spec.current_param = 0xFFFFFFECu;  // -20
    const RigidBodies backwards = RigidBodies::build(test::pool_level(spec), nullptr);
    EXPECT_EQ(backwards.currents.at(0).strength, -2.0f);
}

TEST(RigidBodies, AZeroSizeBoxHasZeroReciprocals) {
    const RigidBody b = one_body({pool_model::FLAT, {50, 0, 0}, {}, {}}).bodies.at(0);
    // Zero inertia passes the check, which rejects negative terms. Its reciprocal is stored as 0
    // instead of infinity, so a twist has no effect on the spin instead of making it infinite or
    // NaN.
    EXPECT_EQ(b.inertia_valid, 1);
    EXPECT_EQ(b.mass, 3.0f);
    EXPECT_EQ(b.inverse_inertia, (std::array<float, 3>{}));
}

TEST(RigidBodies, SecondCurrentInAVolumeAndBodiesInTwoVolumes) {
    PoolSpec spec;
    spec.bodies.push_back({pool_model::CRATE, {35, 2, 5}, {}, {}});
    Level level = test::pool_level(spec);
    auto& placements = level.parts.at(0).placements;
    // A copy of the level's own current at the same place with parameter 90. A volume keeps one
    // current, so the list still has a single entry.
    Placement second = placements.at(2);
    second.params = {{3, 90}};
    placements.push_back(second);
    // A second pool over the deep volume: the body lies in both.
    Placement overlap = placements.at(1);
    overlap.kind_word = 0xC023;
    placements.push_back(overlap);
    const RigidBodies built = RigidBodies::build(level, nullptr);
    EXPECT_EQ(built.currents.size(), 1u);
    EXPECT_EQ(built.volumes.size(), 3u);
    EXPECT_EQ(built.multi_volume_count, 1u);
    EXPECT_EQ(built.bodies.at(0).volume_cell, 1u);
}

TEST(RigidBodies, ABodyAndACurrentTakeTheFirstOfTheVolumesHoldingThemInPlacementOrder) {
    PoolSpec spec;
    spec.with_current = false;
    spec.bodies.push_back({pool_model::CRATE, {100.5f, 1, 1}, {}, {}});
    Level level = test::pool_level(spec);
    LevelPart& part = level.parts.at(0);
    // Copied by value on purpose: add_volume appends to part.placements, which may reallocate and
    // would leave a reference dangling.
    const Placement pool = part.placements.at(0);
    const auto add_volume = [&](float min_x, float max_x) {
        LevelEntity e = part.entities.at(pool_model::POOL);
        e.box_min = {min_x, 0, 0};
        e.box_max = {max_x, 10, 10};
        part.entities.push_back(e);
        Placement v = pool;
        // The entity was just appended, so its index is the last one. Each added volume needs its
        // own entity because the box is stored there, not in the placement.
        v.entity_index = static_cast<std::uint16_t>(part.entities.size() - 1);
        part.placements.push_back(v);
    };
    // Volumes 2 to 13 run down along x; volume 12, (100, 105), holds the body and the current.
    for (int k = 0; k < 12; ++k)
        add_volume(200.0f - 10.0f * static_cast<float>(k), 205.0f - 10.0f * static_cast<float>(k));
    add_volume(-1000, 1000);  // 14: lowest along x, holding both
    // Volume 15 has a NaN edge, which is neither less than, equal to nor greater than any x. The
    // lookup must still settle on volume 12.
    add_volume(std::numeric_limits<float>::quiet_NaN(), 1000);
    add_volume(100.5f, 100.5f);  // 16: only the body, on both faces
    Placement current = pool;
    current.kind_word = 0xDF;
    current.position = {102, 1, 1};
    current.params = {{3, 20}};
    // The current comes after all the volumes in the list. At x = 102 it lies in volumes 12 and
    // 14, and the lower index must win although 14 starts further down the x axis.
    part.placements.push_back(current);

    const RigidBodies built = RigidBodies::build(level, nullptr);
    // Two volumes from the pool level, twelve from the loop and the three added after it.
    ASSERT_EQ(built.volumes.size(), 17u);
    ASSERT_EQ(built.currents.size(), 1u);
    EXPECT_EQ(built.volumes[12].has_current, 1u);
    EXPECT_EQ(built.volumes[14].has_current, 0u);
    ASSERT_EQ(built.bodies.size(), 1u);
    const RigidBody& body = built.bodies[0];
    EXPECT_EQ(body.volume_cell, built.volumes[12].cell);
    EXPECT_EQ(body.in_current, 1u);
    // Counts bodies, not overlaps: the one body lies in volumes 12, 14 and 16 and still adds only
    // 1.
    EXPECT_EQ(built.multi_volume_count, 1u);
}

TEST(RigidBodies, VolumeAtReportsBoundariesOverlapsAndTheFlow) {
    const RigidBodies built = RigidBodies::build(test::pool_level(PoolSpec{}), nullptr);
    const Current& c = built.currents.at(0);
    // The flow is half the strength at the origin.
    const VolumeHit at_origin = built.volume_at(c.origin);
    EXPECT_EQ(at_origin.found, 1u);
    EXPECT_EQ(at_origin.top, 4.0f);
    EXPECT_EQ(at_origin.flow, c.direction);
    // Corners belong to the volume.
    EXPECT_EQ(built.volume_at({20, 4, 20}).found, 1u);
    EXPECT_EQ(built.volume_at({0, 0, 0}).found, 1u);
    EXPECT_EQ(built.volume_at({20.001f, 4, 20}).found, 0u);
    // No current in the deep volume.
    const VolumeHit deep = built.volume_at({40, 10, 10});
    EXPECT_EQ(deep.found, 1u);
    EXPECT_EQ(deep.top, 10.0f);
    EXPECT_EQ(deep.flow, Vec3{});
    // Upstream of the origin the flow weakens linearly with the distance.
    const Vec3 p{10 - 7 * c.direction.x, 2, 10 - 7 * c.direction.z};
    const VolumeHit up = built.volume_at(p);
    EXPECT_NEAR(up.flow.x, 0.5 * c.direction.x, 1e-5);
}

// The literal free-body model, kept here because it shows why the body's
// state vector is its velocity: a resting body decays toward a point.
TEST(RigidBodies, AFreeBodyFallsInPlaceInsteadOfDriftingToTheOrigin) {
    Vec3 anchor{10, 5, 20}, position = anchor;
    auto literal_tick = [&] {
        // The exact decay over one tick for a damping time of 1, divided by the tick because the
        // drift is multiplied by it again.
        const float g = (std::exp(-TICK / 1.0f) - 1.0f) / TICK;
        const Vec3 drift = scale(add(anchor, {0.0f, 9.8f, 0.0f}), g);
        anchor = add(anchor, scale(drift, TICK));
        position = anchor;
    };
    literal_tick();
    EXPECT_NEAR(position.x, 9.8347149, 2e-6);
    EXPECT_NEAR(position.y, 4.7553773, 2e-6);
    EXPECT_NEAR(position.z, 19.66943, 2e-6);
    // After 60 ticks, one second, the factor is 1/e: x goes from 10 to 3.679 and y to (5 + 9.8)/e
    // - 9.8 = -4.355.
    for (int i = 1; i < 60; ++i) literal_tick();
    EXPECT_NEAR(position.x, 3.6787946, 2e-6);
    EXPECT_NEAR(position.y, -4.3553843, 2e-6);
    EXPECT_NEAR(position.z, 7.3575892, 2e-6);

    RigidBodies built = one_body({pool_model::CRATE, {10, 5, 20}, {}, {}});
    Rng rng = Rng::for_level(0);
    const StepResult r = built.step(0, 0, rng);
    const RigidBody& b = built.bodies[0];
    EXPECT_EQ(r.splashed, 0u);
    EXPECT_EQ(b.position.x, 10.0f);
    EXPECT_EQ(b.position.z, 20.0f);
    EXPECT_NEAR(b.position.y, 4.9973001, 1e-6);
    // Velocity is updated first: 9.8 * (e^(-1/60) - 1) = -0.16198. The position then moves with
    // the new velocity, 5 - 0.16198/60 = 4.9973.
    EXPECT_NEAR(b.anchor.y, -0.16197976, 1e-7);
    EXPECT_EQ(b.flags & 0x20, 0x20);
    // Gravity and damping alone bring the body to about y = 1.34, well under the surface at 4.
    // Phase 0 keeps buoyancy off, so there is still no sideways motion and no random draw.
    for (int i = 1; i < 60; ++i) built.step(0, 0, rng);
    EXPECT_EQ(built.bodies[0].position.x, 10.0f);
    EXPECT_EQ(built.bodies[0].position.z, 20.0f);
    EXPECT_LT(built.bodies[0].position.y, 4.9973001f);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(RigidBodies, APushChangesTheVelocityByImpulseOverMass) {
    PoolSpec spec;
    spec.bodies.push_back({pool_model::CRATE, {10, 5, 20}, {}, {}});
    const Level level = test::pool_level(spec);
    RigidBodies built = RigidBodies::build(level, nullptr);
    const auto world = world_of_level(level);
    ASSERT_TRUE(world);
    // The contact point is the body's own position, so the push has no lever and acts on the
    // linear motion alone.
    built.bodies[0].contacts.push_back(test::push_contact(6.0f, {1, 0, 0}, {10, 5, 20}));
    std::vector<CollideEvent> events;
    built.collide(*world, 0, events);
    EXPECT_EQ(events, (std::vector<CollideEvent>{{0xFFFF, {10, 5, 20}}}));
    // collide empties the contact list; a contact left in it would push again on the next tick.
    EXPECT_TRUE(built.bodies[0].contacts.empty());
    // Half the contact's strength along the normal, 6/2 = 3. The velocity stays untouched until
    // step divides this by the mass.
    EXPECT_EQ(built.bodies[0].impulse, (Vec3{3, 0, 0}));
    EXPECT_EQ(built.bodies[0].anchor, Vec3{});
    Rng rng = Rng::for_level(0);
    built.step(0, 0, rng);
    const float g = (std::exp(-TICK) - 1.0f) / TICK;
    // The impulse of 3 over a mass of 3 adds 1 to the velocity before the tick's damping, so the
    // result is 1 * e^(-TICK), about 0.983.
    EXPECT_EQ(built.bodies[0].anchor.x, 1.0f + g * 1.0f * TICK);
    // Cleared once applied, so each impulse acts in one step only.
    EXPECT_EQ(built.bodies[0].impulse, Vec3{});
}

TEST(RigidBodies, PointContactsByType) {
    RigidBody b;
    b.position = {1, 1, 1};
    b.anchor = {0, 1, 0};
    b.impact_param = 9;
    std::vector<CollideEvent> events;
    // Types 3 and 26 only damp: anchor along the normal, lever one unit along +x.
    b.point_contacts(std::vector{test::touch_contact(3, {0, 1, 0}, {2, 1, 1})}, events);
    // The twist is the lever crossed with -0.2 times the normal velocity: (1, 0, 0) x (0, -0.2, 0)
    // = (0, 0, -0.2).
    EXPECT_EQ(b.twist, (Vec3{0, 0, -0.2f}));
    // This mode suppresses the spin damping. Twist accumulates over calls, so an unchanged value
    // shows that the second contact added nothing; a second damping would have given -0.4.
    b.contact_mode = CONTACT_MODE_NO_SPIN;
    b.point_contacts(std::vector{test::touch_contact(26, {0, 1, 0}, {2, 1, 1})}, events);
    EXPECT_EQ(b.twist, (Vec3{0, 0, -0.2f}));
    EXPECT_TRUE(events.empty());
    // Separations move the body only when shorter than sqrt(0.5).
    b.point_contacts(std::vector{test::separation_contact({0, 0, 0}, {0.75f, 0, 0})}, events);
    EXPECT_EQ(b.position, (Vec3{1, 1, 1}));
    b.point_contacts(std::vector{test::separation_contact({0, 0, 0}, {0, 0.7f, 0}, 26 + 1)}, events);
    EXPECT_EQ(b.position, (Vec3{1, 1.7f, 1}));
    // Separations shift the position directly, so they leave no impulse behind and report no
    // event.
    EXPECT_EQ(b.impulse, Vec3{});
    EXPECT_TRUE(events.empty());
}

TEST(RigidBodies, ContactSpinDamping) {
    struct Row {
        const char* name;
        Vec3 anchor, normal, point;
        Vec3 twist;
    };
    const Row rows[] = {
        {"zero normal", {3, 2, 1}, {0, 0, 0}, {1, 0, 0}, {}},
        {"at the position", {3, 2, 1}, {0, 1, 0}, {0, 0, 0}, {}},
        {"small normal part", {0, 0.04f, 0}, {0, 1, 0}, {1, 0, 0}, {}},
        {"normal part", {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -0.2f}},
        // |n.y| = |n.x| takes t1 = (0, 0, 1): s1 = 1 along it, lever along y.
        {"equal x and y", {0, 0, 1}, {1, 1, 0}, {0, 1, 0}, {-0.01f, 0, 0}},
        // |n.x| > |n.y|: t1 = (0, 0, -1), s1 = -1 with a lever along y.
        {"x normal", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-0.01f, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The body starts at the origin, so each row's point is also its lever.
        RigidBody b;
        b.anchor = row.anchor;
        b.damp_contact_spin(row.normal, row.point);
        // Motion along the normal is damped by 0.2 and motion along a tangent by 0.01, hence -0.2
        // in one row and -0.01 in the last two. A normal part of only 0.04 is ignored.
        EXPECT_EQ(b.twist, row.twist);
        // Damping acts through the twist only; the velocity it is computed from must not change.
        EXPECT_EQ(b.anchor, row.anchor);
    }
}

TEST(RigidBodies, LockedBodiesTurnOnlyAboutTheirFreeAxes) {
    struct Row {
        std::uint16_t shape;
        Vec3 twist;
    };
    // The push (0, 0, 2) at lever (1, 1, 0) gives the torque (2, -2, 0).
    const Row rows[] = {{1, {2, 0, 0}}, {2, {2, 0, 0}}, {3, {0, -2, 0}}, {4, {0, 0, 0}}, {5, {2, -2, 0}}};
    const Level level = test::pool_level(PoolSpec{});
    const auto world = world_of_level(level);
    ASSERT_TRUE(world);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shape);
        RigidBody b;
        b.shape = row.shape;
        b.impact_param = 5;
        std::vector<CollideEvent> events;
        // Strength 4 is halved to the push of 2 in the torque above. The touch contact adds no
        // event, so only the push is reported.
        const std::vector contacts{test::push_contact(4.0f, {0, 0, 1}, {1, 1, 0}),
                                   test::touch_contact(3, {1, 0, 0}, {})};
        // Without a cell there is no sweep against the world, so the twist comes from the contacts
        // alone.
        b.world_contacts(*world, std::nullopt, contacts, events);
        EXPECT_EQ(b.twist, row.twist);
        // A locked body takes no linear motion from a push: velocity and impulse stay zero while
        // the torque still arrives.
        EXPECT_EQ(b.anchor, Vec3{});
        EXPECT_EQ(b.impulse, Vec3{});
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST(RigidBodies, WithAWorldTheBodysCellNamesItsVolume) {
    // Cell 0 covers the pool, cell 1 the deep volume; they overlap in x 15..21.
    test::CellInput cells;
    cells.cell_boxes = {{{-1, -1, -1}, {21, 5, 21}}, {{15, -1, -1}, {41, 11, 11}}};
    cells.cell_locate = {1, 1};
    const std::vector<test::LooseObject> floors = {
        {{"pool floor", 1, 0, test::floor_grid({0, 0, 0}, 1, 1, 20)}, 0},
        {{"deep floor", 2, 0, test::floor_grid({30, 0, 0}, 1, 1, 10)}, 1},
    };
    const std::unique_ptr<World> world = test::loose_world(floors, cells);
    PoolSpec spec;
    // With a world, a body first finds its cell and then the volume of that cell. The third body,
    // at x = 18, is inside both cell boxes but has only the pool floor beneath it.
    spec.bodies = {{pool_model::CRATE, {4, 3, 6}, {}, {}},
                   {pool_model::CRATE, {35, 3, 5}, {}, {}},
                   {pool_model::CRATE, {18, 2, 5}, {}, {}}};
    const Level level = test::pool_level(spec);
    const RigidBodies built = RigidBodies::build(level, world.get());
    ASSERT_EQ(built.bodies.size(), 3u);
    EXPECT_EQ(built.bodies[0].volume_cell, 0u);
    EXPECT_EQ(built.bodies[0].in_current, 1u);
    EXPECT_EQ(built.bodies[1].volume_cell, 1u);
    EXPECT_EQ(built.bodies[1].surface, -500.0f);
    // In both cell boxes: the pool floor is the nearest surface.
    EXPECT_EQ(built.bodies[2].volume_cell, 0u);
    EXPECT_EQ(built.bodies[2].in_volume, 1u);
    // With a world, the body inside two cell boxes is counted. Without one the volumes' own boxes
    // decide, and no body here lies in two of those.
    EXPECT_EQ(built.multi_volume_count, 1u);
    EXPECT_EQ(RigidBodies::build(level, nullptr).multi_volume_count, 0u);
}

TEST(RigidBodies, LockedBodiesAreSweptOutOfTheFloorOfTheirCell) {
    const std::vector<test::LooseObject> floor = {{{"floor", 1, 0, test::floor_grid({0, 0, -8}, 1, 2, 8)}, 0}};
    const std::unique_ptr<World> world = test::loose_world(floor, test::row_of_cells(1));
    // The sweep needs a cell, so this makes sure that the body's position has one before the
    // pushes are judged.
    ASSERT_EQ(world->cell_at({4, 1.2f, 0}).cell, 0u);
    auto tilted_body = [](std::uint16_t shape) {
        RigidBody b;
        b.shape = shape;
        b.radius = 0.5f;
        b.lever = 0.2f;
        b.position = {4, 1.2f, 0};
        b.orientation = {0, 0, std::sin(0.15f), std::cos(0.15f)};  // 0.3 rad about z
        // A step of zero time fills the rotation matrix from the orientation without moving or
        // turning the body.
        b.integrate(true, 0.0f);
        // integrate leaves a righting twist behind, which would otherwise mix with the twist from
        // the floor.
        b.twist = {};
        return b;
    };
    std::vector<CollideEvent> events;
    RigidBody b = tilted_body(1);
    // The second row of the rotation is the body's own y axis in world space, tilted here by the
    // 0.3 rad.
    const Vec3 axis{b.rotation[3], b.rotation[4], b.rotation[5]};
    b.world_contacts(*world, 0, {}, events);
    EXPECT_GT(b.push_sum.y, 0.0f);
    // The sweep's push is gathered in push_sum; the position itself is not changed by
    // world_contacts.
    EXPECT_EQ(b.position, (Vec3{4, 1.2f, 0}));
    // The floor pushed once; the contact point is the tracked top before the push.
    const Vec3 r = scale(axis, b.radius - b.lever);
    // The z part of r x (2 * push_sum), with r reaching radius - lever = 0.3 along the body's
    // axis. The next check is the x part of the same product.
    EXPECT_NEAR(b.twist.z, 2.0f * b.push_sum.y * r.x - 2.0f * b.push_sum.x * r.y, 1e-6);
    EXPECT_NEAR(b.twist.x, 2.0f * b.push_sum.z * r.y - 2.0f * b.push_sum.y * r.z, 1e-6);
    EXPECT_NE(b.twist.z, 0.0f);

    // Without a cell, or with shape 3, nothing is swept.
    RigidBody nowhere = tilted_body(1);
    nowhere.world_contacts(*world, std::nullopt, {}, events);
    RigidBody upright = tilted_body(3);
    upright.world_contacts(*world, 0, {}, events);
    for (const RigidBody* still : {&nowhere, &upright}) {
        EXPECT_EQ(still->push_sum, Vec3{});
        EXPECT_EQ(still->twist, Vec3{});
    }
    // collide finds the cell itself.
    RigidBodies list;
    // Shape 2 is swept in the same way as shape 1, so its push must equal the one found above with
    // the cell given.
    list.bodies.push_back(tilted_body(2));
    list.collide(*world, 0, events);
    EXPECT_EQ(list.bodies[0].push_sum, b.push_sum);
    EXPECT_TRUE(events.empty());
}

// A body without inertia would damp its spin by 0/0.
TEST(RigidBodies, AZeroSizeBodyStaysFiniteUnderPushes) {
    // Shape 0 moves freely and shape 1 is locked, so both ways of applying a twist run with zero
    // inertia.
    for (const std::uint32_t shape : {0u, 1u}) {
        SCOPED_TRACE(shape);
        PoolSpec spec;
        spec.bodies.push_back({pool_model::FLAT, {5, 3, 5}, {{2, shape}}, {}});
        const Level level = test::pool_level(spec);
        RigidBodies built = RigidBodies::build(level, nullptr);
        const auto world = world_of_level(level);
        ASSERT_TRUE(world);
        Rng rng = Rng::for_level(7);
        std::vector<CollideEvent> events;
        for (std::uint32_t tick = 0; tick < 600; ++tick) {
            RigidBody& b = built.bodies[0];
            // Twelve pushes over the run, each one unit beside the centre and so with a lever. A
            // NaN from any of them would persist to the end, so checking after the loop is enough.
            if (tick % 50 == 0)
                b.contacts.push_back(test::push_contact(5.0f, {0, 0.6f, 0.8f}, add(b.position, {1, 0, 0})));
            built.collide(*world, 0, events);
            built.step(0, static_cast<std::uint8_t>(tick & 15), rng);
        }
        const RigidBody& b = built.bodies[0];
        EXPECT_TRUE(finite(b.position) && finite(b.anchor) && finite(b.spin) && finite(b.twist));
        EXPECT_TRUE(std::isfinite(b.orientation.w) && std::isfinite(b.orientation.x));
    }
}

TEST(RigidBodies, BuoyancyDrawsOncePerStepUnderTheSurface) {
    RigidBodies built = one_body({pool_model::CRATE, {4, 3.5f, 6}, {}, {}}, false);
    Rng rng = Rng::for_level(3);
    std::uint32_t splashes = 0;
    for (std::uint32_t tick = 0; tick < 240; ++tick) {
        const std::uint8_t phase = static_cast<std::uint8_t>(tick & 15);
        // Read before step moves the body, because buoyancy is decided by the height at the start
        // of the tick.
        const float y = built.bodies[0].position.y;
        const std::uint64_t before = rng.draws;
        const StepResult r = built.step(0, phase, rng);
        // Phase 0 is skipped even under water, so a submerged body draws in 15 of every 16 ticks.
        const bool buoyant = phase != 0 && y < 4.0f;
        EXPECT_EQ(rng.draws - before, buoyant ? 1u : 0u) << tick;
        EXPECT_EQ(r.splashed, buoyant ? 1u : 0u) << tick;
        if (buoyant) {
            // The splash is reported at the height before the move, not at the new one.
            EXPECT_EQ(r.position.y, y);
        }
        splashes += r.splashed;
    }
    // It floats: it is pushed back under the surface again and again.
    EXPECT_GT(splashes, 50u);
    Rng idle = Rng::for_level(3);
    // The list holds only body 0, so index 1 is out of range: no splash and no draw.
    EXPECT_EQ(built.step(1, 1, idle).splashed, 0u);
    EXPECT_EQ(idle.draws, 0u);
}

TEST(RigidBodies, WorldObjectsCarryTheRotationAndPosition) {
    RigidBodies built = RigidBodies::build(test::pool_level(test::three_body_pools()), nullptr);
    // Some spin makes the rotation differ from the identity, so swapped rows or columns in the
    // transform would show.
    built.bodies[1].spin = {0.5f, 1.0f, 0.0f};
    built.bodies[1].integrate(true, TICK);
    std::vector<WorldObject> objects;
    built.world_objects(objects);
    ASSERT_EQ(objects.size(), 3u);
    // The low bits of the key are the body's index, and bit 43 marks it as a rigid body's object.
    EXPECT_EQ(objects[2].key, 2u | std::uint64_t{1} << 43);
    EXPECT_EQ(objects[1].model, 0x80000004u);
    const auto& r = built.bodies[1].rotation;
    EXPECT_EQ(objects[1].transform[1], (std::array<float, 4>{r[3], r[4], r[5], 0.0f}));
    // Row 3 holds the position with 1 as its last element; the rotation rows end in 0. The
    // position is still the placed one, since this shape does not move linearly.
    EXPECT_EQ(objects[1].transform[3], (std::array<float, 4>{12, 2, 9, 1.0f}));
}

TEST(RigidBodies, OrientationUpdateMatchesAQuaternionLibrary) {
#if !defined(GW_HAVE_EIGEN)
    GTEST_SKIP() << "Eigen is not installed";
#else
    const Vec3 spins[] = {{0, 3, 0}, {1.5f, -0.2f, 4}, {-7, 0.01f, 0.3f}, {0.0003f, 0, 0}};
    for (const Vec3& spin : spins) {
        RigidBody b;
        b.spin = spin;
        b.shape = 3;  // no linear motion; the angular damping is switched off below
        b.angular_damping_time = 0.0f;
        for (int i = 0; i < 90; ++i) {
            // Taken from the body anew each tick, so each check covers the error of a single step
            // and none from earlier ones.
            const Eigen::Quaterniond before(b.orientation.w, b.orientation.x, b.orientation.y, b.orientation.z);
            b.integrate(true, TICK);
            const double n = std::sqrt(double{spin.x} * spin.x + double{spin.y} * spin.y + double{spin.z} * spin.z);
            const Eigen::Vector3d axis(spin.x / n, spin.y / n, spin.z / n);
            const Eigen::Quaterniond turn(Eigen::AngleAxisd(double{TICK} * n, axis));
            // The turn is multiplied on the left because the spin is given about world axes, not
            // the body's own.
            const Eigen::Quaterniond want = turn * before;
            // The components are compared directly, so the sign counts: q and -q are the same
            // rotation, but the negated one would fail.
            EXPECT_NEAR(b.orientation.w, want.w(), 1e-6);
            EXPECT_NEAR(b.orientation.x, want.x(), 1e-6);
            EXPECT_NEAR(b.orientation.y, want.y(), 1e-6);
            EXPECT_NEAR(b.orientation.z, want.z(), 1e-6);
            // Rows of `rotation` are the body's axes: the columns of the matrix.
            const Eigen::Matrix3d m = want.normalized().toRotationMatrix();
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    EXPECT_NEAR(b.rotation[static_cast<std::size_t>(row * 3 + col)], m(col, row), 1e-5);
            b.twist = {};  // the righting twist is not applied: impulses are skipped
        }
    }
#endif
}

TEST(RigidBodies, AppliedTwistUsesTheInverseInertiaAsStored) {
    RigidBody b;
    b.inverse_inertia = {1.0f, 2.0f, 3.0f};
    b.twist = {1.0f, 1.0f, 1.0f};
    b.shape = 1;
    b.apply_impulses();
    // l.y takes the third reciprocal and l.z the second.
    EXPECT_EQ(b.spin, (Vec3{1, 3, 2}));
    b.spin = {};
    b.twist = {10.0f, -10.0f, 0.0f};
    b.apply_impulses();
    // Spin is limited to 4 in each direction: the twist would give 10 about x and -10 * 3 = -30
    // about y.
    EXPECT_EQ(b.spin, (Vec3{4, -4, 0}));
    b.spin = {};
    // Twists this small are dropped entirely, so the spin stays exactly zero instead of becoming
    // 2e-4 and -6e-4.
    b.twist = {2e-4f, -2e-4f, 0.0f};
    b.impulse = {3, 0, 0};
    b.apply_impulses();
    EXPECT_EQ(b.spin, Vec3{});
    EXPECT_EQ(b.anchor, Vec3{});  // impulses move only free bodies
}

TEST(RigidBodies, OutOfRangeIndicesChangeNothing) {
    RigidBodies built = RigidBodies::build(test::pool_level(test::three_body_pools()), nullptr);
    const Level level = test::pool_level(PoolSpec{});
    const auto world = world_of_level(level);
    ASSERT_TRUE(world);
    Rng rng = Rng::for_level(1);
    // Three bodies have indices 0 to 2, so 3 is the first one out of range. Both calls return
    // early, without an event or a draw.
    EXPECT_EQ(built.step(3, 5, rng).splashed, 0u);
    std::vector<CollideEvent> events;
    built.collide(*world, 3, events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(rng.draws, 0u);
    // A level without parts is valid input and yields an empty list.
    EXPECT_EQ(RigidBodies::build(Level{}, nullptr).bodies.size(), 0u);
}

// Three bodies in two pools with a current, pushed now and then, over 2000
// ticks: the same bits in every build.
TEST(RigidBodies, GoldenHashOfTwoThousandTicks) {
    const Level level = test::pool_level(test::three_body_pools());
    RigidBodies built = RigidBodies::build(level, nullptr);
    const auto world = world_of_level(level);
    ASSERT_TRUE(world);
    Rng rng = Rng::for_level(0);
    test::StateHasher h;
    std::vector<CollideEvent> events;
    for (std::uint32_t tick = 0; tick < 2000; ++tick) {
        // All bodies share one generator, and each is collided and stepped before the next. The
        // order of the bodies is therefore part of the frozen result.
        for (std::size_t i = 0; i < built.bodies.size(); ++i) {
            RigidBody& b = built.bodies[i];
            // The offset of 37 ticks per body staggers the pushes: body 0 is first pushed at tick
            // 0, body 2 at tick 76 and body 1 at tick 113.
            if ((tick + 37 * i) % 150 == 0) {
                // The contact point lies off the body's centre, so each push turns the body as
                // well as moving it.
                b.contacts.push_back(test::push_contact(2.0f + static_cast<float>(i), {0.6f, 0, 0.8f},
                                                        add(b.position, {0, 0.3f, 0.1f})));
                b.contacts.push_back(test::touch_contact(3, {0, 1, 0}, add(b.position, {0.2f, -0.4f, 0})));
                b.contacts.push_back(test::separation_contact({0, 0, 0}, {0.01f, 0, -0.02f}));
            }
            built.collide(*world, i, events);
            const StepResult r = built.step(i, static_cast<std::uint8_t>(tick & 15), rng);
            h.add(r.splashed).add(b.position).add(b.anchor).add(b.spin).add(b.twist);
            h.add(b.orientation.w).add(b.orientation.x).add(b.orientation.y).add(b.orientation.z);
        }
    }
    // The totals catch an extra draw or event that leaves the motion of the bodies unchanged.
    h.add(rng.draws).add(static_cast<std::uint64_t>(events.size()));
    EXPECT_EQ(h.value(), 0x39dcf9873e3f7861u) << std::hex << h.value();
}

}  // namespace
}  // namespace gw::world
