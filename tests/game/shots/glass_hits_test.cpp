// The exact crossing of a pane and what a glass hit leaves there.
#include "game/shots/glass_hits.hpp"

#include <gtest/gtest.h>

#include "game/shots/bullets.hpp"
#include "game/tick/tick.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Translation sits in the fourth row, so a test shifts a mesh along z by writing element [3][2].
const Mat4 IDENTITY{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// Faces -z: a segment running toward +z meets its front.
const world::Triangle PANE_A{{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
const world::Triangle PANE_B{{-2, -2, 0}, {2, 2, 0}, {2, -2, 0}};  // the same plane, larger
const world::Triangle FLAT{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};       // no area

TEST(MeshRayHit, KeepsTheEarlierOfEqualHitsAndPassesDegenerateFaces) {
    // The shift puts the panes at z 3 and the segment runs from z 0 to 4, so a hit lands at t = 3
    // / 4. That value is exact in a float, which is why the checks can use EXPECT_EQ.
    const Mat4 moved{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 3, 1}}};
    const Vec3 from{0.5f, -0.2f, 0}, to{0.5f, -0.2f, 4};
    struct Row {
        const char* name;
        std::vector<world::Triangle> triangles;
        // Paired with the triangles by index; a triangle whose index lies past the end reports 16.
        // In the fourth row FLAT takes index 0, so PANE_A looks for index 1 in a one-entry list
        // and gets 16, not 0x01.
        std::vector<std::uint8_t> materials;
        bool hit;
        std::uint8_t material;
    };
    const Row rows[] = {
        {"equal t: the first decides", {PANE_A, PANE_B}, {0x50, 0x51}, true, 0x50},
        {"equal t, other order", {PANE_B, PANE_A}, {0x51, 0x50}, true, 0x51},
        {"past the materials", {PANE_A}, {}, true, 16},
        {"second past the materials", {FLAT, PANE_A}, {0x01}, true, 16},
        {"back face", {{PANE_A.a, PANE_A.c, PANE_A.b}}, {0x50}, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const MeshHit h = mesh_ray_hit(r.triangles, r.materials, moved, from, to);
        EXPECT_EQ(h.hit, r.hit);
        // After a miss only the flag is checked, so the row's material of 0 is a filler.
        if (!h.hit) continue;
        EXPECT_EQ(h.t, 0.75f);
        EXPECT_EQ(h.material, r.material);
        EXPECT_EQ(h.normal, (Vec3{0, 0, -1}));
    }
    // A zero-area face on the segment's path changes nothing.
    const world::Triangle flat_on_path{{0.5f, -0.2f, 0}, {0.5f, -0.2f, 0}, {0.5f, -0.2f, 0}};
    EXPECT_FALSE(mesh_ray_hit(std::vector{flat_on_path}, {}, IDENTITY, from, to).hit);
}

// One breakable at z 2 and one bullet, both at index 0. The refs point at the bench's own weapons
// and surfaces, so a bench must stay where it was built and outlive the call.
struct GlassBench {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable weapons = test::weapon_table(4, {{1, {.damage = 1.0f, .effect_flags = 2}}});
    std::array<SurfaceRow, 64> surfaces{};
    Drones d;

    GlassBench() {
        level->refs.weapons = &weapons;
        level->refs.surfaces = &surfaces;
        // 0x50 and 0x90 both leave 0x10 in their low six bits, and the tests expect this row's
        // sound for either material.
        surfaces[0x10].impact_sound = 46;
        objects::Breakable br;
        // The tests file the mesh and its materials in the world under this same id.
        br.object_id = 5;
        br.transform = IDENTITY;
        br.transform[3][2] = 2.0f;
        d.breakables.items = {br};
        d.player_bullets = {test::bullet({0, 0, 0}, {0, 0, 1}, 4.0f, 100.0f, 1)};
    }
};

TEST(GlassHitEffects, UsesTheMeshCrossingOrElseTheBoxHit) {
    {
        GlassBench b;
        b.level->world->model_triangles[5] = {PANE_A};
        b.level->world->model_materials[5] = {0x50};
        // The mesh crossing gives z 2, while the box hit's t would give 0.4 * 4 = 1.6, so the
        // expected point tells the two sources apart.
        glass_hit_effects(b.d, b.level->refs, GlassHit{0, 0, {0.2f, 0, 0}, {0.2f, 0, 4}, 0.4f});
        ASSERT_EQ(b.d.bullet_impacts.size(), 1u);
        EXPECT_EQ(b.d.bullet_impacts[0].tag, IMPACT_BREAKABLE);
        EXPECT_EQ(b.d.bullet_impacts[0].point, (Vec3{0.2f, 0, 2}));
        ASSERT_FALSE(b.d.sound_events.voices.empty());
        EXPECT_EQ(b.d.sound_events.voices[0]->id, 46u);
    }
    {
        GlassBench b;  // no mesh: the box hit's t, the first glass material
        b.level->world->model_materials[5] = {0x01, 0x90, 0x50};
        glass_hit_effects(b.d, b.level->refs, GlassHit{0, 0, {0, 0, 0}, {0, 0, 4}, 0.25f});
        ASSERT_EQ(b.d.bullet_impacts.size(), 1u);
        EXPECT_EQ(b.d.bullet_impacts[0].point, (Vec3{0, 0, 1}));
        ASSERT_FALSE(b.d.sound_events.voices.empty());
        EXPECT_EQ(b.d.sound_events.voices[0]->id, 46u);  // 0x90 is glass too
    }
    struct Row {
        const char* name;
        GlassHit hit;
    };
    // The bench holds one bullet and one breakable, so index 1 is the first one out of range for
    // each.
    for (const Row& r : {Row{"mesh missed and t 0", GlassHit{0, 0, {0, 0, 0}, {0, 0, 4}, 0.0f}},
                         Row{"bullet out of range", GlassHit{1, 0, {0, 0, 0}, {0, 0, 4}, 0.5f}},
                         Row{"breakable out of range", GlassHit{0, 1, {0, 0, 0}, {0, 0, 4}, 0.5f}}}) {
        SCOPED_TRACE(r.name);
        GlassBench b;
        // Taken before the call, so the last check shows that a rejected hit consumes no random
        // numbers either.
        const std::uint64_t draws = b.d.rng.draws;
        glass_hit_effects(b.d, b.level->refs, r.hit);
        EXPECT_TRUE(b.d.bullet_impacts.empty());
        EXPECT_TRUE(b.d.sound_events.voices.empty());
        EXPECT_EQ(b.d.rng.draws, draws);
    }
}

}  // namespace
}  // namespace gw::ai
