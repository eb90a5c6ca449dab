// Writes whole level archives: map block chains of models, placements and
// record tables, with the skeletons, skins and cut-scene scripts beside them.
// Built on the container, geometry and record builders; `synthetic_level()`
// is the one level that the level queries, scene build, the world and the
// simulation are tested on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/level/archive_builder.hpp"
#include "support/level/collision_builder.hpp"
#include "support/level/level_records.hpp"
#include "support/model/gfx_builder.hpp"
#include "support/model/texture_builder.hpp"

namespace gw::test {

struct EntitySpec {
    std::int32_t id = -1;
    std::uint32_t flags = 0;
    std::array<float, 3> bounds_centre{};
    float bounds_radius = 1;
    std::array<float, 3> box_min{-1, -1, -1};
    std::array<float, 3> box_max{1, 1, 1};
    std::string name{};
    bool terminate_name = true;  // false: the name runs to the payload's end
};
// The entity block payload: the 48-byte header, then the name.
std::vector<std::uint8_t> entity_payload(const EntitySpec& entity);

// A graphics block (kind 45) payload without its block word.
std::vector<std::uint8_t> graphics_payload(const GfxBlockBuilder& graphics);
// One box whose chain draws one triangle: enough for a model that renders.
GfxBlockBuilder one_triangle_graphics();
// One leaf with one triangle of material `material`.
CollisionBuilder one_triangle_collision(std::uint8_t material = 0);

// What goes before a model's entity block.
struct ModelBlocks {
    GfxBlockBuilder graphics = one_triangle_graphics();
    std::optional<CollisionBuilder> collision{};
    std::optional<std::vector<std::uint8_t>> params{};
};
inline ModelBlocks solid() { return {.collision = one_triangle_collision()}; }
inline ModelBlocks solid_with_params(std::vector<std::uint8_t> params) {
    return {.collision = one_triangle_collision(), .params = std::move(params)};
}
inline ModelBlocks visual_only() { return {}; }

// One map block chain. Blocks are written in call order; build() adds the END block.
class LevelChainBuilder {
public:
    LevelChainBuilder& textures(const std::vector<TextureSpec>& specs);
    // Graphics, then collision and parameters when given, then the entity block.
    LevelChainBuilder& model(const EntitySpec& entity, const ModelBlocks& blocks = solid());

    // Single blocks, for chains that put the pending blocks in other orders.
    LevelChainBuilder& graphics(const GfxBlockBuilder& graphics = one_triangle_graphics());
    LevelChainBuilder& collision(const CollisionBuilder& collision = one_triangle_collision());
    LevelChainBuilder& entity_params(std::vector<std::uint8_t> params);
    LevelChainBuilder& entity(const EntitySpec& entity);

    LevelChainBuilder& placements(const std::vector<PlacementSpec>& placements);
    LevelChainBuilder& raw_block(std::vector<std::uint8_t> bytes);
    LevelChainBuilder& portals(const std::vector<PortalSpec>& portals);
    LevelChainBuilder& lights(const std::vector<LightSpec>& lights);
    LevelChainBuilder& entity_refs(const std::vector<std::int32_t>& refs);
    LevelChainBuilder& map_sounds(const std::vector<MapSoundSpec>& sounds);
    LevelChainBuilder& point_sets(const std::vector<PointSetSpec>& sets);
    LevelChainBuilder& resource_ids(const std::vector<std::uint32_t>& ids);
    LevelChainBuilder& ai_paths(const std::vector<AiPathSpec>& paths);
    // Any block, as given.
    LevelChainBuilder& block(std::uint8_t kind, std::vector<std::uint8_t> payload);

    std::vector<std::uint8_t> build() const;

private:
    MapChainBuilder chain_;
};

// A level archive. Entries are written in call order.
class LevelArchiveBuilder {
public:
    // `kind` 0, 1 (the primary map), 2 or 11.
    LevelArchiveBuilder& chain(std::string name, std::uint8_t kind, const LevelChainBuilder& chain);
    LevelArchiveBuilder& skeleton(const SkeletonSpec& skeleton);
    LevelArchiveBuilder& skin(const SkinSpec& skin);
    // Scripts are named by their id in hexadecimal.
    LevelArchiveBuilder& script(std::string name, const NisScriptSpec& script);
    // Any entry, as given.
    LevelArchiveBuilder& entry(std::string name, std::uint8_t kind, std::vector<std::uint8_t> data);

    BuiltArchive build() const;

private:
    BinArchiveBuilder archive_;
};

// A placement of `kind_word` naming entity `id`.
PlacementSpec place(std::uint32_t kind_word, std::int32_t id, std::array<float, 3> position = {},
                    std::vector<std::pair<std::uint32_t, std::uint32_t>> params = {});
// A placement of `kind_word` naming the entity at `index` of its own part.
PlacementSpec place_index(std::uint32_t kind_word, std::uint16_t index, std::array<float, 3> position = {},
                          std::vector<std::pair<std::uint32_t, std::uint32_t>> params = {});

// The synthetic level. Its directory, in order:
//   0 "notes"     kind 9, ignored
//   1 "props"     kind 0:  crate (solid), lamp (no collision), a solid rock without id
//                 at index 2; kind-25 placements of each and of an unknown id;
//                 kind-228 placements taken and held back; the first map sounds
//   2 "main"      kind 1, the primary map: door, floor, sign, a second crate,
//                 a cel model; every placement kind the queries select; raw
//                 blocks, two portal blocks, lights, references, the last map
//                 sounds, point sets, AI paths, resource ids, guards and a group
//   3 "sky"       kind 2:  one model without collision
//   4 "annex"     kind 11: one solid model and a kind-25 placement of it
//   5 "walk"      kind 4 (an animation), ignored by the level
//   6, 7          skeletons 0x0100 and 0x0101 (2 bones each), 8 skeleton 0x0102 (3 bones)
//   9..12         skins: the template 0x05000007 (skeleton 0), 0x05000010
//                 (skeleton 1, hangs the door and floor), 0x0500002F (skeleton 0),
//                 0x05000020 (skeleton 2)
//   13..17        scripts "1c000042", "+1C000043", "1c00004g", "07000001.bin", "1c000044"
//                 (the last with a bad magic)
// The primary map's placements are listed with their indices in main_chain() of
// level_archive.cpp. The names below give its ids and counts to the tests.
LevelArchiveBuilder synthetic_level();

namespace synthetic {
inline constexpr std::int32_t CRATE = 100, LAMP = 101, DOOR = 1, FLOOR = 2, SIGN = 3, SKY = 200, ANNEX_BLOCK = 300;
inline constexpr std::int32_t UNKNOWN_ID = 12345;
inline constexpr std::size_t PROPS = 0, MAIN = 1, SKY_PART = 2, ANNEX = 3;  // part indices
inline constexpr std::size_t PRIMARY_ENTITY_COUNT = 5;   // door, floor, sign, crate again, cel
inline constexpr std::size_t PRIMARY_PLACEMENT_COUNT = 22;
inline constexpr std::uint32_t TEMPLATE_SKIN = 0x05000007, DOOR_SKIN = 0x05000010, PREFIX_SKIN = 0x0500002F,
                               OWN_SKIN = 0x05000020, MISSING_SKIN = 0x05000099;
inline constexpr std::uint32_t SCRIPT_A = 0x1C000042, SCRIPT_B = 0x1C000043;
}  // namespace synthetic

}  // namespace gw::test
