/*
 * Fills a `Drones` from a level's placements when the level is built. `build_level_objects` runs
 * numbered steps in a fixed order, because later steps read lists that earlier ones made: guard
 * copies need the marker points, use picks need locks, monitors and props, and whatever adds a
 * character needs the actor list that the cutscene step resets. Objects refer to each other by
 * index, into the placements, the guards or `nis_scripts.actors`, so those lists must not be
 * reordered afterwards. The helpers before it handle one kind of record each, and the box and
 * transform collectors can also be called on their own.
 */
#include "game/objects/level_objects.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "formats/level/placement_tags.hpp"
#include "formats/level/script_ops.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/world/entity_lookup.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_GUARD = 0x0F;
constexpr std::uint8_t KIND_ITEM = 0x27;
constexpr std::uint8_t KIND_ZONE_BOX = 0x32;
constexpr std::uint8_t KIND_DEVICE = 0x38;
constexpr std::uint8_t KIND_SCRIPT_MARKER = 0x39;
constexpr std::uint8_t KIND_CHARACTER = 0xD9;
constexpr std::uint8_t KIND_ZONE = 0xDF;
constexpr std::uint8_t KIND_ENTITY_TRANSFORM = 0xE8;
constexpr std::uint8_t KIND_MARKER = 0xE9;
constexpr std::uint8_t KIND_SPAWNER = 0xF1;

// Script objects and switches name a character model only from this id on.
constexpr std::uint32_t FIRST_CHARACTER_MODEL = 0x6000000;
constexpr std::uint32_t FLAG_SWITCH_OR_ITEM = 8;
constexpr std::uint32_t ENTITY_MOVES = 0x00080000;

constexpr float SEARCHLIGHT_LIGHT_RADIUS = 500.0f;
constexpr std::uint32_t FLAG_SCRIPT_OBJECT = 0x40;
constexpr std::uint32_t FAR_POINT_DEGREE_BITS = 0x3C8EFA36;
constexpr float FAR_POINT_DISTANCE = 1000.0f;

std::uint8_t low8(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFFu); }

void grow_box(ObjectBox& box, const std::array<float, 3>& p) {
    // A NaN compares false both ways and leaves the running value as it is.
    if (p[0] < box.min.x) box.min.x = p[0];
    if (p[1] < box.min.y) box.min.y = p[1];
    if (p[2] < box.min.z) box.min.z = p[2];
    if (p[0] > box.max.x) box.max.x = p[0];
    if (p[1] > box.max.y) box.max.y = p[1];
    if (p[2] > box.max.z) box.max.z = p[2];
}

// Returns a pointer into the level's own entity list, so it is valid only while that list is
// unchanged; null means the id names nothing usable.
const LevelEntity* entity_named(const Level& level, std::uint32_t id) {
    const std::optional<EntityRef> ref = level.resolve(static_cast<std::int32_t>(id));
    // The id map is level data: an entry outside the parts or entities is no entity.
    if (!ref || ref->part >= level.parts.size() || ref->entity >= level.parts[ref->part].entities.size())
        return nullptr;
    return &level.parts[ref->part].entities[ref->entity];
}

void marker_points(Drones& drones, std::span<const Placement> p0) {
    drones.marker_points.clear();
    for (const Placement& p : p0) {
        if (p.kind() != KIND_MARKER) continue;
        const PlacementTags<3> t(p);
        // Tag 0 is cut to its low 16 bits, tag 1 is converted to a float by value, and tag 2 is
        // kept whole.
        drones.marker_points.push_back({p.position, p.angles.y, static_cast<float>(t[1]), t[2], low16(t[0])});
    }
}

// Each guard receives its own copy of both lists, so a later change to `drones.marker_points` does
// not reach the guards. Must run after `marker_points`, or the guards get the previous contents.
void guard_copies(Drones& drones, std::span<const Placement> p0) {
    std::vector<GuardMarker> markers;
    markers.reserve(drones.marker_points.size());
    for (const MarkerPoint& m : drones.marker_points) markers.push_back({m.position, m.tag0, m.heading});
    std::vector<SwitchPoint> switches;
    for (const Placement& p : p0)
        if (p.kind() == KIND_SWITCH) switches.push_back({p.position, low8(p.param(0))});
    for (Drone& guard : drones.guards) {
        guard.marker_points = markers;
        guard.switch_points = switches;
    }
}

void switch_slots(Drones& drones) {
    // Slots outside 1 to 4 are ignored. When two switches name the same slot, the later one in the
    // list wins.
    for (const UseSwitch& s : drones.use_objects.switches)
        if (s.slot >= 1 && s.slot <= 4) drones.switch_slots[s.slot].channel = s.channel;
    // A switch with a nonzero rest value puts it on its channel at once, stamped with the current
    // frame. Channel 0 means no channel and is left alone.
    for (const UseSwitch& s : drones.use_objects.switches)
        if (s.channel != 0 && s.rest_value != 0) drones.channels.set(s.channel, s.rest_value, drones.frame_counter);
}

void searchlight_lights(Drones& drones) {
    const std::vector<Searchlight>& lights = drones.searchlights.lights;
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const Searchlight& s = lights[i];
        if (s.role != SEARCHLIGHT_SPOT) continue;
        DynamicLight l;
        // The owner is the index in the full searchlight list, not a count of the spots: with
        // spots at 0 and 2, the second light has owner 2.
        l.owner = static_cast<std::uint32_t>(i);
        l.position = s.position;
        l.radius = SEARCHLIGHT_LIGHT_RADIUS;
        l.intensity = 1.0f;
        l.flicker = s.light_option.value_or(0);
        l.on = 1;
        l.colour = {255, 255, 255};
        l.kind = LIGHT_SEARCHLIGHT;
        drones.dynamic_lights.lights.push_back(l);
    }
}

void entity_transforms(Drones& drones, const Level& level, std::size_t primary, std::span<const Placement> p) {
    drones.entity_transforms = collect_kind_e8_objects(level, primary, p);
}

void cutscene_player(Drones& drones, const Level& level, std::span<const Placement> p,
                     const LevelObjectConstructors& c) {
    // Replacing the whole object also empties the actor list, so this must come before every step
    // that appends actors or stores an index into it.
    drones.nis_scripts = NisScripts{};
    // The scripts are cloned even when there is no character constructor, since `items` checks its
    // models against this table.
    drones.nis_scripts.scripts = ScriptTable::clone(level.cutscene_scripts);
    if (!c.character_instance_from_placement) return;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind() != KIND_CHARACTER) continue;
        if (std::optional<CharacterInstance> instance = c.character_instance_from_placement(i, p[i]))
            drones.nis_scripts.actors.push_back(std::move(*instance));
    }
}

void switch_actors(Drones& drones, std::span<const Placement> p) {
    NisActors& actors = drones.nis_scripts.actors;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind() != KIND_SWITCH) continue;
        const std::optional<std::uint32_t> model = p[i].find_param(1);
        // A switch without parameter 1, or with a smaller model id, gets no actor and its
        // `character` stays as it was.
        if (!model || *model < FIRST_CHARACTER_MODEL) continue;
        actors.push_back(placed_character(i, *model, FLAG_SWITCH_OR_ITEM, p[i]));
        // Links the switch back to the actor just appended, matched by placement index. This
        // relies on `use_objects` having been built from the same placement list.
        for (UseSwitch& s : drones.use_objects.switches)
            if (s.placement == i) s.character = actors.size() - 1;
    }
}

void zones(Drones& drones, const Level& level, std::size_t part, std::span<const Placement> p) {
    std::optional<std::size_t> last;
    // Only the last zone placement counts; earlier ones are overridden. With no zone at all,
    // `zone_boxes` and `far_point` are left untouched.
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].kind() == KIND_ZONE) last = i;
    if (!last) return;
    const Placement& zone = p[*last];
    ZoneBoxes boxes{low8(zone.param(0)), {}};
    // The kind-0x32 records of the level's resolved objects, without the
    // transforms of every other placement that the full query makes.
    boxes.boxes = collect_kind_32_boxes(level, part, p);
    drones.zone_boxes = std::move(boxes);
    const std::optional<std::uint32_t> far = zone.find_param(9);
    // An absent or zero parameter 9 turns the far point off by setting it to the origin; the boxes
    // stored above still stand.
    if (!far || *far == 0) {
        drones.far_point = Vec3{};
        return;
    }
    // One unit above the nearest single of π/180, as the level data was made with.
    const float k = std::bit_cast<float>(FAR_POINT_DEGREE_BITS);
    const std::optional<std::uint32_t> yaw = zone.find_param(10), pitch = zone.find_param(11);
    const float a = yaw ? static_cast<float>(*yaw) * k : 0.0f;
    // Pitch is negated and yaw is not: yaw 90 gives about 1.571 radians, pitch 30 about -0.524.
    // The default is negative zero because a stored pitch of 0 times `-k` gives the same, so
    // absent and 0 behave alike.
    const float b = pitch ? static_cast<float>(*pitch) * -k : -0.0f;
    drones.far_point = far_point_from_angles(FAR_POINT_DISTANCE, a, b);
}

void script_object_actors(Drones& drones, std::span<const Placement> p) {
    for (const ScriptObject& o : drones.script_objects.objects) {
        // The record's placement index comes from level data: one outside P names nothing.
        if (o.placement >= p.size()) continue;
        const Placement& placement = p[o.placement];
        const std::optional<std::uint32_t> model = placement.find_param(0);
        // Smaller ids are not character models, so those script objects get no actor.
        if (!model || *model < FIRST_CHARACTER_MODEL) continue;
        drones.nis_scripts.actors.push_back(placed_character(o.placement, *model, FLAG_SCRIPT_OBJECT, placement));
    }
}

void script_markers(Drones& drones, std::span<const Placement> p) {
    drones.script_markers.clear();
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Placement& s = p[i];
        if (s.kind() != KIND_SCRIPT_MARKER) continue;
        const PlacementTags<12> t(s);
        ScriptMarker m;
        // The index is stored because skipped placements make a marker's position in the list
        // differ from its placement number.
        m.placement_index = i;
        m.transform = placed_turn(s.angles, s.position);
        m.tags_8_to_11 = {t[8], t[9], t[10], t[11]};
        // Goes through a signed integer first, so 0xFFFFFFFF becomes -1 rather than about 4.29
        // billion.
        m.delay = static_cast<float>(static_cast<std::int32_t>(t[3]));
        m.tag0 = t[0];
        m.miss_model = t[1];
        m.hit_model = t[2];
        m.target_channel = low16(t[4]);
        m.miss_channel = low16(t[5]);
        m.hit_channel = low16(t[6]);
        m.start_channel = low16(t[7]);
        drones.script_markers.push_back(m);
    }
}

void items(Drones& drones, std::span<const Placement> p, const LevelObjectConstructors& c) {
    // Cleared before the constructor check, so without a constructor the result is an empty list
    // and not the previous level's items.
    drones.item_records.clear();
    if (!c.item_from_placement) return;
    const ScriptTable& scripts = drones.nis_scripts.scripts;
    NisActors& actors = drones.nis_scripts.actors;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind() != KIND_ITEM) continue;
        std::optional<ItemRecord> item = c.item_from_placement(i, p[i].params);
        // Both models need a script in the cloned table. If either is missing the item is dropped
        // whole, before any actor is appended, so no half-built pair is left behind.
        if (!item || !scripts.contains(item->first_model) || !scripts.contains(item->second_model)) continue;
        item->position = p[i].position;
        const Mat4 m = placed_turn(p[i].angles, p[i].position);
        // The facing is the matrix's third row, or its second row negated when the flag is set.
        // For an unturned placement that means (0, 0, 1) or (0, -1, 0). `pick_item_target` and
        // `item_aim_frame` later read this vector.
        item->facing = item->facing_flag != 0 ? Vec3{-m[1][0], -m[1][1], -m[1][2]} : Vec3{m[2][0], m[2][1], m[2][2]};
        for (std::size_t k = 0; k < 2; ++k) {
            CharacterInstance a;
            a.placement_index = i;
            a.model_id = k == 0 ? item->first_model : item->second_model;
            a.flags = FLAG_SWITCH_OR_ITEM;
            a.transform = m;
            // Both transforms start equal, so the actor shows no movement before its first update.
            a.previous_transform = m;
            actors.push_back(std::move(a));
            // Stored as an index and not a pointer, because further appends may reallocate the
            // actor list.
            item->actors[k] = actors.size() - 1;
        }
        // The record is copied only now, once its position, facing and both actor indices are
        // filled in.
        drones.item_records.push_back(*item);
    }
}

void devices(Drones& drones, std::span<const Placement> p, const LevelObjectConstructors& c) {
    drones.script_timers.clear();
    if (!c.device_from_placement && !c.gun_case_from_placement) return;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind() != KIND_DEVICE) continue;
        // Called for every device placement, whether or not it also yields a timer, and before the
        // timer constructor. Whatever it returns is not used here.
        if (c.gun_case_from_placement) c.gun_case_from_placement(i, p[i].params, p[i].position);
        if (!c.device_from_placement) continue;
        std::optional<ScriptTimer> timer = c.device_from_placement(i, p[i].params);
        if (!timer) continue;
        timer->origin = p[i].position;
        drones.script_timers.push_back(*timer);
    }
}

void guard_links(Drones& drones, std::span<const Placement> p) {
    for (Drone& guard : drones.guards) {
        // 0 means no link, so placement 0 can never be a link's target.
        if (guard.placement_link == 0) continue;
        // Links come from level data: one past the end, or to a placement that is not a guard, is
        // reset to 0 so later code can index with any nonzero link.
        if (guard.placement_link >= p.size() || p[guard.placement_link].kind() != KIND_GUARD) guard.placement_link = 0;
    }
}

// Every spawner placement: its candidates are the guards of its group, taken
// out of play until the spawner brings them in. Without a spawner constructor
// the guards stay as they are.
void spawners(Drones& drones, std::span<const Placement> p, const LevelObjectConstructors& c) {
    drones.guard_clones.clear();
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].kind() != KIND_SPAWNER) continue;
        const PlacementTags<2> t(p[i]);
        const std::uint32_t mode = t[0], group_id = t[1];
        // A mode below 2 or a group of 0 makes no spawner. Skipping here, before the guard loop,
        // keeps guards of group 0 in play.
        if (mode < 2 || group_id == 0) continue;
        // This check must stay ahead of the loop below: otherwise guards would be taken out of
        // play with nothing to bring them back.
        if (!c.spawner_from_placement) continue;
        std::vector<std::uint64_t> candidates;
        for (std::size_t g = 0; g < drones.guards.size(); ++g) {
            Drone& guard = drones.guards[g];
            if (guard.group != group_id) continue;
            // Candidates are indices into `drones.guards`. Two spawners naming the same group both
            // receive the same guards.
            candidates.push_back(g);
            // With `in_play` at 0 the guard is also passed over by `first_guard_near_segment`,
            // which wants exactly 1.
            guard.in_play = 0;
            guard.drawn = 0;
            guard.awake = 0;
        }
        c.spawner_from_placement(i, p[i], std::move(candidates));
    }
}

}  // namespace

// Builds the actor without adding it to a list; callers append it and, where needed, keep its
// index. `index` is the placement's number in the part, not the actor's.
CharacterInstance placed_character(std::uint64_t index, std::uint32_t model_id, std::uint32_t flags,
                                   const Placement& placement) {
    CharacterInstance c;
    c.placement_index = index;
    c.model_id = model_id;
    c.flags = flags;
    c.transform = placed_turn(placement.angles, placement.position);
    c.previous_transform = c.transform;
    return c;
}

std::map<std::uint32_t, ObjectBox> build_object_boxes(const Level& level, std::span<const std::uint32_t> models) {
    std::map<std::uint32_t, ObjectBox> boxes;
    if (level.cutscene_scripts.empty()) return boxes;
    // Many script objects share a model, and a model's second pass adds nothing:
    // each box depends only on the entity its op names, so every name the first
    // pass met is either in the map or names no entity (or an empty one) again.
    // Decoding the model's streams once is therefore enough.
    std::vector<std::uint32_t> seen;
    for (const std::uint32_t model : models) {
        // `seen` is kept sorted by inserting at the lower bound, which is what makes this binary
        // search valid.
        const auto at = std::lower_bound(seen.begin(), seen.end(), model);
        if (at != seen.end() && *at == model) continue;
        seen.insert(at, model);
        const auto script = level.cutscene_scripts.find(model);
        if (script == level.cutscene_scripts.end()) continue;
        for (const NisStream& stream : script->second.streams) {
            for (const ScriptOp& op : script_ops(stream)) {
                // Ends this stream only; the model's other streams are still read.
                if (op.code == SCRIPT_OP_END) break;
                if (op.code != SCRIPT_OP_MODEL || boxes.contains(op.word1)) continue;
                const LevelEntity* entity = entity_named(level, op.word1);
                if (!entity) continue;
                constexpr float BIG = std::numeric_limits<float>::max();
                // Starts inside out so that the first vertex sets both corners. Vertices (1, 2, 3)
                // and (-1, 0, 5) give min (-1, 0, 3) and max (1, 2, 5), in the entity's own
                // coordinates with no placement applied.
                ObjectBox box{{BIG, BIG, BIG}, {-BIG, -BIG, -BIG}};
                for (const GfxPacket& packet : entity->graphics.packets)
                    for (const GfxBatch& strip : packet.batches)
                        for (const GfxVertex& v : strip.vertices) grow_box(box, v.position);
                // With no vertices the box is still inside out and is not stored, so callers must
                // expect a model's entity to be absent from the map.
                if (box.max.x >= box.min.x) boxes.emplace(op.word1, box);
            }
        }
    }
    return boxes;
}

void build_level_objects(Drones& drones, const Level& level, std::uint32_t level_id, const world::World* world,
                         const LevelObjectConstructors& c) {
    (void)level_id;
    // The number is reported before that step's work, so the last one seen names the step that was
    // running. A final 40 means the build ran to its end; a final 10 means it stopped for want of
    // a primary part.
    const auto step = [&c](int n) {
        if (c.trace) c.trace(n);
    };
    const std::optional<std::size_t> primary = level.primary_part();
    // Without a primary part the early steps fall back to part 0, or to an empty list when the
    // level has no parts.
    const std::size_t p0_part = primary.value_or(0);
    const std::span<const Placement> p0 = p0_part < level.parts.size()
                                              ? std::span<const Placement>(level.parts[p0_part].placements)
                                              : std::span<const Placement>{};

    step(1);
    drones.triggers = c.build_triggers ? c.build_triggers(level) : std::vector<script::Trigger>{};
    step(2);
    marker_points(drones, p0);
    step(3);
    guard_copies(drones, p0);
    step(4);
    drones.props = Props::build(level);
    step(5);
    drones.breakables = Breakables::build(level);
    step(6);
    drones.monitors = Monitors::build(level);
    step(7);
    drones.rigid_bodies = world::RigidBodies::build(level, world);
    step(8);
    // Two stages: the lists are made from the placements alone, then completed against the level,
    // using the same part number the placements came from.
    drones.use_objects = build_use_object_lists(p0);
    drones.use_objects.build(level, p0_part);
    step(9);
    switch_slots(drones);
    step(10);
    // From here on a real primary part is required. Returning leaves the members filled by later
    // steps as they were, so a reused `Drones` keeps its old contents there.
    if (!primary || *primary >= level.parts.size()) return;

    const std::size_t part = *primary;
    const std::span<const Placement> p(level.parts[part].placements);
    step(11);
    drones.searchlights = Searchlights::build(p, drones.rng, level, part);
    searchlight_lights(drones);
    step(12);
    // A view of the part's raw blocks, not a copy. Doors, mechanisms, path movers, rotators and
    // environment objects are all built from it.
    const std::span<const std::vector<std::uint8_t>> key_paths(level.parts[part].raw_blocks);
    step(13);
    drones.doors = Doors::build(p, key_paths, level, part);
    // Needs the doors just built, and writes to the same channels that the switches set in step 9.
    drones.doors.set_open_channels(drones.channels, drones.frame_counter);
    step(14);
    drones.mechanisms = build_mechanisms(p, key_paths, level, part);
    step(15);
    drones.script_objects = build_script_objects(p, level, part);
    // Whatever the builder put in `spheres` is discarded, so the list starts empty.
    drones.script_objects.spheres.clear();
    step(16);
    {
        std::vector<std::uint32_t> models;
        models.reserve(drones.script_objects.objects.size());
        for (const ScriptObject& o : drones.script_objects.objects) models.push_back(o.model_id);
        // Duplicate models may be passed in; `build_object_boxes` decodes each one once.
        drones.object_boxes = build_object_boxes(level, models);
    }
    step(17);
    entity_transforms(drones, level, part, p);
    step(18);
    drones.path_movers = build_path_movers(p, key_paths, level, part);
    step(19);
    drones.path_rotators = build_path_rotators(p, key_paths);
    step(20);
    drones.env_objects = EnvObjects::build(p, key_paths);
    step(21);
    // Takes the paths from `env_objects`, so the previous step must have run.
    drones.copters = Copter::build(p, drones.env_objects.paths, drones.difficulty);
    step(22);
    drones.locks = build_locks(p, drones.difficulty, level, part);
    // A lock that starts open announces it like one opened in play: unlocked with channel 12 sets
    // channel 12 to 1. Channel 0 means the lock has none.
    for (const Lock& lock : drones.locks.locks)
        if ((lock.unlocked || lock.state == 1) && lock.channel != 0)
            drones.channels.set(lock.channel, 1, drones.frame_counter);
    step(23);
    {
        // These three lists hold placement numbers, not list positions. Locks come from the step
        // before, monitors and props from steps 6 and 4, so moving this earlier would pass stale
        // or empty lists.
        std::vector<std::uint64_t> locks, monitors, props;
        for (const Lock& lock : drones.locks.locks) locks.push_back(lock.placement);
        for (const Monitor& m : drones.monitors.list) monitors.push_back(m.placement);
        for (const GunCase& g : drones.props.gun_cases) props.push_back(g.placement);
        drones.use_picks = UsePicks::build(level, part, locks, monitors, props);
    }
    step(24);
    drones.sphere_markers = build_sphere_markers(p, level, part);
    step(25);
    drones.ambients = Ambients::from_map_sounds(level.map_sounds);
    step(26);
    drones.kind_f9 = c.build_kind_f9_list ? c.build_kind_f9_list(p, drones.difficulty) : KindF9List{};
    step(27);
    drones.triangle_objects = build_triangle_objects(p, level, part);
    step(28);
    // The actor list is emptied here, so steps 29, 30, 35 and 38 have to stay after it. Step 35
    // also needs the script table this loads.
    cutscene_player(drones, level, p, c);
    step(29);
    script_object_actors(drones, p);
    step(30);
    switch_actors(drones, p);
    step(31);
    zones(drones, level, part, p);
    step(32);
    drones.world_fx = WorldFx::build(level, level_id);
    step(33);
    drones.slot_table = build_slot_table(p);
    drones.build_counter = 0;
    step(34);
    script_markers(drones, p);
    step(35);
    items(drones, p, c);
    step(36);
    devices(drones, p, c);
    step(37);
    guard_links(drones, p);
    step(38);
    // Copter actors are added after the switches, doors and locks have set their starting
    // channels, and the call is given those channels along with the copter's wait channel.
    for (const Copter& copter : drones.copters)
        copter_actor_add(drones.nis_scripts.actors, copter.placement, copter.script_ids[0], copter.transform,
                         copter.wait_channel, drones.channels);
    step(39);
    spawners(drones, p, c);
    step(40);
}

std::optional<ObjectTransform> placed_entity_object(const Level& level, std::size_t part, const Placement& placement) {
    const std::optional<ResolvedEntity> e = resolve_entity(level, part, placement);
    // All three must hold: the placement resolves to an entity, the entity carries the moving
    // flag, and it has collision data. Anything else yields none, and `collect_kind_e8_objects`
    // leaves it out.
    if (!e || (e->entity->flags & ENTITY_MOVES) == 0 || !e->entity->collision) return std::nullopt;
    // Uses `placed_turn_zyx`, unlike the actors and script markers, which use `placed_turn`; the
    // two are not to be swapped.
    return ObjectTransform{e->model_id, placed_turn_zyx(placement.angles, placement.position)};
}

std::vector<ObjectTransform> collect_kind_e8_objects(const Level& level, std::size_t part,
                                                     std::span<const Placement> placements) {
    std::vector<ObjectTransform> out;
    for (const Placement& p : placements) {
        if (p.kind() != KIND_ENTITY_TRANSFORM) continue;
        if (std::optional<ObjectTransform> o = placed_entity_object(level, part, p)) out.push_back(*o);
    }
    return out;
}

std::vector<std::array<float, 6>> collect_kind_32_boxes(const Level& level, std::size_t part,
                                                        std::span<const Placement> placements) {
    std::vector<std::array<float, 6>> out;
    for (const Placement& r : placements) {
        if (r.kind() != KIND_ZONE_BOX) continue;
        const std::optional<EntityRef> ref = level.entity_of_placement(part, r);
        if (!ref) continue;
        const LevelEntity& e = level.parts[ref->part].entities[ref->entity];
        // The box is only shifted by the placement's position; its angles are not applied. Min
        // (-1, 0, -1) and max (1, 2, 1) placed at (10, 0, 5) give 9, 0, 4, 11, 2, 6: the low
        // corner first, then the high one.
        out.push_back({e.box_min.x + r.position.x, e.box_min.y + r.position.y, e.box_min.z + r.position.z,
                       e.box_max.x + r.position.x, e.box_max.y + r.position.y, e.box_max.z + r.position.z});
    }
    return out;
}

}  // namespace gw::objects
