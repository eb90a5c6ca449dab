/*
 * Writes whole levels as archive bytes, parses them back, loads them into scenes and reduces the
 * scenes' lists to hashes that can be compared. A level starts in level_shell with skeletons,
 * animation banks and tables, gets an archive built around the first of those skeletons, and
 * passes through finish, which parses it; build_regression then loads the result. The hashing half
 * rests on one set of field visitors, used both for the digests and for naming the first
 * difference, so a reported field is one that entered the hash.
 */
#include "support/scene/regression_kit.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "formats/exe/sfx.hpp"
#include "game/mp/mp_state.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/kit/patrol_kit.hpp"
#include "support/game/world/collision_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/level/level_archive.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {

using namespace regression;

namespace {

// Entity ids of the primary part's models.
constexpr std::int32_t DOOR = 0x50, TURRET = 0x51, BARREL = 0x52, PANEL = 0x55, CRATE = 0x56, CORONA = 0x57,
                       HIDDEN_CORONA = 0x58, LADDER = 0x59, HIDDEN_LADDER = 0x5A, WIRE = 0x5B, PICKUP = 0x5C,
                       CAR = 0x5D, PLAYER_MARK = 0x5E;
// Room r spans x from 20r to 20r + 20 and z from -10 to 10, so the three rooms run from x = 0 to
// 60. Many placements below use literal positions that assume this: a pick-up at x = 25 lies in
// room 1 only while the width is 20.
constexpr float ROOM_WIDTH = 20, ROOM_HEIGHT = 4, ROOM_HALF_DEPTH = 10;
constexpr std::size_t ROOMS = 3;
// The default guard count. Guards with a number from here on are placed along the walls by
// main_chain.
constexpr std::uint32_t FIRST_GUARDS = MISSION_GUARDS;

TestVertex vertex(float x, float y, float z, std::uint8_t shade) {
    TestVertex v;
    v.position = {x, y, z};
    v.uv = {x * 0.125f, z * 0.125f};
    // Red and green add up to 255, so a change of shade shows in two bytes of the colour.
    v.colour = {shade, static_cast<std::uint8_t>(255 - shade), 64, 128};
    v.normal = {0, 126, 0};
    return v;
}

// A strip of `count` vertices zigzagging along x from (x, y, z), in its own
// box: enough for a model that draws `count` - 2 triangles.
GfxBlockBuilder strip_graphics(std::size_t count, float x, float y, float z, std::uint8_t shade) {
    std::vector<TestVertex> vs;
    for (std::size_t i = 0; i < count; ++i)
        vs.push_back(vertex(x + 0.5f * static_cast<float>(i / 2), y + static_cast<float>(i % 2), z,
                            static_cast<std::uint8_t>(shade + 7 * i)));
    GfxBlockBuilder b;
    // The box refers to its chain by the value returned here, so the chain has to be added first.
    const std::size_t c = b.chain(DmaChain{}.batch(0, vs).ret());
    // The box is wider than the strip: with 4 vertices the last one lies at x + 0.5 while the box
    // reaches x + 2.
    b.box(c, {x, y, z, x + 0.5f * static_cast<float>(count), y + 1, z});
    return b;
}

// A skinned part: one skinned strip on bones 0 and 1.
GfxBlockBuilder skinned_graphics(float x, std::uint8_t shade) {
    std::vector<TestVertex> vs;
    for (std::uint16_t i = 0; i < 4; ++i) {
        TestVertex v = vertex(x + 0.25f * static_cast<float>(i / 2), static_cast<float>(i % 2), 0.5f,
                              static_cast<std::uint8_t>(shade + i));
        v.normal = {0, 0, 126};
        // Even vertices get weight 1 with bone 0 as bone_a; odd ones get weight 0.5 with both
        // bones set to 1. The strip so holds a full and a split weight, and uses just the two
        // bones listed in the skin call below.
        v.weight = i % 2 == 0 ? 1.0f : 0.5f;
        v.bone_a = static_cast<std::uint16_t>(i % 2);
        v.bone_b = 1;
        vs.push_back(v);
    }
    GfxBlockBuilder b;
    const std::size_t c = b.chain(DmaChain{}.skinned_batch(0, vs).ret());
    b.box(c, {x, 0, 0, x + 1, 1, 1});
    b.skin({0, 1});
    return b;
}

// Without triangles the model's collision keeps its default, so the model is drawn but gets no
// collision from here.
ModelBlocks drawn(GfxBlockBuilder g, std::optional<Triangles> collision = std::nullopt) {
    ModelBlocks m;
    m.graphics = std::move(g);
    if (collision) m.collision = collision_builder(*collision);
    return m;
}

std::array<float, 3> arr(Vec3 v) { return {v.x, v.y, v.z}; }

// Names the crate and the door by entity id. Both ids have to stay those of models in main_chain.
// The script goes only into mission archives, where the placements that carry OBJECT_SCRIPT are.
NisScriptSpec object_script() {
    NisScriptSpec s;
    s.end_time = 30;
    std::vector<std::uint8_t> code;
    append_name_object(code, static_cast<std::uint32_t>(CRATE));
    append_name_object(code, static_cast<std::uint32_t>(DOOR));
    s.streams.push_back({.param_a = 1, .param_b = 0, .code = code});
    return s;
}

PlacementSpec turned(PlacementSpec p, std::array<float, 3> angles) {
    p.angles = angles;
    return p;
}

TextureSpec texture(std::uint32_t id, std::uint32_t width, std::uint32_t height, bool eight_bit,
                    std::uint8_t frames = 1, std::uint8_t rate = 0) {
    TextureSpec t;
    t.id = id;
    t.width = width;
    t.height = height;
    t.eight_bit = eight_bit;
    t.frames = frames;
    t.rate = rate;
    return t;
}

// The models of part 0 ("props"): the pool models and the skinned parts.
LevelChainBuilder props_chain() {
    LevelChainBuilder c;
    c.textures({texture(0x3000101, 4, 4, false), texture(0x3000102, 8, 2, true, 2, 10)});
    const std::vector<std::uint32_t> pool_models{SHOT_A,   SHOT_B,    IMPACT_KIND,   LISTED_EFFECT,
                                                 PARTICLE, DEBRIS,    SECOND_FAMILY, OCCLUDER,
                                                 MARKER,   DIGIT_0,   DIGIT_0 + 1,   0x02000290};
    // The pool meshes start at x = 100, beyond the last room's end at 60, and step by 2. Their
    // vertex counts cycle through 3, 4 and 5, so neighbouring models differ in size as well as in
    // position and shade.
    for (std::size_t k = 0; k < pool_models.size(); ++k)
        c.model({.id = static_cast<std::int32_t>(pool_models[k]), .name = fmt::format("pool {}", k)},
                drawn(strip_graphics(3 + k % 3, 100 + 2 * static_cast<float>(k), 0, 0,
                                     static_cast<std::uint8_t>(20 * k))));
    // Part p of skin s has id FIRST_PART + 3s + p, so part 1 of skin 2 is FIRST_PART + 7. The same
    // formula fills the skins' part_refs in archive_of and gives the first part in match_arena; a
    // change here has to be made there too, or skins would name the wrong parts.
    for (std::uint32_t s = 0; s < SKIN_IDS.size(); ++s)
        for (std::uint32_t p = 0; p < 3; ++p)
            c.model({.id = static_cast<std::int32_t>(FIRST_PART + 3 * s + p), .name = fmt::format("body {} {}", s, p)},
                    drawn(skinned_graphics(static_cast<float>(p), static_cast<std::uint8_t>(40 * s + p))));
    return c;
}

// The models up to the player mark are shared by both kinds of level; mission selects the
// placements and leaves out the vehicle parts. guards counts only in a mission. patrol adds the
// path in either kind, but the guard that walks it exists only in a mission.
LevelChainBuilder main_chain(bool mission, bool patrol, std::uint32_t guards) {
    LevelChainBuilder c;
    c.textures({texture(0x3000045, 2, 2, false)});
    // Rooms first, so their model indices are 0 to ROOMS - 1.
    for (std::size_t r = 0; r < ROOMS; ++r) {
        const float x0 = static_cast<float>(r) * ROOM_WIDTH;
        const Vec3 lo{x0, 0, -ROOM_HALF_DEPTH}, hi{x0 + ROOM_WIDTH, ROOM_HEIGHT, ROOM_HALF_DEPTH};
        // The rooms differ in vertex count (6, 7 and 8) and in shade, so mixing up two of them
        // changes the vertex data. Their collision faces inward because everything that collides
        // with them is inside.
        c.model({.box_min = arr(lo), .box_max = arr(hi), .name = fmt::format("room {}", r)},
                drawn(strip_graphics(6 + r, x0 + 1, 0, -2, static_cast<std::uint8_t>(10 + r)),
                      box(lo, hi, Facing::Inside)));
    }
    // Objects in a room are met from outside, so their collision faces the other way from the
    // rooms'.
    const auto solid_box = [](Vec3 lo, Vec3 hi) { return std::optional<Triangles>(box(lo, hi, Facing::Outside)); };
    c.model({.id = DOOR, .flags = 0x20, .bounds_centre = {0, 1.5f, 0}, .bounds_radius = 1.8f,
             .box_min = {-0.125f, 0, -1}, .box_max = {0.125f, 3, 1}, .name = "door"},
            drawn(strip_graphics(4, 0, 0, 0, 90), solid_box({-0.125f, 0, -1}, {0.125f, 3, 1})));
    c.model({.id = TURRET, .bounds_centre = {0, 0.5f, 0}, .bounds_radius = 0.75f, .box_min = {-0.5f, 0, -0.5f},
             .box_max = {0.5f, 1, 0.5f}, .name = "turret"},
            drawn(strip_graphics(5, -0.5f, 0, 0, 70), solid_box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f})));
    c.model({.id = BARREL, .bounds_centre = {0, 0.6f, 0}, .bounds_radius = 0.7f, .box_min = {-0.375f, 0, -0.375f},
             .box_max = {0.375f, 1.25f, 0.375f}, .name = "barrel"},
            drawn(strip_graphics(4, -0.375f, 0, 0, 60), solid_box({-0.375f, 0, -0.375f}, {0.375f, 1.25f, 0.375f})));
    c.model({.id = PANEL, .flags = 0x800, .name = "searchlight"}, drawn(strip_graphics(4, 0, 0, 0, 50)));
    c.model({.id = CRATE, .flags = 0x00080000, .box_min = {-0.5f, 0, -0.5f}, .box_max = {0.5f, 1, 0.5f},
             .name = "crate"},
            drawn(strip_graphics(3, 0, 0, 0, 40), solid_box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f})));
    c.model({.id = CORONA, .name = "corona"}, drawn(strip_graphics(4, 0, 2, 0, 30)));
    c.model({.id = HIDDEN_CORONA, .flags = 0x10, .name = "corona off"}, drawn(strip_graphics(4, 0, 2, 0, 31)));
    c.model({.id = LADDER, .name = "ladder"}, drawn(strip_graphics(8, 0, 0, 0, 20)));
    c.model({.id = HIDDEN_LADDER, .flags = 0x400, .name = "ladder off"}, drawn(strip_graphics(8, 0, 0, 0, 21)));
    c.model({.id = WIRE, .name = "wire"}, drawn(strip_graphics(6, 0, 3, 0, 25)));
    c.model({.id = PICKUP, .bounds_centre = {0, 0.25f, 0}, .bounds_radius = 0.4f, .name = "ammo box"},
            drawn(strip_graphics(3, 0, 0, 0, 15)));
    c.model({.id = CAR, .bounds_centre = {0, 1, 0}, .bounds_radius = 2.5f, .box_min = {-1, 0, -2},
             .box_max = {1, 2, 2}, .name = "car"},
            drawn(strip_graphics(6, -1, 0, 0, 5), solid_box({-1, 0, -2}, {1, 2, 2})));
    c.model({.id = PLAYER_MARK, .name = "Player1"}, visual_only());
    if (!mission) {
        // The vehicles' variant set (the third left out) and the unrotated extra.
        for (const std::int32_t id : {0x02000194, 0x02000B4D, 0x02000505})
            c.model({.id = id, .bounds_centre = {0, 1, 0}, .name = fmt::format("vehicle part {:x}", id)},
                    drawn(strip_graphics(4, 0, 1, 0, static_cast<std::uint8_t>(id & 0x7F))));
    }

    std::vector<PlacementSpec> ps;
    for (std::size_t r = 0; r < ROOMS; ++r) {
        // Room 1 keeps an empty tag list, so the level also holds a room placement without any
        // tags.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> tags;
        if (r == 0) tags = {{0, 200}, {1, 180}, {2, 160}, {3, 1}, {4, 1}};
        if (r == 2) tags = {{0, 40}, {1, 90}, {2, 250}};
        // Rooms are placed by model index and not by id. A model added ahead of them would be
        // placed as room 0 and push the last room out.
        ps.push_back(place_index(0xC023, static_cast<std::uint16_t>(r), {}, tags));
    }
    std::vector<PortalSpec> portals;
    // Two doorways for three rooms: x = 20 joins rooms 0 and 1, x = 40 joins rooms 1 and 2. The
    // bound is written as r + 1 < ROOMS because a portal needs a room on both sides.
    for (std::size_t r = 0; r + 1 < ROOMS; ++r) {
        const float x = static_cast<float>(r + 1) * ROOM_WIDTH;
        // The door stands in the plane of its portal. Tag 1 holds the number of the doorway
        // counted from 1, so the two doors differ in it.
        ps.push_back(place(0xDB, DOOR, {x, 0, 0}, {{0, 1}, {1, static_cast<std::uint32_t>(r + 1)}, {2, 10}}));
        using Corner = std::array<float, 3>;
        // The opening is 3 high and 2 wide, the same as the door model's box in y and z. Change
        // one and the door no longer fills the portal.
        portals.push_back({{Corner{x, 0, 1}, Corner{x, 3, 1}, Corner{x, 3, -1}, Corner{x, 0, -1}},
                           static_cast<std::uint16_t>(r),
                           static_cast<std::uint16_t>(r + 1),
                           0});
    }
    ps.push_back(turned(place(0x01, PLAYER_MARK, {6, 1.5f, -4}), {0, 0.5f, 0}));
    if (mission) {
        // Guards over the four skins; the third and fourth swap by difficulty.
        const std::uint32_t weapons[] = {0, 1, 6, 18, 22};
        for (std::uint32_t g = 0; g < guards; ++g) {
            // The first eight stand near the rooms' middle line; the rest in
            // rows of four along the rooms' walls, the rooms taken in turn.
            const std::uint32_t k = g < FIRST_GUARDS ? 0 : g - FIRST_GUARDS;
            // k counts the guards after the first ones and j is the place within a room. For k =
            // 5, room 2 and j = 1 give x = 46 and z = 6.
            const auto j = static_cast<std::uint32_t>(k / ROOMS);
            const float x = g < FIRST_GUARDS
                                ? static_cast<float>(g % ROOMS) * ROOM_WIDTH + 4 + static_cast<float>(g / ROOMS) * 3
                                : static_cast<float>(k % ROOMS) * ROOM_WIDTH + 2 + static_cast<float>(j % 4) * 4;
            // The first guards alternate between z = 2 and z = -2. Later ones fill four places at
            // z = 6 and then four at z = -6 in each room, which makes 24 places; k = 24 comes back
            // to the place of k = 0.
            const float z = g < FIRST_GUARDS ? 2 - static_cast<float>(g % 2) * 4 : (j / 4 % 2 == 0 ? 6.0f : -6.0f);
            // Tags 3 and 10 are unique to a guard. The others repeat with different periods, so
            // guards that share one value usually differ in another: guard 5 has the weapon of
            // guard 0 again, but 5 instead of 0 in tag 14.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> tags{{0, SKIN_IDS[g % WORN_SKINS]},
                                                                      {3, 0x100 + g},
                                                                      {5, 100},
                                                                      {8, g % 2 ? 12u : 0u},
                                                                      {9, weapons[g % 5]},
                                                                      {10, g},
                                                                      {14, g % 7},
                                                                      {15, g % 3},
                                                                      {18, g % 8 < 4 ? 0x20u : 0u},
                                                                      {20, 0x20002}};
            // Property 37 (bit 5 of the second word): the guard walks a path it stands on.
            if (patrol && g == PATROL_GUARD) tags.emplace_back(19, 0x20u);
            // A guard has no model id of its own, hence the -1; tag 0 names its skin. The turn of
            // 0.4 per guard number gives neighbours different headings.
            ps.push_back(turned(place(0x0F, -1, {x, 0.2f, z}, tags),
                                {0, 0.4f * static_cast<float>(g), 0}));
        }
        // Pick-ups: two of a weapon kind, one of the ammunition box, one of an unknown model.
        ps.push_back(place(0xF0, PICKUP, {5, 0.1f, 5}, {{0, 7}, {1, 1}, {2, 10}, {6, 3}}));
        ps.push_back(place(0xF0, PICKUP, {25, 0.1f, 5}, {{0, 9}, {1, 2}, {2, 20}}));
        ps.push_back(place(0xF0, PICKUP, {45, 0.1f, -5}, {{0, 1}, {1, 5}, {2, 30}, {3, 1}}));
        ps.push_back(place(0xF0, 0x7777, {46, 0.1f, -5}, {{0, 1}, {1, 5}}));
        // The script object and its scripted model.
        ps.push_back(place(0xD9, -1, {3, 0, 8}, {{0, OBJECT_SCRIPT}}));
        ps.push_back(place(0x31, CRATE, {4, 0, 8}, {{0, OBJECT_SCRIPT}}));
        // Searchlights, breakables, coronas, wires, ladders.
        ps.push_back(place(0xDE, PANEL, {10, 3.5f, 9}, {{0, 1}, {4, 30}, {5, 60}}));
        ps.push_back(place(0xDE, PANEL, {30, 3.5f, -9}, {{0, 2}}));
        ps.push_back(place(0x20, CRATE, {12, 0, 3}, {{0, 1}, {1, 50}}));
        ps.push_back(place(0x20, CRATE, {32, 0, 3}, {{0, 2}, {1, 80}}));
        ps.push_back(turned(place(0x3E, CORONA, {8, 3, 0}), {0.25f, 0.5f, 0}));
        ps.push_back(turned(place(0x3E, CORONA, {28, 3, 0}), {0, 0, -0.75f}));
        ps.push_back(place(0x3E, HIDDEN_CORONA, {48, 3, 0}));
        ps.push_back(turned(place(0x22, WIRE, {15, 3.5f, 0}), {0, 1.5f, 0}));
        ps.push_back(turned(place(0x3A, LADDER, {19, 0, 7}), {0, 3.1f, 0}));
        ps.push_back(place(0x3A, HIDDEN_LADDER, {39, 0, 7}));
        // A scan placement and two markers.
        ps.push_back(place(0xDF, CRATE, {50, 0, 0}, {{0, 1}, {3, 10}}));
        ps.push_back(place(0x2B, CRATE, {52, 4, 2}));
        ps.push_back(place(0x2B, CRATE, {54, 4, 2}));
    } else {
        // Turrets stand at x = 15, 35 and 55 and barrels at x = 10, 30 and 50, one of each per
        // room. The two cars stand in the first two rooms, at x = 8 and 28, and are told apart by
        // tag 0.
        for (std::uint32_t t = 0; t < 3; ++t)
            ps.push_back(turned(place(0x34, TURRET, {static_cast<float>(t) * ROOM_WIDTH + 15, 0, -6}),
                                {0, 0.5f * static_cast<float>(t), 0}));
        for (std::uint32_t k = 0; k < 3; ++k)
            ps.push_back(place(0xE1, BARREL, {static_cast<float>(k) * ROOM_WIDTH + 10, 0, 8},
                               {{3, 50 + 10 * k}, {5, 200}}));
        for (std::uint32_t v = 0; v < 2; ++v)
            ps.push_back(turned(place(0xDA, CAR, {static_cast<float>(v) * ROOM_WIDTH + 8, 0, -3}, {{0, v}}),
                                {0, 1.0f * static_cast<float>(v), 0}));
        ps.push_back(place(0xF0, PICKUP, {5, 0.1f, 5}, {{0, 7}, {1, 1}, {2, 10}}));
        ps.push_back(place(0xF0, PICKUP, {35, 0.1f, 5}, {{0, 1}, {1, 5}, {2, 30}}));
        ps.push_back(turned(place(0x3E, CORONA, {28, 3, 0}), {0.1f, 0, 0.2f}));
        ps.push_back(place(0x2B, CRATE, {52, 4, 2}));
    }
    c.placements(ps);
    c.portals(portals);
    if (patrol) {
        // A closed path (flags 0x4), the kind a guard's patrol joins.
        AiPathSpec path{.name = "patrol", .flags = 0x4};
        for (const std::array<float, 3>& p : PATROL_NODES) path.nodes.push_back({.position = p});
        // The modulo joins the last node back to node 0, which closes the path. With four nodes
        // the links are 0-1, 1-2, 2-3 and 3-0. Without it the path would end at the last node
        // although its flags mark it as closed.
        for (std::size_t k = 0; k < PATROL_NODES.size(); ++k)
            path.links.emplace_back(static_cast<std::uint16_t>(k),
                                    static_cast<std::uint16_t>((k + 1) % PATROL_NODES.size()));
        c.ai_paths({path});
    }
    return c;
}

// The executable's tables over the scene kit's (guard bits, guard lists,
// animation scripts): weapon rows whose loaded ammunition is a pool model,
// the effect table and the digits.
sim::SceneBuildTables regression_tables(const LevelSceneKit& base, std::uint32_t level_id) {
    // The base kit's tables must come with a weapon table, since the rows below are written
    // through t.weapons without a check.
    sim::SceneBuildTables t = base.tables({.level_id = level_id});
    set_weapon(*t.weapons, 40, WeaponRecordBuilder{}.word_5c(SHOT_A));
    set_weapon(*t.weapons, 41, WeaponRecordBuilder{}.word_5c(SHOT_B));
    set_weapon(*t.weapons, 42, WeaponRecordBuilder{}.word_5c(SHOT_A));     // seen before: one pool
    set_weapon(*t.weapons, 43, WeaponRecordBuilder{}.word_5c(0x02000FFF));  // no such model: none
    EffectInfo e;
    e.effect_kind = IMPACT_KIND;
    e.emitters[0].sprite = PARTICLE;
    // No model in the level has this id, so the table also holds a sprite that cannot be found.
    e.emitters[2].sprite = 0x02000FFE;
    e.debris_model = DEBRIS;
    EffectInfo f;
    // The second effect repeats the first one's kind and sprite, with the sprite on another
    // emitter. Collecting models from the table so meets the same ids twice.
    f.effect_kind = IMPACT_KIND;
    f.emitters[1].sprite = PARTICLE;
    t.effects = std::vector<EffectInfo>{e, f};
    // A zero and a repeated id, next to one that names a pool model.
    t.effect_model_ids = {LISTED_EFFECT, 0, LISTED_EFFECT};
    // The props chain has models for digits 0 and 1 alone; the other eight entries stay 0.
    std::array<std::uint32_t, 10> digits{};
    digits[0] = DIGIT_0;
    digits[1] = DIGIT_0 + 1;
    t.digit_models = digits;
    return t;
}

// Keeps the archive's bytes next to the level read from them, so a test can use either. The level
// takes the same route as one loaded from bytes, and a failed parse throws with the level's name
// instead of returning a level without contents.
RegressionLevel finish(RegressionLevel out, LevelArchiveBuilder archive) {
    out.bytes = archive.build().bytes;
    FormatResult<Level> parsed = Level::parse(out.bytes);
    if (!parsed) throw std::runtime_error("the regression level does not read back: " + out.name);
    out.level = std::move(*parsed);
    return out;
}

LevelArchiveBuilder archive_of(bool mission, const Skeleton& skeleton, bool patrol = false,
                               std::uint32_t guards = FIRST_GUARDS) {
    LevelArchiveBuilder a;
    // Props is part 0 and main is part 1. The pool models and the skinned parts are therefore in a
    // different part from the rooms and placements that use them.
    a.chain("props", 0, props_chain());
    a.chain("main", 1, main_chain(mission, patrol, guards));
    SkeletonSpec sk;
    sk.id = skeleton.id;
    for (const Vec3& p : skeleton.points) sk.points.push_back(arr(p));
    sk.word1 = skeleton.word1;
    sk.word2 = skeleton.word2;
    sk.word3 = skeleton.word3;
    a.skeleton(sk);
    for (std::uint32_t s = 0; s < SKIN_IDS.size(); ++s) {
        SkinSpec skin;
        skin.id = SKIN_IDS[s];
        skin.skeleton = skeleton.id_byte();
        // The bone map and the poses below have one entry per bone of the skeleton, so their
        // length has to follow bone_count.
        skin.bone_map.assign(skeleton.bone_count, 0x80);
        // A skeleton without bones leaves the map empty, and then there is no first entry to
        // write.
        if (!skin.bone_map.empty()) skin.bone_map[0] = 0xFF;
        for (std::uint32_t p = 0; p < 3; ++p) skin.part_refs.push_back(FIRST_PART + 3 * s + p);
        skin.bone_poses.assign(skeleton.bone_count, std::array<float, 7>{0, 0, 0, 1, 0, 0, 0});
        a.skin(skin);
    }
    if (mission) a.script("06000201", object_script());
    return a;
}

// The match's start as a level load makes it, with two spawn points per
// room, one per side.
void start_match(sim::Sim& sim, const mp::MatchStart& settings) {
    // The match is put together in a local and moved into the simulation as the last step, so
    // sim.mp is not set until spawn points, clock, objectives and slots are done.
    mp::MpState match = mp::MpState::create(settings);
    // The points lie in the middle of each room's length, at x = 10, 30 and 50. Side 0 starts at z
    // = -5 and side 1 at z = 5, turned by half a circle. sim.world is dereferenced here, so the
    // caller has to make sure that it is set.
    for (std::size_t r = 0; r < ROOMS; ++r) {
        const float x = static_cast<float>(r) * ROOM_WIDTH + ROOM_WIDTH / 2;
        match.add_spawn_point({x, 1.5f, -ROOM_HALF_DEPTH / 2}, {0, 0, 0}, 0, *sim.world);
        match.add_spawn_point({x, 1.5f, ROOM_HALF_DEPTH / 2}, {0, 3.1415927f, 0}, 1, *sim.world);
    }
    match.reset_clock();
    // Objectives and slots are given the same random generator, the simulation's own. Their order
    // decides which of them draws from it first, so swapping the two calls can change the match.
    match.init_objectives(sim.drones.rng);
    match.setup_slots(sim.drones.rng);
    sim.mp = std::move(match);
}

// The guards' bodies on the kit's skeleton, which stand and walk.
void add_guard_bodies(RegressionLevel& out) {
    // Only the banks and tables are changed here, not the archive. That is why it can run before
    // finish, as in patrol_mission_level, or on a finished level, as in match_arena_with_bots, but
    // it has to run before the scene is built.
    kit::AnimKit anim;
    anim.skeleton(kit::character_skeleton(level_scene::SKELETON));
    kit::add_guard_bodies(anim, level_scene::SKELETON);
    // Sequences are appended to the bank of their own skeleton, behind those from the base kit.
    // The scripts on the next line instead replace an entry that has the same id.
    for (const auto& [id, block] : anim.sequences()) out.banks[block.skeleton].push_back(block);
    for (const auto& [id, table] : anim.scripts()) out.tables.anim_scripts[id] = table;
    out.tables.anim_tables = kit::looping_anim_tables();
    const std::vector<CollisionBone> boxes{
        {.size_x = 0.15f, .size_y = 0.15f, .depth = 0.15f, .bone_a = HEAD_BONE, .bone_b = 4},
        {.size_x = 0.25f, .size_y = 0.3f, .depth = 0.2f, .bone_a = TORSO_BONE, .bone_b = 0}};
    out.tables.collision_bones = {.human = boxes, .astronaut = boxes};
    // Guard type 0 (every guard of the level but the astronauts) stands watch
    // by default (state 6), which sends a guard with property 37 onto a path
    // under its feet.
    if (out.tables.guard_bits && !out.tables.guard_bits->settings.empty())
        out.tables.guard_bits->settings[0].word = kit::STAND_WATCH;
}

const LevelSceneKit& base_kit() {
    // Built on the first call and shared by the levels made afterwards. The level it describes is
    // kept as small as possible, because only its skeletons, animation banks and tables are used.
    static const LevelSceneKit kit({.rooms = 1, .guards = 0, .colliders = 0, .turrets = 0, .destructibles = 0});
    return kit;
}

// A level's name, the kit's skeletons and animation banks, and the tables
// with the level's id.
RegressionLevel level_shell(std::string name, std::uint32_t level_id) {
    const LevelSceneKit& base = base_kit();
    RegressionLevel out;
    out.name = std::move(name);
    out.skeletons = base.skeletons();
    out.banks = base.anim_banks();
    out.tables = regression_tables(base, level_id);
    return out;
}

}  // namespace

RegressionLevel mission_level(bool flagged_only) {
    // Both variants hold the same archive and differ in name and flag. The flag takes effect
    // later, when build_regression hands it to Scene::build.
    RegressionLevel out = level_shell(flagged_only ? "mission" : "mission, every placement", MISSION_LEVEL);
    out.flagged_only = flagged_only;
    // The archive is built in its own statement because finish takes out by value. Within one
    // call, out could be moved from before its skeleton is read. At least one skeleton has to
    // exist here.
    LevelArchiveBuilder archive = archive_of(true, out.skeletons.begin()->second);
    return finish(std::move(out), std::move(archive));
}

RegressionLevel patrol_mission_level(std::uint32_t guards) {
    RegressionLevel out = level_shell("mission with a patrol", MISSION_LEVEL);
    add_guard_bodies(out);
    LevelArchiveBuilder archive = archive_of(true, out.skeletons.begin()->second, true, guards);
    return finish(std::move(out), std::move(archive));
}

RegressionLevel match_arena() {
    RegressionLevel out = level_shell("match arena", ARENA_LEVEL);
    std::vector<MpSkin> skins;
    for (std::uint32_t s = 0; s < WORN_SKINS; ++s) skins.push_back(mp_skin(SKIN_IDS[s], FIRST_PART + 3 * s, 0, s));
    out.tables.mp_skins = skins;
    // This seed keeps the first vehicle's own mesh and turns the second into the variants.
    mp::MatchStart m = LevelSceneKit::match(12, 1, 1, 0x5EED4324);
    // Humans and bots add up to player_total, and the loop below fills that many slots. The three
    // numbers and the loop bound have to change together.
    m.humans = 4;
    m.bots = 4;
    m.player_total = 8;
    m.vehicles = 3;
    m.arena = ARENA_LEVEL;
    for (std::uint32_t k = 0; k < 8; ++k) {
        // The skin table and the slot's character use the same index, so a slot wears the skin of
        // its character. Slot 5, for example, takes entry 5 % WORN_SKINS in both and belongs to
        // team 1.
        out.tables.slot_skins[k] = SKIN_IDS[k % WORN_SKINS];
        m.slots[k].character = k % WORN_SKINS;
        m.slots[k].team = k % 2;
        m.slots[k].name = fmt::format("player {}", k);
    }
    // Stores a copy, so changes to m after this line would not reach the level.
    out.match = m;
    out.difficulty = 1;
    LevelArchiveBuilder archive = archive_of(false, out.skeletons.begin()->second);
    return finish(std::move(out), std::move(archive));
}

RegressionLevel match_arena_with_bots(std::uint32_t bots) {
    RegressionLevel level = match_arena();
    add_guard_bodies(level);
    // Player counts live in the match settings and not in the archive, so the finished level can
    // be changed without building its bytes again.
    mp::MatchStart& m = *level.match;
    m.humans = 1;
    m.bots = bots;
    m.player_total = 1 + bots;
    // Stops at the player count or at the last slot, whichever comes first, so a large bot count
    // cannot write past the slots. With more than 7 bots the slots after the first eight get a
    // skin, a character and a team, but no name here.
    for (std::uint32_t k = 0; k < m.player_total && k < m.slots.size(); ++k) {
        level.tables.slot_skins[k] = SKIN_IDS[k % WORN_SKINS];
        m.slots[k].character = k % WORN_SKINS;
        m.slots[k].team = k % 2;
    }
    return level;
}

scene::Scene build_regression(const RegressionLevel& level) {
    // The timeline and the clock last only for this call, and what they record is dropped. A level
    // without a match passes null for the match settings.
    scene::LoadTimeline timeline;
    SteppingClock clock;
    return scene::Scene::build(level.level, level.flagged_only, level.skeletons, level.banks, &level.tables,
                               level.difficulty, level.match ? &*level.match : nullptr, timeline, clock);
}

scene::Scene build_regression_match(const RegressionLevel& level) {
    scene::Scene s = build_regression(level);
    // Starts the match only if the build has not done so already. The world is checked because
    // start_match dereferences it. If a condition fails, the scene is returned just as
    // build_regression made it.
    if (s.sim && level.match && !s.sim->mp && s.sim->world) start_match(*s.sim, *level.match);
    return s;
}

namespace {

// Each element's fields, in order, as (name, value) pairs; composite fields
// go in as the hash of their own fields.
template <class F>
void vertex_fields(const scene::Vertex& v, F&& f) {
    // The order of these calls is part of the hash, so moving or adding one changes the digests of
    // the whole list. A field that is not visited can change without any digest noticing, so new
    // members of the struct belong here too.
    f("position", v.position);
    f("s", v.s);
    f("t", v.t);
    f("colour", v.colour);
    f("normal", v.normal);
    f("normal_mode", v.normal_mode);
}

// The presence flags are visited as fields of their own, so a missing reference and a reference to
// index 0 do not hash alike.
template <class F>
void extra_fields(const scene::VertexExtra& e, F&& f) {
    f("instance_present", e.instance_present);
    f("instance", e.instance);
    f("object_a_present", e.object_a_present);
    f("object_a", e.object_a);
    f("object_b_present", e.object_b_present);
    f("object_b", e.object_b);
    f("object_c_present", e.object_c_present);
    f("object_c", e.object_c);
    f("owner", e.owner);
    f("model_position", e.model_position);
    f("weight", e.weight);
    f("indices", e.indices);
    f("tag", e.tag);
}

template <class F>
void draw_fields(const scene::DrawRecord& d, F&& f) {
    f("texture_present", d.texture_present);
    f("texture_part", d.texture_part);
    f("texture_index", d.texture_index);
    f("object_index", d.object_index);
    f("object_tag", d.object_tag);
    f("object_last", d.object_last);
    f("cel_found", d.cel_found);
    f("cel_index", d.cel_index);
    f("anchor", d.anchor);
    f("radius", d.radius);
    f("owner", d.owner);
    f("special", d.special);
    f("first_index", d.first_index);
    f("index_count", d.index_count);
    f("switch_channel", d.switch_channel);
    f("switch_state", d.switch_state);
    f("mesh_flags", d.mesh_flags);
    // The draw state is visited member by member, so a difference is reported as, say, draw.blend
    // and not just as draw.
    f("draw.zwrite", d.draw.zwrite);
    f("draw.pass", d.draw.pass);
    f("draw.blend", d.draw.blend);
    f("draw.atest", d.draw.atest);
    f("draw.fog", d.draw.fog);
    f("group", d.group);
}

std::uint64_t slot_hash(const std::optional<scene::PoolSlot>& s) {
    StateHash h;
    // The flag goes in first: an empty slot hashes only false, while a slot whose values are all
    // zero hashes true and three zeros.
    h.add(s.has_value());
    if (s) h.add(s->slot).add(s->pool_kind).add(s->model_id);
    return h.value();
}

std::uint64_t slot_hash(const std::optional<scene::ModelSlot>& s) {
    StateHash h;
    h.add(s.has_value());
    if (s) h.add(s->slot).add(s->model_id);
    return h.value();
}

template <class F>
void instance_fields(const scene::SceneInstance& i, F&& f) {
    f("kind", i.kind);
    f("object_id", i.object_id);
    f("pool_slot", slot_hash(i.pool_slot));
    f("script_bound", i.script_bound);
    f("script_id", i.script_id);
    f("script_model", i.script_model);
    f("stream", i.stream);
    f("copy", i.copy);
    f("bone", i.bone);
    f("transform", i.transform);
    f("projectile_slot", slot_hash(i.projectile_slot));
    f("particle_slot", slot_hash(i.particle_slot));
    f("flash", i.flash);
    f("flash_colour", i.flash_colour);
    f("owner", i.owner);
    f("ammo_marker", i.ammo_marker);
    f("ammo_marker_point", i.ammo_marker_point);
    f("load_marker", i.load_marker);
    f("load_marker_point", i.load_marker_point);
    f("spinner", i.spinner);
    f("spinner_index", i.spinner_index);
    f("detached", i.detached);
    f("alt_state_only", i.alt_state_only);
    f("hidden_in_alt_state", i.hidden_in_alt_state);
    f("digit", i.digit);
    f("digit_position", i.digit_position);
    f("digit_value", i.digit_value);
}

std::uint64_t skin_hash(const CharacterSkin& s) {
    StateHash h;
    h.add(s.id).add(s.skeleton).add(s.extra).add(s.vector).add(s.bone_map);
    // The length goes in ahead of the items. Without it, a value moved from the end of one list to
    // the start of the next could leave the same sequence and so the same hash.
    h.add(s.part_refs.size());
    for (const auto& r : s.part_refs) h.add(r);
    h.add(s.part_bones.size());
    for (const auto& [bone, model] : s.part_bones) h.add(bone).add(model);
    // Poses and records count by number alone; a changed value inside one of them does not show in
    // this hash.
    h.add(s.bone_poses.size()).add(s.records.size());
    return h.value();
}

std::uint64_t start_anim_hash(const std::optional<scene::StartAnim>& a) {
    StateHash h;
    // A missing animation hashes the flag alone and returns, so it differs from one that is
    // present but has no entries or steps.
    h.add(a.has_value());
    if (!a) return h.value();
    h.add(a->entries.size());
    for (const SequenceRecord& r : a->entries) h.add(r.values).add(r.kind);
    h.add(a->frame_count).add(a->word).add(a->loop).add(a->steps.size());
    for (const scene::StartAnimStep& s : a->steps) h.add(s.start).add(s.end).add(s.track);
    return h.value();
}

std::uint64_t binding_hash(const std::optional<scene::ActorBinding>& b) {
    StateHash h;
    h.add(b.has_value());
    if (b) h.add(b->script).add(b->stream);
    return h.value();
}

template <class F>
void skinned_fields(const scene::SkinnedModel& m, F&& f) {
    // Composite fields go in as one hash, so the difference search can say that skin, extra or
    // script differs but not which part of it.
    f("skin", skin_hash(m.skin));
    f("bones", m.bones);
    f("skeleton_word", m.skeleton_word);
    f("skeleton_word2", m.skeleton_word2);
    f("skeleton_id", m.skeleton_id);
    f("skeleton_bones", m.skeleton_bones);
    f("name", m.name);
    f("extra", start_anim_hash(m.extra));
    f("alt_name", m.alt_name);
    f("floor_below", m.floor_below);
    f("transform", m.transform);
    f("script", binding_hash(m.script));
    f("spawn_state", m.spawn_state);
    f("spawn_extra", m.spawn_extra);
    f("object_binding", m.object_binding);
}

// Gives a plain number the same visitor shape as the structs, so the index list can go through
// digest and list_difference as well.
template <class F>
void index_fields(const std::uint32_t& i, F&& f) {
    f("value", i);
}

template <class T, class Fields>
ListDigest digest(std::string name, const std::vector<T>& items, Fields fields) {
    ListDigest d;
    d.list = std::move(name);
    d.count = items.size();
    d.elements.reserve(items.size());
    // The list hash is made from the count and then the element hashes in order. Swapping two
    // different elements keeps the set of element hashes but changes the list hash.
    StateHash list;
    list.add(d.count);
    for (const T& item : items) {
        StateHash h;
        // The field name is ignored here, so renaming a field keeps the digests; only values and
        // their order count.
        fields(item, [&h](const char*, const auto& value) { h.add(value); });
        d.elements.push_back(h.value());
        list.add(h.value());
    }
    d.hash = list.value();
    return d;
}

// The first field of two elements whose values differ.
template <class T, class Fields>
std::string first_field(const T& a, const T& b, Fields fields) {
    // Every field is hashed on its own from a fresh state, which lets fields of different types be
    // compared as plain numbers. The same visitor fills both vectors, so position k is the same
    // field in each.
    std::vector<std::pair<std::string, std::uint64_t>> fa, fb;
    fields(a, [&fa](const char* n, const auto& value) { fa.emplace_back(n, StateHash{}.add(value).value()); });
    fields(b, [&fb](const char* n, const auto& value) { fb.emplace_back(n, StateHash{}.add(value).value()); });
    for (std::size_t k = 0; k < fa.size() && k < fb.size(); ++k)
        if (fa[k].second != fb[k].second) return fa[k].first;
    // Reached when no single field hash differs.
    return "?";
}

template <class T, class Fields>
std::string list_difference(const char* name, const std::vector<T>& a, const std::vector<T>& b, Fields fields) {
    // Lists of different length are reported by their counts, and no element is compared. With
    // equal lengths the first differing element is named, as in draws[3].group.
    if (a.size() != b.size()) return fmt::format("{}: {} elements against {}", name, a.size(), b.size());
    const ListDigest da = digest(name, a, fields), db = digest(name, b, fields);
    for (std::size_t k = 0; k < a.size(); ++k)
        if (da.elements[k] != db.elements[k])
            return fmt::format("{}[{}].{}", name, k, first_field(a[k], b[k], fields));
    return {};
}

// A function template's name cannot be passed where the parameter type is itself deduced. The
// macro wraps it in a generic lambda, which can be passed and picks the right instance when
// called.
#define GW_FIELDS(fn) [](const auto& item, auto&& f) { fn(item, f); }

}  // namespace

std::vector<ListDigest> list_digests(const scene::Scene& s) {
    std::vector<ListDigest> out;
    // The lists go out in a fixed order, and lists_hash depends on it.
    out.push_back(digest("vertices", s.vertices, GW_FIELDS(vertex_fields)));
    out.push_back(digest("indices", s.indices, GW_FIELDS(index_fields)));
    out.push_back(digest("vertex_extras", s.vertex_extras, GW_FIELDS(extra_fields)));
    out.push_back(digest("draws", s.draws, GW_FIELDS(draw_fields)));
    out.push_back(digest("instances", s.instances, GW_FIELDS(instance_fields)));
    out.push_back(digest("skinned_models", s.skinned_models, GW_FIELDS(skinned_fields)));
    return out;
}

std::uint64_t lists_hash(const std::vector<ListDigest>& digests) {
    StateHash h;
    // The element hashes are left out because d.hash already covers them. The list's name goes in,
    // so two lists with equal contents still count as different lists.
    for (const ListDigest& d : digests) h.add_text(d.list).add(d.count).add(d.hash);
    return h.value();
}

std::string first_list_difference(const scene::Scene& a, const scene::Scene& b) {
    // The braces build all six results before the loop starts, so later lists are compared even
    // when the first one differs. The loop then returns the first text that is not empty, in this
    // order; an empty result means that no visited field differs.
    for (const std::string& d : {list_difference("vertices", a.vertices, b.vertices, GW_FIELDS(vertex_fields)),
                                 list_difference("indices", a.indices, b.indices, GW_FIELDS(index_fields)),
                                 list_difference("vertex_extras", a.vertex_extras, b.vertex_extras,
                                                 GW_FIELDS(extra_fields)),
                                 list_difference("draws", a.draws, b.draws, GW_FIELDS(draw_fields)),
                                 list_difference("instances", a.instances, b.instances, GW_FIELDS(instance_fields)),
                                 list_difference("skinned_models", a.skinned_models, b.skinned_models,
                                                 GW_FIELDS(skinned_fields))})
        if (!d.empty()) return d;
    return {};
}

#undef GW_FIELDS

std::uint64_t placed_lists_hash(const scene::Scene& s) {
    // Covers what is placed in the scene: instances, characters, row lights and pick-ups.
    // Vertices, indices and draws are left out, so a change in the mesh data alone keeps this
    // hash.
    StateHash h;
    const auto add_digest = [&h](const ListDigest& d) { h.add_text(d.list).add(d.count).add(d.hash); };
    add_digest(digest("instances", s.instances, [](const auto& item, auto&& f) { instance_fields(item, f); }));
    add_digest(
        digest("skinned_models", s.skinned_models, [](const auto& item, auto&& f) { skinned_fields(item, f); }));
    for (const auto* rows : {&s.fixture_lights, &s.object_lights}) {
        // The size separates the two light lists, so a light moved from the end of one to the
        // start of the other changes the hash.
        h.add(rows->size());
        for (const scene::RowLight& r : *rows) h.add(r.point).add(r.colour).add(r.flag);
    }
    h.add(s.fixture_row_base);
    // Keeps a scene without a simulation apart from one whose simulation has no pick-ups.
    h.add(s.sim.has_value());
    if (s.sim) {
        const std::vector<ai::Pickup>& pickups = s.sim->drones.pickups;
        h.add(pickups.size());
        for (const ai::Pickup& p : pickups) {
            h.add(p.word_a).add(p.word_b).add(p.own_sound_on).add(p.own_sound).add(p.hold_offset).add(p.hold_radius);
            h.add(p.matrix).add(p.model_id).add(p.prev_position).add(p.fall_velocity).add(p.label);
            h.add(p.respawn_left).add(p.kind).add(p.weapon).add(p.rounds).add(p.life_left).add(p.take_channel);
            h.add(p.respawn_units).add(p.hidden).add(p.gone).add(p.spinning).add(p.pick_state).add(p.companion);
            // The model reference is optional, so its presence is hashed before its two values, as
            // for the slots above.
            h.add(p.model_ref.has_value());
            if (p.model_ref) h.add(p.model_ref->first).add(p.model_ref->second);
            h.add(p.placement_value).add(p.placed);
        }
    }
    return h.value();
}

}  // namespace gw::test
