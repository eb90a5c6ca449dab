/*
 * Turns a level archive into typed records, then derives from them the lists of placed entities
 * that callers ask for. The block readers take one payload and return the records or the first
 * error; read_part walks a chain, hands payloads to them and gathers the results, and Level::parse
 * runs it on the archive's map chains before it indexes the entities by id. The queries work on
 * that finished model: they filter placements by kind word, resolve them through entity_index or
 * an index in a part, and attach a matrix. Parsing must therefore be complete before a query runs,
 * and without a part of kind 1 the derived lists are empty.
 */
#include "formats/level.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "formats/levelbin.hpp"

namespace gw {

namespace {

// Room for at most as many records as the remaining bytes can hold, so a
// damaged count never asks for a huge reservation; the reads still fail at
// the first missing byte.
std::size_t bounded_reserve(std::uint64_t count, std::uint64_t at, std::uint64_t size, std::uint64_t record) {
    // The comparison comes first because size - at is unsigned and would wrap for an offset past
    // the end. With size 100, at 4 and record 32 there is room for 3, so a stored count of 1000
    // reserves 3.
    const std::uint64_t room = at < size ? (size - at) / record : 0;
    return static_cast<std::size_t>(std::min(count, room));
}

// Each component goes through a checked read, so a vector cut off by the end of the data is an
// error. Use this where the length is not yet proven.
FormatResult<Vec3> read_vec3(Bytes b, std::uint64_t at) {
    GW_TRY(x, read_f32_le(b, at));
    GW_TRY(y, read_f32_le(b, at + 4));
    GW_TRY(z, read_f32_le(b, at + 8));
    return Vec3{x, y, z};
}

// Nothing here checks bounds: the caller must already know that 12 bytes follow p.
Vec3 vec3_at(const std::uint8_t* p) {
    return {std::bit_cast<float>(le32(p)), std::bit_cast<float>(le32(p + 4)), std::bit_cast<float>(le32(p + 8))};
}

}  // namespace

// A missing tag and a tag stored with value 0 look the same here; a caller that must tell them
// apart needs find_param.
std::uint32_t Placement::param(std::uint32_t tag) const { return find_param(tag).value_or(0); }

// The scan runs in file order and stops at the first match, so the pairs (2, 5) and (2, 9) give 5
// for tag 2.
std::optional<std::uint32_t> Placement::find_param(std::uint32_t tag) const {
    for (const PlacementParam& p : params)
        if (p.tag == tag) return p.value;
    return std::nullopt;
}

// A record is 76 header bytes and then 8 bytes per parameter, with no record count in front, so
// the walk runs until the payload is used up. In a payload of 168 bytes whose first count is 2,
// the second record starts at 92, and with count 0 it ends at 168. Leftover bytes too short for a
// header make the whole read fail, because the count word can't be read.
FormatResult<std::vector<Placement>> read_placements(Bytes payload) {
    // A count above this is damage, not data.
    constexpr std::uint32_t MAX_PARAMS = 1024;
    constexpr std::uint64_t HEADER = 76;
    std::vector<Placement> out;
    // No count is stored, so the largest value stands in and the payload size alone sets the
    // limit. A record takes at least 76 bytes, which makes this an upper bound.
    out.reserve(bounded_reserve(UINT64_MAX, 0, payload.size(), HEADER));
    std::uint64_t off = 0;
    while (off < payload.size()) {
        // The count is the last word of the header, at bytes 72 to 75. Reading it first both gives
        // the record's length and proves that the rest of the header is there.
        GW_TRY(count, read_u32_le(payload, off + 72));
        if (count > MAX_PARAMS)
            return std::unexpected(FormatError::invalid(fmt::format("placement at {:#x}: {} parameters", off, count)));
        Placement p;
        p.params.reserve(count);  // at most 1024, checked above
        for (std::uint64_t i = 0; i < count; ++i) {
            GW_TRY(tag, read_u32_le(payload, off + HEADER + 8 * i));
            GW_TRY(value, read_u32_le(payload, off + HEADER + 8 * i + 4));
            p.params.push_back({tag, value});
        }
        // The header lies before the count word, which was read, so these fit.
        const std::uint8_t* r = payload.data() + off;
        p.entity_index = le16(r + 0);
        p.word_2 = le16(r + 2);
        p.entity_id = static_cast<std::int32_t>(le32(r + 4));
        p.kind_word = le32(r + 8);
        p.position = vec3_at(r + 12);
        p.angles = vec3_at(r + 24);
        p.orientation = {std::bit_cast<float>(le32(r + 36)), std::bit_cast<float>(le32(r + 40)),
                         std::bit_cast<float>(le32(r + 44)), std::bit_cast<float>(le32(r + 48))};
        p.scale = vec3_at(r + 52);
        p.extra_a = le32(r + 64);
        p.extra_b = le32(r + 68);
        out.push_back(std::move(p));
        // The step is at least 76 bytes even without parameters, so the loop always ends.
        off += HEADER + 8 * std::uint64_t{count};
    }
    return out;
}

// Records of 32 bytes follow the count word, so the second one starts at 36. The first word of a
// record is skipped; the sound is at 4 and the six floats fill bytes 8 to 31. The limit on the
// count also bounds the reservation below, which is why it needs no bounded_reserve.
FormatResult<std::vector<MapSound>> read_map_sounds(Bytes payload) {
    GW_TRY(count, read_u32_le(payload, 0));
    if (count > MAX_MAP_SOUNDS)
        return std::unexpected(FormatError::invalid(fmt::format("{} map sounds (the game holds 50)", count)));
    std::vector<MapSound> out;
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 4 + 32 * i;
        MapSound s;
        GW_TRY(sound, read_u32_le(payload, at + 4));
        s.sound = sound;
        for (std::size_t v = 0; v < 6; ++v) {
            GW_TRY(f, read_f32_le(payload, at + 8 + 4 * v));
            s.values[v] = f;
        }
        out.push_back(s);
    }
    return out;
}

// A record is 32 bytes: position at 0, squared radius at 12, colour at 20. The word at 16 is not
// read.
FormatResult<std::vector<MapLight>> read_lights(Bytes payload) {
    GW_TRY(count, read_u32_le(payload, 0));
    std::vector<MapLight> out;
    out.reserve(bounded_reserve(count, 4, payload.size(), 32));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 4 + 32 * i;
        MapLight l;
        GW_TRY(position, read_vec3(payload, at));
        GW_TRY(squared, read_f32_le(payload, at + 12));
        GW_TRY(colour, read_vec3(payload, at + 20));
        l.position = position;
        // A stored 25 becomes a radius of 5. A negative stored value is not rejected and gives
        // NaN.
        l.radius = std::sqrt(squared);
        l.colour = colour;
        out.push_back(l);
    }
    return out;
}

// The count comes from the payload size, as none is stored. The first four bytes of each 8-byte
// record are kept, and an incomplete record at the end is dropped: 20 bytes give 2 references. The
// unchecked le32 stays in range because i is below that count.
FormatResult<std::vector<std::int32_t>> read_entity_refs(Bytes payload) {
    std::vector<std::int32_t> out;
    const std::size_t count = payload.size() / 8;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::int32_t>(le32(payload.data() + 8 * i)));
    return out;
}

// A record is 56 bytes: four corners of 12 bytes, then three 16-bit words at 48, 50 and 52. The
// last two bytes are stepped over unread.
FormatResult<std::vector<Portal>> read_portals(Bytes payload) {
    GW_TRY(count, read_u32_le(payload, 0));
    std::vector<Portal> out;
    out.reserve(bounded_reserve(count, 4, payload.size(), 56));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 4 + 56 * i;
        Portal p;
        for (std::size_t c = 0; c < 4; ++c) {
            GW_TRY(corner, read_vec3(payload, at + 12 * c));
            p.corners[c] = corner;
        }
        GW_TRY(a, read_u16_le(payload, at + 48));
        GW_TRY(b, read_u16_le(payload, at + 50));
        GW_TRY(aux, read_u16_le(payload, at + 52));
        p.cel_a = a;
        p.cel_b = b;
        p.aux = aux;
        out.push_back(p);
    }
    return out;
}

// Records vary in length, so at is carried from one to the next and can't be computed from the
// index. A set takes 64 bytes and 20 more for each point.
FormatResult<std::vector<PointSet>> read_point_sets(Bytes payload) {
    GW_TRY(count, read_u32_le(payload, 0));
    std::vector<PointSet> out;
    out.reserve(bounded_reserve(count, 4, payload.size(), 64));
    std::uint64_t at = 4;
    for (std::uint64_t r = 0; r < count; ++r) {
        // The low byte alone decides whether the list goes on. Stopping here is no error: the sets
        // read so far are returned.
        GW_TRY(type, read_u32_le(payload, at));
        // A record of another type ends the list; the game stops there too.
        if ((type & 0xFF) != 4) break;
        PointSet s;
        // Bits 8 to 23 are kept and the top byte falls away in the cast, so 0x00012304 gives
        // 0x0123.
        s.type_bits = static_cast<std::uint16_t>(type >> 8);
        GW_TRY(word1, read_u32_le(payload, at + 4));
        GW_TRY(link1, read_u32_le(payload, at + 8));
        GW_TRY(link2, read_u32_le(payload, at + 12));
        GW_TRY(short1, read_u16_le(payload, at + 16));
        GW_TRY(short2, read_u16_le(payload, at + 18));
        s.word1 = word1;
        // After this a link stored as 0xFFFFFFFF can't be told from one stored as 0.
        s.link1 = link1 == 0xFFFFFFFFu ? 0 : link1;
        s.link2 = link2 == 0xFFFFFFFFu ? 0 : link2;
        s.short1 = short1;
        s.short2 = short2;
        for (std::size_t v = 0; v < 10; ++v) {
            GW_TRY(f, read_f32_le(payload, at + 20 + 4 * v));
            s.values[v] = f;
        }
        GW_TRY(n, read_u32_le(payload, at + 60));
        // The point count comes from the file unchecked, so the reservation is capped by the bytes
        // left after the 64-byte header.
        s.points.reserve(bounded_reserve(n, at + 64, payload.size(), 20));
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t pt = at + 64 + 20 * i;
            GW_TRY(xyz, read_vec3(payload, pt));
            GW_TRY(word, read_u32_le(payload, pt + 12));
            GW_TRY(value, read_f32_le(payload, pt + 16));
            // Only the coordinates are halved; the word and the value are kept as stored.
            s.points.push_back({xyz.x * 0.5f, xyz.y * 0.5f, xyz.z * 0.5f, word, value});
        }
        out.push_back(std::move(s));
        // A set at offset 4 with 3 points takes 124 bytes, so the next one is looked for at 128.
        at += 64 + 20 * std::uint64_t{n};
    }
    return out;
}

// The bone count is the single byte at offset 2, which limits it to 255, and the points start at
// 16 with 12 bytes each. An entry with no bones still needs its 16 header bytes.
FormatResult<Skeleton> Skeleton::parse(Bytes entry) {
    GW_TRY(bones, read_u8(entry, 2));
    Skeleton s;
    s.bone_count = bones;
    s.points.reserve(bones);
    // The bone points are read before the header words, so a short entry
    // reports its first missing point first.
    for (std::uint64_t i = 0; i < bones; ++i) {
        GW_TRY(p, read_vec3(entry, 16 + 12 * i));
        s.points.push_back(p);
    }
    GW_TRY(w1, read_u32_le(entry, 4));
    GW_TRY(w2, read_u32_le(entry, 8));
    GW_TRY(w3, read_u32_le(entry, 12));
    GW_TRY(id, read_u16_le(entry, 0));
    s.word1 = w1;
    s.word2 = w2;
    s.word3 = w3;
    s.id = id;
    return s;
}

// The level model.

namespace {

// The entity header before the name; a shorter payload cannot name its model.
constexpr std::size_t ENTITY_HEADER = 48;
constexpr std::uint32_t CEL_BIT = 0x8000;
constexpr std::uint32_t TEMPLATE_SKIN = 0x05000007;
constexpr std::uint32_t TEMPLATE_PREFIX_SKIN = 0x0500002F;

// The three slots belong to the caller and are emptied into the new entity. Graphics must be
// waiting there, while collision and parameters may be absent.
FormatResult<LevelEntity> read_entity(Bytes payload, std::optional<Ps2Gfx>& graphics,
                                      std::optional<CollisionData>& collision,
                                      std::optional<std::vector<std::uint8_t>>& params) {
    if (payload.size() < ENTITY_HEADER)
        return std::unexpected(FormatError::out_of_bounds("entity name", ENTITY_HEADER, 0, payload.size()));
    const Bytes name_bytes = payload.subspan(ENTITY_HEADER);
    // Without a zero byte the search ends at the payload's end, and the name is everything after
    // the header. A payload of exactly 48 bytes gives an empty name.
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
    // Moving out of an optional leaves it engaged with a moved-from value. Without these resets
    // the next entity would seem to have blocks of its own, and the check for missing graphics
    // would pass.
    graphics.reset();
    collision.reset();
    params.reset();
    return e;
}

// One map block chain. The graphics, collision and parameter blocks wait in
// their slots for the next entity block; a second one of a kind replaces the
// first, and what no entity takes is dropped at the chain's end.
FormatResult<LevelPart> read_part(Bytes chain, std::vector<MapSound>& level_sounds) {
    // The block list is parsed once and then used twice, for the textures and for the walk below.
    // An error in one known block fails the whole part.
    auto blocks = MapBlocks::parse(chain);
    if (!blocks) return std::unexpected(blocks.error());
    auto textures = TextureSet::parse(chain, *blocks);
    if (!textures) return std::unexpected(textures.error());
    LevelPart part;
    part.textures = std::move(*textures);
    std::optional<Ps2Gfx> graphics;
    std::optional<CollisionData> collision;
    std::optional<std::vector<std::uint8_t>> params;

    // Each list reader's error goes back unchanged.
#define GW_READ(target, expr)                                  \
    do {                                                       \
        auto read_ = (expr);                                   \
        if (!read_) return std::unexpected(read_.error());     \
        target = std::move(*read_);                            \
    } while (0)

    for (const MapBlock& block : blocks->blocks) {
        const Bytes payload = MapBlocks::payload(block, chain);
        switch (block.kind) {
            case map_kind::ENTITY: {
                auto entity = read_entity(payload, graphics, collision, params);
                if (!entity) return std::unexpected(entity.error());
                part.entities.push_back(std::move(*entity));
                break;
            }
            case map_kind::AI_PATHS:
                // GW_READ assigns, so a later block of this kind replaces the earlier result.
                // Portals, point sets and raw blocks are appended instead; keep that difference
                // when adding a kind.
                GW_READ(part.ai_paths, AiPath::parse_block(payload));
                break;
            case map_kind::RAW:
                part.raw_blocks.emplace_back(payload.begin(), payload.end());
                break;
            case map_kind::PLACEMENTS:
                GW_READ(part.placements, read_placements(payload));
                break;
            case map_kind::PORTALS: {
                auto portals = read_portals(payload);
                if (!portals) return std::unexpected(portals.error());
                part.portals.insert(part.portals.end(), portals->begin(), portals->end());
                break;
            }
            case map_kind::LIGHTS:
                GW_READ(part.lights, read_lights(payload));
                break;
            case map_kind::ENTITY_REFS:
                GW_READ(part.entity_refs, read_entity_refs(payload));
                break;
            case map_kind::MAP_SOUNDS:
                GW_READ(part.map_sounds, read_map_sounds(payload));
                // The level-wide list is overwritten by each map-sound block of each chain, so the
                // last one in directory order wins, even if it holds no sounds.
                level_sounds = part.map_sounds;
                break;
            case map_kind::ENTITY_PARAMS:
                params.emplace(payload.begin(), payload.end());
                break;
            case map_kind::ID_LIST:
                part.resource_ids = MapBlocks::id_list(payload);
                break;
            case map_kind::PS2_GFX:
                // The graphics offsets count from the block word.
                GW_READ(graphics, Ps2Gfx::parse(chain.subspan(block.offset, block.size)));
                break;
            case map_kind::COLLISION:
                GW_READ(collision, CollisionData::parse(payload));
                break;
            case map_kind::POINT_SETS: {
                auto sets = read_point_sets(payload);
                if (!sets) return std::unexpected(sets.error());
                part.point_sets.insert(part.point_sets.end(), std::make_move_iterator(sets->begin()),
                                       std::make_move_iterator(sets->end()));
                break;
            }
            // Unknown kinds are passed over, so they don't stop a level from loading.
            default:
                break;
        }
    }
#undef GW_READ
    return part;
}

// Skin 0x05000007 is the template of the skins on skeletons 0 and 1: they take
// its records in place of their own, except 0x0500002F, which puts them first.
void apply_skin_template(std::map<std::uint32_t, CharacterSkin>& skins) {
    const auto tpl = skins.find(TEMPLATE_SKIN);
    // Without the template skin in the archive, the skins keep their own records.
    if (tpl == skins.end()) return;
    // The loop below also visits the template itself, so the records are copied out before
    // anything is assigned.
    const std::vector<SkinRecord> records = tpl->second.records;
    for (auto& [id, skin] : skins) {
        if (skin.skeleton > 1) continue;
        if (id == TEMPLATE_PREFIX_SKIN) {
            // The skin's own records are set aside before the template's take their place, then
            // appended. Template records A, B and an own record C give A, B, C.
            std::vector<SkinRecord> own = std::move(skin.records);
            skin.records = records;
            skin.records.insert(skin.records.end(), own.begin(), own.end());
        } else {
            skin.records = records;
        }
    }
}

// An entity named by index lives in the placement's own part.
std::optional<EntityRef> resolve_in_part(const Level& level, std::size_t part, const Placement& p) {
    // An id may lead to an entity in a different part. If the id is unknown the result is none,
    // with no fallback to entity_index.
    if (p.entity_id != -1) return level.resolve(p.entity_id);
    if (p.entity_index < level.parts[part].entities.size()) return EntityRef{part, p.entity_index};
    return std::nullopt;
}

// No bounds are checked, so the reference must have been resolved against this same level.
const LevelEntity& entity_at(const Level& level, EntityRef r) { return level.parts[r.part].entities[r.entity]; }

}  // namespace

// The order matters: parts first, then the id index over the finished parts, then the bone counts
// that collect_skins needs, and the template last, once the skins are there. The first error in
// these steps discards the whole level.
FormatResult<Level> Level::parse(Bytes archive) {
    auto dir = BinArchive::parse(archive);
    if (!dir) return std::unexpected(dir.error());
    Level level;
    for (std::size_t i = 0; i < dir->entries.size(); ++i) {
        const BinEntry& entry = dir->entries[i];
        if (!bin_kind::is_map_chain(entry.kind)) continue;
        auto part = read_part(BinArchive::entry_bytes(archive, entry), level.map_sounds);
        if (!part) return std::unexpected(part.error());
        part->name = entry.name;
        part->entry_index = i;
        part->kind = entry.kind;
        level.parts.push_back(std::move(*part));
    }
    // References are stored as indices, not pointers, so they still hold after the level is moved
    // or copied. try_emplace leaves an existing id alone, which makes the first entity in part
    // order the one that counts.
    for (std::size_t p = 0; p < level.parts.size(); ++p) {
        const std::vector<LevelEntity>& entities = level.parts[p].entities;
        for (std::size_t e = 0; e < entities.size(); ++e)
            if (entities[e].id != -1) level.entity_index.try_emplace(entities[e].id, EntityRef{p, e});
    }
    auto bone_counts = collect_skeleton_bone_counts(*dir, archive);
    if (!bone_counts) return std::unexpected(bone_counts.error());
    auto skins = collect_skins(*dir, archive, *bone_counts);
    if (!skins) return std::unexpected(skins.error());
    level.skins = std::move(*skins);
    apply_skin_template(level.skins);
    level.cutscene_scripts = collect_cutscene_scripts(*dir, archive);
    return level;
}

// The result is an index into parts, not into the archive directory.
std::optional<std::size_t> Level::primary_part() const {
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].kind == 1) return i;
    return std::nullopt;
}

// Since parse never indexes id -1, looking it up gives none.
std::optional<EntityRef> Level::resolve(std::int32_t id) const {
    const auto it = entity_index.find(id);
    if (it == entity_index.end()) return std::nullopt;
    return it->second;
}

// The passes append one after another, so the order of the instances is fixed by pass, then by
// part and placement. The passes after the first demand a clear bit 15, while the world variant of
// the first demands it set, so no placement is listed twice.
InstanceList Level::queries(bool world_instances) const {
    InstanceList out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    const LevelPart& main = parts[*primary];

    for (const Placement& p : main.placements) {
        const bool cel = (p.kind_word & CEL_BIT) != 0;
        // This test comes before the lookup so that a placement the caller didn't ask for is not
        // counted as unresolved.
        if (world_instances && !cel) continue;
        const std::optional<EntityRef> r = resolve_in_part(*this, *primary, p);
        if (!r) {
            ++out.unresolved;
            continue;
        }
        // These two cel kinds stand at the origin, unrotated.
        const std::uint32_t low = p.kind_word & 0xFFFF;
        // The whole low half of the kind word is compared, so bit 14 must be set as well: 0xC047
        // matches and 0x8047 does not. Zero angles and a zero position replace the stored ones.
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
    // The mask 0x80FF used below keeps the kind byte and bit 15, so 0x4019 matches and the cel
    // word 0x8019 does not. The primary part is left out of this pass.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == *primary) continue;
        for (const Placement& p : parts[i].placements)
            if ((p.kind_word & 0x80FF) == 0x19) add_solid(i, p, rotation_from_angles);
    }
    // The mask 0xA0FF tests bit 13 too: 0x40D5 is taken, 0x20D5 is not. This pass and the next use
    // the other rotation function, so the two are not interchangeable here.
    for (const Placement& p : main.placements)
        if ((p.kind_word & 0xA0FF) == 0xD5) add_solid(*primary, p, rotation_from_angles_b);
    // This pass covers the primary part as well. The low 16 bits of the tag-2 value must be zero,
    // and a missing tag counts as zero through param.
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (const Placement& p : parts[i].placements)
            if ((p.kind_word & 0x80FF) == 0xE4 && (p.param(2) & 0xFFFF) == 0) add_solid(i, p, rotation_from_angles_b);
    return out;
}

InstanceList Level::scene_instances(bool world_instances) const {
    InstanceList out = queries(world_instances);
    const std::optional<std::size_t> primary = primary_part();
    if (!world_instances || !primary) return out;
    std::erase_if(out.instances, [&](const PlacedInstance& i) {
        return i.part == *primary && (i.kind_word & 0x80FF) == 0xD5;
    });
    // The second query is made for its instances alone. Its unresolved count is not added, so the
    // result keeps the count of the world query.
    InstanceList all = queries(false);
    for (PlacedInstance& i : all.instances) {
        // Cel placements are already in the list from the world query and would appear twice.
        if ((i.kind_word & CEL_BIT) != 0) continue;
        // Kind 226 joins only if the low 16 bits of extra_a are zero: 0x00030000 passes,
        // 0x00000001 does not. Collision is not required for either kind.
        if (i.kind() == 32 || (i.kind() == 226 && (i.extra_a & 0xFFFF) == 0)) out.instances.push_back(std::move(i));
    }
    return out;
}

std::vector<EntityTransform> Level::entity_transforms() const {
    std::vector<EntityTransform> out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    for (const Placement& p : parts[*primary].placements) {
        const std::uint8_t kind = p.kind();
        // The kind byte alone is compared, so cel placements of these kinds are accepted too.
        if (kind != 212 && kind != 42) continue;
        // An index past the part's entities is dropped like an unknown id.
        const std::optional<EntityRef> r = resolve_in_part(*this, *primary, p);
        if (!r) continue;
        EntityTransform t;
        // The assignment fills the PlacedInstance base of t; the three fields of its own keep
        // their defaults until they are set below.
        static_cast<PlacedInstance&>(t) = PlacedInstance{
            p, r->part, r->entity,
            kind == 212 ? rotation_from_angles_b(p.angles, p.position) : rotation_from_angles(p.angles, p.position)};
        // The sort key is in a different tag for the two kinds: tag 4 for 212, tag 0 for 42.
        // switch_on stays false for kind 212.
        if (kind == 212) {
            t.param = p.param(4);
        } else {
            t.param = p.param(0);
            // Only the low byte counts, so a value of 0x100 leaves the switch off.
            t.switch_on = (p.param(1) & 0xFF) != 0;
        }
        t.entity_bit1 = (entity_at(*this, *r).flags & 2) != 0;
        out.push_back(std::move(t));
    }
    // Placements with equal param stay in file order: keys 5, 2, 5 become 2, first 5, second 5.
    // The comparison is unsigned.
    std::stable_sort(out.begin(), out.end(),
                     [](const EntityTransform& a, const EntityTransform& b) { return a.param < b.param; });
    return out;
}

SkinAttachmentList Level::read_instances() const {
    SkinAttachmentList out;
    const std::optional<std::size_t> primary = primary_part();
    if (!primary) return out;
    const std::vector<Placement>& placements = parts[*primary].placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        const std::optional<std::uint32_t> skin_id = p.find_param(0);
        // A tag-0 value outside this range is not taken as a skin id, so the placement is skipped
        // without being counted.
        if (!skin_id || *skin_id < 0x05000000 || *skin_id > 0x05FFFFFF) continue;
        const auto skin = skins.find(*skin_id);
        if (skin == skins.end()) {
            ++out.unresolved;
            continue;
        }
        // The matrix comes from the placement alone, so the entities hung on it share one
        // transform.
        const Mat4 m = rotation_from_angles(p.angles, p.position);
        for (const std::optional<std::uint32_t>& ref : skin->second.part_refs) {
            if (!ref) continue;
            const std::optional<EntityRef> r = resolve(static_cast<std::int32_t>(*ref));
            // A part that names an unknown entity is dropped silently; unresolved counts missing
            // skins, not missing parts. One placement can thus yield several attachments or none.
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
    // The views point into the stored vectors without copying, so changing a block's size can
    // leave its view dangling.
    for (const std::vector<std::uint8_t>& b : parts[*primary].raw_blocks) out.emplace_back(b);
    return out;
}

// The condition is the same as in the last pass of Level::queries, so keep the two in step. A
// tag-1 value of 0xFFFFFFFF gives -1, and a missing tag gives 0.
std::optional<std::pair<float, std::uint8_t>> kind_228_params(const Placement& placement) {
    if ((placement.kind_word & 0x80FF) != 0xE4 || (placement.param(2) & 0xFFFF) != 0) return std::nullopt;
    return std::pair{static_cast<float>(static_cast<std::int32_t>(placement.param(1))),
                     static_cast<std::uint8_t>(placement.param(0) & 0xFF)};
}

std::array<float, 4> sample_keys(std::span<const CurveKey> curve, float t) {
    // An empty curve gives four zeros.
    if (curve.empty()) return {};
    // The last key that t has reached, within a tolerance of 0.001.
    std::size_t k = curve.size();
    while (k > 0 && !(t + 0.001f >= curve[k - 1].time)) --k;
    // Here k is the number of keys up to and including the last one reached. Before the first key,
    // or for a NaN time, it is 0 and the first values hold; past the last key the last values
    // hold. These two exits keep the indices k - 1 and k in range below.
    if (k == 0) return curve.front().values;
    if (k == curve.size()) return curve.back().values;
    const CurveKey& key = curve[k - 1];
    const CurveKey& next = curve[k];
    // The next key was not reached and this one was, so next.time is the larger and the divisor is
    // not zero. With keys at 1 and 3 holding 10 and 20, t = 2.5 gives u = 0.75 and a value of
    // 17.5.
    float u = (t - key.time) / (next.time - key.time);
    // The tolerance lets a key count as reached slightly early: for a key at 1, t = 0.9995 makes u
    // negative. Clamping returns the key's own values instead of extrapolating.
    if (u < 0.0f) u = 0.0f;
    if (u > 1.0f) u = 1.0f;
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = next.values[i] * u + (1.0f - u) * key.values[i];
    return out;
}

}  // namespace gw
