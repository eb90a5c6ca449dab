// The guard code's body services as the game answers them: every one is the
// posed skeleton's answer, read from the tick's pose assets.
#include <gtest/gtest.h>

#include "game/ai/body/posed_skeleton.hpp"
#include "game/ai/setup/game_setup.hpp"
#include "game/player/aim.hpp"
#include "game/shots/game_bullet_services.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/ai/hit_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using test::PoseKit;

struct SeamLevel {
    PoseKit k;
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    GameSetup setup{*level->world};
    // Weapon 3 holds its effect at attachment 2, weapon 4 names none (0xFF), weapon 5 has no model.
    WeaponTable weapons = test::weapon_rows({{.number = 3, .model = 0x77, .hand = 2},
                                             {.number = 4, .model = 0x78, .hand = 0xFF},
                                             {.number = 5, .model = 0, .hand = 2}});
    TickRefs& refs = level->refs;
    SeamLevel() {
        refs.setup = &setup;
        refs.pose_assets = &k.assets;
        refs.weapons = &weapons;
    }
    objects::Drone guard() const {
        objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 4.0f, {1, 3, 2}, 0.5f);
        g.twist = 0.2f;
        g.head_pitch = 0.3f;
        return g;
    }
};

TEST(PoseSeams, TheSetUpAnswersFromThePosedSkeleton) {
    SeamLevel s;
    objects::Drone g = s.guard();
    const anim::PoseAssets& a = s.k.assets;

    const std::optional<std::vector<PosedBone>> bones = s.setup.pose_bones(g, s.refs);
    const std::optional<anim::ChannelList> channels = sample_guard_channels(g, a);
    ASSERT_TRUE(bones && channels);
    ASSERT_EQ(bones->size(), channels->size());
    for (std::size_t i = 0; i < bones->size(); ++i) {
        EXPECT_EQ((*bones)[i].index, i);
        EXPECT_EQ((*bones)[i].position, (*channels)[i].translation);
        EXPECT_EQ((*bones)[i].rotation, (*channels)[i].rotation);
    }
    EXPECT_EQ(s.setup.resolve_parts(g, s.refs), world_bones(g, a));
    EXPECT_EQ(s.setup.use_type_table(g, s.refs, 2), attachment_matrix(g, a, 2));
    EXPECT_TRUE(s.setup.use_type_table(g, s.refs, 2));
    const Vec3 target{4, 4, 6};
    EXPECT_EQ(s.setup.head_look_angles(g, s.refs, target), head_look_angles(g, a, target));

    // The gun: the held weapon's effect byte, 0 standing in for 0xFF; no model, no gun.
    g.held_weapon = 3;
    EXPECT_EQ(s.setup.gun_matrix(g, s.refs), attachment_matrix(g, a, 2));
    g.held_weapon = 4;
    EXPECT_EQ(s.setup.gun_matrix(g, s.refs), attachment_matrix(g, a, 0));
    EXPECT_TRUE(s.setup.gun_matrix(g, s.refs));
    g.held_weapon = 5;
    EXPECT_FALSE(s.setup.gun_matrix(g, s.refs));

    // Without the level's character assets nothing is posed.
    g.held_weapon = 3;
    s.refs.pose_assets = nullptr;
    EXPECT_FALSE(s.setup.pose_bones(g, s.refs));
    EXPECT_FALSE(s.setup.resolve_parts(g, s.refs));
    EXPECT_FALSE(s.setup.use_type_table(g, s.refs, 2));
    EXPECT_FALSE(s.setup.head_look_angles(g, s.refs, target));
    EXPECT_FALSE(s.setup.gun_matrix(g, s.refs));
    EXPECT_TRUE(s.setup.body_boxes(g, s.refs).empty());
}

// The body boxes are the hit volumes, and the aim line meets them where a
// bullet's segment does.
TEST(PoseSeams, BodyBoxesAreTheHitVolumes) {
    SeamLevel s;
    const objects::Drone g = s.guard();
    const std::vector<anim::HitVolume> volumes = hit_volumes(g, s.k.assets);
    const std::vector<BodyBox> boxes = s.setup.body_boxes(g, s.refs);
    ASSERT_EQ(boxes.size(), volumes.size());
    ASSERT_FALSE(boxes.empty());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Mat4& m = volumes[i].matrix;
        for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(boxes[i].axes[r], (Vec3{m[r][0], m[r][1], m[r][2]}));
        EXPECT_EQ(boxes[i].centre, (Vec3{m[3][0], m[3][1], m[3][2]}));
        EXPECT_EQ(boxes[i].half, (Vec3{volumes[i].size_x, volumes[i].size_y, volumes[i].depth}));
    }
    // Into a buffer still holding earlier boxes (the aim reuses one across
    // guards): the same boxes with nothing left over, and none at all once
    // the guard cannot be posed.
    std::vector<BodyBox> buffer(boxes.size() + 3);
    s.setup.body_boxes_into(g, s.refs, buffer);
    ASSERT_EQ(buffer.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(buffer[i].axes, boxes[i].axes);
        EXPECT_EQ(buffer[i].centre, boxes[i].centre);
        EXPECT_EQ(buffer[i].half, boxes[i].half);
    }
    s.refs.pose_assets = nullptr;
    s.setup.body_boxes_into(g, s.refs, buffer);
    EXPECT_TRUE(buffer.empty());
    s.refs.pose_assets = &s.k.assets;

    Drones d;
    d.guards.push_back(g);
    // Segments that meet the head's box alone: where a segment meets two boxes
    // the aim takes the nearer, a bullet the first in the list.
    const Vec3 head = boxes[1].centre;
    struct Row {
        Vec3 start, end;
    };
    const Row rows[] = {{{head.x - 1.5f, head.y + 0.02f, head.z + 0.3f}, {head.x + 1.0f, head.y, head.z - 0.2f}},
                        {{head.x + 0.3f, head.y + 2.0f, head.z}, {head.x, head.y - 0.2f, head.z + 0.05f}}};
    for (const Row& row : rows) {
        const SegmentHit hit = segment_hit(g, s.k.assets, row.start, row.end);
        ASSERT_TRUE(hit.hit);
        EXPECT_NEAR(script::trace_segment(d, s.refs, row.start, row.end, false), hit.t, 1e-5);
    }
}

TEST(PoseSeams, BulletsStrikeWhereTheSegmentHitsTheBody) {
    const PoseKit k;
    GameBulletServices services(k.assets);
    objects::Drone g = k.guard(PoseKit::skin_id(60), PoseKit::script_id(60, 0.9f), 4.0f, {0, 0, 0});
    g.low_hit_sphere = 1;
    const std::pair<Vec3, Vec3> segments[] = {
        {{-1.0f, 0.5f, 0.05f}, {1.0f, 0.5f, 0.0f}},  // the head
        {{-1.0f, 0.1f, 0.0f}, {1.0f, 0.1f, 0.0f}},   // between the volumes: the low sphere
        {{-1.0f, 3.0f, 0.0f}, {1.0f, 3.0f, 0.0f}},   // out of reach
    };
    for (const auto& [start, end] : segments) {
        const SegmentHit want = segment_hit(g, k.assets, start, end);
        const GuardClearance got = services.segment_clearance(g, start, end);
        EXPECT_EQ(got.hit, want.hit);
        EXPECT_EQ(got.part, want.part);
        EXPECT_EQ(got.t, want.t);
    }
    EXPECT_EQ(segment_hit(g, k.assets, segments[0].first, segments[0].second).part, 5);
    EXPECT_EQ(segment_hit(g, k.assets, segments[1].first, segments[1].second).part, LOW_SPHERE_PART);
}

}  // namespace
}  // namespace gw::ai
