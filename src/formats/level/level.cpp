/*
 * Builds a Level from a level archive and answers questions about what stands where in it.
 * Level::parse turns each map chain into a LevelPart, indexes entities by id over all parts, then
 * loads skins and cutscene scripts. The query methods start from the primary part and turn
 * placements into instances: an entity reference plus a matrix. References are index pairs into
 * parts and entities, so they hold only while those lists keep their order. The remaining
 * functions decode single placements or sample key curves.
 */
#include "formats/level/level.hpp"
#include "formats/level/skin_template.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/core.h>

#include "core/text.hpp"
#include "formats/level/levelbin.hpp"

namespace gw {
namespace {

// The entity header before the name; a shorter payload cannot name its model.
constexpr std::size_t ENTITY_HEADER = 48;
constexpr std::uint32_t CEL_BIT = 0x8000;
constexpr std::uint32_t TEMPLATE_SKIN = 0x05000007;
constexpr std::uint32_t TEMPLATE_PREFIX_SKIN = 0x0500002F;

// Builds one entity from its block and the three waiting slots. Graphics are required, collision
// and params are optional. The slots are emptied only on success, but an error here ends the whole
// parse anyway.
FormatResult<LevelEntity> read_entity(Bytes payload, std::optional<Ps2Gfx>& graphics,
                                      std::optional<CollisionData>& collision,
                                      std::optional<std::vector<std::uint8_t>>& params) {
    // The fixed fields fill the header exactly: id and flags 8 bytes, centre 12, radius 4, and two
    // box corners of 12 each, 48 in all. A payload of just that size is accepted and gives an
    // empty name.
    if (payload.size() < ENTITY_HEADER)
        return std::unexpected(FormatError::out_of_bounds("entity name", ENTITY_HEADER, 0, payload.size()));
    const Bytes name_bytes = payload.subspan(ENTITY_HEADER);
    const auto zero = std::find(name_bytes.begin(), name_bytes.end(), std::uint8_t{0});
    if (!graphics) return std::unexpected(FormatError::invalid("entity params without PS2_GFX"));
    const std::uint8_t* r = payload.data();
    LevelEntity e;
    e.name = utf8_lossy(name_bytes.first(static_cast<std::size_t>(zero - name_bytes.begin())));
    e.graphics = std::move(*graphics);
    e.collision = std::move(collision);
    e.params = std::move(params);
    e.id = static_cast<std::int32_t>(le32(r));
    e.flags = le32(r + 4);
    e.bounds_centre = vec3_at(r + 8);
    e.bounds_radius = std::bit_cast<float>(le32(r + 20));
    e.box_min = vec3_at(r + 24);
    e.box_max = vec3_at(r + 36);
    // A moved-from optional still counts as holding a value. Without the resets, the next entity
    // would pass the graphics test above and take emptied data.
    graphics.reset();
    collision.reset();
    params.reset();
    return e;
}

// One map block chain. The graphics, collision and parameter blocks wait in
// their slots for the next entity block; a second one of a kind replaces the
// first, and what no entity takes is dropped at the chain's end.
FormatResult<LevelPart> read_part(Bytes chain, std::vector<MapSound>& level_sounds) {
    GW_TRY(const MapBlocks blocks, MapBlocks::parse(chain));
    LevelPart part;
    GW_TRY(part.textures, TextureSet::parse(chain, blocks));
    std::optional<Ps2Gfx> graphics;
    std::optional<CollisionData> collision;
    std::optional<std::vector<std::uint8_t>> params;

    for (const MapBlock& block : blocks.blocks) {
        const Bytes payload = MapBlocks::payload(block, chain);
        switch (block.kind) {
            case map_kind::ENTITY: {
                GW_TRY(LevelEntity entity, read_entity(payload, graphics, collision, params));
                part.entities.push_back(std::move(entity));
                break;
            }
            case map_kind::AI_PATHS: {
                // Assigned, so a second block of this kind in the chain replaces the first.
                // Placements, lights, entity references, map sounds and the id list behave the
                // same way, while raw blocks, portals and point sets add up.
                GW_TRY(part.ai_paths, AiPath::parse_block(payload));
                break;
            }
            case map_kind::RAW:
                part.raw_blocks.emplace_back(payload.begin(), payload.end());
                break;
            case map_kind::PLACEMENTS: {
                GW_TRY(part.placements, read_placements(payload));
                break;
            }
            case map_kind::PORTALS: {
                GW_TRY(const std::vector<Portal> portals, read_portals(payload));
                part.portals.insert(part.portals.end(), portals.begin(), portals.end());
                break;
            }
            case map_kind::LIGHTS: {
                GW_TRY(part.lights, read_lights(payload));
                break;
            }
            case map_kind::ENTITY_REFS: {
                GW_TRY(part.entity_refs, read_entity_refs(payload));
                break;
            }
            case map_kind::MAP_SOUNDS: {
                GW_TRY(part.map_sounds, read_map_sounds(payload));
                // The level-wide list is overwritten by each sound block, so after the parse it
                // holds the last one found in any part, while each part keeps its own.
                level_sounds = part.map_sounds;
                break;
            }
            case map_kind::ENTITY_PARAMS:
                params.emplace(payload.begin(), payload.end());
                break;
            case map_kind::ID_LIST:
                part.resource_ids = MapBlocks::id_list(payload);
                break;
            case map_kind::PS2_GFX: {
                // The graphics offsets count from the block word.
                GW_TRY(graphics, Ps2Gfx::parse(chain.subspan(block.offset, block.size)));
                break;
            }
            case map_kind::COLLISION: {
                GW_TRY(collision, CollisionData::parse(payload));
                break;
            }
            case map_kind::POINT_SETS: {
                GW_TRY(std::vector<PointSet> sets, read_point_sets(payload));
                part.point_sets.insert(part.point_sets.end(), std::make_move_iterator(sets.begin()),
                                       std::make_move_iterator(sets.end()));
                break;
            }
            // Blocks of any other kind are skipped without an error.
            default:
                break;
        }
    }
    return part;
}


// An entity named by index lives in the placement's own part.
std::optional<EntityRef> resolve_in_part(const Level& level, std::size_t part, const Placement& p) {
    // An id of -1 means that the placement names its entity by index. Any other id is looked up
    // across the whole level, and an unknown one does not fall back to the index. The part number
    // must be valid, as it is used unchecked below.
    if (p.entity_id != -1) return level.resolve(p.entity_id);
    if (p.entity_index < level.parts[part].entities.size()) return EntityRef{part, p.entity_index};
    return std::nullopt;
}

const LevelEntity& entity_at(const Level& level, EntityRef r) { return level.parts[r.part].entities[r.entity]; }

}  // namespace

// Gives the template skin's records to every skin whose skeleton is at most 1; without a template
// nothing changes. With template records [A, B], an ordinary skin ends with [A, B], and the prefix
// skin that had [C] ends with [A, B, C]. Run it once per set: a second run would put the template
// in front of the prefix skin's records again.
void apply_skin_template(std::map<std::uint32_t, CharacterSkin>& skins) {
    const auto tpl = skins.find(TEMPLATE_SKIN);
    if (tpl == skins.end()) return;
    const std::vector<SkinRecord> records = tpl->second.records;
    for (auto& [id, skin] : skins) {
        if (skin.skeleton > 1) continue;
        if (id == TEMPLATE_PREFIX_SKIN) {
            // The skin's own records are set aside first, because the next line overwrites them
            // and they have to follow the template's.
            std::vector<SkinRecord> own = std::move(skin.records);
            skin.records = records;
            skin.records.insert(skin.records.end(), own.begin(), own.end());
        } else {
            skin.records = records;
        }
    }
}

FormatResult<Level> Level::parse(Bytes archive) {
    GW_TRY(const BinArchive dir, BinArchive::parse(archive));
    Level level;
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const BinEntry& entry = dir.entries[i];
        if (!bin_kind::is_map_chain(entry.kind)) continue;
        GW_TRY(LevelPart part, read_part(BinArchive::entry_bytes(archive, entry), level.map_sounds));
        part.name = entry.name;
        // This is the position in the archive directory, which differs from the position in parts
        // as soon as an entry that is no map chain has been skipped.
        part.entry_index = i;
        part.kind = entry.kind;
        level.parts.push_back(std::move(part));
    }
    // Indexing waits until all parts are in place, since ids are looked up across parts.
    // try_emplace keeps the first holder of an id: if entity 2 of part 0 and entity 0 of part 1
    // both have id 7, resolve(7) gives {0, 2}. Entities with id -1 can be reached by index only.
    for (std::size_t p = 0; p < level.parts.size(); ++p) {
        const std::vector<LevelEntity>& entities = level.parts[p].entities;
        for (std::size_t e = 0; e < entities.size(); ++e)
            if (entities[e].id != -1) level.entity_index.try_emplace(entities[e].id, EntityRef{p, e});
    }
    // The bone counts are an input to collect_skins, and the template can only be applied once the
    // skins are there.
    GW_TRY(const auto bone_counts, collect_skeleton_bone_counts(dir, archive));
    GW_TRY(level.skins, collect_skins(dir, archive, bone_counts));
    apply_skin_template(level.skins);
    level.cutscene_scripts = collect_cutscene_scripts(dir, archive);
    return level;
}

// The first part of kind 1 wins. Without one, the queries built on this return empty results
// rather than an error.
std::optional<std::size_t> Level::primary_part() const {
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].kind == 1) return i;
    return std::nullopt;
}

std::optional<EntityRef> Level::resolve(std::int32_t id) const {
    const auto it = entity_index.find(id);
    if (it == entity_index.end()) return std::nullopt;
    return it->second;
}

// Unlike resolve_in_part, this also checks the part number and the entry found through the id
// table, so it can be used on a level whose lists and index were filled by hand.
std::optional<EntityRef> Level::entity_of_placement(std::size_t part, const Placement& placement) const {
    std::optional<EntityRef> r;
    if (placement.entity_id != -1)
        r = resolve(placement.entity_id);
    else
        r = EntityRef{part, placement.entity_index};
    // Levels assembled in memory may name entities that are not there.
    if (!r || r->part >= parts.size() || r->entity >= parts[r->part].entities.size()) return std::nullopt;
    return r;
}

// With world_instances false, the result is every placement of the primary part that resolves.
// With true, it is that part's cel placements followed by three passes over solid placements.
// Those passes require the cel bit to be clear and each wants a different low byte, so no
// placement is added twice.
InstanceList Level::queries(bool world_instances) const {
    InstanceList out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    const LevelPart& main = parts[*primary];

    for (const Placement& p : main.placements) {
        const bool cel = (p.kind_word & CEL_BIT) != 0;
        if (world_instances && !cel) continue;
        const std::optional<EntityRef> r = resolve_in_part(*this, *primary, p);
        if (!r) {
            ++out.unresolved;
            continue;
        }
        // These two cel kinds stand at the origin, unrotated.
        const std::uint32_t low = p.kind_word & 0xFFFF;
        const Mat4 m = cel && (low == 0xC047 || low == 0xC023)
                           ? rotation_from_angles(Vec3{}, Vec3{})
                           : placement_rotation(p.kind(), cel, p.angles, p.position, p.orientation);
        out.instances.push_back(PlacedInstance{p, r->part, r->entity, m});
    }
    if (!world_instances) return out;

    // The world passes take only entities with collision; one without is no
    // fault of the placement and is not counted.
    auto add_solid = [&](std::size_t part, const Placement& p, Mat4 (*rotation)(Vec3, Vec3)) {
        const std::optional<EntityRef> r = resolve_in_part(*this, part, p);
        if (!r) {
            ++out.unresolved;
            return;
        }
        if (!entity_at(*this, *r).collision) return;
        out.instances.push_back(PlacedInstance{p, r->part, r->entity, rotation(p.angles, p.position)});
    };
    // Pass one covers the parts other than the primary. The mask 0x80FF tests the cel bit and the
    // low byte and ignores the bits between: 0x4119 matches 0x19, 0x8019 does not.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == *primary) continue;
        for (const Placement& p : parts[i].placements)
            if ((p.kind_word & 0x80FF) == 0x19) add_solid(i, p, rotation_from_angles);
    }
    // Pass two covers the primary part only. Its mask also requires bit 0x2000 to be clear, so
    // 0x40D5 matches and 0x20D5 does not. It builds the matrix with rotation_from_angles_b, as
    // pass three does.
    for (const Placement& p : main.placements)
        if ((p.kind_word & 0xA0FF) == 0xD5) add_solid(*primary, p, rotation_from_angles_b);
    // Pass three covers every part, the primary included, and takes 0xE4 placements only when the
    // low half of param 2 is zero. kind_228_params applies the same test, so the two must change
    // together.
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (const Placement& p : parts[i].placements)
            if ((p.kind_word & 0x80FF) == 0xE4 && (p.param(2) & 0xFFFF) == 0) add_solid(i, p, rotation_from_angles_b);
    return out;
}

// Without world_instances this is the plain query. With it, the world query loses its 0xD5
// instances and gains some non-cel placements of the primary part.
InstanceList Level::scene_instances(bool world_instances) const {
    InstanceList out = queries(world_instances);
    const std::optional<std::size_t> primary = primary_part();
    if (!world_instances || !primary) return out;
    // Here part is the part of the resolved entity, not of the placement. An 0xD5 placement whose
    // id leads to an entity in another part therefore stays.
    std::erase_if(out.instances, [&](const PlacedInstance& i) {
        return i.part == *primary && (i.kind_word & 0x80FF) == 0xD5;
    });
    // Only instances are taken from this second query. Its unresolved count is dropped, so the
    // count returned is that of the world query.
    InstanceList all = queries(false);
    for (PlacedInstance& i : all.instances) {
        if ((i.kind_word & CEL_BIT) != 0) continue;
        if (i.kind() == 32 || (i.kind() == 226 && (i.key_path_word & 0xFFFF) == 0))
            out.instances.push_back(std::move(i));
    }
    return out;
}

// Collects the primary part's placements of kinds 212 and 42, sorted by param. The two kinds keep
// param in different slots, 4 and 0, and use different rotation functions; only kind 42 sets
// switch_on, from the low byte of its param 1.
std::vector<EntityTransform> Level::entity_transforms() const {
    std::vector<EntityTransform> out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    for (const Placement& p : parts[*primary].placements) {
        const std::uint8_t kind = p.kind();
        if (kind != 212 && kind != 42) continue;
        // An index past the part's entities is dropped like an unknown id.
        const std::optional<EntityRef> r = resolve_in_part(*this, *primary, p);
        if (!r) continue;
        EntityTransform t;
        // The cast assigns just the PlacedInstance base of t; the fields that EntityTransform adds
        // are filled in afterwards.
        static_cast<PlacedInstance&>(t) = PlacedInstance{
            p, r->part, r->entity,
            kind == 212 ? rotation_from_angles_b(p.angles, p.position) : rotation_from_angles(p.angles, p.position)};
        if (kind == 212) {
            t.param = p.param(4);
        } else {
            t.param = p.param(0);
            t.switch_on = (p.param(1) & 0xFF) != 0;
        }
        t.entity_bit1 = (entity_at(*this, *r).flags & 2) != 0;
        out.push_back(std::move(t));
    }
    // The sort is stable, so entries with equal param stay in placement order: params 3, 1, 3 come
    // out as 1, then the first 3, then the second.
    std::stable_sort(out.begin(), out.end(),
                     [](const EntityTransform& a, const EntityTransform& b) { return a.param < b.param; });
    return out;
}

// Expands each placement that names a skin into one attachment per resolvable part reference, so
// one placement can yield several or none. All of them share the placement's matrix, and each
// carries the placement's index in the primary part's list.
SkinAttachmentList Level::read_instances() const {
    SkinAttachmentList out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    const std::vector<Placement>& placements = parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        const std::optional<std::uint32_t> skin_id = p.find_param(0);
        // Only values with 0x05 as their top byte are taken as skin ids. Other placements are
        // passed over without being counted, whereas an id in range that has no skin counts as
        // unresolved.
        if (!skin_id || *skin_id < 0x05000000 || *skin_id > 0x05FFFFFF) continue;
        const auto skin = skins.find(*skin_id);
        if (skin == skins.end()) {
            ++out.unresolved;
            continue;
        }
        const Mat4 m = rotation_from_angles(p.angles, p.position);
        for (const std::optional<std::uint32_t>& ref : skin->second.part_refs) {
            if (!ref) continue;
            const std::optional<EntityRef> r = resolve(static_cast<std::int32_t>(*ref));
            // A part reference that leads to no entity is skipped and, unlike a missing skin, not
            // counted.
            if (!r) continue;
            out.attachments.push_back(SkinAttachment{PlacedInstance{p, r->part, r->entity, m}, i});
        }
    }
    return out;
}

std::vector<Bytes> Level::primary_raw_blocks() const {
    std::vector<Bytes> out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    // The entries are views of the bytes this Level owns, so they must not outlive it or a change
    // to its raw blocks.
    for (const std::vector<std::uint8_t>& b : parts[*primary].raw_blocks) out.emplace_back(b);
    return out;
}

std::optional<std::pair<float, std::uint8_t>> kind_228_params(const Placement& placement) {
    if ((placement.kind_word & 0x80FF) != 0xE4 || (placement.param(2) & 0xFFFF) != 0) return std::nullopt;
    // Param 1 is read as a signed integer before the conversion, so 0xFFFFFFFF gives -1.0 and not
    // about 4.29 billion.
    return std::pair{static_cast<float>(static_cast<std::int32_t>(placement.param(1))),
                     static_cast<std::uint8_t>(placement.param(0) & 0xFF)};
}

// Interpolates linearly between the keys on either side of t and holds the end values outside the
// curve. For keys at times 0 and 2 with values 10 and 20, t = 0.5 gives u = 0.25 and 20 * 0.25 +
// 0.75 * 10 = 12.5. An empty curve gives four zeros.
std::array<float, 4> sample_keys(std::span<const CurveKey> curve, float t) {
    if (curve.empty()) return {};
    // The last key that t has reached, within a tolerance of 0.001.
    std::size_t k = curve.size();
    while (k > 0 && !(t + 0.001f >= curve[k - 1].time)) --k;
    // No key has been reached, so the first one holds. A NaN time ends here too, since its
    // comparison fails for every key.
    if (k == 0) return curve.front().values;
    if (k == curve.size()) return curve.back().values;
    const CurveKey& key = curve[k - 1];
    const CurveKey& next = curve[k];
    // The divisor is positive: the search stopped at a key that t plus the tolerance has reached,
    // and the next key's time is beyond that. Of keys with equal times, the last is used.
    float u = (t - key.time) / (next.time - key.time);
    // The tolerance can select a key slightly ahead of t: at t = 0.9995 with a key at 1.0, u is a
    // little below zero and is raised to 0.
    if (u < 0.0f) u = 0.0f;
    if (u > 1.0f) u = 1.0f;
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = next.values[i] * u + (1.0f - u) * key.values[i];
    return out;
}

LevelPart::LevelPart() = default;
LevelPart::LevelPart(const LevelPart&) = default;
LevelPart& LevelPart::operator=(const LevelPart&) = default;
// Because the move is noexcept, a growing vector of parts moves its elements instead of copying
// all their geometry.
LevelPart::LevelPart(LevelPart&&) noexcept = default;
LevelPart& LevelPart::operator=(LevelPart&&) noexcept = default;
LevelPart::~LevelPart() = default;

Level::Level() = default;
// A memberwise copy is enough for the entity index, because it stores positions in parts and
// entities rather than pointers.
Level::Level(const Level&) = default;
Level& Level::operator=(const Level&) = default;
Level::Level(Level&&) noexcept = default;
Level& Level::operator=(Level&&) noexcept = default;
Level::~Level() = default;

}  // namespace gw
