// A level: the records of its map block chains (entities, placements and the
// small record tables), the level model built from a whole .bin archive, and
// the derived lists its users ask for.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/aipath.hpp"
#include "formats/buf.hpp"
#include "formats/collision.hpp"
#include "formats/console_math.hpp"
#include "formats/map.hpp"
#include "formats/nis.hpp"
#include "formats/ps2gfx.hpp"
#include "formats/skin.hpp"
#include "formats/texture.hpp"

namespace gw {

// Map block kinds of a level chain, beside the container and geometry kinds of map.hpp.
namespace map_kind {
inline constexpr std::uint8_t AI_PATHS = 5;
inline constexpr std::uint8_t RAW = 25;
inline constexpr std::uint8_t PLACEMENTS = 26;
inline constexpr std::uint8_t PORTALS = 33;
inline constexpr std::uint8_t LIGHTS = 38;
inline constexpr std::uint8_t ENTITY_REFS = 39;
inline constexpr std::uint8_t MAP_SOUNDS = 40;
inline constexpr std::uint8_t ENTITY_PARAMS = 43;
inline constexpr std::uint8_t POINT_SETS = 48;
}  // namespace map_kind

struct PlacementParam {
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
    bool operator==(const PlacementParam&) const = default;
};

struct Placement {
    std::vector<PlacementParam> params;  // file order; the first pair of a tag counts
    std::int32_t entity_id = -1;         // -1: use entity_index in the placement's own part
    std::uint32_t kind_word = 0;         // low byte is the kind; bit 15 marks cel placements
    Vec3 position{};
    Vec3 angles{};  // radians about x, y and z
    Quat orientation{0, 0, 0, 0};
    Vec3 scale{};
    std::uint32_t extra_a = 0;
    std::uint32_t extra_b = 0;
    std::uint16_t entity_index = 0;
    // Bytes 2–3 of the record, carried unchanged for the object readers that use them.
    std::uint16_t word_2 = 0;

    std::uint8_t kind() const { return static_cast<std::uint8_t>(kind_word & 0xFF); }
    // The value of the first parameter with `tag`, 0 when there is none.
    std::uint32_t param(std::uint32_t tag) const;
    // The same, but none when the tag is missing.
    std::optional<std::uint32_t> find_param(std::uint32_t tag) const;
};

// Reads a kind-26 block payload: placement records back to back.
FormatResult<std::vector<Placement>> read_placements(Bytes payload);

inline Quat placement_orientation(const Placement& p) { return p.orientation; }
inline Vec3 placement_scale(const Placement& p) { return p.scale; }

// ((M0·x + M4·y) + M8·z) + M12 and likewise for y and z, each step rounded to
// single precision in exactly this order; the fourth column is not read.
inline Vec3 transform_point(const Mat4& m, const Vec3& p) {
    auto axis = [&](std::size_t c) { return ((m[0][c] * p.x + m[1][c] * p.y) + m[2][c] * p.z) + m[3][c]; };
    return {axis(0), axis(1), axis(2)};
}

struct MapSound {
    std::uint32_t sound = 0;
    std::array<float, 6> values{};
};

struct MapLight {
    Vec3 position{};
    float radius = 0;  // the square root of the stored squared radius
    Vec3 colour{};
};

struct Portal {
    std::array<Vec3, 4> corners{};
    std::uint16_t cel_a = 0;
    std::uint16_t cel_b = 0;
    std::uint16_t aux = 0;
};

struct PointSetPoint {
    float x = 0, y = 0, z = 0;  // halved when read
    std::uint32_t word = 0;
    float value = 0;
};

struct PointSet {
    std::vector<PointSetPoint> points;
    std::uint16_t type_bits = 0;
    std::uint32_t word1 = 0;
    std::uint32_t link1 = 0;  // 0xFFFFFFFF in the file is stored as 0
    std::uint32_t link2 = 0;
    std::uint16_t short1 = 0;
    std::uint16_t short2 = 0;
    std::array<float, 10> values{};
};

struct Skeleton {
    std::vector<Vec3> points;  // one rest point per bone
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    std::uint32_t word3 = 0;
    std::uint16_t id = 0;  // its low byte is the id that skins name
    std::uint8_t bone_count = 0;

    static FormatResult<Skeleton> parse(Bytes entry);
    std::uint8_t id_byte() const { return static_cast<std::uint8_t>(id & 0xFF); }
};

// The game keeps at most this many map sounds per block.
inline constexpr std::uint32_t MAX_MAP_SOUNDS = 50;

FormatResult<std::vector<MapSound>> read_map_sounds(Bytes payload);
FormatResult<std::vector<MapLight>> read_lights(Bytes payload);
FormatResult<std::vector<std::int32_t>> read_entity_refs(Bytes payload);
FormatResult<std::vector<Portal>> read_portals(Bytes payload);
FormatResult<std::vector<PointSet>> read_point_sets(Bytes payload);

// One model of a map block chain, with the graphics, collision and parameter
// blocks that came before its entity block.
struct LevelEntity {
    std::string name;
    Ps2Gfx graphics;
    std::optional<CollisionData> collision;
    std::optional<std::vector<std::uint8_t>> params;  // the kind-43 block's payload
    std::int32_t id = -1;                              // -1: no id
    std::uint32_t flags = 0;
    Vec3 bounds_centre{};
    float bounds_radius = 0;
    Vec3 box_min{};
    Vec3 box_max{};
};

// One map block chain of the archive.
struct LevelPart {
    std::string name;
    TextureSet textures;
    std::vector<LevelEntity> entities;
    std::vector<Placement> placements;  // of the chain's last placement block
    std::vector<MapSound> map_sounds;   // of the chain's last map-sound block
    std::vector<std::vector<std::uint8_t>> raw_blocks;  // every kind-25 payload
    std::vector<Portal> portals;                        // every portal block, appended
    std::vector<std::int32_t> entity_refs;              // of the last kind-39 block
    std::vector<MapLight> lights;                       // of the last light block
    std::vector<PointSet> point_sets;                   // every kind-48 block, appended
    std::vector<std::uint32_t> resource_ids;            // of the last kind-44 block
    std::optional<std::vector<AiPath>> ai_paths;        // of the last kind-5 block
    std::size_t entry_index = 0;  // in the archive directory, counting entries of every kind
    std::uint8_t kind = 0;        // 0, 1, 2 or 11; 1 is the primary map
};

// Where an entity lives: its part and its index in that part's entities.
struct EntityRef {
    std::size_t part = 0;
    std::size_t entity = 0;
    bool operator==(const EntityRef&) const = default;
};

// A placement resolved to its entity, with its transform.
struct PlacedInstance : Placement {
    std::size_t part = 0;
    std::size_t entity = 0;
    Mat4 transform{};
};

struct InstanceList {
    std::vector<PlacedInstance> instances;
    std::size_t unresolved = 0;  // placements a query wanted but could not resolve
};

struct EntityTransform : PlacedInstance {
    std::uint32_t param = 0;
    bool switch_on = false;
    bool entity_bit1 = false;  // bit 1 of the entity's flags
};

// An entity hung on a placement through the skin its tag-0 parameter names.
struct SkinAttachment : PlacedInstance {
    std::size_t placement = 0;  // index in the primary part's placements
};

struct SkinAttachmentList {
    std::vector<SkinAttachment> attachments;
    std::size_t unresolved = 0;  // placements naming a skin the level does not hold
};

// A key of a value curve; a curve lists its keys in rising time.
struct CurveKey {
    std::array<float, 4> values{};
    float time = 0;
};

// The maps keyed by id are ordered, so anything that walks them sees the same
// order on every run and every machine.
struct Level {
    std::vector<LevelPart> parts;   // one per map block chain, directory order
    std::vector<MapSound> map_sounds;  // those of the archive's last map-sound block
    std::map<std::uint32_t, CharacterSkin> skins;
    std::map<std::int32_t, EntityRef> entity_index;  // the first entity of each id
    std::map<std::uint32_t, NisScript> cutscene_scripts;

    // The whole archive; the result copies what it keeps.
    static FormatResult<Level> parse(Bytes archive);

    // The first part of kind 1.
    std::optional<std::size_t> primary_part() const;

    // The placed instances of the level. Without `world_instances`: every
    // placement of the primary part. With it: the primary part's cel placements
    // (bit 15), kind-25 placements of the other parts, the primary part's
    // kind-213 and every part's kind-228 placements that have collision.
    InstanceList queries(bool world_instances) const;
    // The same, as scene build wants it: with `world_instances`, the primary
    // part's kind-213 instances leave and its kind-32 and kind-226 ones join.
    InstanceList scene_instances(bool world_instances) const;
    // Kind-212 and kind-42 placements of the primary part, stably sorted by `param`.
    std::vector<EntityTransform> entity_transforms() const;
    // The entities that the skins named by primary placements hang on them.
    SkinAttachmentList read_instances() const;
    // Views of the primary part's raw blocks; they live as long as the level.
    std::vector<Bytes> primary_raw_blocks() const;

    // The entity `id` stands for, or none.
    std::optional<EntityRef> resolve(std::int32_t id) const;
};

// The (value, byte) parameters of a kind-228 placement: its tag-1 value as a
// signed number, and the low byte of its tag-0 value. None for other kinds and
// for a placement whose tag-2 value has non-zero low 16 bits.
std::optional<std::pair<float, std::uint8_t>> kind_228_params(const Placement& placement);

// The curve's four values at time `t`, interpolated between the neighbouring keys.
std::array<float, 4> sample_keys(std::span<const CurveKey> curve, float t);

}  // namespace gw
