// The gun queries that pose something: the first-person weapon's attachment
// points, the guard the view ray meets, and the points of the player's body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "game/player/gun_queries.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/player_state.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/player/first_person_kit.hpp"

namespace gw::player {
namespace {

using test::FirstPersonKit;

struct FirstPersonFixture {
    FirstPersonKit fp;
    std::unique_ptr<sim::Sim> s;

    FirstPersonFixture() {
        test::PlayerSimBuilder b;
        fp.arm(b);
        s = b.build();
        world::Body& body = *s->local_slot.body;
        body.position = {2.0f, 1.5f, -1.0f};
        body.heading = 0.6f;
        body.pitch = -0.2f;
        s->player.aim_offset = {0.02f, -0.01f};
    }
    std::optional<Mat4> anim(std::uint32_t script, float time, std::uint32_t kind = 0) const {
        s->player.gun = {script, time, 1.0f};
        return first_person_anim(fp.plug(*s), kind);
    }
};

TEST(FirstPersonAnim, PlacesTheAttachmentOnItsPosedBoneInTheHeldItemsFrame) {
    // The still sequence moves the root (which the pose sets back to the
    // origin) and turns nothing: bone 1 sits at its rest point, so the point
    // is its own rotation at offset + rest point, then the item's matrix.
    FirstPersonFixture fx;
    const Vec3 rest = test::kit::rest_point(1);
    const PlayerSim parts = fx.fp.plug(*fx.s);
    const Mat4 item = first_person_item_transform(parts);
    struct Row {
        std::uint32_t kind;
        Vec3 bone_origin;
    };
    for (const Row& row : {Row{0, rest}, Row{4, rest}, Row{1, {}}, Row{5, {}}}) {
        SCOPED_TRACE(row.kind);
        const std::vector<AttachPoint> points = FirstPersonKit::attach_points();
        const auto point = std::find_if(points.begin(), points.end(),
                                        [&](const AttachPoint& p) { return p.kind == row.kind && p.bone >= 0; });
        ASSERT_NE(point, points.end());
        const Vec3 at{point->offset.x + row.bone_origin.x, point->offset.y + row.bone_origin.y,
                      point->offset.z + row.bone_origin.z};
        const Mat4 want = console_mat4_mul(quat_to_matrix(point->rotation, at), item);
        for (const float time : {0.0f, 6.0f}) EXPECT_EQ(fx.anim(FirstPersonKit::STILL, time, row.kind), want);
    }
}

TEST(FirstPersonAnim, PlaysTheStepThatHoldsTheFrameElseTheLastFromItsFirstFrame) {
    // Times whose poses must agree, and a time whose pose must not.
    struct Row {
        const char* name;
        std::uint32_t script;
        float time, same_as, differs_from;
    };
    const Row rows[] = {
        {"time -2: frame 0 plays the last step from its start", FirstPersonKit::FIRE, -2.0f, 10.0f, 0.0f},
        {"a frame before the only step plays it from its start", FirstPersonKit::LATE, 2.0f, 4.0f, 5.0f},
        // Past the step the local frame keeps counting, up to the sequence's last frame (40).
        {"a frame past the last step counts on from its start", FirstPersonKit::LATE, 60.0f, 70.0f, 40.0f},
        {"frames are truncated", FirstPersonKit::FIRE, 3.0f, 3.75f, 4.0f},
        {"time 70000 reads frame 65535", FirstPersonKit::FIRE, 70000.0f, 65534.0f, 11.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FirstPersonFixture fx;
        const auto a = fx.anim(row.script, row.time);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a, fx.anim(row.script, row.same_as));
        EXPECT_NE(a, fx.anim(row.script, row.differs_from));
    }
}

TEST(FirstPersonAnim, OfTwoStepsHoldingTheFrameTheFirstPlays) {
    // OVERLAP plays SEQ_A over 1-20 and SEQ_B over 5-20; at frame 9 the pose
    // is SEQ_A's frame 9, as FIRE plays it.
    FirstPersonFixture fx;
    const auto overlap = fx.anim(FirstPersonKit::OVERLAP, 8.0f);
    ASSERT_TRUE(overlap.has_value());
    EXPECT_EQ(overlap, fx.anim(FirstPersonKit::FIRE, 8.0f));
}

TEST(FirstPersonAnim, FindsNothingWhenAPieceIsMissing) {
    struct Row {
        const char* name;
        std::uint32_t script = FirstPersonKit::FIRE;
        std::uint32_t kind = 0;
        std::uint8_t weapon = FirstPersonKit::WEAPON;
        bool no_pose = false;
    };
    const Row rows[] = {
        {.name = "no models to pose", .no_pose = true},
        {.name = "no point of the kind", .kind = 2},
        {.name = "only a point on no bone", .kind = FirstPersonKit::KIND_ON_NO_BONE},
        {.name = "a bone past the skeleton", .kind = FirstPersonKit::KIND_PAST_SKELETON},
        {.name = "a sequence made for another skeleton", .script = FirstPersonKit::OTHER},
        {.name = "a script without sequence steps", .script = FirstPersonKit::EVENTS},
        {.name = "a script the table lacks", .script = test::UNKNOWN_SCRIPT},
        {.name = "a weapon whose model is not loaded", .weapon = test::arms::RIFLE},
        {.name = "a weapon outside the table", .weapon = 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FirstPersonFixture fx;
        fx.s->player.weapon.current = row.weapon;
        fx.s->player.gun = {row.script, 3.0f, 1.0f};
        PlayerSim parts = fx.fp.plug(*fx.s);
        if (row.no_pose) parts.pose = nullptr;
        EXPECT_EQ(first_person_anim(parts, row.kind), std::nullopt);
    }
    // The kit's point of kind 5 on no bone comes first; the one on the root is taken.
    FirstPersonFixture fx;
    EXPECT_TRUE(fx.anim(FirstPersonKit::FIRE, 3.0f, 5).has_value());
}

// ---------------------------------------------------------------------------

objects::Drone guard_at(Vec3 pos) {
    objects::Drone g;
    g.in_play = 1;
    g.awake = 1;
    g.drawn = 1;
    g.dead = 0;
    g.pos = pos;
    return g;
}

struct ViewFixture {
    std::unique_ptr<sim::Sim> s = test::PlayerSimBuilder{}.build();  // on a floor at height 0
    PlayerSim parts = sim::player_sim(*s);
};

// Where the segment first enters the guard's cylinder, by stepping along it.
std::optional<double> sampled_cylinder_entry(Vec3 eye, Vec3 end, Vec3 pos, int steps) {
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const double x = eye.x + (end.x - eye.x) * t, y = eye.y + (end.y - eye.y) * t, z = eye.z + (end.z - eye.z) * t;
        const double dx = x - pos.x, dz = z - pos.z;
        if (dx * dx + dz * dz <= 0.4 * 0.4 && y >= pos.y - 1.0 && y <= pos.y + 0.8) return t;
    }
    return std::nullopt;
}

TEST(GuardUnderView, AgreesWithSamplingAlongTheRay) {
    // Without the world: every guard hit counts, the nearest wins.
    const Vec3 eye{0.5f, 1.6f, -2.0f};
    const Vec3 guards[] = {{1.0f, 1.0f, 12.0f}, {-3.0f, 2.0f, 20.0f}, {4.0f, 1.0f, 30.0f},
                           {0.7f, 4.0f, 8.0f},  {9.0f, 1.0f, 40.0f},  {-8.0f, 0.5f, 14.0f}};
    constexpr int STEPS = 20000;
    int hits = 0;
    // Rays toward each guard, shifted across its cylinder's edges and ends.
    for (int i = 0; i < 48; ++i) {
        const Vec3 aim = guards[i % std::size(guards)];
        const float across = 0.15f * static_cast<float>(i % 8 - 4), up = 0.35f * static_cast<float>(i % 7 - 3);
        const Vec3 to{aim.x + across - eye.x, aim.y + up - eye.y, aim.z - eye.z};
        const float len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        const Vec3 view{to.x / len, to.y / len, to.z / len};
        const Vec3 end{eye.x + 50.0f * view.x, eye.y + 50.0f * view.y, eye.z + 50.0f * view.z};
        ViewFixture fx;
        fx.parts.world = nullptr;
        std::optional<std::pair<std::uint64_t, double>> want;
        for (std::size_t g = 0; g < std::size(guards); ++g) {
            fx.s->drones.guards.push_back(guard_at(guards[g]));
            const auto t = sampled_cylinder_entry(eye, end, guards[g], STEPS);
            if (t && (!want || *t < want->second)) want = std::pair{g, *t};
        }
        SCOPED_TRACE(i);
        const auto got = guard_under_view(fx.parts, eye, view);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (!got) continue;
        ++hits;
        EXPECT_EQ(got->guard, want->first);
        EXPECT_NEAR(got->fraction, want->second, 1.5 / STEPS);
    }
    EXPECT_GE(hits, 16);  // the table is not one of misses
}

TEST(GuardUnderView, SkipsGuardsBehindTheWorldAndThoseOutOfAction) {
    // Looking slightly down from 1.5: the floor is met at 0.6 of the ray.
    const Vec3 eye{0.0f, 1.5f, 0.0f};
    const Vec3 view{0.0f, -0.05f, 1.0f};
    {
        ViewFixture fx;
        fx.s->drones.guards.push_back(guard_at({0.0f, 0.5f, 40.0f}));  // past the floor's hit, standing in the floor
        EXPECT_EQ(guard_under_view(fx.parts, eye, view), std::nullopt);
        fx.parts.world = nullptr;
        ASSERT_TRUE(guard_under_view(fx.parts, eye, view).has_value());
    }
    struct Row {
        const char* name;
        void (*spoil)(objects::Drone&);
    };
    const Row rows[] = {
        {"dead", [](objects::Drone& g) { g.dead = 1; }},
        {"out of play", [](objects::Drone& g) { g.in_play = 0; }},
        {"in play by another value", [](objects::Drone& g) { g.in_play = 2; }},
        {"not present", [](objects::Drone& g) { g.awake = 0; }},
        {"not drawn", [](objects::Drone& g) { g.drawn = 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture fx;
        fx.s->drones.guards.push_back(guard_at({0.0f, 1.0f, 10.0f}));  // in front
        fx.s->drones.guards.push_back(guard_at({0.0f, 1.0f, 20.0f}));  // behind it, before the floor
        EXPECT_EQ(guard_under_view(fx.parts, eye, view)->guard, 0u);
        row.spoil(fx.s->drones.guards[0]);
        EXPECT_EQ(guard_under_view(fx.parts, eye, view)->guard, 1u);
    }
}

TEST(GuardUnderView, OnEqualFractionsTheEarlierGuardWins) {
    const Vec3 eye{0.0f, 1.5f, 0.0f};
    const Vec3 view{0.0f, 0.0f, 1.0f};
    ViewFixture fx;
    fx.s->drones.guards.push_back(guard_at({0.0f, 1.0f, 30.0f}));
    fx.s->drones.guards.push_back(guard_at({0.0f, 1.0f, 10.0f}));
    fx.s->drones.guards.push_back(guard_at({0.0f, 1.0f, 10.0f}));  // the same spot as guard 1
    const auto got = guard_under_view(fx.parts, eye, view);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->guard, 1u);
    EXPECT_NEAR(got->fraction, 9.6 / 50.0, 1e-6);
}

// ---------------------------------------------------------------------------

struct BodyFixture {
    test::PoseKit k;
    script::BodyAnimLayers body;
    std::unique_ptr<sim::Sim> s = test::PlayerSimBuilder{}.build();

    // The player's skin for the default levels is the upright body of `bones`
    // bones, playing the script that stands its root at `root_height`.
    explicit BodyFixture(std::uint8_t bones, float root_height = 0.9f) {
        k.anim.skin({.id = 0x05000007, .skeleton = bones, .bone_map = test::upright_bone_map(bones)});
        body.layers.push_back({.kind = 0, .anim = test::PoseKit::script_id(bones, root_height), .time = 3.0f});
        world::Body& b = *s->local_slot.body;
        b.position = {3.0f, 2.0f + b.eye_height, -4.0f};
        b.heading = 0.4f;
    }
    PlayerSim parts() {
        PlayerSim p = sim::player_sim(*s);
        p.pose = &k.assets;
        p.body_anim = &body;
        return p;
    }
};

TEST(PlayerBodyPoints, GivesTheSevenBonesOfTheStandingBodyInPlace) {
    BodyFixture fx(56);
    const auto points = player_body_points(fx.parts());
    ASSERT_TRUE(points.has_value());
    const Vec3 floor = local_slot_points(fx.s->local_slot).floor;
    const auto& p = *points;
    // Bones 2, 3 and 5 climb the spine straight up from the feet; bone 55
    // ends the leg chain below the root.
    for (const std::size_t i : {0u, 1u, 2u}) {
        EXPECT_NEAR(p[i].x, floor.x, 1e-5);
        EXPECT_NEAR(p[i].z, floor.z, 1e-5);
    }
    EXPECT_GT(p[0].y, floor.y);
    EXPECT_GT(p[1].y, p[0].y);
    EXPECT_GT(p[2].y, p[1].y);
    EXPECT_LT(p[4].y, floor.y);
    // The root's animated height is dropped: a body standing its root higher
    // gives the same points.
    BodyFixture higher(56, 1.5f);
    EXPECT_EQ(player_body_points(higher.parts()), points);
}

TEST(PlayerBodyPoints, AreAbsentUnlessASinglePlayerStandsOnFootInAFullSkin) {
    struct Row {
        const char* name;
        std::uint8_t bones = 56;
        bool multiplayer = false;
        std::uint8_t posture = 0;
        std::uint32_t level = 0x07000010;
        bool no_layers = false;
    };
    const Row rows[] = {
        {.name = "55 bones", .bones = 55},
        {.name = "multiplayer", .multiplayer = true},
        {.name = "on a ladder", .posture = 1},
        {.name = "a level with another player skin", .level = 0x07000002},
        {.name = "a body without layers", .no_layers = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BodyFixture fx(row.bones);
        fx.s->local_slot.body->mode = row.posture;
        fx.s->drones.level_id = row.level;
        if (row.no_layers) fx.body.layers.clear();
        PlayerSim parts = fx.parts();
        parts.multiplayer = row.multiplayer;
        EXPECT_EQ(player_body_points(parts), std::nullopt);
    }
    BodyFixture fx(56);
    fx.s->drones.level_id = 0x07000010;
    EXPECT_TRUE(player_body_points(fx.parts()).has_value());
}

}  // namespace
}  // namespace gw::player
