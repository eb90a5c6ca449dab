/*
 * Turns plain specs into the bytes of a level archive. The LevelChainBuilder methods encode their
 * arguments and append them as blocks to a chain; LevelArchiveBuilder stores a finished chain,
 * skeleton, skin or script as a named entry. Order carries meaning at both levels: a model's
 * blocks wait for the entity block that follows them, and skins refer to skeletons by position.
 * props_chain(), main_chain() and synthetic_level() use the builders to write one fixed level,
 * whose ids and part indices the header gives to the tests.
 */
#include "support/level/level_archive.hpp"

#include <utility>

namespace gw::test {

namespace {
// Map block kinds as the chains store them.
namespace block_kind {
constexpr std::uint8_t ENTITY = 4, AI_PATHS = 5, RAW = 25, PLACEMENTS = 26, PORTALS = 33, LIGHTS = 38, ENTITY_REFS = 39,
                       MAP_SOUNDS = 40, ENTITY_PARAMS = 43, ID_LIST = 44, GRAPHICS = 45, COLLISION = 46,
                       POINT_SETS = 48;
}  // namespace block_kind
// Archive entry kinds as the directory stores them.
namespace entry_kind {
constexpr std::uint8_t SKIN = 3, ANIMATION = 4, SKELETON = 6, CUTSCENE_SCRIPT = 7;
}  // namespace entry_kind
}  // namespace

std::vector<std::uint8_t> entity_payload(const EntitySpec& e) {
    LeWriter w;
    // The field order is the layout: 4 + 4 + 12 + 4 + 12 + 12 = 48 bytes before the name, so
    // "door" with its closing zero makes 53.
    w.i32(e.id).u32(e.flags);
    for (float f : e.bounds_centre) w.f32(f);
    w.f32(e.bounds_radius);
    for (float f : e.box_min) w.f32(f);
    for (float f : e.box_max) w.f32(f);
    w.text(e.name);
    if (e.terminate_name) w.u8(0);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> graphics_payload(const GfxBlockBuilder& graphics) {
    std::vector<std::uint8_t> bytes = graphics.build().bytes;
    bytes.erase(bytes.begin(), bytes.begin() + 4);  // the chain writes its own block word
    return bytes;
}

GfxBlockBuilder one_triangle_graphics() {
    GfxBlockBuilder b;
    const auto corner = [](float x, float z) {
        TestVertex v;
        v.position = {x, 0, z};
        v.colour = {128, 128, 128, 128};
        return v;
    };
    const std::size_t c = b.chain(DmaChain{}.batch(0, {corner(0, 0), corner(1, 0), corner(0, 1)}).ret());
    b.box(c, {-1, -1, -1, 1, 1, 1});
    return b;
}

CollisionBuilder one_triangle_collision(std::uint8_t material) {
    CollisionBuilder b;
    // Each vertex adds three values to the pool, so v0 is 0 and the other two start at 3 and 6,
    // which is what v0 + 3 and v0 + 6 rely on. Anything added between the vertices would break the
    // sums.
    const std::uint16_t v0 = b.vertex(0, 0, 0);
    b.vertex(1, 0, 0);
    b.vertex(0, 0, 1);
    // 16384 units of 2^-14 are 1.0, so the normal points straight up the y axis, and the plane
    // value 0 fits the corners at y = 0.
    const std::uint16_t n = b.normal(0, 16384, 0, 0.0f);
    b.leaf(0, 1).triangle(v0, static_cast<std::uint16_t>(v0 + 3), static_cast<std::uint16_t>(v0 + 6), n, material);
    return b;
}

LevelChainBuilder& LevelChainBuilder::textures(const std::vector<TextureSpec>& specs) {
    add_textures(chain_, specs);
    return *this;
}

LevelChainBuilder& LevelChainBuilder::model(const EntitySpec& e, const ModelBlocks& blocks) {
    // Graphics are written in every case; an empty optional writes no block at all, while a
    // present but empty params vector would write a block without bytes. The entity comes last
    // because it takes the blocks waiting before it.
    graphics(blocks.graphics);
    if (blocks.collision) collision(*blocks.collision);
    if (blocks.params) entity_params(*blocks.params);
    return entity(e);
}

LevelChainBuilder& LevelChainBuilder::graphics(const GfxBlockBuilder& g) {
    return block(block_kind::GRAPHICS, graphics_payload(g));
}
LevelChainBuilder& LevelChainBuilder::collision(const CollisionBuilder& c) {
    return block(block_kind::COLLISION, c.build().bytes);
}
LevelChainBuilder& LevelChainBuilder::entity_params(std::vector<std::uint8_t> params) {
    return block(block_kind::ENTITY_PARAMS, std::move(params));
}
LevelChainBuilder& LevelChainBuilder::entity(const EntitySpec& e) {
    return block(block_kind::ENTITY, entity_payload(e));
}
LevelChainBuilder& LevelChainBuilder::placements(const std::vector<PlacementSpec>& p) {
    return block(block_kind::PLACEMENTS, placements_payload(p));
}
LevelChainBuilder& LevelChainBuilder::raw_block(std::vector<std::uint8_t> bytes) {
    return block(block_kind::RAW, std::move(bytes));
}
LevelChainBuilder& LevelChainBuilder::portals(const std::vector<PortalSpec>& p) {
    return block(block_kind::PORTALS, portals_payload(p));
}
LevelChainBuilder& LevelChainBuilder::lights(const std::vector<LightSpec>& l) {
    return block(block_kind::LIGHTS, lights_payload(l));
}
LevelChainBuilder& LevelChainBuilder::entity_refs(const std::vector<std::int32_t>& refs) {
    return block(block_kind::ENTITY_REFS, entity_refs_payload(refs));
}
LevelChainBuilder& LevelChainBuilder::map_sounds(const std::vector<MapSoundSpec>& sounds) {
    return block(block_kind::MAP_SOUNDS, map_sounds_payload(sounds));
}
LevelChainBuilder& LevelChainBuilder::point_sets(const std::vector<PointSetSpec>& sets) {
    return block(block_kind::POINT_SETS, point_sets_payload(sets));
}
LevelChainBuilder& LevelChainBuilder::resource_ids(const std::vector<std::uint32_t>& ids) {
    LeWriter w;
    // The ids stand back to back with no count in front: three ids make 12 bytes, and an empty
    // list an empty payload.
    for (std::uint32_t id : ids) w.u32(id);
    return block(block_kind::ID_LIST, std::move(w.bytes));
}
LevelChainBuilder& LevelChainBuilder::ai_paths(const std::vector<AiPathSpec>& paths) {
    return block(block_kind::AI_PATHS, ai_paths_payload(paths));
}
LevelChainBuilder& LevelChainBuilder::block(std::uint8_t kind, std::vector<std::uint8_t> payload) {
    chain_.block(kind, std::move(payload));
    return *this;
}

std::vector<std::uint8_t> LevelChainBuilder::build() const {
    // end() works on a copy, so chain_ never holds the closing block. build() can be called again,
    // and blocks can still be added after it.
    MapChainBuilder chain = chain_;
    return chain.end().build().bytes;
}

LevelArchiveBuilder& LevelArchiveBuilder::chain(std::string name, std::uint8_t kind, const LevelChainBuilder& c) {
    return entry(std::move(name), kind, c.build());
}
LevelArchiveBuilder& LevelArchiveBuilder::skeleton(const SkeletonSpec& s) {
    return entry("skeleton", entry_kind::SKELETON, skeleton_entry(s));
}
LevelArchiveBuilder& LevelArchiveBuilder::skin(const SkinSpec& s) {
    return entry("skin", entry_kind::SKIN, skin_entry(s));
}
LevelArchiveBuilder& LevelArchiveBuilder::script(std::string name, const NisScriptSpec& s) {
    return entry(std::move(name), entry_kind::CUTSCENE_SCRIPT, nis_script_entry(s));
}
LevelArchiveBuilder& LevelArchiveBuilder::entry(std::string name, std::uint8_t kind, std::vector<std::uint8_t> data) {
    archive_.add(std::move(name), kind, std::move(data));
    return *this;
}
BuiltArchive LevelArchiveBuilder::build() const { return archive_.build(); }

PlacementSpec place(std::uint32_t kind_word, std::int32_t id, std::array<float, 3> position,
                    std::vector<std::pair<std::uint32_t, std::uint32_t>> params) {
    return PlacementSpec{.entity_id = id, .kind_word = kind_word, .position = position, .params = std::move(params)};
}

PlacementSpec place_index(std::uint32_t kind_word, std::uint16_t index, std::array<float, 3> position,
                          std::vector<std::pair<std::uint32_t, std::uint32_t>> params) {
    // The id of -1 leaves the index as the only reference to an entity. The index is not checked:
    // main_chain() passes 9 for a part with 5 entities.
    return PlacementSpec{
        .entity_index = index, .entity_id = -1, .kind_word = kind_word, .position = position, .params = std::move(params)};
}

namespace {

NisScriptSpec short_script(std::uint16_t end_time) {
    NisScriptSpec s;
    // The scripts of synthetic_level() are built alike except for this value, 10 to 50, so a test
    // can tell from it which one was read.
    s.end_time = end_time;
    s.streams.push_back({.param_a = 1, .param_b = 2, .code = {4, 0x10, 0x00}});
    NisKeySpec key;
    key.values = {1, 2, 3, 0, 0, 0, 1, 0, 0};
    key.time = 0.5f;
    s.keys.push_back(key);
    return s;
}

std::pair<std::array<std::uint32_t, 2>, std::array<float, 7>> skin_record(std::uint32_t tag) {
    // The tag appears as an integer and again as the first float, so skin_record(10) holds 10 and
    // 10.0f, and either half shows which record it came from.
    return {{tag, 0}, {static_cast<float>(tag), 0, 0, 0, 0, 0, 1}};
}

TextureSpec texture(std::uint32_t id, std::uint32_t width, std::uint32_t height, bool eight_bit = false) {
    TextureSpec t;
    t.id = id;
    t.width = width;
    t.height = height;
    t.eight_bit = eight_bit;
    return t;
}

LevelChainBuilder props_chain() {
    using namespace synthetic;
    LevelChainBuilder c;
    // The rock gets no id, so place_index(0x19, 2, ...) reaches it by its place as the third
    // model. In the kind words 0x19 is 25 and 0xE4 is 228; 0x8019 and 0x80E4 are the same kinds
    // with bit 15 set.
    c.textures({texture(0x11, 4, 4)})
        .model({.id = CRATE, .name = "crate"})
        .model({.id = LAMP, .name = "lamp"}, visual_only())
        .model({.name = "rock"})
        .placements({
            place(0x19, CRATE, {10, 0, 0}),
            place(0x19, LAMP, {11, 0, 0}),
            place_index(0x19, 2, {12, 0, 0}),
            place(0x19, UNKNOWN_ID),
            place(0x8019, CRATE),  // a cel: not a world block
            place(0xE4, CRATE, {13, 0, 0}),
            place(0xE4, CRATE, {14, 0, 0}, {{2, 1}}),  // held back by its tag 2
            place(0x80E4, CRATE),
        })
        .map_sounds({{.sound = 7, .values = {1, 2, 3, 4, 5, 6}}, {.sound = 8}})
        .point_sets({{.word1 = 1, .points = {{.xyz = {2, 4, 6}, .word = 3, .value = 1}}}});
    return c;
}

LevelChainBuilder main_chain() {
    using namespace synthetic;
    LevelChainBuilder c;
    // Entity indices follow the model() calls: door 0, floor 1, sign 2, crate 3, cel 4. Placement
    // 4 depends on this to reach the cel, which has no id. Adding a model, or a row to the second
    // placement block, means updating PRIMARY_ENTITY_COUNT or PRIMARY_PLACEMENT_COUNT. Kinds are
    // written in both bases: 0xD5 is 213.
    c.textures({texture(0x21, 2, 2), texture(0x22, 1, 1, true)})
        .model({.id = DOOR, .flags = 2, .name = "door"}, solid_with_params({0xD0, 0x0D}))
        .model({.id = FLOOR, .name = "floor"})
        .model({.id = SIGN, .name = "sign"}, visual_only())
        .model({.id = CRATE, .name = "crate copy"})
        .model({.name = "cel"})
        // Replaced by the next placement block.
        .placements({place(0x99, DOOR)})
        .placements({
            /* 0 */ place(32, SIGN, {1, 0, 0}),
            /* 1 */ PlacementSpec{.entity_id = DOOR, .kind_word = 0xD5, .position = {2, 0, 0}, .angles = {0, 0.5f, 0}},
            /* 2 */ place(0xD5, SIGN),     // no collision: left out of the world
            /* 3 */ place(0x20D5, FLOOR),  // bit 13: not a kind-213 block
            /* 4 */
            PlacementSpec{.entity_index = 4, .kind_word = 0xC047, .position = {5, 6, 7}, .angles = {0.3f, 0.2f, 0.1f}},
            /* 5 */ place(0x8020, SIGN, {3, 0, 0}),
            /* 6 */ place(0x19, FLOOR),  // kind 25 of the primary map: not a world block
            /* 7 */ place(212, DOOR, {}, {{4, 5}}),
            /* 8 */ place(212, FLOOR, {}, {{4, 2}}),
            /* 9 */ place(212, SIGN, {}, {{4, 5}}),
            /* 10 */ place(42, DOOR, {}, {{0, 3}, {1, 0x100}}),
            /* 11 */ place(42, UNKNOWN_ID),
            /* 12 */ PlacementSpec{.entity_id = SIGN, .kind_word = 226, .key_path_word = 0x10000},
            /* 13 */ PlacementSpec{.entity_id = SIGN, .kind_word = 226, .key_path_word = 1},
            /* 14 */ place(0xE4, CRATE, {4, 0, 0}, {{2, 0x10000}, {1, 0xFFFFFFFD}, {0, 0x1FF}}),
            /* 15 */ place(0x10, DOOR, {8, 0, 0}, {{0, DOOR_SKIN}}),
            /* 16 */ place(0x10, SIGN, {}, {{0, MISSING_SKIN}}),
            /* 17 */ place(0x0F, SIGN, {}, {{4, 7}}),
            /* 18 */ place(0x0F, SIGN, {}, {{4, 7}}),
            /* 19 */ place(0x0F, SIGN, {}, {{4, 7}}),
            /* 20 */ place(0xF1, SIGN, {}, {{0, 2}, {1, 7}, {2, 2}}),
            /* 21 */ place_index(0x28, 9),  // past the part's entities
        })
        .raw_block({1, 2, 3})
        .raw_block({4})
        .portals({{.cel_a = 0, .cel_b = 1}})
        .portals({{.cel_a = 1, .cel_b = 2}, {.cel_a = 2, .cel_b = 0}})
        .lights({{.position = {0, 3, 0}, .squared_radius = 16, .colour = {1, 0.5f, 0}}})
        .entity_refs({DOOR, -1, FLOOR})
        .map_sounds({{.sound = 9, .values = {6, 5, 4, 3, 2, 1}}})
        .point_sets({{.points = {{.xyz = {2, 2, 2}}}}})
        .ai_paths({{.name = "patrol", .nodes = {{.position = {0, 0, 0}}, {.position = {4, 0, 0}}}, .links = {{0, 1}}}})
        .resource_ids({0x06000010, 0x06000000, 0x06000011})
        .block(60, {9, 9, 9, 9})  // a kind the level does not read
        .collision();             // after the last entity: dropped
    return c;
}

}  // namespace

LevelArchiveBuilder synthetic_level() {
    using namespace synthetic;
    LevelArchiveBuilder b;
    b.entry("notes", 9, {'h', 'i'});
    // Parts are counted without the other entries, so "props" is directory entry 1 but part 0, as
    // synthetic::PROPS says.
    b.chain("props", 0, props_chain());
    b.chain("main", 1, main_chain());
    // The reference that model() returns points to a temporary; it lasts until the end of this
    // statement, and chain() has turned it into bytes by then.
    b.chain("sky", 2, LevelChainBuilder{}.model({.id = SKY, .name = "sky"}, visual_only()));
    b.chain("annex", 11,
            LevelChainBuilder{}.model({.id = ANNEX_BLOCK, .name = "annex"}).placements({place(0x19, ANNEX_BLOCK)}));
    b.entry("walk", entry_kind::ANIMATION, {0, 0, 0, 0});
    // Skins name a skeleton by its position among the skeletons, 0 to 2 in this order, and not by
    // id. A bone_map has as many entries as that skeleton has points: 2, 2 and 3.
    b.skeleton({.id = 0x0100, .points = {{0, 0, 0}, {0, 1, 0}}});
    b.skeleton({.id = 0x0101, .points = {{0, 0, 0}, {0, 2, 0}}});
    b.skeleton({.id = 0x0102, .points = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}});
    b.skin({.id = TEMPLATE_SKIN, .skeleton = 0, .bone_map = {0x7F, 0x80}, .records = {skin_record(1), skin_record(2)}});
    // Of the four part references, the first two name models of the main chain; 0xFFFFFFFF has the
    // same bits as id -1, and UNKNOWN_ID belongs to no model.
    b.skin({.id = DOOR_SKIN,
            .skeleton = 1,
            .bone_map = {0x7F, 0x80},
            .part_refs = {static_cast<std::uint32_t>(DOOR), static_cast<std::uint32_t>(FLOOR), 0xFFFFFFFF,
                          static_cast<std::uint32_t>(UNKNOWN_ID)},
            .bone_poses = {{0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 1}},
            .records = {skin_record(10)}});
    // The record tag repeats the low byte of the skin's id: 0x2F is 47 here, and 0x20 is 32 in the
    // next one.
    b.skin({.id = PREFIX_SKIN, .skeleton = 0, .bone_map = {0x7F, 0x80}, .records = {skin_record(47)}});
    b.skin({.id = OWN_SKIN, .skeleton = 2, .bone_map = {0x7F, 0x80, 0x81}, .records = {skin_record(32)}});
    // The names vary in form: lower case; a plus sign and capitals; a g, which is no hexadecimal
    // digit; and a suffix after the digits. Only the first two have constants, SCRIPT_A and
    // SCRIPT_B.
    b.script("1c000042", short_script(10));
    b.script("+1C000043", short_script(20));
    b.script("1c00004g", short_script(30));
    b.script("07000001.bin", short_script(40));
    // Starts from an entry built like the others and changes one byte, so the magic is the only
    // thing that sets it apart in form.
    std::vector<std::uint8_t> bad = nis_script_entry(short_script(50));
    bad[0] = 0x1D;  // not the script magic
    b.entry("1c000044", entry_kind::CUTSCENE_SCRIPT, std::move(bad));
    return b;
}

}  // namespace gw::test
