// A level: the level model built from a whole .bin archive (its map block
// chains with their entities and record tables) and the derived lists its
// users ask for.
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

#include "core/buf.hpp"
#include "core/console_math.hpp"
#include "formats/level/aipath.hpp"
#include "formats/level/collision.hpp"
#include "formats/level/map.hpp"
#include "formats/level/nis.hpp"
#include "formats/level/records.hpp"
#include "formats/model/ps2gfx.hpp"
#include "formats/model/skin.hpp"
#include "formats/model/texture.hpp"

namespace gw {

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

// A key of a value curve; a curve lists its keys in rising time.
struct CurveKey {
    std::array<float, 4> values{};
    float time = 0;
};

// A particle effect that the level's emitters and bursts name by id: its colour
// over a particle's life, the spread of its particles' life, speed and
// direction, and how many particles it keeps and starts per tick.
struct EffectDef {
    std::uint32_t id = 0;
    std::vector<CurveKey> colour_keys;  // colour components 0..255, time as a fraction of life
    std::uint32_t draw_word = 0;
    float life_base = 0, life_spread = 0;
    float gravity = 0;
    float speed_base = 0, speed_spread = 0;
    float polar_base = 0, polar_spread = 0;
    float azimuth_base = 0, azimuth_spread = 0;
    float draw_size = 0;
    std::uint16_t draw_flag = 0;
    std::uint16_t count = 0;     // particle slots of an emitter
    std::uint16_t per_tick = 0;  // most particles started in one tick
};

// One map block chain of the archive.
struct LevelPart {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    LevelPart();
    LevelPart(const LevelPart&);
    LevelPart& operator=(const LevelPart&);
    LevelPart(LevelPart&&) noexcept;
    LevelPart& operator=(LevelPart&&) noexcept;
    ~LevelPart();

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
    // No block of the archive is known to hold these yet, so `Level::parse`
    // leaves the list empty and the level's placed emitters stay idle.
    std::vector<EffectDef> effect_defs;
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

// The maps keyed by id are ordered, so anything that walks them sees the same
// order on every run and every machine.
struct Level {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    Level();
    Level(const Level&);
    Level& operator=(const Level&);
    Level(Level&&) noexcept;
    Level& operator=(Level&&) noexcept;
    ~Level();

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
    // The entity a placement of `part` names: through the id map when it has an
    // id, else that part's entity at its entity index. None when the id has no
    // entry or either index lies outside the level.
    std::optional<EntityRef> entity_of_placement(std::size_t part, const Placement& placement) const;
};

// The (value, byte) parameters of a kind-228 placement: its tag-1 value as a
// signed number, and the low byte of its tag-0 value. None for other kinds and
// for a placement whose tag-2 value has non-zero low 16 bits.
std::optional<std::pair<float, std::uint8_t>> kind_228_params(const Placement& placement);

// The curve's four values at time `t`, interpolated between the neighbouring keys.
std::array<float, 4> sample_keys(std::span<const CurveKey> curve, float t);

}  // namespace gw
