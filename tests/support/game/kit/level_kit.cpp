/*
 * Turns short descriptions of models, placements, paths and lights into level records and gathers
 * them in one fixture, from which world() builds a world. Calls that name no part go to the
 * primary part, which is created the first time it is needed. The helpers for guards, AI points,
 * volumes, lights and spawners all reduce to place() with a fixed kind word and parameter tags.
 * Independently of the kit, level_differences() walks two levels side by side and returns one line
 * of text per difference.
 */
#include "support/game/kit/level_kit.hpp"

#include <bit>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace gw::test::kit {

namespace {

// Node words each layout stores: the word at node offset 4 and one (wall
// paths) or nine further words.
constexpr std::size_t WALL_NODE_WORDS = 2, NODE_WORDS = 10;

// Comparing bit patterns tells 0.0 (0x00000000) from -0.0 (0x80000000), which == would call equal,
// and lets a NaN match a NaN with the same bits.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Collects differences under a path of names ("parts[1].placements[3].position").
class Differences {
public:
    // T needs both == and an fmt formatter. Floats belong in real(), which compares them bit for
    // bit.
    template <class T>
    void field(const std::string& where, const T& a, const T& b) {
        if (!(a == b)) out.push_back(fmt::format("{}: {} != {}", where, a, b));
    }
    void real(const std::string& where, float a, float b) {
        // The hex patterns tell apart values whose decimal forms could look alike to a reader.
        if (bits(a) != bits(b)) out.push_back(fmt::format("{}: {} ({:#010x}) != {} ({:#010x})", where, a, bits(a), b, bits(b)));
    }
    void vec(const std::string& where, Vec3 a, Vec3 b) {
        real(where + ".x", a.x, b.x);
        real(where + ".y", a.y, b.y);
        real(where + ".z", a.z, b.z);
    }
    // False (and a line) when the sizes differ, so the caller skips the walk.
    bool size(const std::string& where, std::size_t a, std::size_t b) {
        // The line reads like "parts.size(): 1 != 2". A caller must not index both lists after a
        // false result, since the shorter one would be overrun.
        field(where + ".size()", a, b);
        return a == b;
    }
    // Lines stand in the order of the walk, so the first one is the earliest difference in the
    // level.
    std::vector<std::string> out;
};

void compare_entity(Differences& d, const std::string& at, const LevelEntity& a, const LevelEntity& b) {
    d.field(at + ".name", a.name, b.name);
    d.field(at + ".id", a.id, b.id);
    d.field(at + ".flags", a.flags, b.flags);
    d.vec(at + ".bounds_centre", a.bounds_centre, b.bounds_centre);
    d.real(at + ".bounds_radius", a.bounds_radius, b.bounds_radius);
    d.vec(at + ".box_min", a.box_min, b.box_min);
    d.vec(at + ".box_max", a.box_max, b.box_max);
    // Reports a collision present on one side only; the contents are compared just when both sides
    // have one, because the optionals are dereferenced below.
    d.field(at + ".collision.has_value()", a.collision.has_value(), b.collision.has_value());
    if (a.collision && b.collision) {
        d.field(at + ".collision.version", a.collision->version, b.collision->version);
        // The list is turned into text and compared as a single value, so a change to one element
        // gives one line that prints both lists in full.
        d.field(at + ".collision.pool", fmt::format("{}", a.collision->pool), fmt::format("{}", b.collision->pool));
        d.field(at + ".collision.materials", fmt::format("{}", a.collision->materials),
                fmt::format("{}", b.collision->materials));
        d.field(at + ".collision.triangle_records", fmt::format("{}", a.collision->triangle_records),
                fmt::format("{}", b.collision->triangle_records));
        // Of the nodes only the number takes part in the comparison.
        d.field(at + ".collision.nodes.size()", a.collision->nodes.size(), b.collision->nodes.size());
    }
}

void compare_placement(Differences& d, const std::string& at, const Placement& a, const Placement& b) {
    d.field(at + ".kind_word", a.kind_word, b.kind_word);
    d.vec(at + ".position", a.position, b.position);
    d.vec(at + ".angles", a.angles, b.angles);
    d.vec(at + ".scale", a.scale, b.scale);
    d.real(at + ".orientation.x", a.orientation.x, b.orientation.x);
    d.real(at + ".orientation.y", a.orientation.y, b.orientation.y);
    d.real(at + ".orientation.z", a.orientation.z, b.orientation.z);
    d.real(at + ".orientation.w", a.orientation.w, b.orientation.w);
    d.field(at + ".entity_id", a.entity_id, b.entity_id);
    d.field(at + ".entity_index", a.entity_index, b.entity_index);
    d.field(at + ".id16", a.id16, b.id16);
    d.field(at + ".key_path_word", a.key_path_word, b.key_path_word);
    d.field(at + ".key_path_index", a.key_path_index, b.key_path_index);
    // Parameters are compared by position, so the same tags in another order count as differences.
    if (d.size(at + ".params", a.params.size(), b.params.size()))
        for (std::size_t k = 0; k < a.params.size(); ++k) {
            d.field(fmt::format("{}.params[{}].tag", at, k), a.params[k].tag, b.params[k].tag);
            d.field(fmt::format("{}.params[{}].value", at, k), a.params[k].value, b.params[k].value);
        }
}

void compare_path(Differences& d, const std::string& at, const AiPath& a, const AiPath& b) {
    d.field(at + ".name", a.name, b.name);
    d.field(at + ".flags", a.flags, b.flags);
    d.field(at + ".words", fmt::format("{}", a.words), fmt::format("{}", b.words));
    d.field(at + ".extra", fmt::format("{}", a.extra), fmt::format("{}", b.extra));
    if (d.size(at + ".nodes", a.nodes.size(), b.nodes.size()))
        for (std::size_t n = 0; n < a.nodes.size(); ++n) {
            const std::string node = fmt::format("{}.nodes[{}]", at, n);
            d.field(node + ".values", fmt::format("{}", a.nodes[n].values), fmt::format("{}", b.nodes[n].values));
            // Positions are compared bit for bit, one line per axis, while the node's words above
            // share a single line.
            for (std::size_t k = 0; k < 3; ++k)
                d.real(fmt::format("{}.position[{}]", node, k), a.nodes[n].position[k], b.nodes[n].position[k]);
        }
    if (d.size(at + ".links", a.links.size(), b.links.size()))
        for (std::size_t k = 0; k < a.links.size(); ++k) {
            d.field(fmt::format("{}.links[{}].first", at, k), a.links[k].first, b.links[k].first);
            d.field(fmt::format("{}.links[{}].second", at, k), a.links[k].second, b.links[k].second);
        }
}

}  // namespace

// Orientation and the key path fields are not taken from the description and keep Placement's
// defaults in the returned record.
Placement placement(const PlacementDesc& desc) {
    Placement p;
    p.params = desc.params;
    p.entity_id = desc.entity_id;
    p.kind_word = desc.kind_word;
    p.position = desc.position;
    p.angles = desc.angles;
    p.scale = desc.scale;
    p.entity_index = desc.entity_index;
    p.id16 = desc.id16;
    return p;
}

AiPath ai_path(const AiPathDesc& desc) {
    AiPath p;
    p.name = desc.name;
    p.flags = desc.flags;
    p.words = desc.words;
    p.links = desc.links;
    // The path's WALL flag alone chooses the node layout, so every node of a path stores the same
    // number of words: 2 for a wall path, 10 for others.
    const std::size_t stored = (desc.flags & ai_path_flag::WALL) != 0 ? WALL_NODE_WORDS : NODE_WORDS;
    for (const AiNode& n : desc.nodes) {
        // Has to come before the resize below, which would otherwise silently cut the surplus
        // words off.
        if (n.words.size() > stored) throw std::invalid_argument("ai_path: more node words than the layout stores");
        AiPathNode node;
        node.values = n.words;
        // Missing words become zero: a node given 3 words on an ordinary path ends with 7 zeros,
        // so tests need list only the leading words they care about.
        node.values.resize(stored, 0);
        node.position = {n.position.x, n.position.y, n.position.z};
        p.nodes.push_back(std::move(node));
    }
    return p;
}

std::size_t LevelKit::part(std::uint8_t kind, std::string name) {
    const std::size_t index = fixture_.add_part(kind, std::move(name));
    // The first part of kind 1 becomes the primary one and stays so; later parts of that kind do
    // not replace it.
    if (kind == 1 && !primary_) primary_ = index;
    return index;
}

// May add a part as a side effect. If a test calls model() or place() without a part before adding
// its own kind 1 part, "main" takes the next index and remains primary, so add the intended
// primary part first.
std::size_t LevelKit::primary() { return primary_ ? *primary_ : part(1, "main"); }

EntityRef LevelKit::model(const ModelDesc& desc) { return model(primary(), desc); }

EntityRef LevelKit::model(std::size_t part, const ModelDesc& desc) {
    MapObject o;
    o.name = desc.name;
    o.id = desc.id;
    o.flags = desc.flags;
    o.collision = desc.collision;
    o.graphics = desc.graphics;
    o.bounds_centre = desc.bounds_centre;
    o.bounds_radius = desc.bounds_radius;
    o.box_min = desc.box_min;
    o.box_max = desc.box_max;
    return fixture_.add_object(part, std::move(o));
}

std::size_t LevelKit::place(const PlacementDesc& desc) { return place(primary(), desc); }

// The returned index counts within this part, not across the level.
std::size_t LevelKit::place(std::size_t part, const PlacementDesc& desc) {
    return fixture_.add_placement(part, placement(desc));
}

std::size_t LevelKit::place_instance(std::size_t part, EntityRef target, std::uint32_t kind_word,
                                     const Mat4& transform, std::uint16_t id16, std::vector<PlacementParam> params) {
    fixture_.add_placed(part, target, kind_word, transform, id16, std::move(params));
    // add_placed() gives no index here, so it is worked out from the count: the new placement is
    // the last one, and a part that now holds 5 placements yields 4.
    return fixture_.placement_count(part) - 1;
}

void LevelKit::ai_path(const AiPathDesc& desc) { ai_path(primary(), desc); }
// The kit:: qualifier is needed because inside the class the name ai_path finds the member
// overloads, which hide the free function that makes the record.
void LevelKit::ai_path(std::size_t part, const AiPathDesc& desc) { fixture_.add_ai_path(part, kit::ai_path(desc)); }
void LevelKit::light(const MapLight& l) { light(primary(), l); }
void LevelKit::light(std::size_t part, const MapLight& l) { fixture_.add_light(part, l); }
void LevelKit::map_sound(std::size_t part, const MapSound& sound) { fixture_.add_map_sound(part, sound); }
void LevelKit::portal(std::size_t part, const Portal& p) { fixture_.add_portal(part, p); }
void LevelKit::texture(std::size_t part, const TextureSpec& t) { fixture_.add_texture(part, t); }

// The heading is the angle about y; the other two angles stay 0. The guard goes to the primary
// part, and the result is its placement index there.
std::size_t LevelKit::guard(Vec3 position, float heading, std::vector<PlacementParam> params, std::int32_t entity_id) {
    return place({.kind_word = placement_kind::GUARD,
                  .position = position,
                  .angles = {0, heading, 0},
                  .entity_id = entity_id,
                  .params = std::move(params)});
}

// Tag 0 carries the kind and tag 1 the value. ai_volume() assigns these two tags the other way
// round, so do not copy a parameter list from one to the other.
std::size_t LevelKit::ai_point(Vec3 position, float heading, std::uint32_t kind, std::uint32_t value,
                               std::uint32_t group) {
    return place({.kind_word = placement_kind::AI_POINT,
                  .position = position,
                  .angles = {0, heading, 0},
                  .params = {{0, kind}, {1, value}, {2, group}}});
}

std::size_t LevelKit::ai_volume(std::uint32_t kind_word, Vec3 position, EntityRef box, std::uint32_t value,
                                std::uint32_t kind_code, Vec3 angles, Vec3 scale) {
    // Both volume kinds share one parameter layout; any other kind word is rejected before the kit
    // changes.
    if (kind_word != placement_kind::AI_VOLUME && kind_word != placement_kind::AI_VOLUME_2)
        throw std::invalid_argument("ai_volume: the kind word is 245 or 248");
    // Fetched once for the check below; the place() call at the end resolves to the same part,
    // because the primary part never changes once set.
    const std::size_t in = primary();
    // The placement goes to the primary part and may name the box by its entity index alone, with
    // no part number beside it, so a box from another part could not be expressed.
    if (box.part != in) throw std::invalid_argument("ai_volume: the box model lies in the primary part");
    // The box is named by its id when it has one and by its index when the id is -1. A box at
    // entity 4 with id 70 gives entity_id 70 and entity_index 0; with id -1 it gives entity_id -1
    // and entity_index 4.
    const std::int32_t id = fixture_.object(box).id;
    return place({.kind_word = kind_word,
                  .position = position,
                  .angles = angles,
                  .scale = scale,
                  .entity_id = id,
                  .entity_index = static_cast<std::uint16_t>(id == -1 ? box.entity : 0),
                  .params = {{0, value}, {1, kind_code}}});
}

// Makes a placement record of the light kind, whereas light() adds a MapLight to the part's own
// light list; neither call does the other's work.
std::size_t LevelKit::light_placement(Vec3 position, std::vector<PlacementParam> params) {
    return place({.kind_word = placement_kind::LIGHT, .position = position, .params = std::move(params)});
}

std::size_t LevelKit::spawner(Vec3 position, std::vector<PlacementParam> params, std::int32_t entity_id) {
    return place(
        {.kind_word = placement_kind::SPAWNER, .position = position, .entity_id = entity_id, .params = std::move(params)});
}

// Each call builds a new world, owned by the caller, from what the fixture holds at that moment. A
// level that the builder refuses becomes an exception carrying its message, so a test never
// receives a null pointer.
std::unique_ptr<world::World> LevelKit::world(std::optional<world::WorldCellInput> cells) const {
    auto built = world::World::build(fixture_.level(), fixture_.instances(), std::move(cells));
    if (!built) throw std::runtime_error("the kit level's world did not build: " + built.error().message());
    return std::move(*built);
}

// An empty result means that none of the compared fields differ. Elements are matched by index,
// and lists of unequal length give only their size line: 2 lights against 3 yields
// "parts[0].lights.size(): 2 != 3" and no line for single lights.
std::vector<std::string> level_differences(const Level& a, const Level& b) {
    Differences d;
    if (d.size("parts", a.parts.size(), b.parts.size()))
        for (std::size_t p = 0; p < a.parts.size(); ++p) {
            const LevelPart& pa = a.parts[p];
            const LevelPart& pb = b.parts[p];
            const std::string at = fmt::format("parts[{}]", p);
            d.field(at + ".name", pa.name, pb.name);
            d.field(at + ".kind", pa.kind, pb.kind);
            d.field(at + ".entry_index", pa.entry_index, pb.entry_index);
            if (d.size(at + ".entities", pa.entities.size(), pb.entities.size()))
                for (std::size_t e = 0; e < pa.entities.size(); ++e)
                    compare_entity(d, fmt::format("{}.entities[{}]", at, e), pa.entities[e], pb.entities[e]);
            if (d.size(at + ".placements", pa.placements.size(), pb.placements.size()))
                for (std::size_t k = 0; k < pa.placements.size(); ++k)
                    compare_placement(d, fmt::format("{}.placements[{}]", at, k), pa.placements[k], pb.placements[k]);
            // Every light value goes through the bitwise comparison, so even a difference in the
            // last bit is listed.
            if (d.size(at + ".lights", pa.lights.size(), pb.lights.size()))
                for (std::size_t k = 0; k < pa.lights.size(); ++k) {
                    const std::string light = fmt::format("{}.lights[{}]", at, k);
                    d.vec(light + ".position", pa.lights[k].position, pb.lights[k].position);
                    d.real(light + ".radius", pa.lights[k].radius, pb.lights[k].radius);
                    d.vec(light + ".colour", pa.lights[k].colour, pb.lights[k].colour);
                }
            // Corners are compared in stored order: the same four points starting from another
            // corner count as different.
            if (d.size(at + ".portals", pa.portals.size(), pb.portals.size()))
                for (std::size_t k = 0; k < pa.portals.size(); ++k) {
                    const std::string portal = fmt::format("{}.portals[{}]", at, k);
                    for (std::size_t c = 0; c < 4; ++c)
                        d.vec(fmt::format("{}.corners[{}]", portal, c), pa.portals[k].corners[c],
                              pb.portals[k].corners[c]);
                    d.field(portal + ".cel_a", pa.portals[k].cel_a, pb.portals[k].cel_a);
                    d.field(portal + ".cel_b", pa.portals[k].cel_b, pb.portals[k].cel_b);
                    d.field(portal + ".aux", pa.portals[k].aux, pb.portals[k].aux);
                }
            if (d.size(at + ".textures", pa.textures.textures.size(), pb.textures.textures.size()))
                for (std::size_t k = 0; k < pa.textures.textures.size(); ++k) {
                    const Texture& ta = pa.textures.textures[k];
                    const Texture& tb = pb.textures.textures[k];
                    const std::string texture = fmt::format("{}.textures[{}]", at, k);
                    d.field(texture + ".index", ta.index, tb.index);
                    d.field(texture + ".id", ta.id, tb.id);
                    // Width, height and frame count share one line, such as "64x32x1 != 64x64x1".
                    d.field(texture + ".size", fmt::format("{}x{}x{}", ta.width, ta.height, ta.frames),
                            fmt::format("{}x{}x{}", tb.width, tb.height, tb.frames));
                    d.field(texture + ".flags", fmt::format("{} {} {}", ta.flags, ta.aux, ta.rate),
                            fmt::format("{} {} {}", tb.flags, tb.aux, tb.rate));
                    d.field(texture + ".palette", fmt::format("{}", ta.palette), fmt::format("{}", tb.palette));
                    // A difference here prints the pixels of both textures in full, so the line
                    // can be very long.
                    d.field(texture + ".pixels", fmt::format("{}", ta.pixels), fmt::format("{}", tb.pixels));
                }
            // Having no path list and having an empty one are different states, and this line
            // tells them apart.
            d.field(at + ".ai_paths.has_value()", pa.ai_paths.has_value(), pb.ai_paths.has_value());
            // The order of the conditions matters: both optionals are tested before either is
            // dereferenced for its size.
            if (pa.ai_paths && pb.ai_paths && d.size(at + ".ai_paths", pa.ai_paths->size(), pb.ai_paths->size()))
                for (std::size_t k = 0; k < pa.ai_paths->size(); ++k)
                    compare_path(d, fmt::format("{}.ai_paths[{}]", at, k), (*pa.ai_paths)[k], (*pb.ai_paths)[k]);
        }
    // Needed beside the loop below, which visits only the first level's ids. If the second level
    // merely has an extra id, this size line is the one that shows it.
    d.field("entity_index.size()", a.entity_index.size(), b.entity_index.size());
    for (const auto& [id, ref] : a.entity_index) {
        const auto found = b.entity_index.find(id);
        // With equal sizes and unique ids, an id found only in the second level implies another
        // found only in the first, so a mismatch still yields a line. Ids {1} against {2} report
        // entity_index[1], and id 2 is not named.
        if (found == b.entity_index.end())
            d.out.push_back(fmt::format("entity_index[{}]: only in the first level", id));
        else
            d.field(fmt::format("entity_index[{}]", id), fmt::format("{}/{}", ref.part, ref.entity),
                    fmt::format("{}/{}", found->second.part, found->second.entity));
    }
    return d.out;
}

}  // namespace gw::test::kit
