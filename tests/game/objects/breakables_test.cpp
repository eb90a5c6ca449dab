/*
 * Checks breakables from level data to their last flying piece. Placements and entities become
 * items, a hit turns an item into shards or debris, and step_pieces moves those until they run
 * out. Much of the checking counts generator draws, because one shared Rng feeds sounds, guard
 * messages, shards and debris in turn, and an extra draw shifts what follows. Several tests
 * therefore copy the generator and replay the expected draws beside the real call.
 */
#include "game/objects/breakables.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/object_kit.hpp"
#include "support/game/world/collision_kit.hpp"

namespace gw::objects {
namespace {

using test::DoorSpec;
using test::ObjectEntityParts;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

DoorSpec breakable(std::uint32_t kind, std::uint16_t entity, Vec3 position = {}) {
    DoorSpec s;
    s.kind_word = BREAKABLE_PLACEMENT_KIND;
    // Tag 0 is the kind and tag 1 the health, so items made here start with a health of 5.
    s.tags = {{0, kind}, {1, 5}};
    s.position = position;
    s.entity_index = entity;
    return s;
}

// Entity 0: a 10 x 10 pane facing -z around the origin; entity 1: a crate 2 m
// wide and 2 m high of material 3.
std::vector<LevelEntity> pane_and_crate() {
    ObjectEntityParts pane;
    // The collision mesh supplies the triangles a hit is tested against, and the graphics strip
    // supplies the pieces that shatter. A pane needs both.
    pane.mesh = test::pane({-5, -5, 0}, 10, 10, 0x40, false);
    pane.graphics = test::pane_strip({-5, -5, 0}, 10, 10);
    ObjectEntityParts crate;
    crate.mesh = test::box({-1, 0, -1}, {1, 2, 1}, test::Facing::Outside, 3);
    return {test::object_entity(pane), test::object_entity(crate)};
}

// Half the length of the cross product, in doubles so that adding up many small shards does not
// drown the comparison in rounding.
double area(Vec3 a, Vec3 b, Vec3 c) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

float edge2(Vec3 a, Vec3 b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return (x * x + y * y) + z * z;
}

// The texture number is arbitrary; the shatter test looks for it on the shards to see that it is
// carried over.
BreakPiece piece(Vec3 a, Vec3 b, Vec3 c) {
    BreakPiece p;
    p.vertices[0].position = a;
    p.vertices[1].position = b;
    p.vertices[2].position = c;
    p.texture = 7;
    return p;
}

TEST(Breakables, BuildsItemsFromTheirPlacementsAndEntities) {
    std::vector<LevelEntity> entities = pane_and_crate();
    ObjectEntityParts stored;
    stored.has_mesh = false;
    stored.box = {{Vec3{-1, -2, -3}, Vec3{1, 2, 3}}};
    stored.flags = 0x400;
    stored.id = 77;
    entities.push_back(test::object_entity(stored));
    // Has neither mesh nor stored box, which gives an item whose bounds stay at zero.
    ObjectEntityParts bare;
    bare.has_mesh = false;
    entities.push_back(test::object_entity(bare));

    DoorSpec flagged = breakable(0, 0, {10, 0, 0});
    // The id wins over the entity index: this placement names entity 0, yet its item gets the
    // stored box of the entity with id 77.
    flagged.entity_id = 77;
    // Tags are found by number, not position, so health is read from the middle one. The mask is
    // the complement of 0x00F0, which is 0xFF0F, and 0xFFFFFFFE is read as signed -2.
    flagged.tags = {{2, 0x00F0}, {1, 0xFFFFFFFEu}, {2, 1}};
    DoorSpec zero_mask = breakable(0, 3);
    // An explicit zero leaves the mask at 0 instead of turning it into 0xFFFF.
    zero_mask.tags.push_back({2, 0});
    DoorSpec other = breakable(0, 0);
    other.kind_word = 0x21;
    DoorSpec orphan = breakable(0, 9);
    const Level level =
        test::object_level(entities, {breakable(2, 0), other, breakable(0, 1, {0, 0, 4}), flagged, zero_mask, orphan});
    const Breakables b = Breakables::build(level);

    // Six placements go in and the one with another kind word is dropped. The orphan, whose entity
    // index has no entity, still makes an item.
    ASSERT_EQ(b.items.size(), 5u);
    const Breakable& pane = b.items[0];
    EXPECT_EQ(pane.placement, 0u);
    EXPECT_EQ(pane.kind, 2);
    EXPECT_EQ(pane.health, 5.0f);
    EXPECT_EQ(pane.pieces.size(), 2u);
    EXPECT_EQ(pane.triangles.size(), 2u);
    EXPECT_EQ(pane.object_id, 0x80000000u);
    EXPECT_EQ(pane.broken_frame, 0xFFFFFFFFu);
    // The placement's matrix is the console's rotation, so even angles of 0
    // leave its diagonal a few units off 1: the expected corners go through it.
    const auto placed = [](const Breakable& item, Vec3 p) { return transform_point(item.transform, p); };
    EXPECT_EQ(pane.box_min, placed(pane, {-5, -5, 0}));  // from the mesh: no stored box
    EXPECT_EQ(pane.box_max, placed(pane, {5, 5, 0}));

    const Breakable& crate = b.items[1];
    // Keeps the index in the level's placement list, so it runs ahead of the item index once a
    // placement has been skipped.
    EXPECT_EQ(crate.placement, 2u);
    EXPECT_TRUE(crate.pieces.empty());  // only panes keep pieces
    EXPECT_EQ(crate.triangles.size(), 12u);
    EXPECT_EQ(crate.triangles[0].material, 3);
    EXPECT_EQ(crate.box_min, placed(crate, {-1, 0, -1}));
    // An entity without an id of its own gets a number with the top bit set. It is not the
    // placement index, which is 2 here.
    EXPECT_EQ(crate.object_id, 0x80000001u);

    const Breakable& by_id = b.items[2];
    EXPECT_EQ(by_id.object_id, 77u);  // the id map leads back to this entity
    EXPECT_EQ(by_id.entity_flagged, 1);
    EXPECT_EQ(by_id.immune_mask, 0xFF0F);  // the first tag 2 counts
    EXPECT_EQ(by_id.health, -2.0f);
    EXPECT_EQ(by_id.box_min, placed(by_id, {-1, -2, -3}));  // eight stored corners
    EXPECT_EQ(by_id.box_max, placed(by_id, {1, 2, 3}));
    EXPECT_TRUE(by_id.triangles.empty());

    EXPECT_EQ(b.items[3].immune_mask, 0);
    EXPECT_EQ(b.items[3].box_min, (Vec3{}));  // neither box nor mesh
    EXPECT_EQ(b.items[3].box_max, (Vec3{}));
    EXPECT_EQ(b.items[4].object_id, 0u);  // no entity
    EXPECT_EQ(b.items[4].entity_flagged, 0);

    EXPECT_TRUE(Breakables::build(Level{}).items.empty());
}

// Two readers of the same packed mesh must agree on triangle order as well as on values, so they
// are compared index by index.
TEST(Breakables, ReadsTheMeshListsAsTheExpansionDoes) {
    const test::Triangles box = test::box({-1, -2, -3}, {4, 5, 6}, test::Facing::Outside, 9);
    const CollisionData mesh = test::collision_data(box);
    const std::vector<BreakTriangle> raw = packet_triangles(mesh);
    const auto expanded = mesh.triangles();
    ASSERT_TRUE(expanded.has_value());
    ASSERT_EQ(raw.size(), expanded->size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        SCOPED_TRACE(i);
        const CollisionTriangle& e = (*expanded)[i];
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(raw[i].corners[k], (Vec3{e.corners[k][0], e.corners[k][1], e.corners[k][2]}));
        EXPECT_EQ(raw[i].normal, (Vec3{e.normal[0], e.normal[1], e.normal[2]}));
        EXPECT_EQ(raw[i].material, e.material);
    }
    // Past the end of every list the values read as 0.
    CollisionData cut = mesh;
    // Emptying the pool and cutting the materials does not change the number of triangles, only
    // what they read. Triangle 1 is checked because its material now lies past the end.
    cut.pool.resize(0);
    cut.materials.resize(1);
    const std::vector<BreakTriangle> zeros = packet_triangles(cut);
    ASSERT_EQ(zeros.size(), raw.size());
    EXPECT_EQ(zeros[1].material, 0);
    EXPECT_EQ(zeros[1].normal, (Vec3{}));
}

TEST(Breakables, SkipsStripRestartsByTheStripsMarkRule) {
    // Five strip vertices make three overlapping triangles, and a restart mark costs one of them.
    const std::vector<Vec3> five{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    // Plain strips restart at a mark word of -1 (0xFFFF in the low half);
    // skinned ones at bit 15 of the mark word.
    EXPECT_EQ(render_pieces(test::strip_graphics(five, {0, 0, -1, 0, 0})).size(), 2u);
    // The same mark word means different things: 0x8000 is not -1, so a plain strip keeps its
    // three triangles, while a skinned one has bit 15 set and loses one.
    EXPECT_EQ(render_pieces(test::strip_graphics(five, {0, 0, 0x8000, 0, 0})).size(), 3u);
    EXPECT_EQ(render_pieces(test::strip_graphics(five, {0, 0, 0x8000, 0, 0}, true)).size(), 2u);
    EXPECT_EQ(render_pieces(test::strip_graphics(five, {0, 0, 0, 0, 0x7FFF}, true)).size(), 3u);
    const std::vector<BreakPiece> pieces = render_pieces(test::strip_graphics(five));
    ASSERT_EQ(pieces.size(), 3u);
    // The second piece starts at vertex 1, so the vertices stay in strip order; the first two are
    // not swapped on odd triangles.
    EXPECT_EQ(pieces[1].vertices[0].position, (Vec3{1, 0, 0}));
    EXPECT_EQ(pieces[1].vertices[2].colour, (std::array<float, 4>{3, 6, 9, 255}));
    EXPECT_EQ(pieces[1].texture, 0u);
}

TEST(Breakables, BreaksOnceAndChoosesItsSound) {
    Breakables b = Breakables::build(test::object_level(pane_and_crate(), {breakable(2, 0), breakable(0, 1)}));
    b.frame = 42;
    Rng rng = Rng::for_level(1);

    const Rng before_pane = rng;
    const auto pane = b.hit(0, {0, 0, -5}, {0, 0, 5}, rng, std::nullopt);
    ASSERT_TRUE(pane.has_value());
    EXPECT_EQ(pane->sound, SOUND_GLASS);
    EXPECT_EQ(pane->kind, 2);
    EXPECT_EQ(b.items[0].broken_frame, 42u);
    // Panes choose their sound without a draw: all draws are the shards'.
    const std::uint64_t splits = b.shards.size() - b.items[0].pieces.size();
    EXPECT_EQ(rng.draws - before_pane.draws, 3 * b.shards.size() + splits);

    // Replays the draw on a copy. The sound is chosen before the debris is made, so it uses the
    // first draw after the pane's. With bit 0 cleared, a value of 26869 picks the first sound and
    // 26870 the second.
    Rng sound = rng;
    sound.step();
    const std::uint16_t expected = (sound.b & 0xFFFE) < 26870 ? SOUND_BREAK_A : SOUND_BREAK_B;
    const std::uint64_t draws = rng.draws;
    const auto crate = b.hit(1, {0, 1, -5}, {0, 1, 5}, rng, std::nullopt);
    ASSERT_TRUE(crate.has_value());
    EXPECT_EQ(crate->sound, expected);
    const Breakable& item = b.items[1];
    EXPECT_EQ(crate->centre, (Vec3{(item.box_min.x + item.box_max.x) * 0.5f, (item.box_min.y + item.box_max.y) * 0.5f,
                                   (item.box_min.z + item.box_max.z) * 0.5f}));
    // One draw for the sound, then eight for each of the crate's 12 triangles: 97 in total.
    EXPECT_EQ(rng.draws - draws, 1u + 8u * 12u);
    ASSERT_EQ(b.debris.size(), 12u);

    // A broken item returns nothing and must leave the generator untouched, or repeated shots at
    // it would alter later random results.
    const Rng after = rng;
    EXPECT_FALSE(b.hit(0, {0, 0, -5}, {0, 0, 5}, rng, std::nullopt).has_value());
    EXPECT_FALSE(b.hit(1, {0, 1, -5}, {0, 1, 5}, rng, std::nullopt).has_value());
    EXPECT_EQ(rng, after);
}

TEST(Breakables, HitsOfLinkedAndEmptyItemsMakeNoPieces) {
    std::vector<LevelEntity> entities = pane_and_crate();
    ObjectEntityParts bare;
    bare.has_mesh = false;
    entities.push_back(test::object_entity(bare));
    Breakables b = Breakables::build(test::object_level(entities, {breakable(0, 1), breakable(0, 2)}));
    // A link marks an item tied to an outside shape. The hit is still reported and carries the
    // link, but no debris is made here.
    b.items[0].link = 9;
    b.frame = 3;
    Rng rng = Rng::for_level(2);
    const auto linked = b.hit(0, {0, 1, -5}, {0, 1, 5}, rng, std::nullopt);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->link, std::optional<std::uint64_t>{9});
    EXPECT_EQ(rng.draws, 1u);  // the sound only
    EXPECT_TRUE(b.debris.empty());

    // An empty result does not mean that nothing happened: the item without geometry is still
    // marked broken with the frame, though it makes no sound draw.
    EXPECT_FALSE(b.hit(1, {0, 1, -5}, {0, 1, 5}, rng, std::nullopt).has_value());
    EXPECT_EQ(b.items[1].broken, 1);
    EXPECT_EQ(b.items[1].broken_frame, 3u);
    EXPECT_EQ(rng.draws, 1u);
}

TEST(Breakables, AlertsTypeTwelveGuardsUntilTheFirstDeadOne) {
    // Guards 0 and 3 are alerted. Guard 1 has a zero first field and guard 2 another type, so both
    // are passed over, and their zero health does not end the scan. Guard 4 is of type 12 with
    // zero health and ends it, so guard 5 is not reached.
    const std::vector<BreakGuard> guards{
        {1, 12, 10}, {0, 12, 0}, {1, 5, 0}, {1, 12, 3}, {1, 12, 0}, {1, 12, 8},
    };
    struct Row {
        std::uint32_t level;
        std::uint8_t mode;
        std::vector<std::uint64_t> alerted;
    };
    // Messages need the alert level and a mode other than 1 or 2; modes 0 and 4 both let them
    // through.
    const Row rows[] = {
        {ALERT_LEVEL, 0, {0, 3}}, {ALERT_LEVEL, 4, {0, 3}}, {ALERT_LEVEL, 1, {}},
        {ALERT_LEVEL, 2, {}},     {0x07000002, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        for (const std::uint32_t kind : {0u, 2u}) {
            Breakables b =
                Breakables::build(test::object_level(pane_and_crate(), {breakable(kind, kind == 2 ? 0 : 1)}));
            std::vector<GuardMessage> messages;
            Rng rng = Rng::for_level(5);
            Rng replay = rng;
            // Panes take no sound draw and alert nobody, so the replay steps here just for the
            // other kind.
            if (kind != 2) replay.step();  // the sound
            (void)b.hit(0, {0, 1, -5}, {0, 1, 5}, rng, BreakGuardContext{guards, row.level, row.mode, &messages});
            std::vector<GuardMessage> expected;
            if (kind != 2)
                for (const std::uint64_t g : row.alerted) {
                    // One draw per alerted guard, straight after the sound and before the debris
                    // draws. Bits 14 and 15 select one of four messages from 0x40 to 0x43, so bits
                    // of 10 give 0x42.
                    replay.step();
                    expected.push_back({g, 0x40u + ((replay.b >> 14) & 3u)});
                }
            EXPECT_EQ(messages, expected);
        }
    }
}

TEST(Breakables, AMissTakesTheBoxCentreAndTheFirstTriangle) {
    Breakables b = Breakables::build(test::object_level(pane_and_crate(), {breakable(2, 0), breakable(0, 1)}));
    // Changes the first triangle alone; the others keep material 3, whose model is 0x0200012B. The
    // model expected below therefore shows that the first triangle was the one read.
    b.items[1].triangles[0].material = 0x40;  // class 0: the hit falls back to class 16
    Rng rng;
    (void)b.hit(0, {20, 0, -5}, {20, 0, 5}, rng, std::nullopt);
    ASSERT_FALSE(b.shards.empty());
    // The hit point is the box centre (0, 0, 0), and the pane's first normal -z.
    EXPECT_EQ(b.shards.front().velocity.z < 0.0f, true);
    // The pane's normal has no x part, and a miss must not bring one in from the segment at x =
    // 20.
    EXPECT_EQ(b.shards.front().velocity.x, 0.0f);
    (void)b.hit(1, {20, 1, -5}, {20, 1, 5}, rng, std::nullopt);
    ASSERT_EQ(b.debris.size(), 12u);
    EXPECT_EQ(b.debris[0].model, 0x0200012Du);  // class 16
}

// Shards cover their pane, each within the size limit at its distance, and
// the draws are three per shard and one per cut.
TEST(Breakables, ShatterKeepsItsInvariants) {
    struct Row {
        const char* name;
        BreakPiece piece;
        Vec3 hit;
    };
    // The rows cover fine cutting near the hit, the upper limit far from it, a very thin triangle,
    // one that needs no cut, and one whose two longest edges tie at a squared length of 20.
    const Row rows[] = {
        {"pane hit at its corner", piece({0, 0, 0}, {4, 0, 0}, {0, 4, 0}), {0, 0, 0}},
        {"far hit", piece({0, 0, 0}, {30, 0, 0}, {0, 25, 0}), {0, 0, 40}},
        {"thin sliver", piece({0, 0, 0}, {9, 0.25f, 0}, {0, 0.5f, 0}), {1, 1, 1}},
        {"small pane", piece({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}), {3, 3, 3}},
        {"equal edges", piece({0, 0, 0}, {4, 0, 0}, {2, 0, 4}), {2, 0, 2}},
    };
    const Vec3 at{1, 2, 3};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<BreakShard> shards;
        Rng rng = Rng::for_level(9);
        const std::size_t made = Breakables::hit_children(shards, row.piece, at, row.hit, {0, 0, 1}, rng);
        ASSERT_EQ(made, shards.size());
        ASSERT_GT(made, 0u);
        // Starting from one triangle, n shards take n - 1 cuts, so 5 shards would mean 15 + 4 = 19
        // draws.
        EXPECT_EQ(rng.draws, 3 * made + (made - 1));
        const auto& v = row.piece.vertices;
        const double whole = area(v[0].position, v[1].position, v[2].position);
        double sum = 0;
        for (const BreakShard& s : shards) {
            const Vec3 a = s.vertices[0].position, b = s.vertices[1].position, c = s.vertices[2].position;
            sum += area(a, b, c);
            const float d2 = edge2(s.centre, row.hit);
            // The limit applies to squared edge lengths and is half the squared distance from the
            // hit, held between 0.5 and 100. At distance 4 it is 8, so edges may be about 2.83
            // long; from a squared distance of 200 it stays at 100.
            const float limit = std::min(std::max(d2 * 0.5f, 0.5f), 100.0f);
            EXPECT_LE(std::max({edge2(a, b), edge2(b, c), edge2(c, a)}), limit * (1 + 1e-5f));
            EXPECT_EQ(s.texture, 7u);
            // Compared as bits, so a difference in the last place of the float fails.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(s.life), 0x3ED55556u);
        }
        // Equal area shows that no part of the pane was lost or covered twice, within float
        // rounding.
        EXPECT_NEAR(sum / whole, 1.0, 1e-4);
    }
}

TEST(Breakables, ShatterIsBoundedForNonFiniteAndHugeTriangles) {
    std::vector<BreakShard> shards;
    Rng rng;
    // A NaN, whether in a corner or in the hit point, makes no shards, and the check comes before
    // any draw.
    EXPECT_EQ(Breakables::hit_children(shards, piece({0, 0, 0}, {NaN, 0, 0}, {0, 4, 0}), {}, {}, {0, 0, 1}, rng), 0u);
    EXPECT_EQ(Breakables::hit_children(shards, piece({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {}, {NaN, 0, 0}, {0, 0, 1}, rng),
              0u);
    EXPECT_EQ(rng.draws, 0u);

    // A pane a thousand kilometres across stops at the bound, after the
    // draws of the shards it made and the cuts before them, and no more.
    Breakables b = Breakables::build(test::object_level(pane_and_crate(), {breakable(2, 0)}));
    b.items[0].pieces = {piece({-1e6f, -1e6f, 0}, {1e6f, -1e6f, 0}, {0, 1e6f, 0})};
    const auto hit = b.hit(0, {0, 0, -5}, {0, 0, 5}, rng, std::nullopt);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(b.shards.size(), MAX_SHARDS_PER_HIT);
    // A lower bound, because stopping early leaves triangles that were cut but not yet made into
    // shards, and their cuts have already been drawn.
    EXPECT_GE(rng.draws, 3 * MAX_SHARDS_PER_HIT + MAX_SHARDS_PER_HIT - 1);
}

TEST(Breakables, MaterialDebrisFollowsItsTable) {
    const std::vector<BreakTriangle> triangles{{{Vec3{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {0, 0, 2}, 0},
                                               {{Vec3{0, 0, 0}, {0, 3, 0}, {3, 0, 0}}, {0, 0, -2}, 0}};
    // Walks through the 64 values that six bits can hold, so classes past the end of the table are
    // tried too.
    for (std::uint32_t cls = 0; cls < 64; ++cls) {
        SCOPED_TRACE(cls);
        std::vector<BreakDebris> debris;
        Rng rng = Rng::for_level(cls);
        spawn_material_debris(debris, triangles, {10, 0, 0}, static_cast<std::uint8_t>(cls), rng);
        // Comes down to classes 3 to 7 and 9 to 19.
        const bool makes = cls <= 22 && cls != 0 && cls != 1 && cls != 2 && cls != 8 && cls < 20;
        ASSERT_EQ(debris.size(), makes ? 2u : 0u);
        EXPECT_EQ(rng.draws, makes ? 16u : 0u);
        if (!makes) continue;
        const BreakDebris& d = debris[0];
        const std::uint32_t life = (cls >= 12 && cls <= 14) ? 35 : 55;
        // Integer halves: 55 / 2 is 27, so lives run from 27 to 53, and for 35 they run from 17 to
        // 33.
        EXPECT_GE(d.life, life / 2);
        EXPECT_LT(d.life, life / 2 + life / 2);
        EXPECT_GE(d.scale, 0.4f);
        EXPECT_LT(d.scale, 0.5f);
        // The face's centroid (1, 1, 0) moved by the offset (10, 0, 0).
        EXPECT_EQ(d.position, (Vec3{11, 1, 0}));
        EXPECT_EQ(d.slot, 0xFFFF);
        EXPECT_EQ(d.alpha, 255);
    }
    std::vector<BreakDebris> none;
    Rng rng;
    // Class 3 does make debris, so the zero draws come from the empty triangle list.
    spawn_material_debris(none, {}, {}, 3, rng);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(Breakables, StepsShardsAfterTheirDelayAndDebrisUntilSpent) {
    Breakables b;
    BreakShard s;
    s.life = 0.02f;
    s.delay = 0.01f;
    s.velocity = {1, 0, 0};
    b.shards.push_back(s);
    BreakDebris d;
    d.life = 2;
    d.velocity = {0, 1, 0};
    b.debris.push_back(d);

    b.step_pieces();  // the shard waits
    EXPECT_EQ(b.shards[0].centre, (Vec3{}));
    // Debris moves by its old velocity before gravity is added; the other way round, y would
    // already be slightly below 1.
    EXPECT_EQ(b.debris[0].position, (Vec3{0, 1, 0}));
    EXPECT_EQ(b.debris[0].alpha, 254);
    b.step_pieces();  // it moves, falls and has life left
    EXPECT_EQ(b.shards[0].centre, (Vec3{1, 0, 0}));
    EXPECT_EQ(b.shards[0].velocity.y, -0.010888890f);
    const float gravity = -std::bit_cast<float>(0x3B326751u);
    // Gravity is added once per step and rounded each time, so the expected value repeats the two
    // additions instead of adding twice the amount.
    EXPECT_EQ(b.debris[0].velocity.y, (1.0f + gravity) + gravity);
    // Debris that has counted down to 0 stays in the list until the next step removes it.
    EXPECT_EQ(b.debris[0].life, 0u);
    b.step_pieces();  // the shard's life runs out; the debris has none left
    EXPECT_TRUE(b.shards.empty());
    EXPECT_TRUE(b.debris.empty());
}

TEST(Breakables, SmallPanesMakeOneShardWhereverTheHitIs) {
    // Longest squared edge 0.5: a leaf at any distance, three draws.
    for (const Vec3 hit : {Vec3{0, 0, 0}, Vec3{0.1f, 0.1f, 0}, Vec3{1000, 0, 0}, Vec3{0, 0, -3}}) {
        SCOPED_TRACE(hit.x);
        std::vector<BreakShard> shards;
        Rng rng = Rng::for_level(4);
        // The longest squared edge is exactly 0.5, equal to the smallest limit, so an edge at the
        // limit must count as small enough.
        EXPECT_EQ(
            Breakables::hit_children(shards, piece({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}), {}, hit, {0, 0, 1}, rng),
            1u);
        EXPECT_EQ(rng.draws, 3u);
    }
}

TEST(Breakables, DebrisReadsTheLowSixBitsOfTheMaterialAndDrawsEightAFace) {
    struct Row {
        std::uint8_t material;
        std::uint32_t model;  // 0: no debris
    };
    for (const Row& row :
         {Row{0x43, 0x0200012Bu}, Row{0x03, 0x0200012Bu}, Row{0xC3, 0x0200012Bu}, Row{0x08, 0}, Row{0x48, 0}}) {
        SCOPED_TRACE(int{row.material});
        Breakables b = Breakables::build(test::object_level(pane_and_crate(), {breakable(2, 0), breakable(0, 1)}));
        for (BreakTriangle& t : b.items[1].triangles) t.material = row.material;
        Rng rng;
        Rng quiet;
        // Taken before the hit, so both copies start unbroken and, with fresh generators, differ
        // in material alone. The 0x08 copy gives the number of draws without debris.
        Breakables same = b;
        for (BreakTriangle& t : same.items[1].triangles) t.material = 0x08;
        (void)same.hit(1, {0, 1, -5}, {0, 1, 5}, quiet, std::nullopt);
        (void)b.hit(1, {0, 1, -5}, {0, 1, 5}, rng, std::nullopt);
        // Against the same hit of a material without debris: 8 more per face.
        if (row.model == 0) {
            EXPECT_TRUE(b.debris.empty());
            EXPECT_EQ(rng.draws, quiet.draws);
            continue;
        }
        ASSERT_EQ(b.debris.size(), b.items[1].triangles.size());
        EXPECT_EQ(b.debris[0].model, row.model);
        // Subtracting the other run removes the shared sound draw, leaving eight draws for each of
        // the 12 faces, or 96.
        EXPECT_EQ(rng.draws - quiet.draws, 8 * b.debris.size());
    }
    std::vector<BreakTriangle> five(5, BreakTriangle{{Vec3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, 0});
    std::vector<BreakDebris> debris;
    Rng rng;
    spawn_material_debris(debris, five, {}, 3, rng);
    EXPECT_EQ(rng.draws, 40u);
}

TEST(Breakables, PiecesEndOnTheirAlphaAndWaitOutTheirDelay) {
    Breakables b;
    BreakDebris faded;
    faded.life = 50;
    // Alpha falls by one per step, so this piece fades out long before its 50 frames are used up.
    faded.alpha = 1;  // frames left, but it dies
    b.debris.push_back(faded);
    BreakShard s;
    s.life = 1.0f;
    s.delay = 0.05f;
    s.velocity = {1, 0, 0};
    b.shards.push_back(s);
    // A delay of 0.05 holds the shard for three steps, and its velocity has no effect until the
    // fourth.
    for (int step = 1; step <= 3; ++step) {
        b.step_pieces();
        EXPECT_EQ(b.shards[0].centre, (Vec3{})) << step;
    }
    EXPECT_TRUE(b.debris.empty());
    b.step_pieces();  // the fourth step moves it
    EXPECT_EQ(b.shards[0].centre, (Vec3{1, 0, 0}));
}

}  // namespace
}  // namespace gw::objects
