/*
 * Checks how props, shot switches and gun cases are built from level placements, how damage,
 * watched channels and delays trigger them, and how the geometry helpers beside them answer. The
 * behaviour tests build a small level, send hits through damage_in_box or advance time with step,
 * then read the prop fields, the channels and the returned blasts. The geometry tests compare the
 * float code with references worked out in double on random input from a fixed seed. Each
 * reference also reports how close its decision was, and near ties are skipped because rounding
 * could settle them either way.
 */
#include "game/objects/props.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/prop_kit.hpp"

namespace gw::objects {
namespace {

using test::PropSpec;

// The placement tags of the props, by the numbers the level data uses.
namespace prop_tag {
// Values are converted when the props are built: STRENGTH is in hundredths, so 150 becomes 1.5,
// and DELAY counts steps of 30 ticks, so 2 becomes 60, stored as -60 until the count starts.
// CHANNEL keeps its low bits, so 0x1207 becomes 7.
inline constexpr std::uint32_t CHANNEL = 0, WATCH = 1, BLAST_KIND = 2, HEALTH = 3, IMMUNE = 4, STRENGTH = 5, DELAY = 6;
}

// Kind, angles and orientation keep the PropSpec defaults, and the default kind is one that
// Props::build puts in the props list.
PropSpec prop(std::vector<PlacementParam> tags, std::uint16_t entity = 0, Vec3 position = {}) {
    PropSpec s;
    s.tags = std::move(tags);
    s.entity_index = entity;
    s.position = position;
    return s;
}

// Props over one 2 x 2 x 2 entity box centred on each placement's position.
Props build_props(const std::vector<PropSpec>& specs) {
    std::vector<Placement> placements;
    for (const PropSpec& s : specs) placements.push_back(test::object_placement(s));
    // The level has a single entity, at index 0, so a spec must keep entity index 0 to get this
    // box.
    Level level = test::object_level({test::boxed_entity({-1, -1, -1}, {1, 1, 1})}, placements);
    return Props::build(level);
}

// The placement's console rotation keeps boxes within a few units in the last place.
void expect_box_near(const Box& got, const Box& want) {
    const float g[6] = {got.min.x, got.min.y, got.min.z, got.max.x, got.max.y, got.max.z};
    const float w[6] = {want.min.x, want.min.y, want.min.z, want.max.x, want.max.y, want.max.z};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-5) << i;
}

TEST(Props, BuildsTheThreeListsFromThePrimaryPlacements) {
    std::vector<LevelEntity> entities{test::boxed_entity({-1, -1, -1}, {1, 1, 1}, 0.75f, 500),
                                      test::boxed_entity({-1, 0, -2}, {1, 2, 2}, 1.5f, 0x020001D9),
                                      test::boxed_entity({0, 0, -4}, {1, 1, 4}, 0.5f, 900)};
    // CHANNEL appears twice, and the expected channel 7 shows that the first one counts and the
    // later 99 is ignored.
    PropSpec p = prop({{prop_tag::CHANNEL, 0x1207},
                         {prop_tag::WATCH, 0x10009},
                         {prop_tag::BLAST_KIND, 2},
                         {prop_tag::HEALTH, 40},
                         {prop_tag::IMMUNE, 0x0001},
                         {prop_tag::STRENGTH, 150},
                         {prop_tag::DELAY, 2},
                         {prop_tag::CHANNEL, 99}},
                        0, {10, 0, 0});
    PropSpec sw{test::kind::SHOT_SWITCH, {{0, 33}}, {0, 5, 0}};
    PropSpec gun{test::kind::GUN_CASE, {}, {1, 2, 3}, {0, 0.5f, 0}, 900};
    // This kind belongs to none of the three lists. It is placed first so that list positions and
    // placement indices differ.
    PropSpec other{0x12, {}, {}};
    std::vector<Placement> placements;
    for (const PropSpec& s : {other, p, sw, gun}) placements.push_back(test::object_placement(s));
    const Props props = Props::build(test::object_level(entities, placements));

    ASSERT_EQ(props.props.size(), 1u);
    const Prop& a = props.props[0];
    // The index refers to the level's placement list, where the skipped placement holds 0, and not
    // to the prop's own place in the props list.
    EXPECT_EQ(a.placement, 1u);
    expect_box_near(a.box, {{9, -1, -1}, {11, 1, 1}});
    EXPECT_EQ(a.radius, 0.75f);
    EXPECT_EQ(a.health, 40.0f);
    EXPECT_EQ(a.blast_strength, 150.0f * 0.01f);
    // The prop uses entity 0, built with 500, yet the id expected here is that of entity 1: the
    // linked id comes from the entity that follows the prop's own.
    EXPECT_EQ(a.linked_id, 0x020001D9u);
    EXPECT_EQ(a.delay, -60);
    EXPECT_EQ(a.watch_channel, 9);
    // The stored mask is the tag's complement in 16 bits, so 0x0001 becomes 0xFFFE.
    EXPECT_EQ(a.immune_mask, 0xFFFE);
    EXPECT_EQ(a.channel, 7);
    EXPECT_EQ(a.blast_kind, 2);
    EXPECT_EQ(a.shade, (std::array<std::uint8_t, 2>{255, 255}));

    ASSERT_EQ(props.shot_switches.size(), 1u);
    EXPECT_EQ(props.shot_switches[0].channel, 33);
    expect_box_near(props.shot_switches[0].box, {{-1, 4, -1}, {1, 6, 1}});

    ASSERT_EQ(props.gun_cases.size(), 1u);
    const GunCase& g = props.gun_cases[0];
    EXPECT_EQ(g.param, 0.5f);
    // The gun case finds its entity by the 900 in its spec. That entity's lowest z is -4, so the
    // corner is 0.75 * -4 = -3, and its radius is 0.5.
    EXPECT_EQ(g.corner_z, 0.75f * -4.0f);
    EXPECT_EQ(g.radius, 0.5f);
    EXPECT_EQ(g.state, (std::array<std::uint8_t, 4>{0, 0, 11, 0}));

    // With the last argument false the same placements must leave all three lists empty.
    const Props none = Props::build(test::object_level(entities, placements, false));
    EXPECT_TRUE(none.props.empty() && none.shot_switches.empty() && none.gun_cases.empty());
}

// Goes through the parser instead of hand-made entities, so it also covers the way from stored
// bytes to the fields that Props::build reads.
TEST(Props, BuildFromALevelReadFromItsBytes) {
    const FormatResult<Level> level = Level::parse(test::props_archive());
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const Props props = Props::build(*level);
    ASSERT_EQ(props.props.size(), 3u);
    EXPECT_EQ(props.props[0].delay, -30);
    EXPECT_EQ(props.props[0].linked_id, 301u);
    EXPECT_EQ(props.props[1].immune_mask, 0xFFFE);
    // No entity follows this prop's own to supply an id, and 0 stands for no link.
    EXPECT_EQ(props.props[2].linked_id, 0u);
    EXPECT_EQ(props.props[2].box, Box{});  // its model keeps no box and has no mesh
    ASSERT_EQ(props.shot_switches.size(), 1u);
    ASSERT_EQ(props.gun_cases.size(), 1u);
    EXPECT_EQ(props.gun_cases[0].corner_z, -0.75f);
    EXPECT_EQ(props.gun_cases[0].radius, 0.8f);
}

TEST(Props, BoundsComeFromTheStoredCornersOrTheMeshOrAreZero) {
    const std::vector<LevelEntity> entities{test::boxed_entity({-1, -2, -3}, {1, 2, 3}),
                                            test::mesh_entity({-1, -2, -3}, {1, 2, 3}),
                                            test::boxed_entity({-1, -2, 2e6f}, {1, 2, 3})};
    const Level level = test::object_level(entities, std::vector<Placement>{});
    // A quarter turn about y, by angles and by quaternion, whichever the kind
    // builds from, swaps the x and z extents whichever way it turns.
    for (const std::uint16_t entity : {std::uint16_t{0}, std::uint16_t{1}}) {
        PropSpec s = prop({}, entity, {5, 0, 0});
        s.angles = {0, 1.5707964f, 0};
        // This is the same quarter turn as the angles above: a quaternion holds the sine and
        // cosine of half the angle, and both are 0.7071 at 45 degrees.
        s.orientation = {0, 0.70710678f, 0, 0.70710678f};
        const Box b = placement_bounds(level, 0, test::object_placement(s));
        // The entity reaches 1 along x and 3 along z. After the turn x reaches 3 about the
        // position 5, giving 2 to 8, and z reaches 1.
        EXPECT_NEAR(b.min.x, 2, 1e-5) << entity;
        EXPECT_NEAR(b.max.x, 8, 1e-5) << entity;
        EXPECT_NEAR(b.min.y, -2, 1e-5) << entity;
        EXPECT_NEAR(b.max.z, 1, 1e-5) << entity;
    }
    // Entity 2 has a stored corner at 2e6 and no mesh to fall back on. The result is the zero box
    // at the origin, not a box at the position {5, 5, 5}.
    EXPECT_EQ(placement_bounds(level, 0, test::object_placement(prop({}, 2, {5, 5, 5}))), Box{});
    // Index 3 lies past the end of the three entities and gives the same zero box.
    EXPECT_EQ(placement_bounds(level, 0, test::object_placement(prop({}, 3, {5, 5, 5}))), Box{});

    // Only query boxes within 0.1 of the origin reach a prop with the zero box.
    std::vector<Placement> placements{test::object_placement(prop({}, 2, {5, 5, 5}))};
    Props props = Props::build(test::object_level(entities, placements));
    Channels ch;
    props.damage_in_box({0.15f, 0, 0}, {1, 1, 1}, 1, 0, 5, ch, 1);
    EXPECT_EQ(props.props[0].done, 0);
    // The near corner is the one thing that changed from the query above. Damage 5 against health
    // 0 then finishes the prop.
    props.damage_in_box({0.0999f, 0, 0}, {1, 1, 1}, 1, 0, 5, ch, 1);
    EXPECT_EQ(props.props[0].done, 1);
}

// A prop triggers when its health drops below zero, so exactly zero leaves it standing. A hit is
// ignored when its class shares a bit with the stored mask: tag 1 is stored as 0xFFFE, so classes
// 2 and 3 both match bit 1 and do nothing, while class 1 matches no bit and does damage.
TEST(Props, DamageTriggersBelowZeroAndHonoursTheImmuneMask) {
    struct Row {
        const char* name;
        std::vector<PlacementParam> tags;
        std::uint16_t hit_class;
        float damage;
        float health;
        std::uint8_t done;
    };
    const Row rows[] = {
        {"no tags, positive damage", {}, 0, 1, -1, 1},
        {"no tags, zero damage", {}, 0, 0, 0, 0},
        {"exactly zero left", {{prop_tag::HEALTH, 5}}, 0, 5, 0, 0},
        {"immune to class 2", {{prop_tag::IMMUNE, 1}}, 2, 9, 0, 0},
        {"immune to class 3", {{prop_tag::IMMUNE, 1}}, 3, 9, 0, 0},
        {"class 1 passes the mask", {{prop_tag::IMMUNE, 1}}, 1, 9, -9, 1},
        {"mask 0 means none", {{prop_tag::IMMUNE, 0}}, 0xFFFF, 9, -9, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Props props = build_props({prop(row.tags)});
        Channels ch;
        // The query is a single point at the centre of the prop's box. No blast comes back, since
        // the rows carry neither a blast kind nor a strength.
        EXPECT_TRUE(props.damage_in_box({0, 0, 0}, {0, 0, 0}, 1, row.hit_class, row.damage, ch, 1).empty());
        EXPECT_EQ(props.props[0].health, row.health);
        EXPECT_EQ(props.props[0].done, row.done);
        EXPECT_EQ(props.props[0].triggered, row.done);
    }
}

TEST(Props, ADamagedPropWithADelayWaitsForASecondHitBeforeCounting) {
    // Kept on purpose: the negation before the trigger and the one inside it cancel.
    Props props = build_props({prop({{prop_tag::CHANNEL, 4}, {prop_tag::HEALTH, 10}, {prop_tag::DELAY, 1}})});
    Channels ch;
    // Health goes from 10 to -5 and the prop counts as triggered, yet the delay ends at -30 as it
    // began. Step leaves a negative delay alone, so the hundred steps below never set the channel.
    props.damage_in_box({0, 0, 0}, {0, 0, 0}, 1, 0, 15, ch, 1);
    EXPECT_EQ(props.props[0].triggered, 1);
    EXPECT_EQ(props.props[0].delay, -30);
    for (int i = 0; i < 100; ++i) props.step(ch, 1);
    EXPECT_FALSE(ch.is_set(4));
    // Still not done, so it keeps losing health; the next lethal hit starts the count.
    props.damage_in_box({0, 0, 0}, {0, 0, 0}, 1, 0, 1, ch, 1);
    // From -5 one more point of damage gives -6, and this time the delay turns positive and starts
    // to run.
    EXPECT_EQ(props.props[0].health, -6.0f);
    EXPECT_EQ(props.props[0].delay, 30);
    // A delay of 30 needs thirty steps: after 29 of them one is left and the channel must still be
    // clear.
    for (int i = 0; i < 29; ++i) props.step(ch, 1);
    EXPECT_FALSE(ch.is_set(4));
    props.step(ch, 1);
    EXPECT_TRUE(ch.is_set(4));
    EXPECT_EQ(props.props[0].done, 1);
    EXPECT_FALSE(props.special_destroyed);
}

TEST(Props, AWatchedChannelTriggersOnceAndADelayCountsFromThere) {
    Props props = build_props({prop({{prop_tag::CHANNEL, 4}, {prop_tag::WATCH, 8}, {prop_tag::DELAY, 2}})});
    Channels ch;
    props.step(ch, 1);
    EXPECT_EQ(props.props[0].triggered, 0);
    ch.set(8, 1, 0);
    // The step that sees the channel triggers the prop; the 60th after it sets the channel.
    for (int i = 0; i < 60; ++i) {
        props.step(ch, 1);
        ASSERT_FALSE(ch.is_set(4)) << i;
    }
    props.step(ch, 1);
    EXPECT_TRUE(ch.is_set(4));
    // The watch is dropped once it has fired. Channel 8 stays set, and without this it could
    // trigger the prop again.
    EXPECT_EQ(props.props[0].watch_channel, 0);
}

TEST(Props, TriggerSetsTheChannelAtOnceAndBuildsTheBlast) {
    std::vector<LevelEntity> entities{test::boxed_entity({-1, -1, -1}, {1, 1, 1}),
                                      test::boxed_entity({0, 0, 0}, {0, 0, 0}, 0, 0x020001D9)};
    std::vector<Placement> placements{
        test::object_placement(
            prop({{prop_tag::CHANNEL, 4}, {prop_tag::BLAST_KIND, 2}, {prop_tag::STRENGTH, 50}}, 0, {3, 0, 0})),
        test::object_placement(prop({{prop_tag::BLAST_KIND, 7}, {prop_tag::STRENGTH, 49}}, 1, {0, 2, 0}))};
    Props props = Props::build(test::object_level(entities, placements));
    Channels ch;
    const std::optional<PropBlast> a = props.trigger(0, ch, 1);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->centre.x, 3, 1e-6);
    // The box is a cube with sides of 2, so the expected radius is its full diagonal, 2 * sqrt(3),
    // about 3.46.
    EXPECT_NEAR(a->radius, 2.0f * std::sqrt(3.0f), 1e-5);
    EXPECT_EQ(a->force, 20.0f);
    EXPECT_EQ(a->kind, 2);
    EXPECT_TRUE(ch.is_set(4));
    // Prop 0 uses entity 0, and the special id belongs to entity 1 right after it, so triggering
    // this prop raises the flag.
    EXPECT_TRUE(props.special_destroyed);
    // A prop that is already done yields no second blast.
    EXPECT_FALSE(props.trigger(0, ch, 1));

    // A single-point box blasts from the position with a zero base radius.
    const std::optional<PropBlast> b = props.trigger(1, ch, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->centre, (Vec3{0, 2, 0}));
    EXPECT_EQ(b->radius, 0.0f);
    EXPECT_EQ(b->force, 0.0f);
    EXPECT_EQ(props.props[1].done, 1);
    // Index 2 is past the last prop, and trigger answers with nothing instead of reading beyond
    // the list.
    EXPECT_FALSE(props.trigger(2, ch, 1));
}

TEST(Props, StepRunsFromTheLastPropAndShotSwitchesWantWeapon84) {
    Props props = build_props({prop({{prop_tag::WATCH, 8}, {prop_tag::BLAST_KIND, 1}}, 0, {1, 0, 0}),
                               prop({{prop_tag::WATCH, 8}, {prop_tag::BLAST_KIND, 3}}, 0, {2, 0, 0})});
    Channels ch;
    ch.set(8, 1, 0);
    // Both props see the same channel in one step, so the order of the returned blasts shows the
    // order of the walk. Callers that queue blasts in this order depend on it.
    const std::vector<PropBlast> blasts = props.step(ch, 1);
    ASSERT_EQ(blasts.size(), 2u);
    EXPECT_EQ(blasts[0].kind, 3);
    EXPECT_EQ(blasts[1].kind, 1);

    PropSpec sw{test::kind::SHOT_SWITCH, {{0, 12}}, {}};
    Props switches = build_props({sw});
    // The query starts at x = 1.1 while the switch's box ends at 1, so it touches through the
    // margin of 0.1. The next call differs in the weapon number alone.
    switches.damage_in_box({1.1f, 0, 0}, {2, 0, 0}, 83, 0, 1, ch, 1);
    EXPECT_FALSE(ch.is_set(12));
    switches.damage_in_box({1.1f, 0, 0}, {2, 0, 0}, 84, 0, 1, ch, 1);
    EXPECT_TRUE(ch.is_set(12));
    EXPECT_EQ(switches.shot_switches[0].fired, 1);
}

TEST(Props, ShadeDarkensWhileTouchedByWeapon103AndRecovers) {
    // Health 1000 outlasts the 60 points of damage below, so the prop is never triggered while its
    // shade is measured.
    Props props = build_props({prop({{prop_tag::HEALTH, 1000}})});
    Channels ch;
    for (int i = 0; i < 60; ++i) {
        // The hit has to come before update_shade, which uses the touched mark and clears it.
        // Without a new hit each time the shade would start to recover.
        props.damage_in_box({0, 0, 0}, {0, 0, 0}, TOUCH_WEAPON, 0, 1, ch, 1);
        props.update_shade();
    }
    EXPECT_EQ(props.props[0].shade[0], 0);
    for (int i = 0; i < 3; ++i) props.update_shade();
    // Recovery adds one per update, so three updates lift the shade from 0 to 3, far slower than
    // it fell.
    EXPECT_EQ(props.props[0].shade, (std::array<std::uint8_t, 2>{3, 3}));
    EXPECT_EQ(props.props[0].touched, 0);
}

// A small deterministic generator for the reference comparisons.
struct Lcg {
    // The fixed start value makes each test see the same inputs in every run.
    std::uint64_t s = 0x9E3779B97F4A7C15u;
    float next(float lo, float hi) {
        // Unsigned arithmetic wraps at 64 bits, which the generator relies on. The shift keeps the
        // top 24 bits, a count that a float holds exactly, and dividing by 2 to the 24th gives a
        // fraction below 1.
        s = s * 6364136223846793005u + 1442695040888963407u;
        return lo + (hi - lo) * static_cast<float>(s >> 40) / 16777216.0f;
    }
    // Braces evaluate their items from left to right, so x, y and z take the draws in a fixed
    // order; plain function arguments would not promise that.
    Vec3 point(float r) { return {next(-r, r), next(-r, r), next(-r, r)}; }
};

// The time t has meaning only when hit is true.
struct RefHit {
    bool hit;
    double t;
    double slack;  // how far the decision is from flipping
};

RefHit ref_box_entry(Vec3 s, Vec3 e, const Box& b) {
    const double st[3] = {s.x, s.y, s.z}, d[3] = {double{e.x} - s.x, double{e.y} - s.y, double{e.z} - s.z};
    const double lo[3] = {b.min.x - 0.1, b.min.y - 0.1, b.min.z - 0.1};
    const double hi[3] = {b.max.x + 0.1, b.max.y + 0.1, b.max.z + 0.1};
    // Starting from 0 and 1 limits the result to the segment itself, and a start inside the box
    // gives an entry of 0.
    double entry = 0, exit = 1;
    for (int k = 0; k < 3; ++k) {
        const double t0 = (lo[k] - st[k]) / d[k], t1 = (hi[k] - st[k]) / d[k];
        entry = std::max(entry, std::min(t0, t1));
        exit = std::min(exit, std::max(t0, t1));
    }
    return {entry <= exit, entry, std::fabs(exit - entry)};
}

TEST(Props, SegmentBoxEntryAgreesWithADoublePrecisionClip) {
    Lcg rng;
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vec3 s = rng.point(10), e = rng.point(10), c = rng.point(5), h = rng.point(3);
        const Box box{{c.x - std::fabs(h.x), c.y - std::fabs(h.y), c.z - std::fabs(h.z)},
                      {c.x + std::fabs(h.x), c.y + std::fabs(h.y), c.z + std::fabs(h.z)}};
        const RefHit want = ref_box_entry(s, e, box);
        if (want.slack < 1e-4) continue;
        const SegmentHit got = segment_box_entry(s, e, box);
        ASSERT_EQ(got.hit, want.hit) << i;
        if (got.hit) {
            ++hits;
            EXPECT_NEAR(got.t, want.t, 1e-4) << i;
        }
    }
    // Shows that enough cases were real hits, so skipping and misses cannot make the comparison
    // empty.
    EXPECT_GT(hits, 1000);
}

// A box shrunk to a single point is tested by distance to the nearest point of the segment. For
// the row where the point is reached that is halfway, t = 0.5 at distance 0.05, whereas clipping a
// grown box would give 1.9 / 4 = 0.475.
TEST(Props, SegmentBoxEntryEdgeCases) {
    struct Row {
        const char* name;
        Vec3 s, e;
        Box box;
        bool hit;
        float t;
    };
    const Box unit{{0, 0, 0}, {1, 1, 1}};
    const Box point{{2, 2, 2}, {2, 2, 2}};
    const Row rows[] = {
        {"start inside", {0.5f, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, unit, true, 0},
        {"ends before the box", {-5, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, unit, false, 0},
        {"grazes the grown face", {-1, 1.05f, 0.5f}, {3, 1.05f, 0.5f}, unit, true, 0.225f},
        {"parallel outside", {-1, 1.2f, 0.5f}, {3, 1.2f, 0.5f}, unit, false, 0},
        {"point reached", {0, 2.05f, 2}, {4, 2.05f, 2}, point, true, 0.5f},
        {"point just missed", {0, 2.15f, 2}, {4, 2.15f, 2}, point, false, 0},
        {"point beyond the end", {0, 2, 2}, {1.95f, 2, 2}, point, true, 1},
        {"zero length at the point", {2, 2, 2}, {2, 2, 2}, point, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SegmentHit got = segment_box_entry(row.s, row.e, row.box);
        EXPECT_EQ(got.hit, row.hit);
        if (row.hit) {
            EXPECT_NEAR(got.t, row.t, 1e-6);
        }
    }
}

// Solves for where the segment first meets the circle in x and z, then checks the height at that
// one moment. A start inside the circle counts as t = 0. A segment that meets the circle above or
// below the cylinder is a miss, even if it later passes through the top or bottom.
RefHit ref_cylinder(Vec3 s, Vec3 e, const Cylinder& c) {
    const double dx = double{e.x} - s.x, dz = double{e.z} - s.z, fx = double{s.x} - c.x, fz = double{s.z} - c.z;
    const double a = dx * dx + dz * dz, b = 2 * (fx * dx + fz * dz),
                 cc = fx * fx + fz * fz - double{c.radius} * c.radius;
    const double disc = b * b - 4 * a * cc;
    if (disc < 0) return {false, 0, std::fabs(disc) / (a + 1)};
    const double t = cc <= 0 ? 0 : (-b - std::sqrt(disc)) / (2 * a);
    const double y = s.y + (double{e.y} - s.y) * t;
    double slack = std::min({std::fabs(y - c.base), std::fabs(y - c.base - c.height), std::fabs(cc), disc / (a + 1)});
    // The ends of the segment can flip the answer only when the start lies outside the circle, as
    // t is otherwise fixed at 0.
    if (cc > 0) slack = std::min({slack, std::fabs(t), std::fabs(1 - t)});
    return {t >= 0 && t <= 1 && y >= c.base && y <= c.base + c.height, t, slack};
}

TEST(Props, SegmentHitsCylinderAgreesWithADoublePrecisionSolve) {
    Lcg rng;
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vec3 s = rng.point(6), e = rng.point(6), c = rng.point(2);
        const Cylinder cyl{c.x, c.y - 1, c.z, 2 + rng.next(0, 2), rng.next(0.2f, 2.5f)};
        const RefHit want = ref_cylinder(s, e, cyl);
        if (want.slack < 1e-3) continue;
        const SegmentHit got = segment_hits_cylinder(s, e, cyl);
        ASSERT_EQ(got.hit, want.hit) << i;
        if (got.hit) {
            ++hits;
            EXPECT_NEAR(got.t, want.t, 1e-3) << i;
        }
    }
    EXPECT_GT(hits, 1000);
    // A vertical segment: inside the circle from the start, or a miss.
    EXPECT_TRUE(segment_hits_cylinder({0, 0, 0}, {0, 5, 0}, {0, -1, 0, 2, 1}).hit);
    // Here x = 2 lies outside the radius of 1. Such a segment has no movement in x and z, so the
    // reference would divide by zero, and the case is checked by hand.
    EXPECT_FALSE(segment_hits_cylinder({2, 0, 0}, {2, 5, 0}, {0, -1, 0, 2, 1}).hit);
}

TEST(Props, WallCrossingKeepsTheNearestAcceptedCrossingLikeADoubleReference) {
    Lcg rng;
    int found = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<WallRecord> walls;
        for (int k = 0; k < 4; ++k) {
            const Vec3 a = rng.point(5), b = rng.point(5);
            // Scaling y by 0.3 keeps the wall bases within 1.5 of zero, so many paths cross at an
            // accepted height.
            walls.push_back({{a.x, a.y * 0.3f, a.z}, {b.x, b.y * 0.3f, b.z}, rng.next(0.5f, 3), rng.next(0.5f, 3)});
        }
        const Vec3 from = rng.point(5), to = rng.point(5);
        // Reference in double, with the margin to every decision.
        double best = 1e300, slack = 1e300;
        std::optional<Vec3> want;
        const double mx = double{to.x} - from.x, mz = double{to.z} - from.z;
        for (const WallRecord& w : walls) {
            const double wx = double{w.b.x} - w.a.x, wz = double{w.b.z} - w.a.z, cross = mx * wz - mz * wx;
            const double qx = double{w.a.x} - from.x, qz = double{w.a.z} - from.z;
            // Here s is the fraction along the path and r the fraction along the wall. A path from
            // (0, 0) to (4, 0) and a wall from (1, -1) to (1, 3) give cross = 16, s = 4 / 16 and r
            // = 4 / 16, which meet at (1, 0).
            const double s = (qx * wz - qz * wx) / cross, r = (qx * mz - qz * mx) / cross;
            const double h = from.y + (double{to.y} - from.y) * s, base = w.a.y + (double{w.b.y} - w.a.y) * r;
            const double top = base + w.h0 + (double{w.h1} - w.h0) * r;
            slack = std::min({slack, std::fabs(s), std::fabs(1 - s), std::fabs(r), std::fabs(1 - r),
                              std::fabs(h - base + 2.4), std::fabs(h - top)});
            // A crossing counts from 2.4 below the wall's base up to its sloping top. Writing the
            // test as a negation also rejects a NaN, which a path parallel to the wall can
            // produce.
            if (!(s >= 0 && s <= 1 && r >= 0 && r <= 1 && h >= base - 2.4 && h <= top)) continue;
            const double d2 = s * s * (mx * mx + mz * mz);
            // Two walls at nearly the same distance could be ranked differently in float, so the
            // gap between them counts as a margin too.
            if (want) slack = std::min(slack, std::fabs(d2 - best));
            if (d2 < best) {
                best = d2;
                // The height returned is that of the wall's first end, not the height of the
                // crossing. It is copied unchanged, which is why y is compared exactly below.
                want = Vec3{static_cast<float>(from.x + mx * s), w.a.y, static_cast<float>(from.z + mz * s)};
            }
        }
        if (slack < 1e-3) continue;
        const std::optional<Vec3> got = wall_crossing(walls, from, to);
        ASSERT_EQ(got.has_value(), want.has_value()) << i;
        if (got) {
            ++found;
            EXPECT_NEAR(got->x, want->x, 1e-3) << i;
            EXPECT_EQ(got->y, want->y) << i;
            EXPECT_NEAR(got->z, want->z, 1e-3) << i;
        }
    }
    EXPECT_GT(found, 200);
    EXPECT_FALSE(wall_crossing({}, {0, 0, 0}, {1, 0, 1}));
}

TEST(Props, WeaponSpreadWrapsTheGrowthToSixteenBits) {
    struct Row {
        float base, growth;
        std::int32_t a, b;
        std::uint32_t flags;
        std::uint8_t still;
        float want;
    };
    // The growth is multiplied by the smaller of the two counts, cut to a whole number and wrapped
    // to a signed 16-bit value. In the first row 1000 * 40 = 40000 wraps to -25536; in the second
    // 0.5 * 3 = 1.5 becomes 1 and gives 3. The flag 0x400000 brings the spread to 0 only together
    // with still, and a NaN growth adds nothing.
    const Row rows[] = {
        {2, 1000, 40, 50, 0, 0, 2 - 25536}, {2, 0.5f, 9, 3, 0, 0, 3},
        {2, 0.5f, 9, 3, 0x400000, 1, 0},    {2, 0.5f, 9, 3, 0x400000, 0, 3},
        {2, std::nanf(""), 9, 3, 0, 0, 2},  {2, 1e30f, 9, 3, 0, 0, 1},  // saturates to 0x7FFFFFFF, whose low half is -1
    };
    for (const Row& row : rows)
        EXPECT_EQ(weapon_spread(row.base, row.growth, row.a, row.b, row.flags, row.still), row.want) << row.growth;
}

TEST(Props, NearestPointOnSegmentClampsToTheEnds) {
    EXPECT_EQ(nearest_point_on_segment({0, 0, 0}, {2, 0, 0}, {1, 5, 0}), (Vec3{1, 0, 0}));
    EXPECT_EQ(nearest_point_on_segment({0, 0, 0}, {2, 0, 0}, {-3, 1, 0}), (Vec3{0, 0, 0}));
    EXPECT_EQ(nearest_point_on_segment({0, 0, 0}, {2, 0, 0}, {9, 1, 0}), (Vec3{2, 0, 0}));
    // Both ends coincide, so there is no length to divide by, and the shared point is the answer.
    EXPECT_EQ(nearest_point_on_segment({1, 1, 1}, {1, 1, 1}, {9, 1, 0}), (Vec3{1, 1, 1}));
}

}  // namespace
}  // namespace gw::objects
