// Six hundred ticks of the level run with the guards' bodies posed by the
// game's own operations: eight guards on 60-bone skins (one the astronaut,
// one with parts), animations that change and leave fading layers behind,
// heads turned toward a player walking down their row, two guards dying, the
// bullets tested against their bodies, the skins' parts and the scripts'
// world view. Every 25 ticks the state takes in each guard's world bones,
// attachments, hit volumes, head angles, corpse capsule, segment hits and
// dynamic parts. The hash is frozen; it must agree in every build.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/body/posed_skeleton.hpp"
#include "game/ai/setup/game_setup.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/shots/game_bullet_services.hpp"
#include "support/game/ai/body/pose_kit.hpp"
#include "support/game/tick/level_run_kit.hpp"

namespace gw::ai {
namespace {

namespace kit = test::kit;

constexpr std::uint32_t PARTS_SKIN = 0x05000360;  // the 60-bone body with two parts
constexpr std::uint32_t ASTRONAUT = 0x05000078;
constexpr std::uint32_t GOLDEN_PART_A = 0x02000010, GOLDEN_PART_B = 0x02000011;

// The production set-up, counting the body queries the tick makes.
class CountingSetup : public GameSetup {
public:
    using GameSetup::GameSetup;
    bool counting = true;
    std::array<std::uint32_t, 6> calls{};  // world bones, attachment, hit volumes, head angles, gun, pose

    std::optional<std::vector<PosedBone>> pose_bones(const Drone& g, const TickRefs& refs) override {
        note(5);
        return GameSetup::pose_bones(g, refs);
    }

    std::optional<std::vector<Mat4>> resolve_parts(const Drone& g, const TickRefs& refs) override {
        note(0);
        return GameSetup::resolve_parts(g, refs);
    }
    std::optional<Mat4> use_type_table(const Drone& g, const TickRefs& refs, std::uint8_t part) override {
        note(1);
        return GameSetup::use_type_table(g, refs, part);
    }
    std::vector<BodyBox> body_boxes(const Drone& g, const TickRefs& refs) override {
        note(2);
        return GameSetup::body_boxes(g, refs);
    }
    void body_boxes_into(const Drone& g, const TickRefs& refs, std::vector<BodyBox>& out) override {
        note(2);
        GameSetup::body_boxes_into(g, refs, out);
    }
    std::optional<std::pair<float, float>> head_look_angles(const Drone& g, const TickRefs& refs, Vec3 point) override {
        note(3);
        return GameSetup::head_look_angles(g, refs, point);
    }
    std::optional<Mat4> gun_matrix(const Drone& g, const TickRefs& refs) override {
        note(4);
        return GameSetup::gun_matrix(g, refs);
    }

private:
    void note(std::size_t k) {
        if (counting) ++calls[k];
    }
};

// The pose kit with a script for every animation value the guards' tables
// can give (the four standing heights and the layer script's sequence in
// turn, each with two foot events) and a 60-bone skin that carries parts.
struct BodyKit {
    test::PoseKit pose;

    BodyKit() {
        const std::uint32_t first = test::PoseKit::script_id(60, 0.0f) & 0xFFFF;
        for (std::uint32_t v = 0x100; v < 0x200; ++v) {
            const auto number = static_cast<std::uint16_t>(first + v % 5);
            pose.anim.script({.id = ANIM_RESOURCE_BASE + v,
                              .length = test::PoseKit::FRAMES,
                              .steps = {kit::sequence_step(1, test::PoseKit::FRAMES, number), kit::action_event(3, 0),
                                        kit::action_event(9, 5)}});
        }
        kit::SkinDesc parts{.id = PARTS_SKIN, .skeleton = 60, .bone_map = test::upright_bone_map(60)};
        parts.attach_points = test::PoseKit::attach_points();
        parts.part_bones = {{5, GOLDEN_PART_A}, {1, std::nullopt}, {52, GOLDEN_PART_B}};
        pose.anim.skin(parts);
    }
};

void hash_mat(StateHash& h, const Mat4& m) {
    for (const auto& row : m)
        for (const float v : row) h.f32(v);
}

void hash_vec(StateHash& h, Vec3 v) {
    h.f32(v.x);
    h.f32(v.y);
    h.f32(v.z);
}

struct BodyRun {
    BodyKit body;
    test::LevelRun run{7, &body.pose.assets};
    CountingSetup setup{*run.nav.level.world};
    GameBulletServices bullets{body.pose.assets};
    std::array<SurfaceRow, 64> surfaces{};
    std::vector<std::uint32_t> casing_models{0x2000050};  // the guards' guns throw casings
    StateHash bodies;
    std::uint32_t samples_posed = 0, capsules = 0, segment_hits = 0, parts_found = 0;

    BodyRun() {
        TickRefs& refs = run.level->refs;
        // A stone floor, so that steps leave prints.
        run.level->world = test::flat_world(std::nullopt, test::material::STONE);
        refs.world = run.level->world.get();
        refs.setup = &setup;
        refs.bullet_services = &bullets;
        refs.anim_records = &body.pose.anim.scripts();
        for (SurfaceRow& row : surfaces) row = {.effect_a = 0x2000040, .effect_b = 0x2000041};
        refs.surfaces = &surfaces;
        refs.casing_models = &casing_models;
        // The death state joins the level's animations.
        run.calm.tables = test::anim_tables_with({0x09, 0x0A, 0x10, 0x11, 0x13, 0x1A, 0x1E, 0x21, 0x22, 0x24, 0x25,
                                                  0x26, 0x35, 0x37, 0x38, 0x39, 0x44, 0x49, 0x4B});
        const std::array<std::uint32_t, 3> skins{test::PoseKit::skin_id(60), ASTRONAUT, PARTS_SKIN};
        for (std::size_t i = 0; i < run.d->guards.size(); ++i) {
            Drone& g = run.d->guards[i];
            g.character_id = skins[i % skins.size()];
            g.anim_present = 1;
            g.anim_resource = ANIM_RESOURCE_BASE + 0x100 + static_cast<std::uint32_t>(i);
            g.held_weapon = 5;
            g.drawn = 1;
            g.sight_range = 40.0f;
            g.view_half_angle = 1.2f;
            g.near_range = 5.0f;
            g.far_range = 40.0f;
            g.sight_enabled = 1;
            g.mission_rules = 1;
            g.body_kind = static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 0);
            g.low_hit_sphere = static_cast<std::uint8_t>(i % 3 == 1 ? 1 : 0);
            g.height_baked = static_cast<std::uint8_t>(i == 4 ? 1 : 0);
        }
        // The player walks down the row, close enough for the heads to turn.
        run.player_path = [](std::uint32_t t) { return Vec3{-2.0f + 0.03f * static_cast<float>(t), 0.0f, -2.0f}; };
    }

    void step() {
        const std::uint32_t t = run.d->frame + 1;
        for (std::size_t i = 0; i < run.d->guards.size(); ++i) {
            Drone& g = run.d->guards[i];
            if (t % 60 == 10 * (i % 6)) {
                g.look_hold = 1;
                g.look_hold_until = t + 40;
            }
            if (t % 45 == 5 && g.dead == 0) g.twist = 0.3f * static_cast<float>(i % 3) - 0.2f;
        }
        if (t >= 200)
            for (const std::size_t k : {1u, 5u})
                if (run.d->guards[k].dead == 0) {
                    run.d->guards[k].health = 0.0f;
                    request_state(run.d->guards[k], 0x44);
                }
        // A guard's gun holds a spent casing now and then, thrown out from the gun.
        if (t % 120 == 60) {
            const std::uint64_t holder = (t / 120) % run.d->guards.size();
            run.d->casings.attach(casing_models, run.calm.weapons, 5, holder);
        }
        setup.counting = true;
        run.step();
        setup.counting = false;
        if (t % 25 == 0) sample();
    }

    // Every body query on every guard, through the production services.
    void sample() {
        const TickRefs& refs = run.level->refs;
        const anim::PoseAssets& assets = body.pose.assets;
        const Vec3 eye = run.level->view.eye;
        for (const Drone& g : run.d->guards) {
            const std::optional<std::vector<Mat4>> bones = setup.resolve_parts(g, refs);
            bodies.u8(bones ? 1 : 0);
            if (bones) {
                ++samples_posed;
                for (const Mat4& m : *bones) hash_mat(bodies, m);
            }
            for (std::uint8_t k = 0; k < 3; ++k) {
                const std::optional<Mat4> a = setup.use_type_table(g, refs, k);
                bodies.u8(a ? 1 : 0);
                if (a) hash_mat(bodies, *a);
            }
            if (const std::optional<Mat4> gun = setup.gun_matrix(g, refs)) hash_mat(bodies, *gun);
            if (const std::optional<std::vector<PosedBone>> p = setup.pose_bones(g, refs))
                for (const PosedBone& b : *p) {
                    bodies.f32(b.rotation.x);
                    bodies.f32(b.rotation.y);
                    bodies.f32(b.rotation.z);
                    bodies.f32(b.rotation.w);
                    hash_vec(bodies, b.position);
                    bodies.u32(b.index);
                }
            for (const BodyBox& b : setup.body_boxes(g, refs)) {
                for (const Vec3 axis : b.axes) hash_vec(bodies, axis);
                hash_vec(bodies, b.centre);
                hash_vec(bodies, b.half);
            }
            const std::optional<std::pair<float, float>> look = setup.head_look_angles(g, refs, eye);
            bodies.f32(look ? look->first : 9.0f);
            bodies.f32(look ? look->second : 9.0f);
            if (const std::optional<Capsule> c = corpse_capsule(g, assets)) {
                ++capsules;
                hash_vec(bodies, c->first);
                hash_vec(bodies, c->second);
                bodies.f32(c->radius);
            }
            // A shot from the player's eye at the chest, and one along the floor.
            for (const auto& [from, to] : {std::pair{eye, Vec3{g.pos.x, g.pos.y + 1.2f, g.pos.z}},
                                           std::pair{Vec3{g.pos.x - 1.0f, g.pos.y + 0.3f, g.pos.z},
                                                     Vec3{g.pos.x + 1.0f, g.pos.y + 0.3f, g.pos.z}}}) {
                const GuardClearance c = bullets.segment_clearance(g, from, to);
                segment_hits += c.hit ? 1 : 0;
                bodies.u8(c.hit ? 1 : 0);
                bodies.u16(c.part);
                bodies.f32(c.t);
            }
            // The skin's parts, and the scripts' view of the same body.
            for (const DynamicPart& p :
                 refs.player->set_dynamic_parts(refs, g.character_id, g.anim_resource, g.anim_frame)) {
                ++parts_found;
                bodies.u32(p.index);
                hash_mat(bodies, p.matrix);
            }
            if (const std::optional<Mat4> m = run.world->bone_matrix(g.character_id, g.anim_resource, g.anim_frame, 5))
                hash_mat(bodies, *m);
            if (const std::optional<Mat4> m =
                    run.world->anim_parent_matrix(g.character_id, g.anim_resource, g.anim_frame))
                hash_mat(bodies, *m);
        }
    }

    std::uint64_t hash() const {
        StateHash h;
        h.u64(run.hash());
        h.u64(bodies.value());
        for (const std::uint32_t c : setup.calls) h.u32(c);
        for (const Drone& g : run.d->guards) {
            h.f32(g.head_yaw);
            h.f32(g.head_pitch);
            h.f32(g.twist);
            h.u32(g.anim_resource);
            h.f32(g.anim_frame);
            h.count(g.blend_layers.size());
        }
        return h.value();
    }
};

TEST(GuardBodyGolden, SixHundredTicksOfPosedGuards) {
    BodyRun r;
    std::uint32_t layered = 0, heads_turned = 0;
    for (int i = 0; i < 600; ++i) {
        r.step();
        for (const Drone& g : r.run.d->guards) {
            layered += g.blend_layers.empty() ? 0 : 1;
            heads_turned += g.head_yaw != 0.0f || g.head_pitch != 0.0f ? 1 : 0;
        }
    }
    const auto& d = *r.run.d;
    ASSERT_EQ(d.guards.size(), 8u);
    EXPECT_EQ(d.guards[1].dead, 1);
    EXPECT_EQ(d.guards[5].dead, 1);
    // The tick asked for world bones (footprints), attachments (the sight's
    // muzzle test), head angles and the gun (casings); hit volumes are the
    // player's aim's, and the turn baked on leaving an animation is not used
    // by these tables.
    for (const std::size_t k : {0u, 1u, 3u, 4u}) EXPECT_GT(r.setup.calls[k], 0u) << "query " << k;
    EXPECT_EQ(r.setup.calls[2], 0u);
    EXPECT_EQ(r.setup.calls[5], 0u);
    EXPECT_GT(layered, 0u);
    EXPECT_GT(heads_turned, 0u);
    EXPECT_EQ(r.samples_posed, 24u * 8u);
    EXPECT_GT(r.capsules, 0u);
    EXPECT_GT(r.segment_hits, 0u);
    EXPECT_GT(r.parts_found, 0u);

    const std::uint64_t hash = r.hash();
    BodyRun again;
    for (int i = 0; i < 600; ++i) again.step();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(d.rng.draws, 1765u);
    EXPECT_EQ(hash, 5649221248144847265u);
}

}  // namespace
}  // namespace gw::ai
