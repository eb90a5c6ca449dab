/*
 * Builds a small level in memory, with rooms in a row along x joined by doors and portals and
 * filled with colliders, guards, turrets and destructibles, and boils scenes and simulations down
 * to hashes. The LevelSceneKit constructor does all the building, and the order in which it places
 * things fixes the cel numbers that later queries count on. From the finished level, cel_graph()
 * and zones() work out the cel data by direct arithmetic, while tables(), match() and sim_inputs()
 * put together what a simulation build takes. The hashing half feeds each group of state into a
 * named section. scene_hash() and sim_hash() fold those sections into one number, and
 * scene_differences() compares them name by name.
 */
#include "support/scene/level_scene_kit.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <stdexcept>

#include "game/objects/drone.hpp"
#include "game/sim/anim_tables.hpp"
#include "game/sim/exe_scene_tables.hpp"
#include "support/game/ai/guard_hash.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/kit/exe_kit.hpp"
#include "support/game/kit/patrol_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

using namespace level_scene;

namespace {

// Cel kind codes by placement kind: the cel kind, its flags (0x04 marks
// rooms) and its class.
std::uint32_t cel_kind_code(std::uint32_t kind_word) {
    // Only the low 16 bits choose the case, so flags in the upper half of a kind word have no
    // effect. 0x803D gives 0x00028019 and 0xC023 gives 0x0804C023; a kind that is not listed gives
    // 0.
    switch (kind_word & 0xFFFF) {
        case 0x8017:
        case 0x8018:
        case 0x8019: return 0x8019;
        case 0x803D: return 0x8019 | 0x02u << 16;
        case 0xC023: return 0xC023 | 0x04u << 16 | 8u << 24;
        case 0xC047: return 0xC047 | 0x04u << 16 | 8u << 24;
        default: return 0;
    }
}

// An entity_id of -1 means the model is named by its index in the placement's own part; any other
// id is resolved through the level and may land in another part. An index past the end or an id
// that does not resolve gives null, which callers must test. The pointer refers into the level's
// entity list, so it lasts only until that list changes.
const LevelEntity* placement_model(const Level& level, std::size_t part, const Placement& p) {
    if (p.entity_id == -1) {
        const LevelPart& in = level.parts[part];
        return p.entity_index < in.entities.size() ? &in.entities[p.entity_index] : nullptr;
    }
    const std::optional<EntityRef> ref = level.resolve(p.entity_id);
    return ref ? &level.parts[ref->part].entities[ref->entity] : nullptr;
}

// The guard bit descriptors, masks and type table of the guard creation tests.
DroneTypes guard_types() {
    DroneTypes t = kit::tag_property_types(96);
    // The low half is 0x10 + m, and the high half is 0x50 + m except for multiples of 5, where it
    // is zero. So m = 3 gives 0x00530013 and carries the one name, while m = 5 gives 0x00000015.
    for (std::uint32_t m = 0; m < 32; ++m)
        t.settings.push_back({m == 3 ? std::optional<std::string>("NDrone2_initDTYPE_Sniper_b") : std::nullopt,
                              (m % 5 == 0 ? 0u : (0x50u + m)) << 16 | (0x10u + m)});
    return t;
}

// The bytes climb by 3 from seed * 17, cut to eight bits: seed 9 gives 153, 156 and so on up to
// 198. Different seeds start at different bytes, so entries that swap places or lists change the
// hash.
std::array<std::uint8_t, 16> guard_list_entry(std::uint8_t seed) {
    std::array<std::uint8_t, 16> e{};
    for (std::size_t k = 0; k < e.size(); ++k) e[k] = static_cast<std::uint8_t>(seed * 17 + k * 3);
    return e;
}

// Collects named section hashes; the scene's and the simulation's hashes are
// their combination, and the differences name the sections that disagree.
class Sections {
public:
    // Each call appends a new section, even for a name already in use, so callers must keep names
    // unique: scene_differences() looks sections up by name.
    StateHash& open(std::string name) {
        list.emplace_back(std::move(name), StateHash{});
        return list.back().second;
    }
    std::deque<std::pair<std::string, StateHash>> list;  // references stay valid as it grows
};

// The weapon set a gun turret of a match carries, once the turret keeps one.
template <class Turret>
void hash_weapon_set(StateHash& h, const Turret& turret) {
    // The test has to sit in a template: only for a dependent type does a member that does not
    // exist make the requires expression false instead of stopping the build. The helpers below
    // rely on the same rule.
    if constexpr (requires { turret.weapon_set; }) h.add(turret.weapon_set);
}

// The movement of a special animation: its key count and three tracks.
template <class Motion>
void hash_motion(StateHash& h, const Motion& m) {
    // Two layouts are accepted, one with accessor functions and one with a frame count and a list
    // of tracks. The choice is made at compile time, so the branch not taken need not compile for
    // the type.
    if constexpr (requires { m.key_count(); }) {
        h.add(m.key_count()).add(m.x()).add(m.y()).add(m.z());
    } else {
        h.add(m.frames);
        for (const auto& track : m.tracks) h.add(track);
    }
}

// The cells the placement links found for their spheres, blocks and doors.
template <class Links>
void hash_placement_links(StateHash& h, const Links& l) {
    // The one test on ray_probes answers for the whole group, so a type with that member must have
    // the other lists too. Each list is preceded by its size, which keeps an element moved from
    // the end of one list to the start of the next from looking the same.
    if constexpr (requires { l.ray_probes; }) {
        h.add(l.ray_probes.size());
        for (const auto& p : l.ray_probes) h.add(p.sphere.centre).add(p.sphere.radius).add(p.cell);
        h.add(l.objects.size());
        for (const auto& b : l.objects) h.add(b.centre).add(b.radius).add(b.cell).add(b.triangles.size());
        h.add(l.second_index.size());
        for (const auto& d : l.second_index) h.add(d.entity).add(d.centre).add(d.radius);
        h.add(l.portal_links.size());
        for (const auto& p : l.portal_links) h.add(p.sphere.centre).add(p.cels);
        h.add(l.effects.size());
        for (const auto& e : l.effects) h.add(e.sphere.centre).add(e.cels);
        h.add(l.door_cels);
    }
}

// What creation keeps beside the guards once it keeps it: the part kinds,
// the trigger cels, the model extents, the guard bits and the state's lists.
template <class Sim>
void hash_creation_tables(StateHash& h, const Sim& sim) {
    // Two separate tests, because the tables on the simulation and the lists inside its drone
    // state can exist independently. A type with neither adds nothing to the hash.
    if constexpr (requires { sim.trigger_cels; }) {
        h.add(sim.trigger_cels).add(sim.guard_bits.has_value()).add(sim.drone_type_rows.size());
        h.add(sim.part_kinds.size());
        for (const auto& [part, kind] : sim.part_kinds) h.add(part).add(kind);
        h.add(sim.model_extents.size());
        for (const auto& [id, e] : sim.model_extents) h.add(id).add(e.centre).add(e.box_max);
    }
    if constexpr (requires { sim.drones.table_words; }) {
        h.add(sim.drones.lock_available).add(sim.drones.table_words).add(sim.drones.table_entries.size());
        for (const auto& e : sim.drones.table_entries) h.add(e);
    }
}

void hash_box(StateHash& h, const objects::Box& b) { h.add(b.min).add(b.max); }

// Shared by the scene's sections and by hash_cel_graph(), so a graph hashed alone and one inside a
// scene are read field for field in the same way.
void hash_cel_graph_into(StateHash& h, const world::CelGraph& g) {
    h.add(g.cells.size());
    for (const world::CelGraphCell& c : g.cells)
        h.add(c.centre).add(c.radius).add(c.box_min).add(c.box_max).add(c.flags);
    h.add(g.portals.size());
    for (const world::CelGraphPortal& p : g.portals) {
        for (const Vec3& corner : p.corners) h.add(corner);
        h.add(p.cell_a).add(p.cell_b).add(p.plane).add(p.flags);
    }
    h.add(g.attached_cells.size());
    for (const auto& list : g.attached_cells) h.add(list);
    h.add(g.portal_doors.size());
    for (const world::PortalDoor& d : g.portal_doors) h.add(d.present).add(d.door);
    h.add(g.zone_cells).add(g.placement_cells).add(g.unresolved_portals);
}

// Each block opens one section under a "sim." prefix, which keeps these names apart from the
// scene's own when both share a list. A field added to the simulation is compared only once it is
// fed in here.
void sim_sections(Sections& s, const sim::Sim& sim) {
    const auto& d = sim.drones;
    s.open("sim.rng").add(d.rng.draws).add(d.rng.a).add(d.rng.b);
    {
        StateHash& h = s.open("sim.guards");
        h.add(d.guards.size());
        for (const objects::Drone& g : d.guards) hash_guard(h, g);
    }
    s.open("sim.level").add(d.level_id).add(d.difficulty).add(d.setup_difficulty);
    {
        StateHash& h = s.open("sim.gun_turrets");
        h.add(d.props.gun_cases.size());
        for (const objects::GunCase& g : d.props.gun_cases) {
            h.add(g.placement).add(g.position).add(g.param).add(g.corner_z).add(g.radius).add(g.state);
            hash_box(h, g.box);
            hash_weapon_set(h, g);
        }
    }
    {
        StateHash& h = s.open("sim.destructibles");
        h.add(d.props.props.size());
        for (const objects::Prop& p : d.props.props) {
            h.add(p.placement).add(p.position).add(p.radius).add(p.health).add(p.blast_strength).add(p.linked_id);
            h.add(p.delay).add(p.channel);
            hash_box(h, p.box);
        }
    }
    {
        StateHash& h = s.open("sim.doors");
        h.add(d.doors.doors.size());
        for (const objects::Door& door : d.doors.doors)
            h.add(door.placement)
                .add(door.sph_pos)
                .add(door.sph_r)
                .add(door.kind)
                .add(door.glist)
                .add(door.flags)
                .add(door.state);
    }
    // Triggers go in by number alone, so a changed trigger in a list of the same length does not
    // show in this section.
    s.open("sim.spawned_guards").add(d.spawned_guards).add(d.triggers.size());
    {
        StateHash& h = s.open("sim.characters");
        h.add(sim.character_entries.size());
        for (const sim::CharacterEntry& e : sim.character_entries) h.add(e.word).add(e.byte);
        h.add(sim.character_scripts.size());
        for (const auto& c : sim.character_scripts) {
            // The presence flag goes in for empty entries too, so a script that moves from
            // character 1 to character 2 changes the hash even though the list keeps its length.
            h.add(c.has_value());
            if (c) h.add(c->script).add(c->stream);
        }
        h.add(sim.character_skeletons.size());
        for (const sim::CharacterSkeleton& c : sim.character_skeletons) h.add(c.present).add(c.skeleton);
        h.add(sim.character_guards);
        h.add(sim.parked_skins.size());
        for (const sim::ParkedSkin& p : sim.parked_skins) h.add(p.skin).add(p.characters);
    }
    {
        StateHash& h = s.open("sim.anim");
        h.add(sim.anim_index.size());
        for (const auto& [id, e] : sim.anim_index) h.add(id).add(e.kind).add(e.position);
        h.add(sim.special_anims.size());
        for (const auto& [id, m] : sim.special_anims) {
            h.add(id);
            hash_motion(h, m);
        }
    }
    {
        StateHash& h = s.open("sim.navigation");
        // The graph, cover, volumes and points are compared by their counts; only the id map below
        // goes in by content.
        h.add(sim.navigation.graph.paths.size()).add(sim.navigation.graph.walls.size());
        h.add(sim.navigation.cover.size()).add(sim.navigation.volumes.size()).add(sim.navigation.points.size());
        h.add(sim.id_map.size());
        for (const auto& [id, words] : sim.id_map.entries()) h.add(id).add(words);
    }
    {
        StateHash& h = s.open("sim.local_slot");
        h.add(sim.local_slot.body.has_value());
        if (sim.local_slot.body) h.add(sim.local_slot.body->position).add(sim.local_slot.body->heading);
        std::size_t filled = 0;
        // Slots are reduced to how many have a body. Which slots those are does not enter this
        // section.
        for (const auto& slot : sim.slots) filled += slot.body ? 1 : 0;
        h.add(filled);
    }
    s.open("sim.slot_values")
        .add(sim.slot_speeds)
        .add(sim.slot_health)
        .add(sim.slot_dead)
        .add(sim.slot_values)
        .add(sim.slot_weapons);
    {
        StateHash& h = s.open("sim.tables");
        // The weapon table is recorded only as present or absent, while the guard lists are hashed
        // entry by entry.
        h.add(sim.weapons.has_value()).add(sim.guard_lists.has_value());
        if (sim.guard_lists) {
            h.add(sim.guard_lists->first.size());
            for (const auto& e : sim.guard_lists->first) h.add(e);
            h.add(sim.guard_lists->second.size());
            for (const auto& e : sim.guard_lists->second) h.add(e);
        }
        h.add(sim.mp_anim_present).add(sim.mp_anim_block).add(sim.extra_table).add(sim.view_a).add(sim.view_b);
        h.add(sim.small_float)
            .add(sim.small_word)
            .add(sim.small_byte)
            .add(sim.small_colour)
            .add(sim.small_flag)
            .add(sim.small_mark);
    }
    {
        StateHash& h = s.open("sim.links");
        h.add(sim.placement_links.effect_bytes).add(sim.placement_links.link_bytes).add(sim.object_pickups.size());
        // These two calls add only the members that the types have, through the compile-time tests
        // above.
        hash_placement_links(h, sim.placement_links);
        hash_creation_tables(h, sim);
    }
    {
        StateHash& h = s.open("sim.view_models");
        h.add(sim.view_model_list).add(sim.slot_bodies.size());
        for (const auto& [slot, model] : sim.slot_bodies) h.add(slot).add(model);
        h.add(sim.view_model_weapons.size());
        for (const std::uint8_t w : sim.view_model_weapons) h.add(w);
        h.add(sim.player_body);
    }
}

void hash_decoded(StateHash& h, const scene::DecodedTexture& t) {
    h.add(t.pixels).add(t.frames.size());
    // The sizes go in beside the pixels because equal pixel data can have different shapes: 2 by 8
    // and 4 by 4 both hold 16 texels.
    for (const auto& f : t.frames) h.add(f);
    h.add(t.archive).add(t.index).add(t.width).add(t.height).add(t.ticks_per_frame);
}

// The scene's records that the build is filling in step by step: each is
// hashed by the fields it has (its count alone while it has none).
template <class Zone>
void hash_cels(StateHash& h, const std::vector<Zone>& cels) {
    // The count is fed in outside the test, so a zone type without box_min still shows when cels
    // are gained or lost.
    h.add(cels.size());
    if constexpr (requires(const Zone& z) { z.box_min; })
        for (const Zone& z : cels)
            h.add(z.box_min)
                .add(z.box_max)
                .add(z.top)
                .add(z.colour_a)
                .add(z.colour_b)
                .add(z.sound)
                .add(z.channel)
                .add(z.area)
                .add(z.sound_flag);
}

template <class Box>
void hash_colliders(StateHash& h, const std::vector<Box>& boxes) {
    // The same scheme as hash_cels: always the count, and the boxes' contents only when the type
    // has a name member.
    h.add(boxes.size());
    if constexpr (requires(const Box& b) { b.name; })
        for (const Box& b : boxes) h.add_text(b.name).add(b.name.size()).add(b.min).add(b.max);
}

template <class Fog>
void hash_fog(StateHash& h, const Fog& fog) {
    // Takes either an optional or a plain fog record. An optional adds its presence flag and then
    // calls this function again on the value inside; an empty one adds just the flag. The plain
    // record adds enabled only if it has such a field.
    if constexpr (requires { fog.has_value(); }) {
        h.add(fog.has_value());
        if (fog) hash_fog(h, *fog);
    } else {
        if constexpr (requires { fog.enabled; }) h.add(fog.enabled);
        h.add(fog.colour).add(fog.value);
    }
}

}  // namespace

// Defined outside the unnamed namespace, which is closed before it and opened again after it, so
// that code elsewhere can hash the geometry alone. scene_sections() uses it for the "geometry"
// section.
void hash_geometry(StateHash& h, const scene::Scene& sc) {
    h.add(sc.vertices.size());
    for (const scene::Vertex& v : sc.vertices)
        h.add(v.position).add(v.s).add(v.t).add(v.colour).add(v.normal).add(v.normal_mode);
    h.add(sc.indices);
    h.add(sc.vertex_extras.size());
    // Every optional reference goes in as a flag and a value, so a reference to object 0 differs
    // from no reference whose value happens to be 0.
    for (const scene::VertexExtra& e : sc.vertex_extras)
        h.add(e.instance_present)
            .add(e.instance)
            .add(e.object_a_present)
            .add(e.object_a)
            .add(e.object_b_present)
            .add(e.object_b)
            .add(e.object_c_present)
            .add(e.object_c)
            .add(e.owner)
            .add(e.model_position)
            .add(e.weight)
            .add(e.indices)
            .add(e.tag);
    h.add(sc.draws.size());
    for (const scene::DrawRecord& d : sc.draws)
        h.add(d.texture_present)
            .add(d.texture_part)
            .add(d.texture_index)
            .add(d.object_index)
            .add(d.object_tag)
            .add(d.object_last)
            .add(d.cel_found)
            .add(d.cel_index)
            .add(d.anchor)
            .add(d.radius)
            .add(d.owner)
            .add(d.special)
            .add(d.first_index)
            .add(d.index_count)
            .add(d.switch_channel)
            .add(d.switch_state)
            .add(d.mesh_flags)
            .add(d.draw.zwrite)
            .add(d.draw.pass)
            .add(d.draw.blend)
            .add(d.draw.atest)
            .add(d.draw.fog)
            .add(d.group);
    h.add(sc.static_vertex_count).add(sc.marker_points);
}

namespace {

// std::map walks its keys in ascending order, so two maps with equal contents hash alike however
// they were filled. The value type must be one that StateHash::add accepts.
template <class K, class V>
void hash_map(StateHash& h, const std::map<K, V>& m) {
    h.add(m.size());
    for (const auto& [k, v] : m) h.add(k).add(v);
}

// The section order is part of the result, because scene_hash() folds the sections in list order,
// names included. Renaming or moving one changes every stored scene hash even when the scene is
// the same.
void scene_sections(Sections& s, const scene::Scene& sc) {
    hash_map(s.open("breakable_texture_slots"), sc.breakable_texture_slots);
    hash_map(s.open("effect_texture_index"), sc.effect_texture_index);
    hash_cels(s.open("cels"), sc.cels);
    hash_cel_graph_into(s.open("cel_graph"), sc.cel_graph);
    {
        StateHash& h = s.open("special_texture");
        h.add(sc.special_texture.has_value());
        if (sc.special_texture) hash_decoded(h, *sc.special_texture);
    }
    hash_geometry(s.open("geometry"), sc);
    {
        StateHash& h = s.open("decoded_textures");
        h.add(sc.decoded_textures.size());
        for (const auto& t : sc.decoded_textures) hash_decoded(h, t);
    }
    {
        StateHash& h = s.open("named_textures");
        h.add(sc.named_textures.size());
        for (const auto& [id, t] : sc.named_textures) {
            h.add(id);
            hash_decoded(h, t);
        }
    }
    // Only the presence of the sprites is recorded, not their contents.
    s.open("hud_sprites").add(sc.hud_sprites.has_value());
    hash_map(s.open("view_models"), sc.view_models);
    {
        StateHash& h = s.open("slot_bodies");
        h.add(sc.slot_bodies.size());
        for (const auto& [slot, model] : sc.slot_bodies) h.add(slot).add(model);
    }
    {
        StateHash& h = s.open("player_start");
        h.add(sc.player_start.has_value());
        if (sc.player_start) h.add(sc.player_start->position).add(sc.player_start->heading);
        h.add(sc.bounds.min).add(sc.bounds.max);
    }
    // These lists go in by length; hash_characters() of the character kit is what covers their
    // fields.
    s.open("skinned_models").add(sc.skinned_models.size()).add(sc.instances.size()).add(sc.player_body);
    {
        StateHash& h = s.open("anim_banks");
        h.add(sc.anim_banks.size());
        for (const auto& [key, blocks] : sc.anim_banks) {
            h.add(key).add(blocks.size());
            // A block counts by its id, frame count and number of channels; the channel data is
            // not read.
            for (const AnimChannelBlock& b : blocks) h.add(b.id).add(b.frame_count).add(b.channels.size());
        }
    }
    hash_colliders(s.open("colliders"), sc.collider_boxes);
    hash_map(s.open("collider_index"), sc.collider_index);
    hash_map(s.open("drawn_kinds"), sc.drawn_kinds);
    s.open("parked_skins").add(sc.parked_skins.size());
    hash_fog(s.open("fog"), sc.fog);
    s.open("mp_anim").add(sc.mp_anim_present).add(sc.mp_anim_block);
    s.open("counts").add(sc.static_vertex_count).add(sc.count_34).add(sc.fixture_row_base);
    s.open("sim").add(sc.sim.has_value());
    // The simulation's sections join the same list, so a difference is reported as, say,
    // "sim.doors" and not just as "sim". The flag above still marks a scene that has no simulation
    // at all.
    if (sc.sim) sim_sections(s, *sc.sim);
}

}  // namespace

// Splits a wanted placement total into a level: one room per 50 placements but at least two, a
// door between neighbouring rooms, and colliders to make up the rest. For 400 placements and 40
// guards that is 8 rooms and 7 doors, so 55 placements plus turrets and destructibles are fixed.
// The props part's two placements and the player start are not in this sum.
LevelSceneOptions LevelSceneOptions::scaled(std::size_t placements, std::size_t guards) {
    LevelSceneOptions o;
    o.guards = guards;
    o.rooms = std::max<std::size_t>(2, placements / 50);
    const std::size_t fixed = o.rooms + (o.rooms - 1) + o.guards + o.turrets + o.destructibles;
    // The sizes are unsigned, so subtracting without the test would wrap to a huge collider count.
    // When the fixed placements already reach the target, the level gets no colliders and may
    // exceed it.
    o.colliders = placements > fixed ? placements - fixed : 0;
    return o;
}

LevelSceneKit::LevelSceneKit(LevelSceneOptions options) : options_(options) {
    // Everything below is dealt over the rooms with a remainder by options_.rooms, which would
    // divide by zero, and sim_inputs() takes the first room's placement.
    if (options_.rooms == 0) throw std::invalid_argument("a scene level has at least one room");
    // The props part is added first so that its crate cel is met before any room when cels are
    // numbered across parts.
    kit_.part(0, "props");
    kit_.part(1, "main");

    // The other part's crate cel (by id, so the portal map keeps to the
    // primary part's models) and a static crate.
    kit_.model(PROPS, {.name = "crate cel",
                       .id = 0x54,
                       .box_min = {2, 0, 2},
                       .box_max = {3, 1, 3},
                       .collision = box({2, 0, 2}, {3, 1, 3}, Facing::Outside)});
    kit_.model(PROPS, {.name = "static crate",
                       .id = STATIC_CRATE,
                       .bounds_radius = 0.9f,
                       .box_min = {-0.5f, -0.5f, -0.5f},
                       .box_max = {0.5f, 0.5f, 0.5f},
                       .collision = box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, Facing::Outside)});
    kit_.place(PROPS, {.kind_word = OBJECT_CEL_KIND, .entity_id = 0x54});
    kit_.place(PROPS, {.kind_word = STATIC_KIND, .position = {5, 0.5f, 5}, .entity_id = STATIC_CRATE});

    // Rooms.
    for (std::size_t r = 0; r < options_.rooms; ++r) {
        // Neighbouring rooms share a wall: room r ends at the x where room r + 1 begins. The boxes
        // are built in level coordinates, so the room placements further down need no position.
        const float x0 = static_cast<float>(r) * ROOM_WIDTH;
        const Vec3 lo{x0, 0, -ROOM_HALF_DEPTH}, hi{x0 + ROOM_WIDTH, ROOM_HEIGHT, ROOM_HALF_DEPTH};
        // Keeps the model's index within the main part. The placements and the portals both name
        // rooms by this index.
        room_models_.push_back(
            kit_.model(MAIN, {.name = "room", .box_min = lo, .box_max = hi, .collision = box(lo, hi, Facing::Inside)})
                .entity);
    }
    // The origin lies at the middle of the door's foot, and the leaf is 0.25 thick across x, 2
    // wide and 3 high, which is the size of the portal openings below.
    kit_.model(MAIN, {.name = "door",
                      .id = DOOR_MODEL,
                      .flags = object_flag::NOT_STATIC,
                      .bounds_centre = {0, 1.5f, 0},
                      .bounds_radius = 1.8f,
                      .box_min = {-0.125f, 0, -1},
                      .box_max = {0.125f, 3, 1},
                      .collision = box({-0.125f, 0, -1}, {0.125f, 3, 1}, Facing::Outside)});
    kit_.model(MAIN, {.name = "turret",
                      .id = TURRET_MODEL,
                      .bounds_centre = {0, 0.5f, 0},
                      .bounds_radius = 0.75f,
                      .box_min = {-0.5f, 0, -0.5f},
                      .box_max = {0.5f, 1, 0.5f},
                      .collision = box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, Facing::Outside)});
    kit_.model(MAIN, {.name = "barrel",
                      .id = DESTRUCTIBLE_MODEL,
                      .bounds_centre = {0, 0.6f, 0},
                      .bounds_radius = 0.7f,
                      .box_min = {-0.375f, 0, -0.375f},
                      .box_max = {0.375f, 1.25f, 0.375f},
                      .collision = box({-0.375f, 0, -0.375f}, {0.375f, 1.25f, 0.375f}, Facing::Outside)});

    // Room placements, with the first room's light and area in its tags.
    for (std::size_t r = 0; r < options_.rooms; ++r) {
        std::vector<PlacementParam> tags;
        // Only the first room gets tags. zones() reads 0 to 2 as a colour, 3 as the sound flag and
        // 4 as the area.
        if (r == 0) tags = {{0, 200}, {1, 180}, {2, 160}, {3, 1}, {4, 1}};
        // Placed by entity_index and not by id, since cel_graph() enters only such placements in
        // the map that portals are looked up in.
        rooms_.push_back(kit_.place(
            MAIN,
            {.kind_word = ROOM_KIND, .entity_index = static_cast<std::uint16_t>(room_models_[r]), .params = tags}));
    }
    // A door in each opening, and the portal record it stands in: the
    // opening's corners are ordered so the plane faces the lower room.
    for (std::size_t r = 0; r + 1 < options_.rooms; ++r) {
        const float x = static_cast<float>(r + 1) * ROOM_WIDTH;
        // The door model's centre stands 1.5 above its placement; the quad's
        // diagonal from (x, 0, 1) to (x, 3, -1) passes (x, 2.4, -0.6).
        Vec3 at{x, 0, 0};
        // Moves the first door 0.3 off the portal's plane along x. The next line keeps the second
        // door in the plane but puts its centre on the quad's diagonal, where the two triangles of
        // the opening meet; it takes at least three rooms to have that door.
        if (options_.doors_beside_portals && r == 0) at = {x + 0.3f, 0, 0};
        if (options_.doors_beside_portals && r == 1) at = {x, 0.9f, -0.6f};
        doors_.push_back(kit_.place(
            MAIN,
            {.kind_word = DOOR_KIND,
             .position = at,
             .entity_id = DOOR_MODEL,
             .params = {{0, 1}, {1, static_cast<std::uint32_t>(r + 1)}, {2, 10 + static_cast<std::uint32_t>(r)}}}));
        Portal p;
        p.corners = {Vec3{x, 0, 1}, Vec3{x, 3, 1}, Vec3{x, 3, -1}, Vec3{x, 0, -1}};
        // These are model indexes, not cel numbers; cel_graph() translates them.
        p.cel_a = static_cast<std::uint16_t>(room_models_[r]);
        p.cel_b = static_cast<std::uint16_t>(room_models_[r + 1]);
        p.aux = 0;  // open both ways
        kit_.portal(MAIN, p);
    }
    // Collider object cels, dealt over the rooms; every fourth is flagged 0x10.
    for (std::size_t k = 0; k < options_.colliders; ++k) {
        // Colliders go round the rooms first, then fill a grid of 6 by 6 inside each room, 2.75
        // apart. With 2 rooms, k = 7 lands in room 1 with j = 3, at x = ROOM_WIDTH + 10.25 and z =
        // -8, is 1.5 high and is flagged. From the 37th collider of a room on, the grid spots
        // repeat.
        const std::size_t r = k % options_.rooms, j = k / options_.rooms;
        const float x = static_cast<float>(r) * ROOM_WIDTH + 2 + static_cast<float>(j % 6) * 2.75f;
        const float z = -8 + static_cast<float>((j / 6) % 6) * 2.75f;
        const float top = 1 + static_cast<float>(k % 3) * 0.5f;
        const Vec3 lo{x, 0, z}, hi{x + 1, top, z + 1};
        // Every collider has its own model because its box is in level coordinates. The index is
        // cut to 16 bits for the placement, so the main part's model indexes must not pass 65535.
        const std::size_t model = kit_.model(MAIN, {.name = "collider",
                                                    .flags = k % 4 == 3 ? object_flag::EXCLUSION_10 : 0u,
                                                    .box_min = lo,
                                                    .box_max = hi,
                                                    .collision = box(lo, hi, Facing::Outside)})
                                      .entity;
        kit_.place(MAIN, {.kind_word = OBJECT_CEL_KIND, .entity_index = static_cast<std::uint16_t>(model)});
    }
    // Guards.
    const std::uint32_t skins[] = {0x05000036, 0x05000078, 0x0500001E, 0x05000026};
    const std::uint32_t weapons[] = {0, 1, 6, 18, 22};
    for (std::size_t g = 0; g < options_.guards; ++g) {
        const std::uint32_t i = static_cast<std::uint32_t>(g);
        // Guards also go round the rooms, then over 4 columns and 5 rows, which gives 20 different
        // spots per room before they repeat.
        const std::size_t r = g % options_.rooms, j = g / options_.rooms;
        const Vec3 at{static_cast<float>(r) * ROOM_WIDTH + 4 + static_cast<float>(j % 4) * 3.5f, 0.2f,
                      6 - static_cast<float>((j / 4) % 5) * 3};
        // The lists have different lengths, so skin and weapon pairs repeat only after 20 guards.
        // Guard 5 gets skins[1], weapons[0], 0x105 in tag 3, 12 in tag 8, 5 in tag 14 and 1 in tag
        // 21. Tags 14 and 21 never match within one guard, being 3 apart modulo 7.
        std::vector<PlacementParam> params{{15, i % 3},    {17, 0x10001}, {20, 0x20002},         {0, skins[i % 4]},
                                           {3, 0x100 + i}, {5, 100},      {8, i % 2 ? 12u : 0u}, {9, weapons[i % 5]},
                                           {10, i},        {14, i % 7},   {21, (i + 3) % 7}};
        // The second argument runs from 0 to 1.75 in steps of 0.25 and starts over every eight
        // guards.
        guards_.push_back(kit_.guard(at, 0.25f * static_cast<float>(g % 8), std::move(params)));
    }
    // Gun turrets and destructibles.
    for (std::size_t t = 0; t < options_.turrets; ++t) {
        const std::size_t r = t % options_.rooms;
        turrets_.push_back(kit_.place(MAIN, {.kind_word = TURRET_KIND,
                                             .position = {static_cast<float>(r) * ROOM_WIDTH + 15, 0,
                                                          -6 + static_cast<float>(t / options_.rooms) * 2},
                                             .angles = {0, 0.5f * static_cast<float>(t), 0},
                                             .entity_id = TURRET_MODEL}));
    }
    for (std::size_t k = 0; k < options_.destructibles; ++k) {
        // Starts one room further on than the turrets do, so in a level with several rooms the
        // first destructible is in the second room.
        const std::size_t r = (k + 1) % options_.rooms;
        destructibles_.push_back(kit_.place(
            MAIN,
            {.kind_word = DESTRUCTIBLE_KIND,
             .position = {static_cast<float>(r) * ROOM_WIDTH + 10, 0, 8 - static_cast<float>(k / options_.rooms) * 2},
             .entity_id = DESTRUCTIBLE_MODEL,
             .params = {{3, 50 + 10 * static_cast<std::uint32_t>(k)}, {5, 200}}}));
    }
    if (options_.player_start) {
        const std::size_t marker = kit_.model(MAIN, {.name = "Player1"}).entity;
        // The position and the 0.5 turn are repeated by hand in sim_inputs(); change both
        // together.
        kit_.place(MAIN, {.kind_word = 0x01,
                          .position = {6, 1.5f, -4},
                          .angles = {0, 0.5f, 0},
                          .entity_index = static_cast<std::uint16_t>(marker)});
    }
    // Textures: one without a name first, then the three named ones.
    auto texture = [&](std::uint32_t id, std::uint32_t width, std::uint32_t height, std::uint8_t frames,
                       std::uint8_t rate, bool eight_bit) {
        TextureSpec t;
        t.eight_bit = eight_bit;
        t.width = width;
        t.height = height;
        t.frames = frames;
        t.rate = rate;
        t.id = id;
        kit_.texture(MAIN, t);
    };
    texture(0x3000001, 2, 2, 1, 0, false);
    texture(LOCK_TEXTURE_A, 4, 4, 1, 0, false);
    // The only texture here with two frames and a rate, while LOCK_TEXTURE_B is the only eight-bit
    // one.
    texture(SPECIAL_TEXTURE, 8, 4, 2, 25, false);
    texture(LOCK_TEXTURE_B, 4, 2, 1, 0, true);

    // Comes after the last model, placement, portal and texture, because every query below reads
    // level_ and not the kit that built it.
    level_ = kit_.level();

    // Cel numbers of the rooms and colliders: the props part's cel comes first.
    for (std::size_t r = 0; r < options_.rooms; ++r) room_cels_.push_back(1 + r);
    for (std::size_t k = 0; k < options_.colliders; ++k) collider_cels_.push_back(1 + options_.rooms + k);

    // Animations: three sequences on one skeleton, and the special scripts.
    kit::AnimKit anim;
    const kit::SkeletonDesc body = kit::character_skeleton(SKELETON);
    anim.skeleton(body);
    // The frame counts differ so that the sequences can be told apart: 0x31 gets 5, 0x32 gets 6
    // and 0x40 gets 4. The channel count is taken from the skeleton they are made for.
    for (const std::uint32_t n : {0x31u, 0x32u, 0x40u})
        anim.sequence({.number = n,
                       .frame_count = static_cast<std::uint16_t>(4 + n % 8),
                       .skeleton = SKELETON,
                       .channels = kit::channel_count(body)});
    anim.script({.id = SCRIPT_FIRST, .length = 8, .steps = {kit::sequence_step(1, 8, 0x31)}});
    // The first step names sequence 0x77, which is not among the three added above; the second
    // names 0x32, which is.
    anim.script(
        {.id = SCRIPT_SECOND, .length = 8, .steps = {kit::sequence_step(1, 4, 0x77), kit::sequence_step(1, 8, 0x32)}});
    anim.script({.id = SCRIPT_FLAGGED, .length = 8, .flag = true, .steps = {kit::sequence_step(1, 8, 0x31)}});
    skeletons_ = anim.skeletons();
    // Groups the sequences by skeleton. The index two lines down is built from these banks, so
    // they must be full by then.
    for (const auto& [id, block] : anim.sequences()) banks_[block.skeleton].push_back(block);
    scripts_ = anim.scripts();
    anim_index_ = sim::build_anim_index(banks_);
}

// Counts every part, so the two placements of the props part are included.
std::size_t LevelSceneKit::placement_count() const {
    std::size_t n = 0;
    for (const LevelPart& p : level_.parts) n += p.placements.size();
    return n;
}

// Works in two passes: first a cell for every cel placement of every part, then the portals, which
// can only be linked once all cells have their numbers. Cells are numbered in the order the
// placements are met.
world::CelGraph LevelSceneKit::cel_graph() const {
    world::CelGraph g;
    const std::optional<std::size_t> primary = level_.primary_part();
    std::map<std::uint16_t, std::uint64_t> by_model_index;
    for (std::size_t part = 0; part < level_.parts.size(); ++part) {
        for (const Placement& p : level_.parts[part].placements) {
            const bool in_primary = primary && part == *primary;
            // Bit 0x8000 marks a cel. Other placements of the primary part still add an empty
            // entry, which keeps placement_cells in step with that part's placement list: entry n
            // belongs to placement n.
            if ((p.kind_word & 0x8000) == 0) {
                if (in_primary) g.placement_cells.push_back(std::nullopt);
                continue;
            }
            world::CelGraphCell cell;
            cell.flags = cel_kind_code(p.kind_word);
            const LevelEntity* model = placement_model(level_, part, p);
            // A cel without a model keeps the default extents but still takes a number, so the
            // cells after it are not shifted.
            if (model) {
                // Every kit cel stands unturned: the placed box is the model's box moved.
                const Vec3 lo{model->box_min.x + p.position.x, model->box_min.y + p.position.y,
                              model->box_min.z + p.position.z};
                const Vec3 hi{model->box_max.x + p.position.x, model->box_max.y + p.position.y,
                              model->box_max.z + p.position.z};
                // Centre and radius describe the moved box, while box_min and box_max stay in the
                // model's own coordinates. The crate cel, from (2, 0, 2) to (3, 1, 3), has its
                // centre at (2.5, 0.5, 2.5) and a radius of about 0.87.
                cell.centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
                const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
                cell.radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
                cell.box_min = model->box_min;
                cell.box_max = model->box_max;
            }
            // Read before the push, so it is the number of the cell about to be added. The empty
            // list added along with the cell keeps attached_cells the same length as cells.
            const std::uint64_t index = g.cells.size();
            g.cells.push_back(cell);
            g.attached_cells.emplace_back();
            if (in_primary) {
                g.placement_cells.push_back(static_cast<std::uint32_t>(index));
                const std::uint32_t kind = p.kind_word & 0xFFFF;
                // The same test as in zones(), in the same order, so entry n here is the cell of
                // zone n as long as MAIN is the primary part.
                if (model && (kind == 0xC023 || kind == 0xC047)) g.zone_cells.push_back(index);
            }
            // The key is the bare model index without its part, so two parts that both placed cels
            // by index would overwrite each other's entries.
            if (p.entity_id == -1) by_model_index[p.entity_index] = index;
        }
    }
    for (const LevelPart& part : level_.parts)
        for (const Portal& record : part.portals) {
            const auto a = by_model_index.find(record.cel_a), b = by_model_index.find(record.cel_b);
            if (a == by_model_index.end() || b == by_model_index.end()) {
                // A record with an unknown side is counted and dropped, so g.portals can be
                // shorter than the level's portal lists and its numbering may differ from theirs.
                ++g.unresolved_portals;
                continue;
            }
            world::CelGraphPortal p;
            p.corners = record.corners;
            p.cell_a = a->second;
            p.cell_b = b->second;
            // The kit's openings stand across x: the plane is exact.
            const Vec3 e1{record.corners[1].x - record.corners[0].x, record.corners[1].y - record.corners[0].y,
                          record.corners[1].z - record.corners[0].z};
            const Vec3 e2{record.corners[2].x - record.corners[1].x, record.corners[2].y - record.corners[1].y,
                          record.corners[2].z - record.corners[1].z};
            // The x component of the cross product of two edges, of which only the sign is used.
            // For a kit opening e1 is (0, 3, 0) and e2 is (0, 0, -2), so nx is -6, the normal is
            // (-1, 0, 0) and the plane's last term is +x. Points in the lower room then come out
            // positive. Turning the corner order round would flip the side.
            const float nx = e1.y * e2.z - e1.z * e2.y;
            const float normal_x = nx < 0 ? -1.0f : 1.0f;
            p.plane = {normal_x, 0, 0, -(normal_x * record.corners[0].x)};
            g.portals.push_back(p);
        }
    // One blank entry per portal that was kept, so portals and portal_doors share an index.
    g.portal_doors.assign(g.portals.size(), world::PortalDoor{});
    return g;
}

// Yields one zone per room placement of the main part, in placement order. A placement whose model
// cannot be found is passed over without leaving a gap.
std::vector<world::CelZone> LevelSceneKit::zones() const {
    std::vector<world::CelZone> out;
    const LevelPart& part = level_.parts[MAIN];
    for (const Placement& p : part.placements) {
        const std::uint32_t kind = p.kind_word & 0xFFFF;
        if (kind != 0xC023 && kind != 0xC047) continue;
        const LevelEntity* model = placement_model(level_, MAIN, p);
        if (!model) continue;
        world::CelZone z;
        z.box_min = model->box_min;
        z.box_max = model->box_max;
        // Keeps only the low byte of a tag's value, so 0x1C8 would count as 200.
        auto low = [&](std::uint32_t tag) { return static_cast<std::uint8_t>(p.param(tag) & 0xFF); };
        z.colour_a = {low(0), low(1), low(2)};
        // Black means that no colour was given and becomes a dark grey. This must come before
        // colour_b is set, since both kinds below can copy colour_a into it.
        if (z.colour_a == std::array<std::uint8_t, 3>{}) z.colour_a = {60, 60, 60};
        if (kind == 0xC023) {
            // This kind takes its top from the model's box and has no second colour or sound of
            // its own: the sound is the bit pattern 0x9898, which reads as -26472 in a signed
            // 16-bit field.
            z.top = model->box_max.y;
            z.colour_b = z.colour_a;
            z.sound = std::bit_cast<std::int16_t>(std::uint16_t{0x9898});
        } else {
            // This kind has a fixed top and reads its second colour, sound and channel from tags 5
            // to 9. A second colour of all zeros falls back to the first.
            z.top = -500.0f;
            z.colour_b = {low(6), low(7), low(8)};
            if (z.colour_b == std::array<std::uint8_t, 3>{}) z.colour_b = z.colour_a;
            z.sound = static_cast<std::int16_t>(p.param(9) & 0xFFFF);
            z.channel = low(5);
        }
        z.area = low(4);
        // Any value other than zero in the tag becomes exactly 1.
        z.sound_flag = p.param(3) != 0 ? 1 : 0;
        out.push_back(z);
    }
    return out;
}

sim::SceneBuildTables LevelSceneKit::tables(const TablesOptions& options) const {
    // The executable's part goes through the load's own mapping.
    sim::ExeTables exe_tables;
    // With the option off the field keeps its default, so the mapping below is run without guard
    // types.
    if (options.guard_bits) exe_tables.guard_types = guard_types();
    // The match animation sets' words, laid out as the block bytes 0, 7, 14, … (mod 256).
    MpAnimTable anims{};
    std::uint32_t byte = 0;
    // The counter runs on across words and entries, and the first byte goes into the lowest bits:
    // the first word is 0x150E0700 and the second 0x312A231C. The bytes are merged with |=, so the
    // table has to start out zeroed.
    for (MpAnimEntry& entry : anims)
        for (std::uint32_t& word : entry)
            for (int b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(7 * byte++)) << (8 * b);
    exe_tables.mp_anims = anims;
    std::optional<WeaponTable> weapons;
    if (options.weapons) {
        kit::ExeKit exe;
        // Of the weapons dealt to the guards, 1, 6 and 18 get a clip size here, while 0 and 22 are
        // left as the kit makes them.
        exe.weapons.weapon(1).clip_size(8);
        exe.weapons.weapon(6).clip_size(30);
        exe.weapons.weapon(18).clip_size(12);
        exe.weapons.weapon(51).real_0c(7.5f);
        weapons = exe.weapon_table();
    }
    // Both arguments are moved from, so exe_tables and weapons must not be read after this call.
    // The fields set below overwrite whatever the mapping put there.
    sim::SceneBuildTables t =
        sim::exe_scene_tables(std::move(exe_tables), options.level_id, 0x15, {.seed = options.seed}, std::move(weapons));
    // What the executable does not hold.
    if (options.guard_lists) {
        sim::GuardLists lists;
        // Seeds 0 to 2 fill the first list and 9 and 10 the second, so no entry occurs in both and
        // a mix-up of the lists shows.
        for (std::uint8_t k = 0; k < 3; ++k) lists.first.push_back(guard_list_entry(k));
        for (std::uint8_t k = 0; k < 2; ++k) lists.second.push_back(guard_list_entry(static_cast<std::uint8_t>(9 + k)));
        t.guard_lists = std::move(lists);
    } else {
        t.guard_lists.reset();
    }
    t.anim_scripts = scripts_;
    // Counts down from 255, the reverse of a plain index, and starts again at 255 after 256 bytes.
    for (std::size_t k = 0; k < t.extra_table.size(); ++k) t.extra_table[k] = static_cast<std::uint8_t>(255 - k);
    t.eight_byte_values = std::vector<std::array<std::uint8_t, 8>>{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 8, 7, 6, 5, 4, 3, 2}};
    t.word_values = std::vector<std::uint32_t>{0x11, 0x2222, 0x333333};
    return t;
}

mp::MatchStart LevelSceneKit::match(std::uint32_t weapon_set, std::uint32_t gun_turrets, std::uint32_t destructibles,
                                    std::uint32_t seed) {
    mp::MatchStart m;
    m.weapon_set = weapon_set;
    m.gun_turrets = gun_turrets;
    m.destructibles = destructibles;
    m.match_seed = seed;
    // player_total has to stay the sum of humans and bots.
    m.humans = 2;
    m.bots = 2;
    m.player_total = 4;
    m.arena = LEVEL_ID;
    return m;
}

// The result holds pointers to the kit's level, skeletons and animation index and to the graph,
// marks, tables and match passed in, so all of these must outlive it. A null match is handed on as
// it is.
sim::SimInputs LevelSceneKit::sim_inputs(world::CelGraph& graph, const sim::SceneBuildTables& tables,
                                         sim::StageMarks& marks, const mp::MatchStart* match,
                                         std::uint32_t difficulty) const {
    sim::SimInputs in;
    in.cels = zones();
    in.level = &level_;
    in.cel_graph = &graph;
    in.marks = &marks;
    in.anim_ids = sim::build_anim_table(banks_);
    in.skeletons = &skeletons_;
    in.difficulty = difficulty;
    // The characters: the first guards' bodies, a body without a placement
    // and one whose placement is a room (no guard).
    const std::size_t guard_bodies = std::min<std::size_t>(guards_.size(), 4);
    for (std::size_t g = 0; g < guard_bodies; ++g) {
        in.body_sources.push_back({1, guards_[g]});
        in.character_states.push_back(guards_[g]);
        // Guard 2 gets 0x06000102 paired with 2, so each script entry can be traced back to its
        // character.
        in.characters.push_back({sim::CharacterScript{0x06000100 + static_cast<std::uint32_t>(g), g}, SKELETON});
    }
    in.body_sources.push_back({0, 0});
    in.character_states.push_back(std::nullopt);
    in.characters.push_back({std::nullopt, SKELETON});
    in.body_sources.push_back({1, rooms_.front()});
    in.character_states.push_back(rooms_.front());
    in.characters.push_back({std::nullopt, 0});
    in.anim_index = &anim_index_;
    // Set whether or not the level was given its own player marker.
    in.player_start = sim::PlayerStartPoint{{6, 1.5f, -4}, 0.5f};
    in.tables = &tables;
    in.match_settings = match;
    in.parked_skins.push_back({0x05000036, {0, 2}});
    return in;
}

sim::TableCopies LevelSceneKit::table_copies(const sim::SceneBuildTables& tables) {
    sim::TableCopies c;
    c.tables = &tables;
    // Guard bits and weapons are copied together or not at all: tables with only one of them give
    // neither copy. The pointer to the tables is set in every case, so they must outlive the
    // result.
    if (tables.guard_bits && tables.weapons) {
        c.guard_bits = tables.guard_bits;
        c.weapons = tables.weapons;
    }
    return c;
}

// Adds each section as its name followed by its value, the same fold as in scene_hash(), so a
// value that moves from one section to another still changes the result.
void hash_sim(StateHash& h, const sim::Sim& sim) {
    Sections s;
    sim_sections(s, sim);
    for (const auto& [name, section] : s.list) h.add_text(name).add(section.value());
}

std::uint64_t sim_hash(const sim::Sim& sim) {
    StateHash h;
    hash_sim(h, sim);
    return h.value();
}

void hash_cel_graph(StateHash& h, const world::CelGraph& graph) { hash_cel_graph_into(h, graph); }

std::uint64_t scene_hash(const scene::Scene& scene) {
    Sections s;
    scene_sections(s, scene);
    StateHash h;
    for (const auto& [name, section] : s.list) h.add_text(name).add(section.value());
    return h.value();
}

// Lists the sections that differ in the first scene's order, then those found only in the second
// in alphabetical order. If only the second scene has a simulation, the result holds "sim" and one
// "only in the second scene" line for every section with the "sim." prefix. An empty result means
// that all sections agree.
std::vector<std::string> scene_differences(const scene::Scene& a, const scene::Scene& b) {
    Sections sa, sb;
    scene_sections(sa, a);
    scene_sections(sb, b);
    std::vector<std::string> out;
    std::map<std::string, std::uint64_t> second;
    for (const auto& [name, section] : sb.list) second[name] = section.value();
    for (const auto& [name, section] : sa.list) {
        const auto found = second.find(name);
        if (found == second.end())
            out.push_back(name + ": only in the first scene");
        else if (found->second != section.value())
            out.push_back(name);
        // Matched names are removed so that what is left in the map exists only in the second
        // scene. The erase must come last, as it invalidates the iterator that the comparison
        // above reads.
        if (found != second.end()) second.erase(found);
    }
    for (const auto& [name, value] : second) out.push_back(name + ": only in the second scene");
    return out;
}

void add_skin(Level& level, std::uint32_t skin, std::vector<std::optional<std::uint32_t>> part_ids) {
    // Creates the skin if the id is new. For a known id it replaces the part list and leaves the
    // skin's other fields alone.
    level.skins[skin].part_refs = std::move(part_ids);
}

void give_geometry(Level& level, EntityRef model) {
    GfxPacket packet;
    // One batch with a single default vertex: enough for the model to count as having a packet,
    // but too little for a triangle.
    packet.batches.emplace_back().vertices.emplace_back();
    // Uses at(), so a reference to a part or model that does not exist throws instead of writing
    // out of bounds. The packet is appended, so a second call gives the model two.
    level.parts.at(model.part).entities.at(model.entity).graphics.packets.push_back(std::move(packet));
}

}  // namespace gw::test
