#include "support/game/objects/level_build_kit.hpp"

#include <utility>

#include "game/world/geometry.hpp"
#include "game/world/world.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::test {

using namespace objects;

LevelObjectConstructors RecordingConstructors::constructors() {
    LevelObjectConstructors c;
    // This and the lambdas below capture this, so the recorder must stay alive and at the same
    // address for as long as the returned constructors are in use.
    c.trace = [this](int step) { steps.push_back(step); };
    c.build_triggers = [this](const Level& level) {
        ++trigger_calls;
        script::Trigger t;
        // The number of parts serves as the key, so a hash of the triggers shows which level was
        // passed in. A level with three parts gives script_key 3.
        t.script_key = level.parts.size();
        return std::vector<script::Trigger>{t};
    };
    c.character_instance_from_placement = [this](std::uint64_t i, const Placement& p) {
        characters.push_back(i);
        CharacterInstance a;
        a.placement_index = i;
        // Tag 0 becomes the model id, which ties each instance to its own placement in the hash.
        a.model_id = p.param(0);
        return std::optional(a);
    };
    c.item_from_placement = [this](std::uint64_t i, std::span<const PlacementParam> tags) {
        items.push_back(i);
        // Only the tags arrive here, so they are copied into a temporary placement to use its
        // lookup by tag number.
        Placement p;
        p.params.assign(tags.begin(), tags.end());
        ItemRecord r;
        r.first_model = p.param(0);
        r.second_model = p.param(1);
        // Only the low 16 bits are kept: a tag value of 0x10001 gives 1.
        r.facing_flag = static_cast<std::uint16_t>(p.param(2));
        return std::optional(r);
    };
    c.device_from_placement = [this](std::uint64_t i, std::span<const PlacementParam> params) {
        devices.push_back(i);
        // Unlike the other constructors here, this one builds its result with the game's own
        // from_params and adds only the log entry.
        return std::optional(ScriptTimer::from_params(i, params));
    };
    c.spawner_from_placement = [this](std::uint64_t i, const Placement&, std::vector<std::uint64_t> candidates) {
        spawners.push_back(i);
        // Each call adds one entry to both lists, so spawners[n] and candidate_lists[n] belong to
        // the same call.
        candidate_lists.push_back(std::move(candidates));
    };
    c.build_kind_f9_list = [this](std::span<const Placement> p, std::uint32_t difficulty) {
        ++kind_f9_calls;
        KindF9List list;
        // One idle emitter per placement, its sound the placement's index; the
        // stand-in puts the difficulty in the further field, so the hash shows
        // that it arrived.
        for (std::size_t i = 0; i < p.size(); ++i) {
            // The mask keeps the low byte and bits 13 and 15. 0x00F9 and 0x10F9 pass, while 0x20F9
            // and 0x80F9 are skipped. A skipped placement still uses up its index, so the sound
            // numbers can have gaps.
            if ((p[i].kind_word & 0xA0FF) != 0xF9) continue;
            SoundEmitter e;
            e.sound = static_cast<std::uint16_t>(i);
            list.records.push_back(e);
        }
        list.emitter_slot = difficulty;
        return list;
    };
    return c;
}

// Places three live, awake guards one unit apart along x at z = 12. The first two share the group
// and take the links in order; the third keeps the default group and link, which gives a test a
// guard outside the group.
std::vector<Drone> three_guards(std::uint32_t group, std::uint64_t link0, std::uint64_t link1) {
    std::vector<Drone> guards(3);
    for (std::size_t i = 0; i < guards.size(); ++i) {
        guards[i].in_play = 1;
        guards[i].awake = 1;
        guards[i].health = 100.0f;
        guards[i].pos = {static_cast<float>(i), 0.0f, 12.0f};
        guards[i].drawn = 1;
        guards[i].gate_flags = {1, 1};
    }
    guards[0].group = group;
    guards[1].group = group;
    guards[0].placement_link = link0;
    guards[1].placement_link = link1;
    return guards;
}

PartLists build_part_lists(const Level& level, std::uint32_t difficulty) {
    // The lists fill PartLists by position, so their order must match its members. Only the third
    // builder depends on the difficulty.
    return {build_world_spheres_a(level), build_world_spheres_b(level), build_world_spheres_c(level, difficulty),
            build_world_spheres_d(level), build_world_blocks(level)};
}

namespace {

// Overloads for types that are hashed piece by piece. They return nothing, so a call to one has to
// stand between chains of h.add and cannot be part of one.
void add(StateHasher& h, const Mat4& m) {
    for (const auto& row : m) h.add(row);
}

void add(StateHasher& h, const CharacterInstance& c) {
    h.add(c.placement_index).add(c.model_id).add(c.flags);
    add(h, c.transform);
    add(h, c.previous_transform);
    h.add(c.index_slots).add(c.list).add(c.value).add(c.hidden).add(c.used).add(c.hit);
}

}  // namespace

// Feeds the hasher one section after another, each opened by a text label. Lengths go in ahead of
// their elements where they are hashed, so that items moving from one list to the next change the
// result. Sizes are cast to 64 bits so that the value passed has the same type on every platform.
// Adding, dropping or reordering a field changes the hash for the same state, and any stored
// expected value with it.
std::uint64_t hash_level_objects(const Drones& d) {
    StateHasher h;
    h.add_text("guards");
    for (const Drone& g : d.guards) {
        // Both of a guard's point lists go in with their lengths, so a point that ends up in the
        // wrong one of the two shows.
        h.add(g.placement_link).add(g.in_play).add(g.drawn).add(g.awake).add(g.gate_flags).add(g.pos);
        h.add(static_cast<std::uint64_t>(g.marker_points.size()));
        for (const GuardMarker& m : g.marker_points) h.add(m.position).add(m.tag0).add(m.heading);
        h.add(static_cast<std::uint64_t>(g.switch_points.size()));
        for (const SwitchPoint& s : g.switch_points) h.add(s.position).add(s.tag0);
    }
    // The generator's state is part of the hash, so an extra random draw shows even when no object
    // differs.
    h.add_text("channels").add(d.channels.values).add(d.rng.draws).add(d.rng.a).add(d.rng.b);
    h.add_text("triggers").add(static_cast<std::uint64_t>(d.triggers.size()));
    for (const script::Trigger& t : d.triggers) h.add(t.origin).add(t.script_key);
    h.add_text("markers").add(static_cast<std::uint64_t>(d.marker_points.size()));
    for (const MarkerPoint& m : d.marker_points) h.add(m.position).add(m.heading).add(m.tag1).add(m.tag2).add(m.tag0);
    h.add_text("props").add(static_cast<std::uint64_t>(d.props.props.size()));
    for (const Prop& p : d.props.props) h.add(p.placement).add(p.position).add(p.health).add(p.delay);
    h.add_text("breakables").add(static_cast<std::uint64_t>(d.breakables.items.size()));
    for (const Breakable& b : d.breakables.items) {
        h.add(b.placement).add(b.health).add(b.broken);
        add(h, b.transform);
    }
    h.add_text("monitors").add(static_cast<std::uint64_t>(d.monitors.list.size()));
    for (const Monitor& m : d.monitors.list) h.add(m.placement).add(m.centre).add(m.enabled).add(m.state);
    h.add_text("bodies").add(static_cast<std::uint64_t>(d.rigid_bodies.bodies.size()));
    for (const world::RigidBody& b : d.rigid_bodies.bodies) h.add(b.position).add(b.rotation).add(b.radius);
    h.add_text("use").add(static_cast<std::uint64_t>(d.use_objects.use_objects.size()));
    for (const UseObject& u : d.use_objects.use_objects) h.add(u.position).add(u.model_id).add(u.state);
    h.add(static_cast<std::uint64_t>(d.use_objects.switches.size()));
    for (const UseSwitch& s : d.use_objects.switches)
        h.add(s.character).add(s.placement).add(s.slot).add(s.channel).add(s.last_value).add(s.use_count);
    for (const SwitchSlot& s : d.switch_slots) h.add(s.value).add(s.channel);
    h.add_text("searchlights").add(static_cast<std::uint64_t>(d.searchlights.lights.size()));
    for (const Searchlight& s : d.searchlights.lights) {
        h.add(s.links).add(s.light_option).add(s.placement).add(s.position).add(s.sweep_time).add(s.pitch).add(s.yaw);
        h.add(s.state).add(s.visible);
        add(h, s.transform);
    }
    h.add_text("lights").add(static_cast<std::uint64_t>(d.dynamic_lights.lights.size()));
    for (const DynamicLight& l : d.dynamic_lights.lights)
        h.add(l.owner).add(l.position).add(l.radius).add(l.intensity).add(l.life).add(l.flicker).add(l.on).add(l.kind);
    h.add_text("doors").add(static_cast<std::uint64_t>(d.doors.doors.size()));
    for (const Door& door : d.doors.doors) {
        h.add(door.placement).add(door.pos01).add(door.speed).add(door.state).add(door.ch_open).add(door.flags);
        add(h, door.transform);
    }
    h.add_text("boxes").add(static_cast<std::uint64_t>(d.object_boxes.size()));
    for (const auto& [id, box] : d.object_boxes) h.add(id).add(box.min).add(box.max);
    h.add_text("transforms").add(static_cast<std::uint64_t>(d.entity_transforms.size()));
    for (const ObjectTransform& t : d.entity_transforms) {
        h.add(t.model_id);
        add(h, t.transform);
    }
    h.add_text("movers").add(static_cast<std::uint64_t>(d.path_movers.movers.size()));
    for (const PathObject& o : d.path_movers.movers) {
        h.add(o.placement).add(o.path_time).add(o.state).add(o.model_id);
        add(h, o.transform);
    }
    h.add_text("rotators").add(static_cast<std::uint64_t>(d.path_rotators.rotators.size()));
    for (const PathRotator& r : d.path_rotators.rotators) {
        h.add(r.placement).add(r.path_time).add(r.alarm_time).add(static_cast<std::int16_t>(r.state));
        add(h, r.transform);
    }
    // All three lengths come before the picks. Lengths of 2, 0, 1 and 1, 1, 1 therefore hash
    // differently even when the same three picks follow in the same order.
    h.add_text("picks").add(static_cast<std::uint64_t>(d.use_picks.watcher_picks.size()));
    h.add(static_cast<std::uint64_t>(d.use_picks.monitor_picks.size()));
    h.add(static_cast<std::uint64_t>(d.use_picks.prop_picks.size()));
    for (const auto* list : {&d.use_picks.watcher_picks, &d.use_picks.monitor_picks, &d.use_picks.prop_picks})
        for (const UsePick& p : *list) h.add(p.centre).add(p.radius).add(p.model_id);
    h.add_text("ambients").add(static_cast<std::uint64_t>(d.ambients.sounds.size()));
    for (const AmbientSound& a : d.ambients.sounds) h.add(a.id).add(a.position).add(a.radius);
    h.add_text("f9").add(static_cast<std::uint64_t>(d.kind_f9.records.size())).add(d.kind_f9.emitter_slot);
    h.add_text("nis").add(static_cast<std::uint64_t>(d.nis_scripts.actors.size()));
    for (const CharacterInstance& c : d.nis_scripts.actors) add(h, c);
    // The script is reached through its entry without a check, so no entry may hold a null script.
    // Only its id and end time count.
    for (const auto& [id, script] : d.nis_scripts.scripts.entries) h.add(id).add(script->end_time);
    h.add(d.nis_scripts.state);
    // Whether the boxes exist is hashed first, which keeps absent boxes apart from a present but
    // empty list.
    h.add_text("zones").add(d.zone_boxes.has_value());
    if (d.zone_boxes) {
        h.add(d.zone_boxes->mode).add(static_cast<std::uint64_t>(d.zone_boxes->boxes.size()));
        for (const auto& b : d.zone_boxes->boxes) h.add(b);
    }
    h.add(d.far_point).add(d.build_counter);
    h.add_text("script markers").add(static_cast<std::uint64_t>(d.script_markers.size()));
    for (const ScriptMarker& m : d.script_markers) {
        h.add(m.slots).add(m.placement_index).add(m.tags_8_to_11).add(m.delay).add(m.tag0).add(m.miss_model);
        h.add(m.hit_model).add(m.target_channel).add(m.miss_channel).add(m.hit_channel).add(m.start_channel);
        add(h, m.transform);
    }
    h.add_text("items").add(static_cast<std::uint64_t>(d.item_records.size()));
    for (const ItemRecord& r : d.item_records)
        h.add(r.first_model).add(r.second_model).add(r.facing_flag).add(r.position).add(r.facing).add(r.actors);
    h.add_text("devices").add(static_cast<std::uint64_t>(d.script_timers.size()));
    for (const ScriptTimer& p : d.script_timers) h.add(p.origin);
    // From here to the shots only lengths are hashed. One spinner more changes the result; a
    // different value inside a spinner does not.
    h.add_text("mechanisms").add(static_cast<std::uint64_t>(d.mechanisms.spinners.size()));
    h.add(static_cast<std::uint64_t>(d.mechanisms.channel_clears.size()));
    h.add(static_cast<std::uint64_t>(d.mechanisms.guns.size()))
        .add(static_cast<std::uint64_t>(d.mechanisms.marked.size()));
    h.add(static_cast<std::uint64_t>(d.mechanisms.tracks.size()))
        .add(static_cast<std::uint64_t>(d.mechanisms.rules.size()));
    h.add(static_cast<std::uint64_t>(d.mechanisms.pointers.size())).add(static_cast<std::uint64_t>(d.shots.size()));
    h.add_text("script objects").add(static_cast<std::uint64_t>(d.script_objects.objects.size()));
    for (const ScriptObject& o : d.script_objects.objects) h.add(o.placement).add(o.model_id).add(o.centre);
    h.add_text("env").add(static_cast<std::uint64_t>(d.env_objects.paths.size()));
    for (const EnvPath& e : d.env_objects.paths) h.add(e.placement).add(e.speed).add(e.last_key).add(e.start_key);
    h.add_text("copters").add(static_cast<std::uint64_t>(d.copters.size()));
    for (const Copter& c : d.copters) {
        h.add(c.placement).add(c.path).add(c.health).add(c.script_ids).add(c.wait_channel);
        add(h, c.transform);
    }
    h.add_text("locks").add(static_cast<std::uint64_t>(d.locks.locks.size()));
    for (const Lock& l : d.locks.locks) h.add(l.placement).add(l.centre).add(l.radius).add(l.channel).add(l.unlocked);
    h.add_text("spheres").add(static_cast<std::uint64_t>(d.sphere_markers.markers.size()));
    for (const SphereMarker& m : d.sphere_markers.markers) h.add(m.centre).add(m.radius);
    h.add_text("triangles").add(static_cast<std::uint64_t>(d.triangle_objects.objects.size()));
    for (const TriangleObject& o : d.triangle_objects.objects) {
        // The triangle count separates one object's triangles from the next object's fields.
        h.add(o.placement).add(static_cast<std::uint64_t>(o.triangles.size())).add(o.centre).add(o.radius);
        for (const auto& t : o.triangles) h.add(t);
    }
    // The table's shared counter, mask and states go in before the slots, so two tables with equal
    // slots but different progress hash differently.
    h.add_text("slots").add(d.slot_table.counter).add(d.slot_table.fired_mask).add(d.slot_table.states);
    for (const Slot& s : d.slot_table.slots)
        h.add(s.first).add(s.second).add(s.range).add(s.reload).add(s.wait_ticks).add(s.delay).add(s.pulse).add(s.key);
    h.add_text("effects").add(static_cast<std::uint64_t>(d.effects.nodes.size()));
    h.add(static_cast<std::uint64_t>(d.effects.debris.size()))
        .add(static_cast<std::uint64_t>(d.explosion_pieces.size()));
    h.add_text("world effects").add(static_cast<std::uint64_t>(d.world_fx.fade_marks.size()));
    // The lengths have no labels of their own, so their place in this list is all that tells them
    // apart. The last one comes from the particles, not from world_fx.
    for (const auto n : {d.world_fx.smoke_vents.size(), d.world_fx.drift_sources.size(), d.world_fx.drift_pieces.size(),
                         d.world_fx.sprites.size(), d.world_fx.scrolls.size(), d.world_fx.flash_timers.size(),
                         d.world_fx.emitters.size(), d.world_fx.bolts.size(), d.particles.particles.size()})
        h.add(static_cast<std::uint64_t>(n));
    h.add(d.world_fx.flash_on).add(d.world_fx.flash_level).add(d.world_fx.flash_alpha).add(d.particles.seed);
    h.add_text("sounds").add(static_cast<std::uint64_t>(d.sound_events.requests.size()));
    // A voice counts only as taken or free; which sound it holds does not enter the hash.
    for (const auto& v : d.sound_events.voices) h.add(v.has_value());
    return h.value();
}

// Hashes the five lists in a fixed order without labels, so the length ahead of each is what marks
// where one ends and the next begins. The result is separate from hash_level_objects, and a test
// that cares about both has to compare both.
std::uint64_t hash_part_lists(const PartLists& l) {
    StateHasher h;
    h.add(static_cast<std::uint64_t>(l.a.size()));
    for (const WorldSphereA& s : l.a)
        h.add(s.centre)
            .add(s.position)
            .add(s.radius)
            .add(s.heading)
            .add(s.tilt)
            .add(s.tag1)
            .add(s.tag0)
            .add(s.tag2)
            .add(s.tag3);
    h.add(static_cast<std::uint64_t>(l.b.size()));
    for (const WorldSphereB& s : l.b)
        h.add(s.position).add(s.centre).add(s.radius).add(s.tag1).add(s.tag2).add(s.tag0).add(s.no_tag1).add(s.zero);
    h.add(static_cast<std::uint64_t>(l.c.size()));
    for (const WorldSphereC& s : l.c)
        h.add(s.position).add(s.centre).add(s.radius).add(s.tag0).add(s.tag1).add(s.tag3).add(s.tag4).add(s.tag2);
    h.add(static_cast<std::uint64_t>(l.d.size()));
    for (const WorldSphereD& s : l.d) h.add(s.entity).add(s.centre).add(s.heading).add(s.radius).add(s.tag3);
    h.add(static_cast<std::uint64_t>(l.blocks.size()));
    for (const WorldBlock& b : l.blocks) {
        // Blocks can differ in their number of triangles, so each block's count goes in before its
        // corner points.
        h.add(static_cast<std::uint64_t>(b.triangles.size()));
        for (const auto& t : b.triangles)
            for (const Vec3& p : t) h.add(p);
        h.add(b.cell).add(b.half_x).add(b.half_z).add(b.bottom).add(b.top).add(b.centre).add(b.radius).add(b.heading);
        h.add(b.tag1);
    }
    return h.value();
}

}  // namespace gw::test

namespace gw::test {

namespace {

// World objects are keyed by a base plus their list index. The bases lie far apart, so door 3
// (2^40 + 3) and entity transform 3 (2^47 + 3) cannot collide.
constexpr std::uint64_t KEY_DOOR = std::uint64_t{1} << 40;
constexpr std::uint64_t KEY_ENTITY_TRANSFORM = std::uint64_t{1} << 47;
constexpr Vec3 EYE_HEIGHT{0.0f, 1.6f, 0.0f};
constexpr std::uint32_t SLOT_SOUND_BASE = 93;

// Hands the current transforms to the world in a single update. Doors with a glist of 0 are left
// out, but the key uses the door's own index, so door 2 keeps KEY_DOOR + 2 when door 1 is skipped.
void world_objects(Drones& d, world::World& world) {
    std::vector<world::WorldObject> list;
    for (std::size_t i = 0; i < d.doors.doors.size(); ++i)
        if (d.doors.doors[i].glist != 0)
            list.push_back({KEY_DOOR + i, d.doors.doors[i].glist, d.doors.doors[i].transform});
    d.rigid_bodies.world_objects(list);
    for (std::size_t i = 0; i < d.entity_transforms.size(); ++i)
        list.push_back({KEY_ENTITY_TRANSFORM + i, d.entity_transforms[i].model_id, d.entity_transforms[i].transform});
    world.update_objects(list);
}

// Runs one door tick in phases. The channel snapshot and the group reset come before the first
// door ticks, and the shared step and the group sync wait until the last one has, so no door is
// synced with a group that is only partly ticked.
void doors(Drones& d) {
    d.doors.snapshot_channels(d.channels);
    d.doors.reset_group_state();
    for (std::size_t i = 0; i < d.doors.doors.size(); ++i) d.doors.tick_door(i, d.channels, {}, d.frame_counter);
    d.doors.step({}, d.channels, d.frame_counter, std::nullopt);
    d.doors.sync_groups();
}

void searchlights(Drones& d, const world::World& world, Vec3 player) {
    // The viewer is two points, the player's position and the eyes 1.6 above it: a player at (3,
    // 0, 5) sees from (3, 1.6, 5).
    const SearchlightViewer viewer{player, world::add(player, EYE_HEIGHT)};
    for (std::size_t i = 0; i < d.searchlights.lights.size(); ++i) {
        // Only heads are stepped. The loop runs over indices because step takes the light's place
        // in the full list, which skipping the other roles must not shift.
        if (d.searchlights.lights[i].role != SEARCHLIGHT_HEAD) continue;
        for (const SearchlightSound& s : d.searchlights.step(i, world, viewer, d.channels, {}, d.frame_counter))
            d.sound_events.play_at(s.id, s.position);
    }
}

void rotators(Drones& d, const world::World& world, Vec3 player) {
    for (PathRotator& r : d.path_rotators.rotators) {
        // Cleared before each step so that a value left from an earlier tick or set by a test does
        // not carry over.
        r.view_off = false;
        r.step(world, {player, world::add(player, EYE_HEIGHT)}, d.channels, d.frame_counter, d.sound_events,
               d.path_rotators.sound_notes);
    }
    // The notes are passed to each rotator's step and dropped once the last has run, so they do
    // not pile up from tick to tick. A test cannot read them after the tick.
    d.path_rotators.sound_notes.clear();
}

}  // namespace

// Advances the objects by one tick. The world is updated first, so the steps that query it see
// doors and entities where the previous tick left them; a door that moves now reaches the world on
// the next call. Several steps receive the same generator d.rng, so swapping them can change what
// each one draws.
void object_tick(Drones& d, world::World& world, Vec3 player, ObjectTickInputs& inputs) {
    world_objects(d, world);
    d.effects.step_nodes(world, d.breakables.items);
    d.effects.step_debris();
    // Slots are assigned after nodes and debris have stepped, so the assignment works on this
    // tick's state.
    d.effects.assign_slots(d.breakables.debris, d.explosion_pieces);
    d.world_fx.tick(d.channels, d.frame_counter, d.particles, d.rng);
    doors(d);
    searchlights(d, world, player);
    rotators(d, world, player);
    d.mechanisms.step(d.channels, inputs.weapons, d.rng, d.shots, player, d.frame_counter, inputs.rule_table);
    d.use_objects.tick({}, d.nis_scripts.actors, d.channels, d.frame_counter);
    // The events are thrown away at once, so a test cannot find them after the tick and they do
    // not build up over a long run.
    d.use_objects.events.clear();
    for (std::size_t i = 0; i < d.rigid_bodies.bodies.size(); ++i)
        d.rigid_bodies.step(i, static_cast<std::uint8_t>(d.frame_counter & 15), d.rng);
    // Each number the table returns is offset by the base: 2 plays sound 95. An empty result plays
    // nothing.
    for (const std::uint8_t b : d.slot_table.step(d.rng)) d.sound_events.play(SLOT_SOUND_BASE + b);
    // Counted up last, so every step of one tick sees the same frame number and the first tick
    // runs with the starting value.
    ++d.frame_counter;
}

}  // namespace gw::test
