/*
 * Collects a level's parts and static instances in plain vectors, then renders the same stored
 * data in two ways: as an in-memory `Level` and as archive bytes for the reader. Parts have to be
 * added first, since the other add calls that take a part index look it up with a bounds check,
 * and objects have to exist before a placement can target them. Both renderings are const and
 * rebuild their result on each call, so the fixture can grow between calls. The standard scene is
 * built through that same interface, with its cells added by hand. The moving objects come from
 * free functions that touch no fixture and depend on their arguments alone.
 */
#include "support/game/world/world_fixture.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "support/game/world/collision_kit.hpp"
#include "support/level/level_archive.hpp"

namespace gw::test {
namespace {

// The archive builder takes its own spec types, so placements are copied over field by field. A
// field added to the placement has to be added here too, or the archive and the in-memory level
// will differ.
PlacementSpec spec_of(const Placement& p) {
    PlacementSpec s;
    s.entity_index = p.entity_index;
    s.id16 = p.id16;
    s.entity_id = p.entity_id;
    s.kind_word = p.kind_word;
    s.position = {p.position.x, p.position.y, p.position.z};
    s.angles = {p.angles.x, p.angles.y, p.angles.z};
    s.orientation = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w};
    s.scale = {p.scale.x, p.scale.y, p.scale.z};
    s.key_path_word = p.key_path_word;
    s.key_path_index = p.key_path_index;
    for (const PlacementParam& param : p.params) s.params.emplace_back(param.tag, param.value);
    return s;
}

AiPathSpec spec_of(const AiPath& p) {
    AiPathSpec s;
    s.name = p.name;
    s.flags = p.flags;
    s.words = p.words;
    s.extra = p.extra;
    for (const AiPathNode& n : p.nodes) s.nodes.push_back({n.values, n.position});
    s.links = p.links;
    return s;
}

std::array<float, 3> array_of(Vec3 v) { return {v.x, v.y, v.z}; }

// Adds the corners in pairs and scales once at the end. The grouping fixes the rounding of the
// result, so another order of additions could change its last bit.
Vec3 mean(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    return {((a.x + b.x) + (c.x + d.x)) * 0.25f, ((a.y + b.y) + (c.y + d.y)) * 0.25f,
            ((a.z + b.z) + (c.z + d.z)) * 0.25f};
}

// The texture the reader makes of the blocks `add_textures` writes for `spec`.
Texture texture_of(const TextureSpec& spec, std::size_t index) {
    // Must mirror the texture block writer: a change to the default palette, the default texels or
    // the entry order there has to be repeated here, or `level()` no longer equals what is read
    // from `archive()`.
    Texture t;
    t.index = index;
    t.id = spec.id;
    t.flags = spec.eight_bit ? 1 : 0;
    t.aux = spec.aux;
    t.width = static_cast<std::uint16_t>(spec.width);
    t.height = static_cast<std::uint16_t>(spec.height);
    t.frames = spec.frames;
    t.rate = spec.rate;
    const std::size_t colours = spec.eight_bit ? 256 : 16;
    // Entries the spec does not supply get a computed colour, so a short or empty stored palette
    // still yields 16 or 256 entries. Entry 20 without a stored colour becomes (20, 235, 10, 128).
    for (std::size_t i = 0; i < colours; ++i)
        t.palette.push_back(i < spec.stored_palette.size()
                                ? spec.stored_palette[i]
                                : Rgba8{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                        static_cast<std::uint8_t>(i / 2), 128});
    // In each group of 32 entries, 8 to 15 change places with 16 to 23, so stored entry 8 ends up
    // at 16 and stored entry 40 at 48. This runs after the fill, so computed colours move as well.
    // Palettes of 16 entries keep their order.
    if (spec.eight_bit)
        for (std::size_t g = 0; g < 256; g += 32)
            std::swap_ranges(t.palette.begin() + static_cast<std::ptrdiff_t>(g + 8),
                             t.palette.begin() + static_cast<std::ptrdiff_t>(g + 16),
                             t.palette.begin() + static_cast<std::ptrdiff_t>(g + 16));
    // All frames lie one after another in a single texel list. Widening the first factor makes the
    // whole product `std::size_t` arithmetic.
    const std::size_t texels = std::size_t{t.width} * t.height * t.frames;
    for (std::size_t k = 0; k < texels; ++k) {
        // Missing indices repeat 0 to 15, which is valid for both palette sizes. With 16 colours
        // only the low four bits of a given index count, so 0x3A becomes 0x0A.
        const std::uint8_t index_byte = k < spec.indices.size() ? spec.indices[k] : static_cast<std::uint8_t>(k % 16);
        t.pixels.push_back(spec.eight_bit ? index_byte : static_cast<std::uint8_t>(index_byte & 0x0F));
    }
    return t;
}

Mat4 moved(float x, float y, float z, float scale = 1) { return scale_translate(scale, {x, y, z}); }

}  // namespace

// The corners must run around the quad in order, because both triangles share the diagonal from a
// to c. For (0,0,-2), (0,4,-2), (0,4,2), (0,0,2) the centre comes out as (0, 2, 0).
CellPortal portal(Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint64_t cell_a, std::uint64_t cell_b) {
    return CellPortal{{{{a, b, c}, {a, c, d}}}, cell_a, cell_b, mean(a, b, c, d)};
}

std::vector<PlacementParam> contact_damage_params(std::uint8_t cause, std::optional<std::int32_t> damage,
                                                  std::optional<std::uint32_t> param_2) {
    // Tag 0 is present in every list. A negative damage keeps its bit pattern in the unsigned
    // value, so -1 is stored as 0xFFFFFFFF. Cause 7 with damage 25 gives {0, 7}, {1, 25}.
    std::vector<PlacementParam> out{{0, cause}};
    if (damage) out.push_back({1, static_cast<std::uint32_t>(*damage)});
    if (param_2) out.push_back({2, *param_2});
    return out;
}

std::size_t LevelFixture::add_part(std::uint8_t kind, std::string name) {
    // The initialisers are positional: kind, name, then seven empty containers in the order `Part`
    // declares them. The empty optional for the AI paths means that the part has no such block.
    parts_.push_back(Part{kind, std::move(name), {}, {}, {}, {}, {}, {}, {}});
    return parts_.size() - 1;
}

// Returns indices rather than a pointer, so the reference stays good while the object list grows.
// An unknown part throws `std::out_of_range`.
EntityRef LevelFixture::add_object(std::size_t part, MapObject object) {
    std::vector<MapObject>& objects = parts_.at(part).objects;
    objects.push_back(std::move(object));
    return {part, objects.size() - 1};
}

std::size_t LevelFixture::add_placement(std::size_t part, Placement placement) {
    std::vector<Placement>& placements = parts_.at(part).placements;
    placements.push_back(std::move(placement));
    return placements.size() - 1;
}

std::size_t LevelFixture::add_placed(std::size_t part, EntityRef target, std::uint32_t kind_word, const Mat4& transform,
                                     std::uint16_t id16, std::vector<PlacementParam> params) {
    // Looks the target up before anything is stored, so a bad reference throws and leaves the
    // fixture unchanged. The same holds for the check on objects without an id below.
    const MapObject& named = object(target);
    Placement p;
    p.params = std::move(params);
    p.entity_id = named.id;
    // An object with id -1 can only be named by its index, and the placement holds no part number
    // to go with it. Hence the target must lie in the placing part.
    if (named.id == -1) {
        if (target.part != part) throw std::invalid_argument("an object without id is placed from its own part only");
        p.entity_index = static_cast<std::uint16_t>(target.entity);
    }
    p.kind_word = kind_word;
    // Row 3 of the matrix holds the translation. The placement gets only that: scale and rotation
    // go into the instance's transform alone, so the floor placed at scale 4 still has scale 1 in
    // its placement.
    p.position = {transform[3][0], transform[3][1], transform[3][2]};
    p.scale = {1, 1, 1};
    p.id16 = id16;
    // Passes a copy, because `p` is needed again for the instance. An unknown `part` throws here,
    // before the instance is added.
    add_placement(part, p);
    PlacedInstance instance;
    // Assigns just the `Placement` base of the instance. Part, entity and transform belong to the
    // derived type and are set separately.
    static_cast<Placement&>(instance) = p;
    instance.part = target.part;
    instance.entity = target.entity;
    instance.transform = transform;
    instances_.push_back(std::move(instance));
    return instances_.size() - 1;
}

void LevelFixture::add_instance(PlacedInstance instance) { instances_.push_back(std::move(instance)); }

void LevelFixture::add_light(std::size_t part, MapLight light) { parts_.at(part).lights.push_back(light); }

void LevelFixture::add_map_sound(std::size_t part, MapSound sound) { parts_.at(part).map_sounds.push_back(sound); }

void LevelFixture::add_ai_path(std::size_t part, AiPath path) {
    std::optional<std::vector<AiPath>>& paths = parts_.at(part).ai_paths;
    // The block comes into being with its first path, so a part that never gets one stays
    // distinguishable from a part that has a block.
    if (!paths) paths.emplace();
    paths->push_back(std::move(path));
}

void LevelFixture::add_portal(std::size_t part, Portal portal) { parts_.at(part).portals.push_back(portal); }

void LevelFixture::add_texture(std::size_t part, TextureSpec texture) {
    // `texture_of` fills width × height × frames texels whatever the spec says, so a texture with
    // its own pixel byte count could not be mirrored in memory.
    if (texture.pixel_bytes) throw std::invalid_argument("a fixture texture holds all its texels");
    parts_.at(part).textures.push_back(std::move(texture));
}

// Ids are indexed after all parts are in place, and `try_emplace` leaves an existing entry alone.
// In the standard scene id 100 therefore stays with part 0, object 0, although part 2, object 1
// carries it too.
Level LevelFixture::level() const {
    Level level;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const Part& part = parts_[p];
        LevelPart out;
        out.name = part.name;
        out.kind = part.kind;
        out.entry_index = p;
        out.placements = part.placements;
        out.lights = part.lights;
        out.map_sounds = part.map_sounds;
        // The level keeps the last part's that has any, as the reader keeps the last block's.
        if (!part.map_sounds.empty()) level.map_sounds = part.map_sounds;
        out.ai_paths = part.ai_paths;
        out.portals = part.portals;
        for (std::size_t t = 0; t < part.textures.size(); ++t)
            out.textures.textures.push_back(texture_of(part.textures[t], t));
        // Broken collision takes precedence over the triangle list, and `archive()` chooses in the
        // same order. With neither, the entity's collision is left at its default.
        for (const MapObject& o : part.objects) {
            LevelEntity e;
            e.name = o.name;
            if (o.broken_collision)
                e.collision = broken_collision();
            else if (o.collision)
                e.collision = collision_data(*o.collision);
            if (o.graphics) {
                // Builds the block and parses it straight back, so the entity holds what the
                // parser makes of the bytes rather than the builder's own state. A block that
                // fails to parse stops the build with the object's name.
                const std::vector<std::uint8_t> block = o.graphics->build().bytes;
                FormatResult<Ps2Gfx> graphics = Ps2Gfx::parse(block);
                if (!graphics) throw std::runtime_error("a model's graphics do not read back: " + o.name);
                e.graphics = std::move(*graphics);
            }
            e.id = o.id;
            e.flags = o.flags;
            e.bounds_centre = o.bounds_centre;
            e.bounds_radius = o.bounds_radius;
            e.box_min = o.box_min;
            e.box_max = o.box_max;
            out.entities.push_back(std::move(e));
        }
        level.parts.push_back(std::move(out));
    }
    // As the reader does: the first object of each id, parts in order.
    for (std::size_t p = 0; p < level.parts.size(); ++p)
        for (std::size_t o = 0; o < level.parts[p].entities.size(); ++o)
            if (const std::int32_t id = level.parts[p].entities[o].id; id != -1)
                level.entity_index.try_emplace(id, EntityRef{p, o});
    return level;
}

std::vector<std::uint8_t> LevelFixture::archive() const {
    LevelArchiveBuilder archive;
    for (const Part& part : parts_) {
        LevelChainBuilder chain;
        // Blocks go out in a fixed sequence: textures, models, placements, lights, sounds,
        // portals, AI paths. A part without entries of a sort gets no block of that sort.
        if (!part.textures.empty()) chain.textures(part.textures);
        for (const MapObject& o : part.objects) {
            EntitySpec entity;
            entity.id = o.id;
            entity.flags = o.flags;
            entity.bounds_centre = array_of(o.bounds_centre);
            entity.bounds_radius = o.bounds_radius;
            entity.box_min = array_of(o.box_min);
            entity.box_max = array_of(o.box_max);
            entity.name = o.name;
            ModelBlocks blocks;
            // Without graphics of its own the object keeps the default block of `ModelBlocks`, so
            // here, unlike in `level()`, every object has something to draw.
            if (o.graphics) blocks.graphics = *o.graphics;
            if (o.broken_collision)
                blocks.collision = broken_collision_builder();
            else if (o.collision)
                blocks.collision = collision_builder(*o.collision);
            chain.model(entity, blocks);
        }
        if (!part.placements.empty()) {
            std::vector<PlacementSpec> specs;
            for (const Placement& p : part.placements) specs.push_back(spec_of(p));
            chain.placements(specs);
        }
        // A light of radius 1.5 goes into the block as 2.25.
        if (!part.lights.empty()) {
            std::vector<LightSpec> lights;
            // The block stores the squared radius; the reader takes its root.
            for (const MapLight& l : part.lights)
                lights.push_back({array_of(l.position), l.radius * l.radius, array_of(l.colour)});
            chain.lights(lights);
        }
        if (!part.map_sounds.empty()) {
            std::vector<MapSoundSpec> sounds;
            for (const MapSound& m : part.map_sounds) sounds.push_back({m.sound, m.values});
            chain.map_sounds(sounds);
        }
        if (!part.portals.empty()) {
            std::vector<PortalSpec> portals;
            for (const Portal& p : part.portals)
                portals.push_back(
                    {{array_of(p.corners[0]), array_of(p.corners[1]), array_of(p.corners[2]), array_of(p.corners[3])},
                     p.cel_a,
                     p.cel_b,
                     p.aux});
            chain.portals(portals);
        }
        if (part.ai_paths) {
            std::vector<AiPathSpec> paths;
            for (const AiPath& p : *part.ai_paths) paths.push_back(spec_of(p));
            chain.ai_paths(paths);
        }
        archive.chain(part.name, part.kind, chain);
    }
    return archive.build().bytes;
}

// The crate gives its own id, 100. The rock has id -1 and is object 2 of part 0, which gives
// 0x80000002; the stairs, object 2 of part 1, give 0x80010002.
std::uint32_t LevelFixture::model(EntityRef o) const { return model_id(o.part, o.entity, object(o).id); }

const MapObject& LevelFixture::object(EntityRef o) const { return parts_.at(o.part).objects.at(o.entity); }

// An object marked broken yields no triangles even if it also carries a list. An instance that
// names an object the fixture lacks makes `object()` throw `std::out_of_range`.
Triangles LevelFixture::placed_triangles(std::size_t instance) const {
    const PlacedInstance& i = instances_.at(instance);
    const MapObject& o = object({i.part, i.entity});
    if (!o.collision || o.broken_collision) return {};
    return transformed(*o.collision, i.transform);
}

StandardScene standard_scene(const SceneOptions& options) {
    using namespace standard;
    LevelFixture f;
    // The parts must be added in this order, because PROPS, MAIN and ANNEX are fixed as 0, 1 and
    // 2.
    f.add_part(0, "props");
    f.add_part(1, "main");
    f.add_part(11, "annex");

    // The order of objects within a part matters as well: ROCK and STAIRS are ids computed from
    // object index 2 of their parts, so both must stay third in their lists.
    const EntityRef crate = f.add_object(PROPS, {"crate", CRATE, 0, box({-1, -1, -1}, {1, 1, 1}, Facing::Outside, material::STONE)});
    const EntityRef glass =
        f.add_object(PROPS, {"glass", GLASS, object_flag::PASS_THROUGH, pane({-1, 0, 0}, 2, 2)});
    const EntityRef rock = f.add_object(
        PROPS, {"rock", -1, 0,
                soup(7, {.count = 40, .min = {-2, -2, -2}, .max = {2, 2, 2}, .max_edge = 1, .materials = {material::STONE}})});
    const EntityRef spikes = f.add_object(PROPS, {"spikes", SPIKES, 0, box({-1, 0, -1}, {1, 0.5f, 1}, Facing::Outside)});

    // 16 cells of 0.5 span -4 to 4; placed at scale 4 the floor reaches from -16 to 16, the same
    // extent as the room. The room's underside at -0.5 keeps clear of the floor at y 0.
    const EntityRef floor = f.add_object(MAIN, {"floor", FLOOR, 0, floor_grid({-4, 0, -4}, 16, 16, 0.5f)});
    const EntityRef room = f.add_object(MAIN, {"room", ROOM, 0, box({-16, -0.5f, -16}, {16, 8, 16}, Facing::Inside)});
    const EntityRef steps = f.add_object(MAIN, {"stairs", -1, 0, stairs({0, 0, 0}, 4, 2, 0.5f, 0.25f)});
    const EntityRef ramp_object =
        f.add_object(MAIN, {"ramp", RAMP, object_flag::SECOND_MESH, ramp({0, 0, 0}, 2, 4, 1)});
    const EntityRef screen = f.add_object(
        MAIN, {"screen", SCREEN, object_flag::SECOND_MESH | object_flag::PASS_THROUGH, pane({-1, 0, 0}, 2, 2)});
    const EntityRef door = f.add_object(MAIN, {"door", DOOR, object_flag::NOT_STATIC, thin_wall({-1, 0, 0}, 2, 3, 0.25f)});
    // The lamp has no collision at all, while the next object has an empty list. The two take
    // different branches in `level()`, so the empty list must not be turned into `std::nullopt`.
    const EntityRef lamp = f.add_object(MAIN, {"lamp", LAMP, 0, std::nullopt});
    const EntityRef hollow = f.add_object(MAIN, {"hollow", HOLLOW, 0, Triangles{}});
    const EntityRef ladder_object =
        f.add_object(MAIN, {"ladder", LADDER, object_flag::EXCLUSION_10, ladder({0, 0, 0}, 4, 1, 0.5f)});
    const EntityRef net = f.add_object(MAIN, {"net", NET, 0, thin_wall({-2, 0, 0}, 4, 2, 0, material::CLASS_16)});
    const EntityRef block = f.add_object(MAIN, {"block", BLOCK, 0, box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, Facing::Outside)});
    // No reference is kept for this object and the next two, since no placement uses them. They
    // appear only as models of moving objects.
    f.add_object(MAIN, {"breakable", BREAKABLE, object_flag::NOT_STATIC,
                        box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, Facing::Outside)});
    f.add_object(MAIN, {"lift", LIFT, object_flag::NOT_STATIC, floor_grid({-1, 0, -1}, 2, 2, 1)});
    f.add_object(MAIN, {"switch", SWITCH, object_flag::NOT_STATIC | object_flag::EXCLUSION_10,
                        box({-0.25f, -0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}, Facing::Outside)});

    const EntityRef wall = f.add_object(ANNEX, {"wall", WALL, 0, thin_wall({-2, 0, 0}, 4, 4, 0)});
    f.add_object(ANNEX, {"crate again", CRATE, 0, box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, Facing::Outside)});

    // The order of queries(true): the primary part's cel placements, the other
    // parts' kind-0x19 placements, the primary part's kind-0xD5 placements,
    // then every part's kind-0xE4 placements that keep their damage.
    constexpr std::uint32_t CEL = 0x8001;
    f.add_placed(MAIN, floor, CEL, moved(0, 0, 0, 4), 0x0101);
    f.add_placed(MAIN, room, CEL, identity_transform(), 0x0102);
    f.add_placed(MAIN, steps, CEL, quarter_turn(1, 1, {4, 0, 4}), 0x0103);
    f.add_placed(MAIN, ramp_object, CEL, moved(-8, 0, 4), 0x0104);
    f.add_placed(MAIN, screen, CEL, moved(-4, 0, -6), 0x0105);
    f.add_placed(MAIN, door, CEL, moved(0, 0, 2), 0x0106);
    f.add_placed(MAIN, lamp, CEL, moved(2, 3, 2), 0x0107);
    f.add_placed(MAIN, hollow, CEL, moved(-2, 0, -2), 0x0108);
    f.add_placed(MAIN, ladder_object, CEL, moved(8, 0, -8), 0x0109);
    f.add_placed(MAIN, net, CEL, moved(0, 0, -4), 0x010A);
    // At scale 0.5 the crate's corners run from -0.5 to 0.5, and the height of 0.5 makes it stand
    // on the floor, from y 0 to 1.
    f.add_placed(PROPS, crate, 0x19, moved(-10, 0.5f, -10, 0.5f), 0x0201);
    f.add_placed(PROPS, crate, 0x19, moved(-12, 0.5f, -10, 0.5f), 0x0202);
    f.add_placed(PROPS, glass, 0x19, moved(-10, 0, -6), 0x0203);
    f.add_placed(PROPS, rock, 0x19, moved(10, 2, 10), 0x0204);
    f.add_placed(ANNEX, wall, 0x19, moved(0, 0, 12), 0x0301);
    f.add_placed(MAIN, block, 0xD5, moved(6, 0, 0, 2), 0x010B);
    f.add_placed(PROPS, spikes, 0xE4, moved(-6, 0, 10), 0x0E41, contact_damage_params(7, 25));
    f.add_placed(PROPS, spikes, 0xE4, moved(-2, 0, 10), 0x0E42, contact_damage_params(3, std::nullopt, 0x10000));

    // Goes in through `add_placement`, which makes no instance, and after the placed ones, so the
    // instance count stays 18 and the earlier placement indices of the part do not shift.
    Placement gravity;
    gravity.kind_word = 0x24;
    gravity.params = {{3, options.weightless ? 2u : 1u}};
    f.add_placement(MAIN, gravity);

    // Tag 2 is 1 here, so its low 16 bits are not 0, unlike the 0x10000 of the spikes above. The
    // instance for it is assembled by hand below and stays out of the fixture's list.
    Placement spared;
    spared.params = contact_damage_params(1, 50, 1);
    spared.entity_id = SPIKES;
    spared.kind_word = 0xE4;
    spared.position = {2, 0, 10};
    spared.scale = {1, 1, 1};
    spared.id16 = 0x0E43;
    f.add_placement(PROPS, spared);

    StandardScene scene;
    scene.held_back.part = spikes.part;
    scene.held_back.entity = spikes.entity;
    static_cast<Placement&>(scene.held_back) = spared;
    // Repeats the position given to `spared`; the two must be changed together.
    scene.held_back.transform = moved(2, 0, 10);

    // Level and instances are taken before the fixture is moved into the scene. After the move `f`
    // could no longer be relied on to hold them.
    scene.level = f.level();
    scene.instances = f.instances();
    scene.fixture = std::move(f);

    // West and east halves of the room, the annex strip and a closet; the
    // portals stand in the openings between them.
    scene.cells.cell_boxes = {{{-16, -0.5f, -16}, {0, 8, 10}},
                              {{0, -0.5f, -16}, {16, 8, 10}},
                              {{-16, -0.5f, 10}, {16, 8, 16}},
                              {{12, -0.5f, -16}, {16, 4, -12}}};
    // The first portal lies in the plane x = 0 that boxes 0 and 1 share, the second in z = 10
    // between boxes 1 and 2. Box 3, the closet, lies within box 1 and has no portal.
    scene.cells.portals = {portal({0, 0, -2}, {0, 4, -2}, {0, 4, 2}, {0, 0, 2}, 0, 1),
                           portal({0, 0, 10}, {0, 4, 10}, {4, 4, 10}, {4, 0, 10}, 1, 2)};
    // One entry per cell box, in the same order; cell 2, the annex strip, takes no part in point
    // location.
    scene.cells.cell_locate = {1, 1, 0, 1};
    return scene;
}

std::vector<MovingObject> standard_objects(const ObjectsOptions& o) {
    using namespace standard;
    // Steps of 1/4 and 1/8 are exact in a float for ordinary tick numbers, and positions come from
    // the tick directly, so no error builds up. At tick 8 the door is at x 2 and the lift at y 1.
    const float t = static_cast<float>(o.tick);
    std::vector<MovingObject> out = {
        {object_key::door(0), DOOR, moved(t * 0.25f, 0, 2)},
        {object_key::path_object(0), LIFT, moved(12, t * 0.125f, -12)},
        {object_key::breakable(0), BREAKABLE, moved(-12, 0.5f, 12)},
        {object_key::rigid_body(0), CRATE, moved(-4, 0.25f, 4, 0.25f)},
        {object_key::usable(0x0123, true), SWITCH, moved(2, 1, -2)},
        {object_key::listed(5), STAIRS, quarter_turn(2, 1, {-8, 0, -12})},
        {object_key::listed(6, 1), RAMP, moved(8, 0, 8)},
        {object_key::kind_e8(2), SPIKES, moved(-14, 0, 0)},
        {object_key::kind_e2(1), NET, moved(14, 0, 0)},
        {object_key::kind_e8(3), GLASS, moved(0, 1, 8)},
    };
    // Optional objects are only appended, so the ten above keep their list positions whatever is
    // asked for.
    if (o.bystanders) {
        out.push_back({object_key::listed(9), UNKNOWN_MODEL, moved(0, 0, 0)});
        out.push_back({object_key::listed(10), HOLLOW, moved(1, 0, 1)});
        out.push_back({object_key::listed(11), LAMP, moved(2, 0, 2)});
    }
    // Shares the first door's key and model but stands at z 6 instead of 2, so the two can be told
    // apart.
    if (o.duplicate) out.push_back({object_key::door(0), DOOR, moved(t * 0.25f, 0, 6)});
    if (o.nan) out.push_back({object_key::rigid_body(1), CRATE, with_nan(moved(-6, 0.25f, 4, 0.25f), 3, 0)});
    return out;
}

std::vector<std::vector<MovingObject>> seeded_object_ticks(std::uint64_t seed, std::span<const std::uint32_t> models,
                                                            std::size_t ticks, std::size_t max_objects) {
    // Each new object and each model change draws from `models`, so an empty list cannot work.
    if (models.empty()) throw std::invalid_argument("seeded_object_ticks: no models to draw from");
    static constexpr std::uint64_t SOURCES[] = {0,
                                                object_key::DOOR,
                                                object_key::KIND_E2,
                                                object_key::BREAKABLE,
                                                object_key::RIGID_BODY,
                                                object_key::USABLE,
                                                object_key::USABLE | object_key::USABLE_10,
                                                object_key::PATH_OBJECT,
                                                object_key::KIND_E8};
    SplitMix64 rng(seed);
    // Counts through the whole run, so a fresh key does not repeat an earlier one, even after a
    // removal. Under source 0 it fills the listed form: 70 is the same key as `listed(1, 6)`.
    std::uint64_t next_index = 0;
    // Every draw is a statement of its own: the order of a call's arguments is
    // the compiler's choice, and the draws must come in one order everywhere.
    auto fresh = [&]() {
        MovingObject m;
        m.key = SOURCES[rng.below(std::size(SOURCES))] + next_index++;
        m.model = models[rng.below(models.size())];
        const int quarters = static_cast<int>(rng.below(4));
        const float scale = rng.one_in(4) ? 0.5f : 1.0f;
        // Elements in braces are evaluated from left to right, so these three draws come in the
        // order x, y, z. Parentheses would not guarantee that.
        const Vec3 at{rng.grid(-12, 12, 0.125f), rng.grid(0, 4, 0.125f), rng.grid(-12, 12, 0.125f)};
        m.transform = quarter_turn(quarters, scale, at);
        return m;
    };
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng.below(n)); };
    std::vector<std::vector<MovingObject>> out;
    std::vector<MovingObject> list;
    // Starts at half the limit, 12 objects for the default 24, which leaves room for insertions.
    // Additions below check the limit first, so no list grows beyond it.
    for (std::size_t i = 0; i < max_objects / 2; ++i) list.push_back(fresh());
    for (std::size_t tick = 0; tick < ticks; ++tick) {
        for (MovingObject& m : list) {
            if (!rng.one_in(4)) continue;
            float& axis = m.transform[3][pick(3)];
            // Draws 0 to 8 and maps them to -0.5 to 0.5 in steps of 1/8. The cast to int comes
            // before the subtraction because it must be able to go negative. A draw of 4 leaves
            // the position as it is.
            const float step = static_cast<float>(static_cast<int>(rng.below(9)) - 4) * 0.125f;
            // A NaN left by an earlier tick goes when the object moves again.
            axis = (axis == axis ? axis : 0.0f) + step + 0.0f;
        }
        // The size test comes first, so no random number is used up on an empty list. Swapping the
        // two conditions would change the run a seed produces; the same goes for the steps below.
        if (!list.empty() && rng.one_in(8)) {
            const std::size_t at = pick(list.size());
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (list.size() < max_objects && rng.one_in(6)) {
            // The extra 1 allows insertion at the very end, and into an empty list.
            const std::size_t at = pick(list.size() + 1);
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), fresh());
        }
        if (list.size() >= 2 && rng.one_in(16)) {
            // Both picks may land on the same object, in which case the order stays as it was.
            const std::size_t a = pick(list.size());
            const std::size_t b = pick(list.size());
            std::swap(list[a], list[b]);
        }
        if (!list.empty() && rng.one_in(16)) {
            const std::size_t at = pick(list.size());
            // The key stays, so the same object turns up with another model in the next list.
            list[at].model = models[pick(models.size())];
        }
        if (!list.empty() && list.size() < max_objects && rng.one_in(16)) {
            const std::size_t original = pick(list.size());
            // Draws a complete object and then replaces its key, so the twin has its own model and
            // transform, and the index it used is skipped. It is appended, which puts the original
            // first.
            MovingObject twin = fresh();
            twin.key = list[original].key;
            list.push_back(twin);
        }
        if (!list.empty() && rng.one_in(24)) {
            const std::size_t at = pick(list.size());
            // The NaN stays in the following ticks until a move draws this very axis. While it is
            // there, the list does not compare equal even to its own copy.
            list[at].transform[3][pick(3)] = std::numeric_limits<float>::quiet_NaN();
        }
        // Stores a copy, so each tick is a complete snapshot and `list` carries on into the next
        // one.
        out.push_back(list);
    }
    return out;
}

}  // namespace gw::test
