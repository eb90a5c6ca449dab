// The palette items bound to something other than a character bone: the
// variant-swap gates, objects of the level (strands, projectiles, placed and
// thrown weapons), effect records, cut-scene actors' parts, match weapons and
// parts that guards dropped. Each case reads the level state as it stands;
// whatever it misses gives the hiding matrix.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "game/objects/effects.hpp"
#include "game/script/script_queries.hpp"
#include "game/world/geometry.hpp"
#include "scene/mp_body.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

namespace {

using world::add;
using world::cross;
using world::dot;
using world::scale;
using world::sub;

// Also the direction given to a shot without homing whose velocity is too short to normalise.
constexpr Vec3 UP{0.0f, 1.0f, 0.0f};
constexpr Vec3 SIDE{1.0f, 0.0f, 0.0f};

// The bit that marks a strand reference.
constexpr std::uint16_t STRAND_BIT = 0x8000;

// Shots compare their own weapon number with this, while placed weapons compare what the weapon
// table's id_hi gives for theirs.
constexpr std::uint16_t LIT_WEAPON = 59;
// In collect_light_ranges this value ends the walk over the shots instead of skipping one of them.
constexpr std::uint8_t LIGHT_NONE = 2;
// A fixture's model id is this base plus one of the light's two bytes, so a byte of 3 goes with
// the id 0x02000794.
constexpr std::uint32_t LIGHT_MODEL_BASE = 0x02000791;

// The levels whose switchable points turn to face the camera.
constexpr std::uint32_t FACING_POINTS_FIRST = 0x07000009;
// Both ends belong to the range, which makes three levels. Outside them the camera-facing kind of
// switchable point is hidden.
constexpr std::uint32_t FACING_POINTS_LAST = 0x0700000B;

// The marker points show while one of these two items is the current one and the zoom is above 1.
constexpr std::uint8_t ZOOM_ITEM_A = 84;
constexpr std::uint8_t ZOOM_ITEM_B = 85;

// Null without a scene or without a simulation in it. The pointer leads into the scene, so it must
// not outlive the scene's simulation. A result other than null also tells the caller that the
// scene pointer is set.
const sim::Sim* level_of(const ItemContext& context) {
    if (context.frame.scene == nullptr || !context.frame.scene->sim) return nullptr;
    return &*context.frame.scene->sim;
}

float length_of(Vec3 v) { return std::sqrt(dot(v, v)); }

// A vector no longer than 1e-9 gives the fallback, which is returned as it stands and not
// normalised. For example (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
Vec3 unit_or(Vec3 v, Vec3 fallback) {
    const float length = length_of(v);
    return length > 1e-9f ? Vec3{v.x / length, v.y / length, v.z / length} : fallback;
}

// Rows 0 to 2 hold the axes and take w = 0; row 3 holds the translation and takes w = 1.
void set_row(Mat4& m, std::size_t row, Vec3 v, float w) { m[row] = {v.x, v.y, v.z, w}; }
Vec3 row_of(const Mat4& m, std::size_t row) { return {m[row][0], m[row][1], m[row][2]}; }
// The fourth element is scaled too, so this is for the axis rows: on row 3 it would change w and
// move the point.
void scale_row(Mat4& m, std::size_t row, float s) {
    for (float& value : m[row]) value *= s;
}

// Forward-based axes at a point.
Mat4 facing_matrix(Vec3 forward, Vec3 position) {
    Mat4 m = basis_from_forward(forward, UP, SIDE);
    set_row(m, 3, position, 1.0f);
    return m;
}

Mat4 translation_matrix(Vec3 p) {
    Mat4 m = IDENTITY;
    set_row(m, 3, p, 1.0f);
    return m;
}

// Rows R, U, R × U at a point: turned to face the camera.
Mat4 camera_facing_at(const ItemContext& context, Vec3 p) {
    // The camera axes go in at the length they have, whereas attachment_matrix normalises them
    // first. A right of (1, 0, 0) and an up of (0, 1, 0) give a third row of (0, 0, 1).
    const Vec3 right = context.frame.view.camera_right;
    const Vec3 up = context.frame.view.camera_up;
    Mat4 m{};
    set_row(m, 0, right, 0.0f);
    set_row(m, 1, up, 0.0f);
    set_row(m, 2, cross(right, up), 0.0f);
    set_row(m, 3, p, 1.0f);
    return m;
}

// Without a weapon table the model is 0, so the callers then hide an item bound to any other id.
std::uint32_t weapon_model(const sim::Sim& sim, std::uint16_t weapon) {
    return sim.weapons ? sim.weapons->word_5c(weapon) : 0;
}

// The direction a placed weapon points in: back along its holder's grip while
// held, else along its aim, else its own.
Vec3 armed_direction(const objects::ArmedObject& object) {
    // Being held needs both the held value and the low flag bit. This test comes first, so a held
    // weapon ignores an aim that is set at the same time.
    if (object.held == 1 && (object.hold_flags & 1u) != 0)
        return {-object.hold_direction.x, -object.hold_direction.y, -object.hold_direction.z};
    if ((object.aim_flags & 1u) != 0) return object.aim_direction;
    return object.rest_direction;
}

// The eye a strand ribbon turns toward: the cut-scene camera's while one is
// active, else the player's.
Vec3 strand_eye(const ItemContext& context, const sim::Sim& sim) {
    // Row 3 of the camera's matrix is its position.
    if (const std::optional<script::ActiveCamera> camera = script::active_script_camera(sim.drones.script_scene))
        return row_of(camera->matrix, 3);
    return context.eye;
}

// The low 15 bits of the reference count among the live strands of this model and are not an index
// into the list: 0x8002 passes over two matches and takes the third. When a strand dies, the later
// ones of its model therefore move down by one.
Mat4 strand_matrix(const ItemContext& context, const sim::Sim& sim, std::uint16_t reference, std::uint32_t id) {
    std::uint32_t skip = reference & 0x7FFFu;
    for (const objects::Tracer& strand : sim.drones.tracers) {
        if (strand.state != 1 || strand.model != id) continue;
        // The count is tested before it is lowered, so at zero the strand is taken and the wrapped
        // value is not read again.
        if (skip-- != 0) continue;
        const Vec3 d = sub(strand.point, strand.start);
        const float length = length_of(d);
        // The direction below divides by this length, so a strand whose ends coincide is hidden
        // before that.
        if (length < 0.00001f) return hiding_matrix();
        const Vec3 to_eye = sub(strand_eye(context, sim), strand.point);
        // Where facing_matrix passes UP and SIDE, the direction to the eye is passed for both, so
        // the ribbon's roll about its own length follows the eye.
        Mat4 m = basis_from_forward({d.x / length, d.y / length, d.z / length}, to_eye, to_eye);
        const auto divisor = static_cast<std::uint16_t>(strand.second_length);
        // The width is the share of length in second_length: 5 of 20 gives 0.25. A divisor of 0
        // counts as 1, which keeps the division finite.
        scale_row(m, 0, static_cast<float>(strand.length) / static_cast<float>(std::max<std::uint16_t>(divisor, 1)));
        // The direction was normalised above, so this gives the third row the distance between the
        // strand's two ends. The matrix then stands at point, not at start.
        scale_row(m, 2, length);
        set_row(m, 3, strand.point, 1.0f);
        return m;
    }
    return hiding_matrix();
}

// References name places in a window over the newest end of the list. With five more shots than
// PROJECTILE_WINDOW, reference 0 is shots[5]; with no more shots than the window holds, it is
// shots[0].
Mat4 projectile_matrix(const sim::Sim& sim, std::uint16_t reference, std::uint32_t id) {
    const std::vector<objects::Shot>& shots = sim.drones.shots;
    std::size_t index = reference;
    if (shots.size() > PROJECTILE_WINDOW) index += shots.size() - PROJECTILE_WINDOW;
    if (index >= shots.size()) return hiding_matrix();
    const objects::Shot& shot = shots[index];
    // The window slides as shots are added, so a reference can come to name a shot of another
    // model. The id test hides the item then.
    if (shot.flight != 1 || shot.model != id) return hiding_matrix();
    // A homing shot's direction is used as it stands. Otherwise the speed is multiplied in before
    // normalising, so a negative speed turns the shot round and a speed of 0 leaves it pointing
    // along UP.
    const Vec3 direction = shot.homing == 1 ? shot.homing_dir : unit_or(scale(shot.dir, shot.speed), UP);
    return facing_matrix(direction, shot.pos);
}

// The index is already counted from the start of the list. The id is compared with the model the
// weapon table gives for the object, not with a model the object stores.
Mat4 armed_object_matrix(const sim::Sim& sim, std::size_t index, std::uint32_t id) {
    const std::vector<objects::ArmedObject>& list = sim.drones.armed_objects;
    if (index >= list.size()) return hiding_matrix();
    const objects::ArmedObject& object = list[index];
    if (object.state != 1 || weapon_model(sim, object.weapon) != id) return hiding_matrix();
    return facing_matrix(armed_direction(object), object.position);
}

Mat4 thrown_matrix(const sim::Sim& sim, std::size_t index, std::uint32_t id) {
    const std::vector<ai::ThrownWeapon>& list = sim.drones.thrown_weapons;
    if (index >= list.size()) return hiding_matrix();
    const ai::ThrownWeapon& thrown = list[index];
    // Such a weapon is hidden just while the player has a follow target; without one it goes
    // through the ordinary tests below.
    if (thrown.follow_hidden == 1 && sim.player.follow_target) return hiding_matrix();
    if (thrown.hidden != 0 || weapon_model(sim, thrown.weapon) != id) return hiding_matrix();
    return facing_matrix(thrown.forward, thrown.position);
}

// One record of the effect pools: the first pool spins with its age, the
// others keep their own angles.
Mat4 pool_record_matrix(const sim::Sim& sim, const EffectDrawEntry& entry, std::uint32_t id) {
    // A record past the end of its pool, or one that now holds another model, hides the item, so a
    // stale draw entry cannot show a different piece.
    Mat4 m{};
    float s = 0.0f;
    if (entry.pool_kind == 0) {
        const std::vector<objects::Debris>& pool = sim.drones.effects.debris;
        if (entry.record >= pool.size() || pool[entry.record].model != id) return hiding_matrix();
        const objects::Debris& piece = pool[entry.record];
        // The alpha serves as the clock: 255 is age 0 and no turn, while 155 turns the piece by
        // 100 times its spin.
        const auto age = static_cast<float>(255 - piece.alpha);
        m = rotation_from_angles(scale(piece.spin, age), piece.position);
        s = piece.scale;
    } else if (entry.pool_kind == 1) {
        const std::vector<objects::BreakDebris>& pool = sim.drones.breakables.debris;
        if (entry.record >= pool.size() || pool[entry.record].model != id) return hiding_matrix();
        const objects::BreakDebris& piece = pool[entry.record];
        m = rotation_from_angles(piece.rotation, piece.position);
        s = piece.scale;
    } else {
        // Pool kinds other than 0 and 1 end up here.
        const std::vector<objects::ExplosionDebris>& pool = sim.drones.explosion_pieces;
        if (entry.record >= pool.size() || pool[entry.record].model != id) return hiding_matrix();
        const objects::ExplosionDebris& piece = pool[entry.record];
        // The three words hold the bit patterns of floats, so they are reinterpreted and not
        // converted: 0x3F800000 is an angle of 1.0.
        const Vec3 angles{std::bit_cast<float>(piece.zero[0]), std::bit_cast<float>(piece.zero[1]),
                          std::bit_cast<float>(piece.zero[2])};
        m = rotation_from_angles(angles, piece.position);
        s = piece.scale;
    }
    // The translation row is left out, so the piece changes size about its own position.
    for (std::size_t row = 0; row < 3; ++row) scale_row(m, row, s);
    return m;
}

// Kind 4 compares its model with the light's first byte and kind 5 with the second, so one light
// can carry two fixtures of different models. Both are hidden while the light is off.
Mat4 light_fixture_item(std::span<const LightRange> lights, std::uint64_t e, std::uint8_t kind, std::uint32_t id) {
    if (e >= lights.size()) return hiding_matrix();
    const LightRange& light = lights[e];
    const std::uint8_t byte = kind == 4 ? light.light[0] : light.light[1];
    if (light.on == 0 || id != byte + LIGHT_MODEL_BASE) return hiding_matrix();
    return light_fixture_matrix(basis_from_forward(light.direction, UP, SIDE), light.position, kind == 4);
}

// The slot packs a group and a place, 32 places to a group: 70 is place 6 of group 2. Places count
// the group's objects whose life is below 256, so the later ones move up when one drops out.
Mat4 grouped_object_matrix(const sim::Sim& sim, std::uint64_t e) {
    if (!sim.mp) return hiding_matrix();
    const std::uint64_t group = e / 32;
    std::uint64_t skip = e % 32;
    for (const mp::MpRuleObject& object : sim.mp->rule_objects) {
        if (object.group != group || object.life >= 256) continue;
        if (skip-- != 0) continue;
        return rotation_from_angles({object.angles[0], object.angles[1], object.angles[2]},
                                    {object.position[0], object.position[1], object.position[2]});
    }
    return hiding_matrix();
}

// The pool kind picks the list that the slot refers to. Kinds 0, 1, 2, 4 and 5 also demand that
// the entry's model matches the bound id; kinds 3 and 6 to 9 go by the slot alone.
Mat4 effect_matrix(const ItemContext& context, const sim::Sim& sim, const PoolSlot& binding) {
    const std::uint64_t e = binding.slot;
    const std::uint32_t id = binding.model_id;
    switch (binding.pool_kind) {
        case 0: {
            // Here the slot is a key of the map and not a position in a list.
            const auto found = sim.drones.keyed_objects.find(e);
            if (found == sim.drones.keyed_objects.end() || found->second.id != id) return hiding_matrix();
            return found->second.matrix;
        }
        case 1: {
            const objects::Casings& casings = sim.drones.casings;
            if (e >= casings.items.size()) return hiding_matrix();
            const objects::Casing& casing = casings.items[e];
            // Casings in other states are hidden here, although casing_matrix itself also has a
            // pose for a landed one.
            if (casing.state != objects::CASING_FLYING || casing.model != id) return hiding_matrix();
            return casing_matrix(context, e);
        }
        case 2: {
            if (context.effects == nullptr || e >= context.effects->size()) return hiding_matrix();
            const EffectDrawEntry& entry = (*context.effects)[e];
            if (entry.present != 1) return hiding_matrix();
            return pool_record_matrix(sim, entry, id);
        }
        case 3: {
            if (e >= sim.drones.point_effects.size()) return hiding_matrix();
            return translation_matrix(sim.drones.point_effects[e].point);
        }
        case 4:
        case 5: {
            // The list in the context spares a fresh walk over shots and placed weapons for this
            // item.
            if (context.light_ranges != nullptr)
                return light_fixture_item(*context.light_ranges, e, binding.pool_kind, id);
            // The temporary list lives until the return expression is done, so the span made from
            // it stays valid during the call.
            return light_fixture_item(collect_light_ranges(sim), e, binding.pool_kind, id);
        }
        case 6: {
            // The list is empty unless a zoom item is in use, so the range test also hides the
            // markers then.
            const std::vector<Vec3> points = zoom_marker_points(sim);
            if (e >= points.size()) return hiding_matrix();
            return camera_facing_at(context, points[e]);
        }
        case 7:
        case 8: {
            // Kinds 7 and 8 read the same entries. Kind 7 stands unturned in whichever level is
            // loaded; kind 8 turns to the camera and shows just in the facing levels.
            const std::optional<objects::SwitchablePoints>& record = sim.drones.switchable_points;
            if (!record || record->active == 0 || e >= record->entries.size()) return hiding_matrix();
            const objects::SwitchablePoint& point = record->entries[e];
            if (point.on != 1) return hiding_matrix();
            if (binding.pool_kind == 7) return translation_matrix(point.position);
            const std::uint32_t level = sim.drones.level_id;
            if (level < FACING_POINTS_FIRST || level > FACING_POINTS_LAST) return hiding_matrix();
            return camera_facing_at(context, point.position);
        }
        case 9: return grouped_object_matrix(sim, e);
        default: return hiding_matrix();
    }
}

// Human slots other than the local one are dying when they are marked dead and still have a body.
// Other slots are looked up among the bots, so the local slot gives false unless a bot holds its
// number.
bool slot_dying(std::uint64_t slot, const sim::Sim& sim) {
    if (!sim.mp) return false;
    if (slot < sim.mp->setup.humans && slot < sim::SLOT_COUNT && slot != sim.mp->local_slot)
        return sim.slot_dead[slot] != 0 && sim.slots[slot].body.has_value();
    for (const mp::MpBot& bot : sim.mp->bots)
        if (bot.slot == slot) return bot.dead != 0;
    return false;
}

}  // namespace

// Without a level no swap is running, so an item meant for the swap alone is hidden. An item with
// both flags is hidden in either state.
bool swap_gate_hidden(const ItemContext& context, const SceneInstance& item) {
    const sim::Sim* sim = level_of(context);
    const bool swapping = sim != nullptr && sim->player.weapon.switch_state == player::switch_state::VARIANT_SWAP;
    if (item.hidden_in_alt_state != 0 && swapping) return true;
    return item.alt_state_only != 0 && !swapping;
}

// None means that the item has no binding of this kind. A bound item that has nothing to show
// gives the hiding matrix instead, so the two must be kept apart.
std::optional<Mat4> object_binding_matrix(const ItemContext& context, const SceneInstance& item) {
    if (!item.projectile_slot) return std::nullopt;
    const sim::Sim* sim = level_of(context);
    if (sim == nullptr) return hiding_matrix();
    const std::uint16_t reference = item.projectile_slot->slot;
    const std::uint32_t id = item.projectile_slot->model_id;
    // Tested ahead of the range comparisons: with this bit set the reference is at least 32768,
    // and they would take it for a list position.
    if ((reference & STRAND_BIT) != 0) return strand_matrix(context, *sim, reference, id);
    if (reference < SECOND_LIST_BASE) return projectile_matrix(*sim, reference, id);
    // The comparisons rely on the second base lying below the third. Subtracting a base turns the
    // reference into an index of its own list.
    if (reference < THIRD_LIST_BASE) return armed_object_matrix(*sim, reference - SECOND_LIST_BASE, id);
    return thrown_matrix(*sim, reference - THIRD_LIST_BASE, id);
}

std::optional<Mat4> effect_binding_matrix(const ItemContext& context, const SceneInstance& item) {
    if (!item.pool_slot) return std::nullopt;
    const sim::Sim* sim = level_of(context);
    if (sim == nullptr) return hiding_matrix();
    return effect_matrix(context, *sim, *item.pool_slot);
}

std::optional<Mat4> actor_binding_matrix(const ItemContext& context, const SceneInstance& item) {
    if (item.script_bound == 0) return std::nullopt;
    const sim::Sim* sim = level_of(context);
    const std::uint32_t owner = item.script_model;
    // The simulation is tested first because level_of gives one just when the scene is set, which
    // makes reading the scene here valid.
    if (sim != nullptr && context.frame.scene->sequence_models_flag_a.contains(owner) &&
        script::active_script_camera(sim->drones.script_scene))
        return hiding_matrix();
    if (sim != nullptr) {
        if (const std::optional<std::uint64_t> slot = actor_part_slot(*sim, item.script_id, item.stream);
            slot && *slot < sim->drones.part_records.size()) {
            const objects::DynamicPartRecord& part = sim->drones.part_records[*slot];
            // The part record hides the item only if it belongs to the same owner; a record of
            // another owner under this key leaves the item to the lookup below.
            if (part.owner == owner && (part.detached != 0 || part.state == 1)) return hiding_matrix();
        }
    }
    const std::vector<ScriptObjectEntry>* entries = attachment_lookup(context, item.script_id, item.stream, owner);
    // The copy number is an index, so copy 0 needs at least one entry and copy 2 at least three.
    if (entries == nullptr || entries->size() <= item.copy) return hiding_matrix();
    return attachment_matrix(context, owner, (*entries)[item.copy].matrix);
}

// This gives the hiding matrix or none, not a pose. None covers both an item that is no slot
// weapon and one that should show, so the caller goes on to work out its matrix.
std::optional<Mat4> mp_item_matrix(const ItemContext& context, std::uint64_t v) {
    // The map's keys have 32 bits. Without this test an index of 0x100000005 would be narrowed and
    // looked up as 5.
    if (context.frame.scene == nullptr || v > UINT32_MAX) return std::nullopt;
    const auto& map = context.frame.scene->slot_weapon_instances;
    const auto found = map.find(static_cast<std::uint32_t>(v));
    if (found == map.end()) return std::nullopt;
    const sim::Sim* sim = level_of(context);
    if (sim == nullptr || mp_item_hidden(found->second.first, found->second.second, *sim)) return hiding_matrix();
    return std::nullopt;
}

std::optional<Mat4> part_binding_matrix(const ItemContext& context, const SceneInstance& item) {
    if (item.detached == 0) return std::nullopt;
    if (context.frame.scene == nullptr) return hiding_matrix();
    const std::optional<std::uint64_t> guard = frame_guard_of(context.frame.browse, *context.frame.scene, item.owner);
    if (!guard) return hiding_matrix();
    // A guard was found, and frame_guard_of finds one only with a simulation, so level_of is not
    // null here. The first attached record of the guard wins.
    for (const objects::DynamicPartRecord& part : level_of(context)->drones.part_records)
        if (part.present == 1 && part.guard == *guard && part.state == 0 && part.detached != 1) return part.matrix;
    return hiding_matrix();
}

// The weapon shows while it is the one its slot carries and the slot is not dying, so changing
// weapons hides the old item at once.
bool mp_item_hidden(std::uint64_t slot, std::uint8_t weapon, const sim::Sim& sim) {
    return slot_weapon(sim, slot) != weapon || slot_dying(slot, sim);
}

// Unlike armed_object_matrix, this takes the resting direction even while the object is held or
// aimed, tests neither state nor model, and stretches the third row by the object's length.
Mat4 object_matrix(const ItemContext& context, std::uint64_t second_list_entry) {
    const sim::Sim* sim = level_of(context);
    if (sim == nullptr || second_list_entry >= sim->drones.armed_objects.size()) return hiding_matrix();
    const objects::ArmedObject& object = sim->drones.armed_objects[second_list_entry];
    Mat4 m = facing_matrix(object.rest_direction, object.position);
    scale_row(m, 2, object.length);
    return m;
}

Mat4 casing_matrix(const ItemContext& context, std::uint64_t casing) {
    const sim::Sim* sim = level_of(context);
    if (sim == nullptr || casing >= sim->drones.casings.items.size()) return hiding_matrix();
    const objects::Casing& c = sim->drones.casings.items[casing];
    // A landed casing takes its yaw from where it lies, so neighbours point different ways while
    // one at rest holds its heading from frame to frame. At x = 1 and z = 2 the yaw is 2.6 + 0.7 =
    // 3.3.
    if (c.landed != 0)
        return rotation_from_angles({0.12f, 1.3f * c.position.z + 0.7f * c.position.x, 0.08f}, c.position);
    const float t = c.age;
    const Vec3 v = c.velocity;
    // Pitch and yaw follow the flight path with the spin added on top. The fall since launch is
    // added to the vertical speed, so the pitch changes with age. At age 0 a velocity of (0, 0, 1)
    // gives three zero angles.
    const Vec3 angles{c.spin.x * t - gw::atan2(v.y + objects::DEBRIS_FALL * t, std::sqrt(v.x * v.x + v.z * v.z)),
                      c.spin.y * t + gw::atan2(v.x, v.z), c.spin.z * t};
    return rotation_from_angles(angles, c.position);
}

// The fixed turn is multiplied in front of the basis, so it acts in the fixture's own space. The
// offsets run along the rows of the unturned basis, so they must be taken from basis and not from
// m.
Mat4 light_fixture_matrix(const Mat4& basis, Vec3 p, bool kind4) {
    const Mat4 turn = rotation_from_angles({HALF_PI, SIN_PI, 0.0f}, {});
    Mat4 m = console_mat4_mul(turn, basis);
    const float k = kind4 ? 0.0936933f : 0.0321801f;
    Vec3 t = add(p, scale(row_of(basis, 0), k));
    t = sub(t, scale(row_of(basis, 1), 0.00228693f));
    t = sub(t, scale(row_of(basis, 2), 0.122736f));
    // The fourth column is set outright so that the result has w = 0 on its axes and w = 1 on its
    // position, whatever the product left there.
    for (std::size_t row = 0; row < 3; ++row) m[row][3] = 0.0f;
    set_row(m, 3, t, 1.0f);
    return m;
}

// None while browsing, without a simulation, or for a character that stands for no guard. The
// character must lie within the table. The guard number itself is not checked against the guard
// list, unlike in guard_of.
std::optional<std::uint64_t> frame_guard_of(std::uint64_t browse, const Scene& scene, std::uint64_t character) {
    if (browse != 0 || !scene.sim) return std::nullopt;
    const std::vector<std::optional<std::uint64_t>>& table = scene.sim->character_guards;
    return table[checked_index(character, table.size(), "character-to-guard table")];
}

// The order is part of the result: lit shots first, then placed weapons, each in list order. The
// slots of the fixture items index this list.
std::vector<LightRange> collect_light_ranges(const sim::Sim& sim) {
    std::vector<LightRange> lights;
    for (const objects::Shot& shot : sim.drones.shots) {
        if (shot.weapon != LIT_WEAPON || shot.flight > 1 || shot.homing != 1) continue;
        // The test above runs first, so a shot that would have been skipped anyway cannot end the
        // walk. The placed weapons are still collected afterwards.
        if (shot.light_on == LIGHT_NONE) break;
        lights.push_back({shot.pos, shot.homing_dir, shot.light_on, shot.light_bytes});
    }
    for (const objects::ArmedObject& object : sim.drones.armed_objects) {
        if (object.state > 1 || object.lit != 1) continue;
        if (WeaponTable::id_hi(sim.weapons ? &*sim.weapons : nullptr, object.weapon) != LIT_WEAPON) continue;
        lights.push_back({object.position, armed_direction(object), object.lit, object.light_bytes});
    }
    return lights;
}

std::optional<std::uint64_t> actor_part_slot(const sim::Sim& sim, std::uint32_t actor_key, std::uint8_t sub_key) {
    const auto found = sim.drones.actor_parts.find({actor_key, sub_key});
    if (found == sim.drones.actor_parts.end()) return std::nullopt;
    return found->second;
}

// A missing map and a missing key both give null. The result points into the context's map and is
// valid as long as that entry stays in it.
const std::vector<ScriptObjectEntry>* attachment_lookup(const ItemContext& context, std::uint32_t actor_key,
                                                       std::uint8_t sub_key, std::uint32_t owner) {
    if (context.attachment_map == nullptr) return nullptr;
    const auto found = context.attachment_map->find({actor_key, sub_key, owner});
    return found == context.attachment_map->end() ? nullptr : &found->second;
}

// For the flagged owners the record keeps its position and size but loses its rotation to the
// camera's. Other owners get their record unchanged.
Mat4 attachment_matrix(const ItemContext& context, std::uint32_t owner, const Mat4& record) {
    if (context.frame.scene == nullptr || !context.frame.scene->sequence_models_flag_b.contains(owner)) return record;
    // One length serves the three axes: a first row of (0, 2, 0) gives size 2 whatever the other
    // rows hold.
    const float s = length_of(row_of(record, 0));
    const Vec3 right = unit_or(context.frame.view.camera_right, {});
    const Vec3 up = unit_or(context.frame.view.camera_up, {});
    // The factors stand the other way round than in camera_facing_at: a right of (1, 0, 0) and an
    // up of (0, 1, 0) give (0, 0, -1). A zero axis stays zero instead of being divided by its
    // length.
    const Vec3 forward = unit_or(cross(up, right), {});
    Mat4 m{};
    set_row(m, 0, scale(right, s), 0.0f);
    set_row(m, 1, scale(up, s), 0.0f);
    set_row(m, 2, scale(forward, s), 0.0f);
    set_row(m, 3, row_of(record, 3), 1.0f);
    return m;
}

std::vector<Vec3> zoom_marker_points(const sim::Sim& sim) {
    const std::uint8_t held = sim.player.weapon.current;
    // Written as a negated comparison so that a zoom that is not a number also gives no points.
    if (!(sim.player.zoom > 1.0f) || (held != ZOOM_ITEM_A && held != ZOOM_ITEM_B)) return {};
    std::vector<Vec3> points;
    points.reserve(sim.drones.marker_points.size());
    for (const objects::MarkerPoint& marker : sim.drones.marker_points) points.push_back(marker.position);
    return points;
}

}  // namespace gw::scene
