/*
 * Pins what a Scene hands the renderer, by filling small scenes by hand and comparing the results
 * with numbers worked out beside them. The first tests cover how palette rows and colour slots are
 * numbered, then the loose vertices built for weather, debris and effect sprites. The rest follow
 * colour and alpha: the byte scaling helpers, the attachment lights, the guards' fading, and
 * posed_vertices, where these meet. Most tests start without a simulation or with a bare one,
 * since the queries must give an empty or neutral answer there. PosedScene is the shared fixture
 * of the posed-vertex tests; each test builds its own and may cut it down freely.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "formats/level/records.hpp"
#include "game/sim/sim.hpp"

#include "scene/draw_bindings.hpp"
#include "scene/frame_state.hpp"
#include "scene/render_queries.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
namespace {

// With target_floats at 0 the morph targets are left unset, which is how a character without
// morphing looks to the layout.
SkinnedModel character(std::uint8_t bones, std::uint8_t channels = 0, std::size_t target_floats = 0) {
    SkinnedModel c;
    c.skeleton_bones = bones;
    c.morph_channels = channels;
    if (target_floats != 0) c.morph_targets = std::vector<float>(target_floats, 0.5f);
    return c;
}

// Sets no binding flag, so the record belongs to its owning character and to nothing else.
VertexExtra owned_by(std::uint32_t owner) {
    VertexExtra r;
    r.owner = owner;
    return r;
}

// Rows run characters, attachments, level objects, world objects, pick-ups; colours run
// characters, attachments, pick-ups, level objects, world objects. Code that derives one base from
// the other order would read another thing's slot.
TEST(PaletteLayout, RowsAndColoursFollowTheirTwoOrders) {
    Scene s;
    s.skinned_models = {character(10, 3, 30), character(20), character(0, 9, 12)};
    s.instances.resize(4);
    VertexExtra object;
    // An object kind takes its highest flagged index plus one, not the number of records: indices
    // 6 and 2 need 7 rows, because a row is found by adding the index to the base.
    object.object_a_present = 1;
    object.object_a = 6;  // 7 level-object rows
    VertexExtra other_object = object;
    other_object.object_a = 2;
    VertexExtra world;
    world.object_b_present = 1;
    world.object_b = 1;  // 2 world-object rows
    VertexExtra pickup;
    pickup.object_c_present = 1;
    pickup.object_c = 4;  // 5 pick-up rows
    VertexExtra not_flagged;
    not_flagged.object_a = 50;  // an index without its flag takes no row
    not_flagged.owner = 1;
    s.vertex_extras = {owned_by(0), object, world, other_object, pickup, not_flagged, owned_by(2)};

    const PaletteLayout l = s.palette_layout();
    // Each character takes its bones plus one row: 10 bones fill rows 0 to 10, 20 bones fill 11 to
    // 31, and the boneless third still takes row 32, so the attachments start at 33.
    EXPECT_EQ(l.char_rows, (std::vector<std::uint32_t>{0, 11, 32}));
    // The second character has no targets and adds nothing, so the third shares its base of 30;
    // the third's 12 floats then bring the total to 42.
    EXPECT_EQ(l.morph_target_bases, (std::vector<std::uint32_t>{0, 30, 30}));
    struct Field {
        const char* name;
        std::uint32_t got, want;
    };
    // Rows: 33 + 4 instances = 37, + 7 level objects = 44, + 2 world objects = 46, + 5 pick-ups =
    // 51. Colours use one slot per character: 3, + 4 = 7, + 5 pick-ups = 12, + 7 = 19, + 2 = 21.
    // The morph stride is the first character's 3, although the boneless third one names 9
    // channels.
    const Field fields[] = {
        {"attach_row_base", l.attach_row_base, 33}, {"object_row_base", l.object_row_base, 37},
        {"world_row_base", l.world_row_base, 44},   {"pickup_row_base", l.pickup_row_base, 46},
        {"row_count", l.row_count, 51},             {"attach_col_base", l.attach_col_base, 3},
        {"pickup_col_base", l.pickup_col_base, 7},  {"object_col_base", l.object_col_base, 12},
        {"world_col_base", l.world_col_base, 19},   {"col_count", l.col_count, 21},
        {"morph_stride", l.morph_stride, 3},        {"morph_target_count", l.morph_target_count, 42},
    };
    for (const auto& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
    // The bindings stored in the layout must equal those collected again from the finished layout,
    // one for each vertex extra and in the same order.
    EXPECT_EQ(l.bindings, collect_bindings(l, s, s.vertex_extras));
    ASSERT_EQ(l.bindings.size(), s.vertex_extras.size());
    EXPECT_EQ(l.bindings[1][BIND_ROW_A], 37u + 6);  // the level object's row
    EXPECT_EQ(l.bindings[4][BIND_ROW_A], 46u + 4);  // the pick-up's row
}

// With nothing to place, the totals must be 0 and the lists empty; even the morph stride has no
// minimum of 1.
TEST(PaletteLayout, AnEmptySceneHasNoRows) {
    const PaletteLayout l = Scene{}.palette_layout();
    EXPECT_TRUE(l.char_rows.empty());
    EXPECT_EQ(l.row_count, 0u);
    EXPECT_EQ(l.col_count, 0u);
    EXPECT_EQ(l.morph_stride, 0u);
    EXPECT_TRUE(l.bindings.empty());
}

TEST(EnvParticleQuads, HalfSizeByLevel) {
    struct Case {
        std::uint32_t level;
        float want;
    };
    // Level 0 and 0x700000E are expected to give the same half size as 0x7000001.
    const Case cases[] = {{0x7000001, 0.1251265f}, {0x7000002, 0.2979571f}, {0x7000005, 0.1967443f},
                          {0x700000C, 0.6108544f}, {0x700000D, 0.5879427f}, {0x700000E, 0.1251265f},
                          {0, 0.1251265f}};
    for (const auto& c : cases) EXPECT_NEAR(env_particle_half_size(c.level), c.want, 1e-7f) << std::hex << c.level;
}

// Each live particle becomes two triangles, six vertices, spread along the camera's right and up
// vectors. Particles one and three are alive, hence 12 vertices.
TEST(EnvParticleQuads, LiveParticlesFaceTheCamera) {
    Scene s;
    const Vec3 right{1, 0, 0}, up{0, 1, 0};
    EXPECT_TRUE(s.env_particle_quads(right, up).empty());  // no simulation
    s.sim.emplace();
    EXPECT_TRUE(s.env_particle_quads(right, up).empty());  // no weather
    s.sim->drones.level_id = 0x7000005;
    objects::Weather w;
    w.particles = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    // The flag list is shorter than the particle list on purpose: the query must not read past its
    // end for the fourth particle.
    w.alive = {1, 0, 1};  // the fourth particle has no flag and is not drawn
    s.sim->drones.weather = w;
    const auto quads = s.env_particle_quads(right, up);
    ASSERT_EQ(quads.size(), 12u);
    const float h = env_particle_half_size(0x7000005);
    const std::uint32_t grey = 0x7F3F3F3Fu;
    // Corners go bottom left, bottom right, top right, then bottom left, top right, top left. The
    // texture's v runs downwards, so it is 1 at the bottom edge.
    const LooseVertex want[6] = {
        {{1 - h, 2 - h, 3}, 0, 1, grey, 0}, {{1 + h, 2 - h, 3}, 1, 1, grey, 0}, {{1 + h, 2 + h, 3}, 1, 0, grey, 0},
        {{1 - h, 2 - h, 3}, 0, 1, grey, 0}, {{1 + h, 2 + h, 3}, 1, 0, grey, 0}, {{1 - h, 2 + h, 3}, 0, 0, grey, 0},
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(quads[i], want[i]) << i;
    // The second quad belongs to the third particle: dead ones are skipped and leave no gap in the
    // output.
    EXPECT_EQ(quads[6].position, (Vec3{7 - h, 8 - h, 9}));
}

// Builds one triangle whose colours leave the byte range on purpose: 128.9 must be cut to 128, -4
// held to 0 and 300 held to 255. Each corner sits one unit from the centre along its own axis, so
// a swapped corner shows in the position.
objects::BreakShard shard(std::uint32_t texture, float life, Vec3 centre) {
    objects::BreakShard p;
    p.texture = texture;
    p.life = life;
    p.centre = centre;
    p.vertices[0] = {{255, 128.9f, -4, 255}, {0.25f, 0.5f}, {1, 0, 0}};
    p.vertices[1] = {{300, 0, 0, 200}, {1, 0}, {0, 1, 0}};
    p.vertices[2] = {{0, 0, 0, 255}, {0, 1}, {0, 0, 1}};
    return p;
}

// Groups come in the order their first drawn shard appears, not by texture id or slot: 0x20 leads
// here, so slot 7 precedes slot 3. The two live 0x20 shards share a group of 6 vertices, although
// others stand between them.
TEST(DebrisTriangles, LivePiecesByTextureWithTheirFade) {
    Scene s;
    s.breakable_texture_slots = {{0x10, 3}, {0x20, 7}};
    EXPECT_TRUE(s.debris_triangles().empty());  // no simulation
    s.sim.emplace();
    s.sim->drones.breakables.shards = {
        shard(0x20, 0.2f, {10, 0, 0}),  // fades: alpha times 120/255
        shard(0x99, 1.0f, {}),          // a texture the scene lacks
        shard(0x10, 1.0f, {0, 5, 0}),
        shard(0x20, 0.0f, {}),          // spent
        shard(0x20, 1.0f, {0, 0, -2}),
    };
    const auto groups = s.debris_triangles();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].texture, 7u);
    EXPECT_EQ(groups[1].texture, 3u);
    ASSERT_EQ(groups[0].vertices.size(), 6u);
    ASSERT_EQ(groups[1].vertices.size(), 3u);
    // Unturned pieces: corners sit at centre + local position (the console's
    // cosine of 0 is a hair above 1).
    const auto near = [](const Vec3& a, const Vec3& b) {
        return std::abs(a.x - b.x) < 1e-5f && std::abs(a.y - b.y) < 1e-5f && std::abs(a.z - b.z) < 1e-5f;
    };
    const LooseVertex& first = groups[0].vertices[0];
    EXPECT_TRUE(near(first.position, {11, 0, 0}));
    // The word is packed with red in the low byte, then green, blue, and alpha at the top. Life
    // 0.2 turns the full alpha of 255 into 120.
    EXPECT_EQ((std::tuple{first.u, first.v, first.colour, first.zero}),
              (std::tuple{0.25f, 0.5f, 120u << 24 | 0u << 16 | 128u << 8 | 255u, 0u}));
    EXPECT_EQ(groups[0].vertices[1].colour, 94u << 24 | 255u);  // 200 x 120/255, red clamped
    EXPECT_TRUE(near(groups[0].vertices[3].position, {1, 0, -2}));
    EXPECT_EQ(groups[0].vertices[3].colour >> 24, 255u);  // full life, no fade
    EXPECT_TRUE(near(groups[1].vertices[2].position, {0, 5, 1}));

    // The shards are still live, but with no slot for their textures nothing may be drawn.
    s.breakable_texture_slots.clear();
    EXPECT_TRUE(s.debris_triangles().empty());
}

// Positions are compared exactly, so debris must be turned by the same matrix and point transform
// used here; a rearranged formula could differ in the last bits.
TEST(DebrisTriangles, TurnedPiecesFollowThePlacementTransform) {
    Scene s;
    s.breakable_texture_slots = {{1, 0}};
    s.sim.emplace();
    objects::BreakShard p = shard(1, 1.0f, {1, 2, 3});
    p.rotation = {0.3f, -1.2f, 2.0f};
    s.sim->drones.breakables.shards = {p};
    const auto groups = s.debris_triangles();
    ASSERT_EQ(groups.size(), 1u);
    const Mat4 m = rotation_from_angles(p.rotation, p.centre);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(groups[0].vertices[k].position, transform_point(m, p.vertices[k].position));
}

// Places one particle for each colour, at x equal to its index, so the first particle of an
// emitter sits at the origin and its quad corners can be read directly.
objects::FxEmitter emitter(std::uint32_t def, std::vector<std::uint32_t> colours) {
    objects::FxEmitter e;
    e.def_id = def;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        objects::FxParticle p;
        p.position = {float(i), 0, 0};
        p.colour = colours[i];
        e.particles.push_back(p);
    }
    return e;
}

// A group is a texture and a blend together, kept in order of first appearance. Definitions 1 and
// 2 share texture 0x50 but differ in blend, so they stay apart, while the first and last emitters
// use definition 1 and merge into one group.
TEST(EffectSpriteQuads, GroupsByTextureAndBlend) {
    Scene s;
    EXPECT_TRUE(s.effect_sprite_quads({1, 0, 0}, {0, 1, 0}).empty());
    s.sim.emplace();
    auto& fx = s.sim->drones.world_fx;
    // Definitions: texture word, draw flag (0 gives blend 1), size.
    struct Def {
        std::uint32_t id, word;
        std::uint16_t flag;
        float size;
    };
    for (const Def& d : {Def{1, 0x50, 0, 2.0f}, Def{2, 0x50, 1, 1.0f}, Def{3, 0x77, 1, 1.0f}, Def{4, 0x78, 1, 4.0f}}) {
        auto& def = fx.defs[d.id];
        def.count = 4;
        def.draw_word = d.word;
        def.draw_flag = d.flag;
        def.draw_size = d.size;
    }
    // Only 0x50 is known to the scene; 0x77 and 0x78 are looked up in vain, and their sprites are
    // still returned, marked as not found.
    s.effect_texture_index = {{0x50, 9}};
    const std::uint32_t red = 0xFF0000FFu;
    fx.emitters = {emitter(1, {red, 0x00FFFFFFu, red, red}), emitter(2, {red, 0, 0, 0}), emitter(3, {red, 0, 0, 0}),
                   emitter(4, {red, 0, 0, 0}), emitter(1, {red, 0, 0, 0})};
    const auto groups = s.effect_sprite_quads({1, 0, 0}, {0, 1, 0});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ((std::tuple{groups[0].found, groups[0].texture, groups[0].blend}), (std::tuple{1u, 9ull, 1}));
    EXPECT_EQ((std::tuple{groups[1].found, groups[1].texture, groups[1].blend}), (std::tuple{1u, 9ull, 0}));
    // Two missing textures with the same blend share one group.
    EXPECT_EQ((std::tuple{groups[2].found, groups[2].blend}), (std::tuple{0u, 0}));
    // The first emitter shows 3 of its 4 particles and the last one adds 1 of its 4, which makes 4
    // quads.
    EXPECT_EQ(groups[0].vertices.size(), 6u * 4);  // the hidden particle (alpha 0) left out
    EXPECT_EQ(groups[1].vertices.size(), 6u);
    EXPECT_EQ(groups[2].vertices.size(), 12u);
    EXPECT_EQ(groups[0].vertices[0], (LooseVertex{{-1, -1, 0}, 0, 1, red, 0}));  // size 2: half side 1
    // The group's second quad comes from definition 4, and index 2 within a quad is its top right
    // corner.
    EXPECT_EQ(groups[2].vertices[6 + 2].position, (Vec3{2, 2, 0}));          // size 4: half side 2
}

// The rgba form scales all four bytes, the rgb form passes alpha through. 2.5 must become 3, which
// rounding halves to even would miss, and a factor that is not a number must give 0.
TEST(ScaleClamped, RoundsHalfAwayFromZeroAndHoldsToAByte) {
    using C = std::array<std::uint8_t, 4>;
    struct Case {
        C colour;
        std::array<float, 4> factors;
        C rgba, rgb;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{3, 5, 1, 7}, {0.5f, 0.5f, 0.49f, 0.5f}, {2, 3, 0, 4}, {2, 3, 0, 7}},  // 1.5 and 2.5 round up
        {{200, 100, 255, 128}, {2.0f, 2.55f, 1.0f, 1.5f}, {255, 255, 255, 192}, {255, 255, 255, 128}},
        {{10, 10, 10, 10}, {-1.0f, nan, 0.0f, 0.0f}, {0, 0, 0, 0}, {0, 0, 0, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scale_rgba_clamped(c.colour, c.factors), c.rgba);
        EXPECT_EQ(scale_rgb_clamped(c.colour, {c.factors[0], c.factors[1], c.factors[2]}), c.rgb);
    }
    // Against a double model, away from the halves where single precision may fall either side.
    std::mt19937 rng(5);
    // Factors up to 3 take products as high as 765, so the upper clamp is exercised as well as the
    // rounding.
    std::uniform_real_distribution<float> factor(0.0f, 3.0f);
    for (int i = 0; i < 10000; ++i) {
        const auto v = static_cast<std::uint8_t>(rng());
        const float f = factor(rng);
        const double x = static_cast<double>(v) * static_cast<double>(f);
        // A single-precision product of this size is off by far less than 0.001, so skipping this
        // narrow band around the halves removes the cases where both models may rightly disagree.
        if (std::abs(x - std::floor(x) - 0.5) < 1e-3) continue;
        const double want = std::min(255.0, std::round(x));
        EXPECT_EQ(scale_rgba_clamped({v, 0, 0, 0}, {f, 0, 0, 0})[0], want) << int{v} << " x " << f;
    }
}

// A light counts only if the instance is flagged, its index lies within the records, and the
// record there carries the instance's id. Each of the middle three instances breaks just one of
// these conditions.
TEST(AttachmentLightColours, OnlyLitAttachmentsWhoseRecordMatches) {
    Scene s;
    s.instances.resize(5);
    s.instances[0].light_flag = 1;  // record 1, id 7: matches
    s.instances[0].light_index = 1;
    s.instances[0].light_id = 7;
    s.instances[1] = s.instances[0];
    s.instances[1].light_flag = 0;  // not lit
    s.instances[2] = s.instances[0];
    s.instances[2].light_id = 8;  // another light's record
    s.instances[3] = s.instances[0];
    s.instances[3].light_index = 2;  // past the records
    s.instances[4] = s.instances[0];
    s.instances[4].light_index = 0;  // record 0, id 7, intensity 10.7
    // The result keeps one entry per instance even without a simulation, so callers can index it
    // by instance.
    EXPECT_EQ(attachment_light_colours(s), (std::vector<std::optional<std::array<float, 4>>>(5)));  // no simulation
    s.sim.emplace();
    s.sim->attachment_lights = {{7, {0, 0, 0}, 10.7f}, {7, {255, 51, 0}, 300.0f}};
    auto lights = attachment_light_colours(s);
    ASSERT_EQ(lights.size(), 5u);
    // Colour and intensity are divided by 255 and not clamped here: intensity 300 stays above 1,
    // and the clamp comes when bytes are scaled.
    EXPECT_EQ(lights[0], (std::array<float, 4>{1.0f, 51.0f / 255, 0.0f, 300.0f / 255}));
    EXPECT_FALSE(lights[1] || lights[2] || lights[3]);
    EXPECT_EQ(lights[4], (std::array<float, 4>{0, 0, 0, 10.7f / 255}));
    // Intensity 300 counts as full and gives 63. For 10.7 the fraction is dropped first, then 10 /
    // 4 gives 2.
    s.sim->player.vision_mode = 1;  // dim: 63 at full, else the byte over 4
    lights = attachment_light_colours(s);
    EXPECT_EQ((*lights[0])[3], 63.0f / 255);
    EXPECT_EQ((*lights[4])[3], 2.0f / 255);
}


// Two characters drawn rigidly at their own places (the second one a guard
// fading out), a lit attachment and a coloured level object, each vertex with
// random colour bytes; one static vertex before them.
struct PosedScene {
    Scene scene;
    std::mt19937 rng{41};
    // The parts depend on each other by index: character 1 is tied to guard 0, the attachment's
    // light_index and light_id must both match its light record, and object_a 0 picks the one
    // fixture light.
    PosedScene() {
        sim::Sim& s = scene.sim.emplace();
        SkinnedModel c;
        c.transform[3] = {1.0f, 2.0f, 3.0f, 1.0f};
        scene.skinned_models.push_back(c);
        c.transform[3] = {-4.0f, 0.5f, 9.0f, 1.0f};
        scene.skinned_models.push_back(c);
        s.character_lights = {{200, 90, 17}, {255, 128, 64}};
        // The first character has no guard and so keeps its alpha; the second takes its alpha from
        // guard 0, 100 / 255.
        s.character_guards = {std::nullopt, 0};
        s.drones.guards.emplace_back();
        s.drones.guards[0].body_glow = 100.0f;

        SceneInstance lit;
        lit.kind = 1;  // a free object: not on a bone
        lit.light_flag = 1;
        lit.light_index = 0;
        lit.light_id = 5;
        scene.instances = {lit};
        s.attachment_lights = {{5, {255.0f, 51.0f, 128.0f}, 200.0f}};
        scene.fixture_lights = {world::RowLight{{}, {0.25f, 0.5f, 0.75f}, 0}};

        scene.vertices.push_back(Vertex{});  // static
        // One static vertex shifts the lists against each other: vertex extra k describes vertex k
        // + 1, which is why the tests below read vertices[i + 1].
        scene.static_vertex_count = 1;
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_real_distribution<float> coord(-2, 2);
        for (int k = 0; k < 200; ++k) {
            Vertex v;
            for (std::uint8_t& b : v.colour) b = std::uint8_t(byte(rng));
            v.s = float(k);
            v.t = -float(k);
            v.normal = {std::int8_t(k % 100), -3, 127};
            v.normal_mode = 64;
            scene.vertices.push_back(v);
            VertexExtra r;
            r.model_position = {coord(rng), coord(rng), coord(rng)};
            // Owners alternate and are set on attachment and object records too, so a query that
            // applied the owner's tint to those would be caught.
            r.owner = k % 2;
            if (k % 5 == 3) {
                r.instance_present = 1;
                r.instance = 0;
            } else if (k % 7 == 4) {
                r.object_a_present = 1;
                r.object_a = 0;
            }
            scene.vertex_extras.push_back(r);
        }
    }
};

// Reference for the byte scaling, worked in double: round halves away from zero, then hold to 0 to
// 255.
std::uint8_t scaled_double(std::uint8_t v, double factor) {
    const double x = std::round(double(v) * factor);
    return x <= 0 ? 0 : x >= 255 ? 255 : std::uint8_t(x);
}

// A character light byte loses a little before it becomes a factor: 255 gives (255 * 255) >> 8 =
// 254, so a full light is 254 / 255 and not 1. The division stays in float to match single
// precision before widening.
double byte_colour(std::uint8_t v) { return double(float((v * 255) >> 8) / 255.0f); }

// The bindings are tested in order of precedence: attachment first, then level object, and only
// then the owning character. Attachment and level object replace the character's tint rather than
// adding to it.
TEST(PosedVertices, ColoursFollowABindingsMultiplierLightAndAlpha) {
    PosedScene k;
    const ViewRecord view{{1, 0, 0}, {0, 1, 0}};
    const std::vector<LooseVertex> out = k.scene.posed_vertices(0, 0, 0.0f, view);
    ASSERT_EQ(out.size(), 200u);
    const auto& lights = k.scene.sim->character_lights;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Vertex& v = k.scene.vertices[i + 1];
        const VertexExtra& r = k.scene.vertex_extras[i];
        std::array<std::uint8_t, 4> want = v.colour;
        if (r.instance_present == 1) {  // the attachment's light scales all four bytes
            const double f[4] = {1.0, double(51.0f / 255.0f), double(128.0f / 255.0f), double(200.0f / 255.0f)};
            for (int c = 0; c < 4; ++c) want[c] = scaled_double(v.colour[c], f[c]);
        } else if (r.object_a_present == 1) {
            const double f[3] = {0.25, 0.5, 0.75};
            // A fixture light has three factors, so alpha stays as it was, even when the record's
            // owner is the fading guard.
            for (int c = 0; c < 3; ++c) want[c] = scaled_double(v.colour[c], f[c]);
        } else {
            for (int c = 0; c < 3; ++c) want[c] = scaled_double(v.colour[c], byte_colour(lights[r.owner][c]));
            if (r.owner == 1) want[3] = scaled_double(v.colour[3], double(100.0f / 255.0f));  // the fading guard
        }
        const std::uint32_t word = want[0] | want[1] << 8 | want[2] << 16 | std::uint32_t{want[3]} << 24;
        EXPECT_EQ(out[i].colour, word) << i;
        EXPECT_EQ((std::tuple{out[i].u, out[i].v}), (std::tuple{v.s, v.t})) << i;
        // For posed vertices this word carries the normal's three bytes and the normal mode: -3 is
        // stored as 0xFD and mode 64 fills the top byte.
        EXPECT_EQ(out[i].zero, std::uint32_t(i % 100) | 0xFDu << 8 | 127u << 16 | 64u << 24) << i;
        // The first character draws rigidly; the guard's, whose guard is not
        // drawn, collapses to its origin as its palette rows do.
        const Mat4& m = k.scene.skinned_models[r.owner].transform;
        const Vec3 origin{m[3][0], m[3][1], m[3][2]};
        // Positions are checked for character-bound vertices only; the others follow their own
        // attachment or object placement.
        if (r.instance_present == 0 && r.object_a_present == 0) {
            EXPECT_EQ(out[i].position, r.owner == 0 ? transform_point(m, r.model_position) : origin) << i;
        }
    }
}

// The cuts build on each other: 150 extras limit 200 moving vertices, then 101 vertices less the
// static one leave 100. A static count beyond the list must give nothing, not an unsigned
// difference that wraps round.
TEST(PosedVertices, StopsAtTheShorterOfVerticesAndRecords) {
    PosedScene k;
    const ViewRecord view{{1, 0, 0}, {0, 1, 0}};
    k.scene.vertex_extras.resize(150);
    EXPECT_EQ(k.scene.posed_vertices(0, 0, 0.0f, view).size(), 150u);
    k.scene.vertices.resize(101);
    EXPECT_EQ(k.scene.posed_vertices(0, 0, 0.0f, view).size(), 100u);
    k.scene.static_vertex_count = 500;  // past the vertex list
    EXPECT_TRUE(k.scene.posed_vertices(0, 0, 0.0f, view).empty());
}

TEST(PosedVertices, WithoutASimulationColoursStayAsTheyAre) {
    PosedScene k;
    k.scene.sim.reset();
    k.scene.instances.clear();
    // Records bound to the attachment must go with the instances, or they would name an instance
    // that is no longer there. Level-object records stay, and their fixture light must not tint
    // them either without a simulation.
    std::erase_if(k.scene.vertex_extras, [](const VertexExtra& r) { return r.instance_present == 1; });
    const std::vector<LooseVertex> out = k.scene.posed_vertices(0, 0, 0.0f, ViewRecord{{1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(out.size(), k.scene.vertex_extras.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Erasing records shifts the rest, so a record may now meet a different vertex. That does
        // no harm here, because each output colour depends on its vertex alone.
        const auto& c = k.scene.vertices[i + 1].colour;
        EXPECT_EQ(out[i].colour, c[0] | c[1] << 8 | c[2] << 16 | std::uint32_t{c[3]} << 24) << i;
    }
}

// The alpha is the guard's body_glow over 255, held to 0 to 1: 51 gives 0.2. Characters and guards
// are matched through character_guards, not by position, so the fourth character reads guard 1.
// One without a guard stays at 1.
TEST(CharacterAlphas, AGuardsCharacterFadesWithTheGuard) {
    Scene s;
    s.skinned_models.resize(4);
    EXPECT_EQ(character_alphas(s), (std::vector<float>{1, 1, 1, 1}));
    sim::Sim& sim = s.sim.emplace();
    sim.drones.guards.resize(3);
    sim.drones.guards[0].body_glow = 51.0f;
    sim.drones.guards[1].body_glow = 300.0f;  // held to 1
    sim.drones.guards[2].body_glow = -5.0f;   // held to 0
    sim.character_guards = {0, std::nullopt, 2, 1};
    EXPECT_EQ(character_alphas(s), (std::vector<float>{0.2f, 1, 0, 1}));
}


TEST(PosedVertices, ARecordBoundElsewhereTakesNoCharacterColourOrAlpha) {
    // Every record here names the fading, tinted guard character as its
    // owner, but binds its vertex to something else first: none of them may
    // take the character's multiplier or alpha, even where the thing it binds
    // to has no colour of its own.
    struct Case {
        const char* what;
        std::uint16_t object, world, pickup;
        std::uint32_t attachment;
        std::uint32_t instance;
    };
    // Level object 5 lies past the single fixture light. The last row sets two flags at once, and
    // that too must leave the colour alone.
    const Case cases[] = {
        {"level object past the records", 1, 0, 0, 0, 0},
        {"world object without a record", 0, 1, 0, 0, 0},
        {"pick-up without a multiplier", 0, 0, 1, 0, 0},
        {"pick-up that is also a level object", 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        PosedScene k;
        k.scene.instances.clear();
        // Leaves the static vertex and one posed vertex, matched by the single record below.
        k.scene.vertices.resize(2);
        k.scene.vertices[1].colour = {100, 100, 100, 100};
        VertexExtra r;
        r.owner = 1;
        r.object_a_present = c.object;
        r.object_a = 5;
        r.object_b_present = c.world;
        r.object_c_present = c.pickup;
        r.object_c = 3;
        r.instance_present = c.attachment;
        r.instance = c.instance;
        k.scene.vertex_extras = {r};
        const std::vector<LooseVertex> out = k.scene.posed_vertices(0, 0, 0.0f, ViewRecord{{1, 0, 0}, {0, 1, 0}});
        ASSERT_EQ(out.size(), 1u) << c.what;
        // All four bytes must still be 100, which is 0x64. Had the owner's tint and fade been
        // applied, green would drop to 50, blue to 25 and alpha to 39.
        EXPECT_EQ(out[0].colour, 0x64646464u) << c.what;
    }
}

}  // namespace
}  // namespace gw::scene
