/*
 * Builds a complete Sim for one level, or returns nothing when a required input is missing or the
 * collision world fails to build. Sim::create works in dependency order: collision world and cel
 * filing, navigation, guards, level objects, links between those, and finally the tables. The
 * helpers above it pack cels, number colliders and place pick-ups for single steps of that
 * sequence. World and navigation stay locals that the later steps point into, and move into the
 * Sim only at the end. The caller's cel graph is worked on in place, while the level and the
 * tables are only read.
 */
#include "game/sim/create.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <utility>

#include <fmt/core.h>

#include "core/rng.hpp"
#include "formats/level/levelbin.hpp"
#include "game/ai/cover_point.hpp"
#include "game/ai/setup/guard_creation.hpp"
#include "game/anim/model_id_map.hpp"
#include "game/mp/equipment.hpp"
#include "game/nav/ai_points.hpp"
#include "game/nav/ai_volumes.hpp"
#include "game/nav/graph.hpp"
#include "game/objects/level_objects.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/script/triggers.hpp"
#include "game/sim/level_pickups.hpp"
#include "game/sim/placement_links.hpp"
#include "game/tick/spawners.hpp"
#include "game/world/body.hpp"

namespace gw::sim {
namespace {

constexpr std::uint32_t NO_DYNAMIC_COLLIDER = 0x10;  // model flag: the object is filed under no cel
// A bit position, not a mask like the constant above, so world_cells shifts by it: flags of
// 0x00040000 give 1.
constexpr std::uint32_t CELL_LOCATE_BIT = 18;

// The weapon record every level starts the player with: weapon 2, a clip of
// 7 and 41 spare rounds.
constexpr std::uint8_t START_WEAPON = 2;
constexpr std::uint32_t START_CLIP = 7, START_RESERVE = 41;

// The timeline is optional; a null pointer simply records nothing.
void mark(StageMarks* marks, std::string_view label) {
    if (marks != nullptr) marks->mark(label);
}

// The difficulty the guard state keeps: 0 counts as 1, above 4 as 4.
std::uint32_t kept_difficulty(std::uint32_t d) { return d == 0 ? 1 : std::min(d, 4u); }

// Boxes and locate bits are appended in step, one per graph cell, so an index into either list is
// the graph's own cell number.
world::WorldCellInput world_cells(const world::CelGraph& graph) {
    world::WorldCellInput in;
    in.cell_boxes.reserve(graph.cells.size());
    in.cell_locate.reserve(graph.cells.size());
    for (const world::CelGraphCell& c : graph.cells) {
        in.cell_boxes.push_back({c.box_min, c.box_max});
        in.cell_locate.push_back(static_cast<std::uint8_t>((c.flags >> CELL_LOCATE_BIT) & 1u));
    }
    in.portals = build_world_portals(graph.portals);
    return in;
}

// Stores the low byte first whatever the host's byte order: 0x1234 at 6 puts 0x34 in byte 6 and
// 0x12 in byte 7. The caller must leave room for the second byte.
void put_u16(player::CelRecord& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(player::CelRecord& r, std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) r[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The pick-ups that the level places and that its scripts carry, appended to
// the guards' pick-up list, with the table from each carried pick-up's
// (script key, stream) to its place in that list. The scene build draws the
// same list from the same walk.
void place_level_items(Sim& sim, const SimInputs& inputs, const SceneBuildTables& tables,
                       const std::optional<WeaponTable>& weapons) {
    // Stands in for an absent weapon table. Being a const lvalue like *weapons, it lets the choice
    // below yield a reference, so neither table is copied.
    static const WeaponTable NO_TABLE{};
    const anim::ModelIdMap id_map = anim::build_model_id_map(*inputs.level);
    std::optional<ai::ItemKindWeapons> match_weapons;
    if (inputs.match_settings != nullptr) match_weapons = mp::mp_weapon_set(*inputs.match_settings);
    LevelPickups items = collect_level_pickups(*inputs.level, match_weapons, weapons ? *weapons : NO_TABLE, id_map,
                                               tables.level_id, mission_bonus_bit(&tables));
    // Positions in the collected list count from its own start, so the size before the append is
    // the offset. With 12 guard pick-ups already there, position 3 becomes 15. Reading the size
    // after the insert would shift every entry too far.
    const std::uint64_t before = sim.drones.pickups.size();
    for (auto& [key, position] : items.positions) sim.object_pickups[key] = position + before;
    sim.drones.pickups.insert(sim.drones.pickups.end(), std::make_move_iterator(items.pickups.begin()),
                              std::make_move_iterator(items.pickups.end()));
}

}  // namespace

std::vector<world::CellMapping> collider_cel_numbers(const Level& level, std::size_t primary) {
    std::vector<world::CellMapping> out;
    std::uint32_t running = 0;
    for (std::size_t p = 0; p < level.parts.size(); ++p) {
        for (const Placement& placement : level.parts[p].placements) {
            if ((placement.kind_word & world::CEL_PLACEMENT) == 0) continue;
            // The number is used up before any of the skips below, so placements of other parts
            // and rejected ones still count. If part 0 has 5 cel placements and part 1 is the
            // primary one, the first cel placement of part 1 is number 5.
            const std::uint32_t number = running++;
            if (p != primary) continue;
            const std::optional<EntityRef> ref = level.entity_of_placement(p, placement);
            if (!ref) continue;
            const LevelEntity& model = level.parts[ref->part].entities[ref->entity];
            // The world numbers only the objects of its static mesh; skipping
            // the others keeps entry k on the world's object k.
            if (!model.collision || (model.flags & (world::OBJECT_NOT_STATIC | world::OBJECT_SECOND_MESH)) != 0)
                continue;
            // A model with flag 0x10 still gets an entry, marked as not present; dropping it would
            // move all later entries off their world objects.
            out.push_back({(model.flags & NO_DYNAMIC_COLLIDER) == 0, number});
        }
    }
    return out;
}

std::vector<world::CellMapping> collider_rooms(const world::CelGraph& graph,
                                               std::span<const world::CellMapping> numbers) {
    // The last cel whose contained list holds each cel: one pass, later lists
    // overwriting earlier ones.
    const std::size_t cell_count = graph.cells.size();
    // Optional rather than a plain number, because cel 0 can itself be a room and must differ from
    // "held by no cel".
    std::vector<std::optional<std::uint32_t>> room(cell_count);
    // A cel held by the lists of cels 2 and 5 ends up with 5. Held numbers outside the graph are
    // passed over instead of indexing past the table.
    for (std::size_t c = 0; c < graph.attached_cells.size(); ++c)
        for (const std::uint32_t held : graph.attached_cells[c])
            if (held < cell_count) room[held] = static_cast<std::uint32_t>(c);

    std::vector<world::CellMapping> out;
    out.reserve(numbers.size());
    for (const world::CellMapping& n : numbers) {
        // Absent or out-of-range numbers yield an empty mapping instead of being skipped, so the
        // result stays index for index with the input. The range test also guards the lookup of
        // the cell's kind below.
        if (!n.present || n.cell >= cell_count) {
            out.push_back({});
            continue;
        }
        // The kind is tested before the containment table, so a room cel that another cel's list
        // holds still remains its own room.
        const std::uint32_t kind = graph.cells[n.cell].kind();
        if (kind == world::CELL_KIND_C023 || kind == world::CELL_KIND_C047)
            out.push_back(n);
        else
            out.push_back({room[n.cell].has_value(), room[n.cell].value_or(0)});
    }
    return out;
}

// A zero option empties its list. Otherwise the turrets stay and get their variants from the
// weapon set and the match's own seed, not from the level's generator.
void apply_match_options(objects::Props& props, const mp::MatchStart& settings) {
    if (settings.gun_turrets == 0) {
        props.gun_cases.clear();
    } else {
        mp::assign_slot_variants(props.gun_cases, settings.weapon_set, settings.match_seed);
    }
    if (settings.destructibles == 0) props.props.clear();
}

// Clearing first makes a repeated call replace the old cels rather than add to them. Box k and
// record k come from the same zone k.
void fill_player_cels(player::PlayerState& player, std::span<const world::CelZone> zones) {
    player.cel_boxes.clear();
    player.cel_records.clear();
    player.cel_boxes.reserve(zones.size());
    player.cel_records.reserve(zones.size());
    for (const world::CelZone& z : zones) {
        player.cel_boxes.push_back({z.box_min, z.box_max, z.area});
        player.cel_records.push_back(cel_record_of(z));
    }
}

// The colours start at bytes 0 and 3, the sound fills 6 and 7, three single bytes follow at 8 to
// 10, and the top takes 12 to 15. Nothing is written to byte 11, which keeps the zero of the
// initialiser.
player::CelRecord cel_record_of(const world::CelZone& z) {
    player::CelRecord r{};
    std::copy(z.colour_a.begin(), z.colour_a.end(), r.begin());
    std::copy(z.colour_b.begin(), z.colour_b.end(), r.begin() + 3);
    put_u16(r, 6, static_cast<std::uint16_t>(z.sound));
    r[8] = z.channel;
    r[9] = z.area;
    r[10] = z.sound_flag;
    // The bit pattern is stored, not a converted number: the pattern 0x3F800000 becomes the bytes
    // 00 00 80 3F.
    put_u32(r, 12, std::bit_cast<std::uint32_t>(z.top));
    return r;
}

std::map<std::uint64_t, std::uint8_t> extend_sim_map(const Level& level) {
    std::map<std::uint64_t, std::uint8_t> out;
    for (std::size_t p = 0; p < level.parts.size(); ++p) out.emplace(p, level.parts[p].kind);
    return out;
}

std::optional<Sim> Sim::create(SimInputs inputs, TableCopies copies) {
    if (inputs.level == nullptr || inputs.cel_graph == nullptr) return std::nullopt;
    const Level& level = *inputs.level;
    world::CelGraph& graph = *inputs.cel_graph;
    // The inputs' tables win over the pointer in the copies. Both may be null for now: the level
    // id then falls back to 0, and creation gives up further down, once the tables are needed.
    const SceneBuildTables* tables = inputs.tables != nullptr ? inputs.tables : copies.tables;
    const std::uint32_t level_id = tables != nullptr ? tables->level_id : 0;
    // An input of 0 gives 1 and 7 gives 4. Guard creation, the group table and the placement links
    // use this value, while set_difficulty is handed the input as it came.
    const std::uint32_t difficulty = kept_difficulty(inputs.difficulty);

    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary || *primary >= level.parts.size()) return std::nullopt;
    const LevelPart& main = level.parts[*primary];

    // The collision world with the cel graph's boxes and portals. A level
    // the world cannot be built from gets no simulation.
    const InstanceList instances = level.queries(true);
    auto built = world::World::build(level, instances.instances, world_cells(graph));
    if (!built) {
        fmt::print(stderr, "sim: no simulation: the collision world did not build: {}\n", built.error().message());
        return std::nullopt;
    }
    // The World stays at one heap address when this pointer is moved into the Sim, so pointers
    // taken through world.get() in between remain valid.
    std::unique_ptr<world::World> world = std::move(*built);

    // The dynamic colliders by their own cel, the object cels filed under
    // their rooms, then the colliders by room.
    const std::vector<world::CellMapping> numbers = collider_cel_numbers(level, *primary);
    world->group_nodes_by_cell(numbers);
    fill_contained_cels(graph, world.get());
    // Has to follow the filling of the contained lists, since collider_rooms reads them to find
    // each object's room.
    world->group_nodes_by_cell(collider_rooms(graph, numbers));
    mark(inputs.marks, "b9a collision world + scope");

    Navigation navigation;
    const std::span<const AiPath> ai_paths =
        main.ai_paths ? std::span<const AiPath>(*main.ai_paths) : std::span<const AiPath>{};
    // The graph comes first because the cover points and the AI points are both worked out against
    // it.
    navigation.graph = nav::build_nav_graph(ai_paths, *world, level_id);
    // The cover points stand unplaced in the network until its search exists.
    navigation.cover = ai::collect_cover_points(level, &navigation.graph, world.get(), {});
    navigation.points = nav::build_ai_points(main.placements, navigation.graph, *world);

    // Past this test the tables and their guard lists are known to exist, so the code below
    // dereferences them without checking again.
    if (tables == nullptr || !tables->guard_lists) return std::nullopt;
    GuardLists guard_lists = *tables->guard_lists;
    navigation.volumes = nav::build_ai_volumes(level, level_id);

    Sim sim;
    sim.id_map = anim::build_model_id_map(level);
    sim.part_kinds = extend_sim_map(level);

    // The same generator goes to create_drones and afterwards to Drones::create; both have to stay
    // on this one object, in that order.
    Rng rng = Rng::for_level(tables->seed);

    // The guards, drawn from the level's generator.
    const std::optional<DroneTypes>& guard_bits = copies.guard_bits ? copies.guard_bits : tables->guard_bits;
    // Bound by reference to whichever table is chosen, the scene build's copy before the tables'
    // own, so nothing is copied here.
    const std::optional<WeaponTable>& weapons = copies.weapons ? copies.weapons : tables->weapons;
    std::vector<ai::DroneTypeRow> type_rows =
        guard_bits ? ai::drone_type_rows(*guard_bits) : std::vector<ai::DroneTypeRow>{};
    std::vector<objects::Drone> guards;
    objects::DynamicLights lights;
    {
        // These references point at locals that are moved into the Sim later, so they are confined
        // to this block. Absent tables are passed as null pointers.
        ai::TickRefs refs;
        refs.world = world.get();
        refs.weapons = weapons ? &*weapons : nullptr;
        refs.nav = &navigation.graph;
        refs.drone_types = guard_bits ? &*guard_bits : nullptr;
        refs.drone_type_rows = &type_rows;
        refs.anim_tables = tables->anim_tables ? &*tables->anim_tables : nullptr;
        refs.tuning = &tables->tuning;
        refs.cover_points = &navigation.cover;
        refs.ai_points = &navigation.points;
        refs.ai_volumes = &navigation.volumes;
        refs.level_id = level_id;
        refs.difficulty = difficulty;
        guards = ai::create_drones(refs, level, rng, lights);
    }
    // Must read the guard list before it is moved into sim.drones below.
    sim.character_guards = map_bodies_to_guards(inputs.body_sources, guard_table(guards));
    sim.character_lights.assign(sim.character_guards.size(), {255, 255, 255});

    sim.character_entries.assign(inputs.characters.size(), CharacterEntry{});
    // Scripts and skeletons gain one element per character, absent scripts included, so index k
    // means the same character in both and in character_entries.
    sim.character_scripts.reserve(inputs.characters.size());
    sim.character_skeletons.reserve(inputs.characters.size());
    for (const CharacterSource& c : inputs.characters) {
        sim.character_scripts.push_back(c.script);
        sim.character_skeletons.push_back({true, c.skeleton});
    }
    if (inputs.anim_index != nullptr) sim.anim_index = *inputs.anim_index;

    const PlayerStartPoint start = inputs.player_start.value_or(PlayerStartPoint{});
    sim.local_slot.place(world::Body::spawn(*world, start.position, start.heading));

    // This assignment replaces the whole object, so the lights, guard classes, table lists,
    // difficulty and level id can only be set after it.
    sim.drones = ai::Drones::create(std::move(guards), rng);
    sim.drones.dynamic_lights = std::move(lights);
    sim.drones.tail.guard_classes = ai::guard_group_table(difficulty, level, guard_group_states(main.placements));
    if (tables->eight_byte_values && tables->word_values)
        sim.drones.set_table_lists(*tables->eight_byte_values, *tables->word_values);
    sim.drones.set_difficulty(inputs.difficulty);
    sim.drones.level_id = level_id;
    {
        objects::LevelObjectConstructors constructors;
        constructors.build_triggers = script::build_triggers;
        ai::install_spawners(constructors, sim.drones);
        objects::build_level_objects(sim.drones, level, level_id, world.get(), constructors);
    }
    // Applied to the props as the level object build left them, and only in a match; otherwise
    // they stay untouched.
    if (inputs.match_settings != nullptr) apply_match_options(sim.drones.props, *inputs.match_settings);
    mark(inputs.marks, "b9b nav/cover/volumes/drone creates");

    // Links and indexes over the level objects.
    link_doors_to_portals(graph, sim.drones.doors.doors);
    sim.placement_links = build_placement_links(level, difficulty, graph, *world, sim.drones.doors.doors);
    sim.trigger_cels = find_trigger_cels(sim.drones.triggers, level, graph, world.get());
    sim.model_extents = build_model_extent_map(level);

    // Reads the animation ids while the inputs still hold them; they are moved into the assets
    // further down.
    sim.special_anims = special_animations(tables->anim_scripts, inputs.anim_ids);
    place_level_items(sim, inputs, *tables, weapons);

    // The copies of the tables and the rest of the assembly.
    sim.guard_lists = std::move(guard_lists);
    // The scene build's copies move in; the tables' own are copied only
    // when it made none.
    sim.weapons = copies.weapons ? std::move(copies.weapons) : tables->weapons;
    // The references weapons and guard_bits may name the very objects emptied by this move and the
    // one above, so nothing from here on may read through them. The pick-ups, which need the
    // weapon table, are placed earlier for that reason.
    sim.guard_bits = copies.guard_bits ? std::move(copies.guard_bits) : tables->guard_bits;
    sim.drone_type_rows = std::move(type_rows);
    sim.player.weapon = player::WeaponState::start(START_WEAPON, START_CLIP, START_RESERVE);
    if (tables->mp_anim_block) {
        sim.mp_anim_present = 1;
        sim.mp_anim_block = *tables->mp_anim_block;
    }
    sim.extra_table = tables->extra_table;
    fill_player_cels(sim.player, inputs.cels);
    sim.parked_skins = std::move(inputs.parked_skins);
    if (inputs.skeletons != nullptr) sim.assets.skeletons = *inputs.skeletons;
    sim.assets.scripts = tables->anim_scripts;
    sim.assets.seqs = std::move(inputs.anim_ids);
    sim.assets.skins = level.skins;
    sim.assets.anim_tables = tables->anim_tables;
    sim.assets.collision_bones = tables->collision_bones;
    // An absent effect table becomes an empty list here, so readers of effect_info need not tell
    // the two apart.
    sim.level_tables = {.tuning = tables->tuning,
                        .sounds = tables->sounds,
                        .surfaces = tables->surfaces,
                        .effect_info = tables->effects.value_or(std::vector<EffectInfo>{}),
                        .casing_models = tables->casing_models,
                        .speech_lines = tables->speech_lines};
    sim.navigation = std::move(navigation);
    sim.world = std::move(world);
    return sim;
}

}  // namespace gw::sim
