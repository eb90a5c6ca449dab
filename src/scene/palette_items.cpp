/*
 * Works out one matrix per scene instance and writes it into the palette slot of the same index.
 * pose_palette_items picks the instances whose backing object is present this frame, and pose_item
 * then tries a sprite, the key table or a chain of bindings, where the first one that answers
 * wins. An item with nothing to show gets hiding_matrix, a valid matrix that squeezes its mesh to
 * one point far below. Matrices use row vectors: rows 0 to 2 are the axes, row 3 is the
 * translation, and a product runs from local to world, as in bone times root. The level state is
 * read and not changed; the lookups and light ranges are cached for one pass only.
 */
#include "scene/palette_items.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/console_convert.hpp"
#include "game/anim/body_glow.hpp"
#include "game/sim/sim.hpp"
#include "game/world/geometry.hpp"
#include "scene/matrix_rows.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

namespace {

using world::add;
using world::cross;
using world::sub;

// Keys of the key table, in the order their rows are tried.
constexpr std::uint64_t TRIGGER_KEYS = 8192;
constexpr std::uint64_t GLOW_KEYS = 4096;
// Eight glow entries of sixteen keys each, so the range covers 4096 to 4223; keys from 4224 up to
// 6143 fall through to the match effects.
constexpr std::uint64_t GLOW_KEYS_END = 4096 + 16 * 8;
constexpr std::uint64_t BEAM_KEYS = 6144;
constexpr std::uint64_t BEAM_KEYS_END = 6152;
constexpr std::uint64_t MATCH_EFFECT_KEYS = 48;
constexpr std::uint64_t CASE_BEAM_KEY = 39;
constexpr std::uint64_t CASE_POINT_KEY = 40;
constexpr std::uint64_t LASER_KEYS = 37;
constexpr std::uint64_t LASER_KEYS_END = 48;
constexpr std::uint64_t POINT_PAIR_KEYS = 35;
constexpr std::uint64_t HELD_LASER_KEYS = 32;
constexpr std::uint64_t SECOND_LIST_KEYS_END = 32;

// The held weapon's laser key for items 74 to 79; every other item uses 32.
constexpr std::array<std::uint8_t, 6> HELD_LASER_KEY{33, 32, 33, 32, 32, 34};
// Index base of HELD_LASER_KEY: item 76 reads entry 2 and gets key 33, while item 80 is past the
// table and gets 32.
constexpr std::uint8_t HELD_LASER_FIRST_ITEM = 74;

// Below this length a direction is too short to normalise reliably, so the segment is hidden
// instead.
constexpr float SHORTEST_SEGMENT = 0.0001f;
constexpr float HALO_SIZE = 6.0f;
constexpr float GLOW_RIBBON_WIDTH = 1.5f;
constexpr float LASER_DOT_LIFT = 0.01f;
// A root height at or below this counts as not yet placed; held_laser_matrix then keeps the aim
// line's own start.
constexpr float UNSET_ROOT_HEIGHT = -9999.0f;

Vec3 scaled(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
std::array<float, 4> row(Vec3 v, float w) { return {v.x, v.y, v.z, w}; }

// Scales one axis and leaves w alone, so axis rows keep w = 0 and stay directions.
void scale_row_xyz(Mat4& m, std::size_t r, float s) {
    for (std::size_t c = 0; c < 3; ++c) m[r][c] *= s;
}

Mat4 translated(Vec3 p) {
    Mat4 m = IDENTITY;
    m[3] = row(p, 1.0f);
    return m;
}

// The camera-facing square of side `s` at p.
Mat4 facing_square(const ViewRecord& view, float s, Vec3 p) {
    Mat4 m{};
    m[0] = row(scaled(view.camera_right, s), 0.0f);
    m[1] = row(scaled(view.camera_up, s), 0.0f);
    m[2] = {0.0f, 0.0f, s, 0.0f};
    m[3] = row(p, 1.0f);
    return m;
}

// A segment from p (the translation) back along d, stretched to its length;
// the hiding matrix when it is shorter than the shortest drawn segment.
Mat4 stretched_segment(Vec3 d, Vec3 p) {
    // With p = start and d = start − end, row 2 becomes d itself, so local z = −1 lands exactly on
    // end.
    const float l = length(d);
    // Written as a negated >= so that a NaN length is hidden too; l < SHORTEST_SEGMENT would let
    // it through.
    if (!(l >= SHORTEST_SEGMENT)) return hiding_matrix();
    Mat4 m = segment_basis(d, p).matrix;
    scale_row_xyz(m, 2, l);
    return m;
}

// A segment turned by pitch and yaw angles from d, at p, stretched to |d|.
Mat4 angled_segment(Vec3 d, Vec3 p) {
    const float l = length(d);
    if (!(l >= SHORTEST_SEGMENT)) return hiding_matrix();
    // Horizontal length of d, the adjacent side for the pitch; the yaw comes from x and z alone.
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    Mat4 m = rotation_from_angles_b({flip_sign(gw::atan2(d.y, flat)), gw::atan2(d.x, d.z), 0.0f}, p);
    scale_row_xyz(m, 2, l);
    return m;
}

// A ribbon from b to a that turns its face to the eye: rows 1.5 × right, up,
// |a − b| × forward and a as translation.
Mat4 beam_matrix(Vec3 a, Vec3 b, Vec3 eye) {
    // The forward axis runs from b to a, and the eye direction is taken from a, the end that also
    // becomes the translation.
    const Vec3 d = sub(a, b);
    const Vec3 to_eye = sub(eye, a);
    Mat4 m = basis_from_forward(d, to_eye, to_eye);
    scale_row_xyz(m, 0, GLOW_RIBBON_WIDTH);
    // The forward row must be stretched after the basis is built, as the ribbon's length is
    // carried by that row alone.
    scale_row_xyz(m, 2, length(d));
    m[3] = row(a, 1.0f);
    return m;
}

// The level-state records the pass reads, named once so that every case reads
// the same list.
const auto& projectiles(const sim::Sim& sim) { return sim.drones.shots; }
bool projectile_drawn(const objects::Shot& shot) { return shot.flight == 1; }
const auto& second_list(const sim::Sim& sim) { return sim.drones.armed_objects; }
bool second_list_drawn(const objects::ArmedObject& object) { return object.state == 1; }
const auto& third_list(const sim::Sim& sim) { return sim.drones.thrown_weapons; }
// The keyed object map: the id of the object at `key`, when there is one.
std::optional<std::uint32_t> keyed_object_id(const sim::Sim& sim, std::uint64_t key) {
    const auto found = sim.drones.keyed_objects.find(key);
    if (found == sim.drones.keyed_objects.end()) return std::nullopt;
    return found->second.id;
}

// Points into the scene's own optional, so it is valid only while the scene keeps its sim; null
// means no level is running, and the callers test for that.
const sim::Sim* level_state(const ItemContext& context) {
    const Scene& scene = *context.frame.scene;
    return scene.sim ? &*scene.sim : nullptr;
}

// The first trigger and the first breakable of each id, looked up once per
// pass instead of a walk per item. Built on first use.
class FirstById {
public:
    // The index is built from the list of the first call and reused whatever list is passed later.
    // One instance must therefore serve one list, and that list must not change during the pass.
    // Ids 7, 3, 7 become the pairs (3,1), (7,0), (7,2), so a search for 7 returns position 0.
    template <class List, class Id>
    std::optional<std::size_t> find(const List& list, Id id_of, std::uint64_t id) {
        if (!index_) {
            index_.emplace();
            index_->reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) index_->emplace_back(std::uint64_t{id_of(list[i])}, i);
            // Stable, so that the first entry of an id stays first.
            std::ranges::stable_sort(*index_, {}, &std::pair<std::uint64_t, std::size_t>::first);
        }
        // lower_bound lands on the first pair whose id is not less than the one sought, so a
        // missing id shows up as the end or as a larger id.
        const auto at = std::ranges::lower_bound(*index_, id, {}, &std::pair<std::uint64_t, std::size_t>::first);
        if (at == index_->end() || at->first != id) return std::nullopt;
        return at->second;
    }

private:
    std::optional<std::vector<std::pair<std::uint64_t, std::size_t>>> index_;
};

// One index per list, since both are searched with the same id but return positions into different
// lists.
struct Lookups {
    FirstById triggers;
    FirstById breakables;
};

std::uint32_t trigger_id(const script::Trigger& t) { return t.id; }
std::uint32_t breakable_id(const objects::Breakable& b) { return b.object_id; }

// With a null index it walks the list from the front, which suits posing a single item; both paths
// return the first entry with the id.
template <class List, class Id>
std::optional<std::size_t> first_with_id(FirstById* index, const List& list, Id id_of, std::uint64_t id) {
    if (index) return index->find(list, id_of, id);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::uint64_t{id_of(list[i])} == id) return i;
    return std::nullopt;
}

// Case A: a sprite of the level facing the camera.
Mat4 sprite_matrix(const ItemContext& context, const ModelSlot& binding) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const auto& sprites = sim->drones.world_fx.sprites;
    // The binding names a slot, not a particular sprite, so the bounds are checked here and the
    // model just below: a slot holding another model hides the item.
    if (binding.slot >= sprites.size()) return hiding_matrix();
    const objects::FxSprite& sprite = sprites[binding.slot];
    if (sprite.model != binding.model_id || sprite.hidden != 0) return hiding_matrix();
    // Vision-only sprites appear in vision mode 2 and are hidden in the other modes.
    if (sprite.vision_only != 0 && sim->player.vision_mode != 2) return hiding_matrix();
    const float sine = console_sin(sprite.yaw);
    const float cosine = console_cos(sprite.yaw);
    const Vec3 r = context.frame.view.camera_right;
    const Vec3 u = context.frame.view.camera_up;
    const float s = sprite.scale;
    Mat4 m{};
    // Turns the camera's right and up axes by the sprite's yaw within the view plane. A yaw of a
    // quarter turn (sine 1, cosine 0) gives plain right and up; a yaw of 0 gives −up and right, a
    // square already turned by a quarter.
    m[0] = row(scaled(sub(scaled(r, sine), scaled(u, cosine)), s), 0.0f);
    m[1] = row(scaled(add(scaled(r, cosine), scaled(u, sine)), s), 0.0f);
    m[2] = {0.0f, 0.0f, s, 0.0f};
    m[3] = row(sprite.position, 1.0f);
    return m;
}

// Keys 8192 and above: a trigger's marker, else a breakable of the same id.
Mat4 trigger_marker_matrix(const ItemContext& context, Lookups* lookups, std::uint64_t key, const SceneInstance& item) {
    // Markers need vision mode 2, so the id lookups are skipped in other modes.
    const sim::Sim* sim = level_state(context);
    if (!sim || sim->player.vision_mode != 2) return hiding_matrix();
    const std::uint64_t id = key - TRIGGER_KEYS;
    const auto& d = sim->drones;
    if (const auto t = first_with_id(lookups ? &lookups->triggers : nullptr, d.triggers, trigger_id, id)) {
        const script::Trigger& trigger = d.triggers[*t];
        if (trigger.hidden != 0) return hiding_matrix();
        // Channel 0 means no channel. A trigger is hidden by its channel only when its gate is on,
        // the channel lies within the table and the channel is set.
        const std::uint8_t c = trigger.hide_channel;
        if (c != 0 && trigger.channel_gate != 0 && c < d.channels.values.size() && d.channels.is_set(c))
            return hiding_matrix();
        // A trigger without a mover has no placement of its own, so control falls on to the
        // breakable with the same id and at last to the item's authored transform.
        if (trigger.mover) return trigger.mover->placement;
    }
    if (const auto b = first_with_id(lookups ? &lookups->breakables : nullptr, d.breakables.items, breakable_id, id)) {
        const objects::Breakable& breakable = d.breakables.items[*b];
        return breakable.broken != 0 ? hiding_matrix() : breakable.transform;
    }
    return item.transform;
}

// The posed character c, or none when it is outside the frame's list or not posed.
const CharPose* posed_character(const ItemContext& context, std::uint64_t c) {
    if (c >= context.characters.size() || !context.characters[c].posed()) return nullptr;
    return &context.characters[c];
}

// The bone matrix comes first in the product because bones are held relative to the root; the
// translation of the result is the joint's world position.
Vec3 bone_point(const CharPose& pose, std::size_t bone) {
    return translation(console_mat4_mul(pose.bones[bone], pose.root));
}

// Keys 4096 + 16g + s: the ribbon of glow limb s − 1 of glow entry g.
Mat4 glow_limb_matrix(const ItemContext& context, std::uint64_t g, std::uint64_t s) {
    if (g >= context.glow.size()) return hiding_matrix();
    const std::uint64_t c = context.glow[g].character;
    const CharPose* pose = posed_character(context, c);
    const auto& models = context.frame.scene->skinned_models;
    // The posed characters and the skinned models share one numbering but are separate lists, so c
    // is checked against both.
    if (!pose || c >= models.size()) return hiding_matrix();
    const std::size_t a = body_glow_level(s - 1, models[c].skin);
    const std::size_t b = anim::GLOW_BODY_PARTS[s - 1];
    // Both bone numbers come from tables rather than from this pose, so they are checked against
    // its bone count before they are used as indices.
    if (a >= pose->bones.size() || b >= pose->bones.size()) return hiding_matrix();
    // The ribbon is anchored at bone b, from GLOW_BODY_PARTS, and its forward row points there
    // from bone a.
    return beam_matrix(bone_point(*pose, b), bone_point(*pose, a), context.eye);
}

// Keys 4096 + 16g: the halo round glow entry g's fifth bone.
Mat4 glow_halo_matrix(const ItemContext& context, std::uint64_t g) {
    if (g >= context.glow.size() || context.glow[g].vision_two == 0) return hiding_matrix();
    const CharPose* pose = posed_character(context, context.glow[g].character);
    // Bone index 5 is read below, which needs at least six bones.
    if (!pose || pose->bones.size() < 6) return hiding_matrix();
    return facing_square(context.frame.view, HALO_SIZE, bone_point(*pose, 5));
}

// Keys 6144 to 6151: a guard's beam; odd keys in vision mode 1, even keys outside it.
Mat4 guard_beam_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    const bool vision_one = sim && sim->player.vision_mode == 1;
    // The two keys of a beam are alternatives: for beam 1, key 6146 shows outside vision mode 1
    // and key 6147 inside it, and the other one hides. Without a level, the even key may still
    // show.
    if (((key & 1) != 0) != vision_one) return hiding_matrix();
    // Integer division joins each even key with the odd key after it: 6146 and 6147 both give beam
    // 1.
    const std::uint64_t i = (key - BEAM_KEYS) / 2;
    if (i >= context.beams.size()) return hiding_matrix();
    const Beam& beam = context.beams[i];
    return stretched_segment(sub(beam.start, beam.end), beam.start);
}

// Keys 48 to 8191 not taken above: the match's effects, newest first.
Mat4 match_effect_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const auto& effects = sim->drones.point_effects;
    const std::uint64_t back = key - MATCH_EFFECT_KEYS;
    if (back >= effects.size()) return hiding_matrix();
    // Counts back from the end of the list. With five effects, key 48 reads index 4 and key 50
    // reads index 2; the check on back keeps the subtraction from wrapping, also for an empty
    // list.
    const ai::PointEffect& effect = effects[effects.size() - 1 - back];
    Mat4 m = basis_from_forward(effect.forward, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    m[3] = row(effect.point, 1.0f);
    // The length along forward is b, raised to 0 when negative and then capped at a: a = 10 and b
    // = 25 give 10, while b = −3 gives 0 and flattens the effect.
    scale_row_xyz(m, 2, std::min(effect.a, std::max(effect.b, 0.0f)));
    return m;
}

// Keys 39 and 40: the beam of the first active gun case and its end point.
Mat4 case_beam_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const auto& cases = sim->drones.props.gun_cases;
    // Only the first active case counts; when bit 0 of its point flags is clear the item hides,
    // and later active cases are not tried.
    const auto active = std::ranges::find(cases, std::uint8_t{1}, &objects::GunCase::active);
    if (active == cases.end() || (active->point_flags & 1) == 0) return hiding_matrix();
    const Vec3 p = active->points[0];
    const Vec3 q = active->points[1];
    // The end point marker sits at q with unit axes, while the beam is anchored at the same q and
    // directed towards p.
    if (key == CASE_POINT_KEY) return translated(q);
    return angled_segment(sub(p, q), q);
}

// Keys 37 to 47 but 39 and 40: the player's laser sight and its dot.
Mat4 laser_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const player::LaserRecord& laser = sim->player.laser;
    if (laser.state == player::laser_state::NONE) return hiding_matrix();
    // Runs from the end back to the origin, as stretched_segment expects; its length also sets the
    // size of the dot.
    const Vec3 d = sub(laser.origin, laser.end);
    const float v = length(d);
    if (key == 41 || key == 37) {
        // Keys 37 and 41 are the same sight line for different modes: 41 shows in vision mode 1
        // and 37 in the others.
        if ((key == 41) != (sim->player.vision_mode == 1)) return hiding_matrix();
        if (!(v >= SHORTEST_SEGMENT) || sim->player.weapon_view_on == 0) return hiding_matrix();
        Mat4 m = segment_basis(d, laser.origin).matrix;
        scale_row_xyz(m, 2, v);
        return m;
    }
    // The remaining keys of the range draw the dot, which needs bit 0 of the laser state but not
    // the first-person weapon.
    if ((laser.state & 1) == 0) return hiding_matrix();
    // Lifted slightly along the surface normal so that the dot does not lie in the same plane as
    // the surface it marks.
    const Vec3 at = add(laser.hit_point, scaled(laser.normal, LASER_DOT_LIFT));
    Mat4 m = segment_basis(laser.normal, at).matrix;
    // The dot grows with the square of the distance so that it stays visible far away: a length of
    // 20 gives 400 / 2000 + 1 = 1.2, and 100 gives 6, which is capped at 4.
    const float size = std::min(v * v / 2000.0f + 1.0f, 4.0f);
    for (std::size_t r = 0; r < 3; ++r) scale_row_xyz(m, r, size);
    return m;
}

// Keys 35 and 36: a pair of points joined by a segment.
Mat4 point_pair_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const auto& pairs = sim->drones.use_segments;
    // Key 35 is pair 0 and key 36 is pair 1; a pair that is not in the list hides its item.
    const std::uint64_t i = key - POINT_PAIR_KEYS;
    if (i >= pairs.size()) return hiding_matrix();
    const auto& [p0, p1] = pairs[i];
    return stretched_segment(sub(p0, p1), p0);
}

// Keys 32 to 34: the held weapon's laser, from its muzzle point when the
// first-person weapon is posed.
Mat4 held_laser_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const std::uint8_t held = sim->player.weapon.current;
    // Items outside the table fall back to key 32. Only the key wanted by the held item is drawn,
    // so the items for the other keys hide.
    const std::uint8_t wanted = held >= HELD_LASER_FIRST_ITEM && held < HELD_LASER_FIRST_ITEM + HELD_LASER_KEY.size()
                                    ? HELD_LASER_KEY[held - HELD_LASER_FIRST_ITEM]
                                    : HELD_LASER_KEYS;
    if (key != wanted || !sim->player.aim_line) return hiding_matrix();
    Vec3 start = sim->player.aim_line->start;
    const Vec3 end = sim->player.aim_line->end;
    const Scene& scene = *context.frame.scene;
    // The aim line gives both ends by default. Only the start is replaced, by the weapon model's
    // own point, so the beam leaves the visible weapon and still ends where the aim does.
    if (sim->player.weapon_view_on != 0) {
        if (const auto held_model = scene.view_models.find(held); held_model != scene.view_models.end()) {
            const std::uint64_t c = held_model->second;
            const CharPose* pose = posed_character(context, c);
            if (pose && pose->root[3][1] > UNSET_ROOT_HEIGHT) {
                const auto& models = scene.skinned_models;
                std::optional<AttachPoint> muzzle;
                if (c < models.size()) {
                    // Takes the first attach point of kind 0 that is tied to a bone; a negative
                    // bone number would be no valid index once cast to size_t.
                    for (const AttachPoint& point : attach_points(models[c].skin))
                        if (point.kind == 0 && point.bone >= 0) {
                            muzzle = point;
                            break;
                        }
                }
                Mat4 at{};
                if (muzzle) {
                    const auto bone =
                        checked_index(static_cast<std::size_t>(muzzle->bone), pose->bones.size(), "held item's bones");
                    // The attach point is local to its bone, so its rotation and offset are
                    // applied before the bone and the root.
                    at = console_mat4_mul(quat_to_matrix(muzzle->rotation, muzzle->offset), pose->bones[bone]);
                } else {
                    // Without such an attach point the beam starts from the model's bone 0.
                    at = pose->bones[checked_index(0, pose->bones.size(), "held item's bones")];
                }
                start = translation(console_mat4_mul(at, pose->root));
            }
        }
    }
    return angled_segment(sub(start, end), start);
}

// Keys 0 to 31: an object of the second list, while it is drawn.
Mat4 second_list_matrix(const ItemContext& context, std::uint64_t key) {
    const sim::Sim* sim = level_state(context);
    if (!sim) return hiding_matrix();
    const auto& list = second_list(*sim);
    if (key >= list.size() || !second_list_drawn(list[key])) return hiding_matrix();
    return object_matrix(context, key);
}

// Case B: the key table, its rows tried in order.
Mat4 keyed_matrix(const ItemContext& context, Lookups* lookups, std::uint64_t key, const SceneInstance& item) {
    if (key >= TRIGGER_KEYS) return trigger_marker_matrix(context, lookups, key, item);
    if (key >= GLOW_KEYS && key < GLOW_KEYS_END) {
        // Splits the offset into entry and part: key 4115 has offset 19, so it is part 3 of entry
        // 1, which is limb 2.
        const std::uint64_t g = (key - GLOW_KEYS) / 16;
        const std::uint64_t s = (key - GLOW_KEYS) % 16;
        return s != 0 ? glow_limb_matrix(context, g, s) : glow_halo_matrix(context, g);
    }
    if (key >= BEAM_KEYS && key < BEAM_KEYS_END) return guard_beam_matrix(context, key);
    if (key >= MATCH_EFFECT_KEYS) return match_effect_matrix(context, key);
    if (key == CASE_BEAM_KEY || key == CASE_POINT_KEY) return case_beam_matrix(context, key);
    if (key >= LASER_KEYS && key < LASER_KEYS_END) return laser_matrix(context, key);
    if (key >= POINT_PAIR_KEYS) return point_pair_matrix(context, key);
    if (key >= HELD_LASER_KEYS) return held_laser_matrix(context, key);
    static_assert(HELD_LASER_KEYS == SECOND_LIST_KEYS_END);
    return second_list_matrix(context, key);
}

// v is the item's index in the scene's instances; item carries its bindings. The sprite and key
// cases return at once, hidden or not, so such items never reach the bindings.
Mat4 pose_item(const ItemContext& context, Lookups* lookups, std::uint64_t v, const SceneInstance& item) {
    if (item.particle_slot) return sprite_matrix(context, *item.particle_slot);
    if (item.kind == 1) return keyed_matrix(context, lookups, item.object_id, item);
    // Must precede the bindings, since any of them could return a visible matrix for an item that
    // its swap gate hides.
    if (swap_gate_hidden(context, item)) return hiding_matrix();
    // From here an empty optional means that the binding does not apply and the next is asked;
    // character_item_matrix answers for what is left.
    if (auto m = object_binding_matrix(context, item)) return *m;
    if (auto m = effect_binding_matrix(context, item)) return *m;
    if (auto m = actor_binding_matrix(context, item)) return *m;
    if (auto m = mp_item_matrix(context, v)) return *m;
    if (auto m = part_binding_matrix(context, item)) return *m;
    return character_item_matrix(context, v, item);
}

// Whether an object group's reference names an object drawn this frame.
bool object_group_drawn(const sim::Sim& sim, std::uint16_t reference) {
    if (reference < SECOND_LIST_BASE) {
        const auto& list = projectiles(sim);
        // Once there are more shots than the window holds, a reference is no longer compared with
        // a single shot, and the group counts as drawn.
        if (list.size() > PROJECTILE_WINDOW) return true;
        return reference < list.size() && projectile_drawn(list[reference]);
    }
    // References are one number space split by the two bases; subtracting the base of the range
    // gives the index within its list.
    if (reference < THIRD_LIST_BASE) {
        const auto& list = second_list(sim);
        const std::size_t i = reference - SECOND_LIST_BASE;
        return i < list.size() && second_list_drawn(list[i]);
    }
    const auto& list = third_list(sim);
    const std::size_t i = reference - THIRD_LIST_BASE;
    return i < list.size() && list[i].hidden == 0;
}

// The model id an anchor group's anchor shows this frame, or none.
std::optional<std::uint32_t> model_group_id(const ItemContext& context, const sim::Sim& sim, const AnchorGroup& group) {
    // For kind 0 the anchor is a key of the object map; for other kinds it is a position in the
    // frame's effect draw list.
    if (group.kind == 0) return keyed_object_id(sim, group.anchor);
    if (!context.effects || group.anchor >= context.effects->size()) return std::nullopt;
    const EffectDrawEntry& entry = (*context.effects)[group.anchor];
    if (entry.present != 1) return std::nullopt;
    // Bounds-checks the record against whichever pool it belongs to, as the list entry holds an
    // index and not the piece itself.
    const auto id_in = [&](const auto& pool) -> std::optional<std::uint32_t> {
        if (entry.record >= pool.size()) return std::nullopt;
        return pool[entry.record].model;
    };
    // The pool kinds must match the numbers that effect_draw_list hands out: 0, 1, and 2 through
    // the default.
    switch (entry.pool_kind) {
        case 0: return id_in(sim.drones.effects.debris);
        case 1: return id_in(sim.drones.breakables.debris);
        default: return id_in(sim.drones.explosion_pieces);
    }
}

}  // namespace

Mat4 hiding_matrix() {
    // The zero axis rows send every vertex to the translation, so the triangles have no area even
    // if that point came into view.
    Mat4 m{};
    m[3] = {0.0f, -10000.0f, 0.0f, 1.0f};
    return m;
}

// Shrinks a mesh to a single point as hiding_matrix does, but at a place chosen by the caller.
Mat4 collapsed_at(Vec3 p) {
    Mat4 m{};
    m[3] = {p.x, p.y, p.z, 1.0f};
    return m;
}

std::vector<EffectDrawEntry> effect_draw_list(const sim::Sim& sim) {
    const auto& d = sim.drones;
    std::vector<EffectDrawEntry> out;
    out.reserve(d.effects.debris.size() + d.breakables.debris.size() + d.explosion_pieces.size());
    // Record numbers restart in each pool while list positions run on. With three pieces of effect
    // debris and two of breakable debris, position 4 holds pool 1, record 1.
    const auto add = [&](std::size_t count, std::uint8_t kind) {
        for (std::size_t i = 0; i < count; ++i) out.push_back({1, kind, i});
    };
    add(d.effects.debris.size(), 0);
    add(d.breakables.debris.size(), 1);
    add(d.explosion_pieces.size(), 2);
    return out;
}

// Groups the actor entities by script id, stream and id. Within a group they stand from the last
// entity to the first, the order in which script_object_alpha counts its sub, so the two walks
// must keep the same direction and the same skips.
ScriptObjectMap script_object_map(const sim::Sim& sim) {
    ScriptObjectMap out;
    const auto& entities = sim.drones.script_scene.entities;
    // The test runs before the decrement, so index 0 is visited and an empty list ends at once
    // without wrapping.
    for (std::size_t i = entities.size(); i-- > 0;) {
        if (std::ranges::find(sim.cutscene_skips, std::uint64_t{i}) != sim.cutscene_skips.end()) continue;
        const script::ActorEntity* object = entities[i].get<script::ActorEntity>();
        if (object == nullptr) continue;
        // Rounds to the nearest step of 255 by adding a half: an extra of 0.5 gives 127.5 + 0.5 =
        // 128.
        const auto alpha = static_cast<std::uint8_t>(saturate_u32(object->extra * 255.0f + 0.5f) & 0xFFu);
        out[{object->script_id, object->stream, object->id}].push_back({object->matrix, alpha});
    }
    return out;
}

std::optional<std::uint8_t> script_object_alpha(const sim::Sim& sim, std::uint32_t model_id, std::uint8_t variant,
                                                std::uint32_t index, std::uint64_t sub) {
    const auto& entities = sim.drones.script_scene.entities;
    std::uint64_t seen = 0;
    for (std::size_t i = entities.size(); i-- > 0;) {
        if (std::ranges::find(sim.cutscene_skips, std::uint64_t{i}) != sim.cutscene_skips.end()) continue;
        const script::ActorEntity* object = entities[i].get<script::ActorEntity>();
        if (object == nullptr || object->script_id != model_id || object->stream != variant || object->id != index)
            continue;
        // seen counts only matching entities that were not skipped, so sub 0 is the last such
        // entity in the list; a sub beyond the matches ends in nullopt.
        if (seen++ == sub) return static_cast<std::uint8_t>(saturate_u32(object->extra * 255.0f + 0.5f) & 0xFFu);
    }
    return std::nullopt;
}

// Slots of items that are not selected are left as the caller filled them, so the palette must
// already hold suitable matrices there.
void pose_palette_items(const ItemContext& given, std::span<Mat4> palette) {
    const Scene& scene = *given.frame.scene;
    const auto& items = scene.instances;
    const sim::Sim* sim = level_state(given);
    // The light fixtures' lights are collected once for the whole pass.
    ItemContext context = given;
    // Declared outside the block because the context copy keeps a pointer to it until the last
    // item is posed; ranges supplied by the caller are used as they are.
    std::vector<LightRange> lights;
    if (sim && !context.light_ranges) {
        lights = collect_light_ranges(*sim);
        context.light_ranges = &lights;
    }
    Lookups lookups;
    const auto pose = [&](std::uint64_t i) {
        const std::size_t at = checked_index(i, items.size(), "palette items");
        palette[checked_index(at, palette.size(), "palette")] = pose_item(context, &lookups, at, items[at]);
    };
    // Without a level there is no object state to select groups by, so every instance is posed.
    if (!sim) {
        for (std::size_t i = 0; i < items.size(); ++i) pose(i);
        return;
    }
    // With a level the classes decide what is posed; without them the palette is left untouched.
    if (!context.classes) return;
    const AttachmentClasses& classes = *context.classes;
    for (const std::uint32_t i : classes.plain) pose(i);
    for (const LinkGroup& group : classes.link_groups)
        if (object_group_drawn(*sim, group.code))
            for (const std::uint32_t i : group.items) pose(i);
    for (const AnchorGroup& group : classes.anchor_groups) {
        const auto id = model_group_id(context, *sim, group);
        if (!id) continue;
        // An anchor group lists items for several models, and only those of the model its anchor
        // shows now are posed; a change of model picks other items.
        for (const auto& [i, model] : group.items)
            if (model == *id) pose(i);
    }
}

// Poses one item without the per-pass caches: lookups walk their lists, light ranges are used only
// as the context brings them, and the group selection is not applied.
Mat4 pose_palette_item(const ItemContext& context, std::uint64_t v, const SceneInstance& item) {
    return pose_item(context, nullptr, v, item);
}

// Builds unit axes with forward along d and right kept horizontal, so the basis has no roll. For d
// = (3, 0, 4), forward is (0.6, 0, 0.8), right (0.8, 0, −0.6) and up (0, 1, 0). The length is not
// included; callers scale row 2 when they need it.
SegmentBasis segment_basis(Vec3 d, Vec3 p) {
    // The floor avoids a division by zero: a zero d gives a zero forward row and counts as
    // vertical.
    const float l = std::max(length(d), 1e-9f);
    const Vec3 f{d.x / l, d.y / l, d.z / l};
    const float h = std::sqrt(f.x * f.x + f.z * f.z);
    const bool vertical = h < 1e-6f;
    // A vertical direction has no horizontal part to derive right from, so the x axis stands in;
    // the flag tells the caller that this happened.
    const Vec3 right = vertical ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{f.z / h, 0.0f, -f.x / h};
    const Vec3 up = cross(f, right);
    SegmentBasis out;
    out.matrix[0] = row(right, 0.0f);
    out.matrix[1] = row(up, 0.0f);
    out.matrix[2] = row(f, 0.0f);
    out.matrix[3] = row(p, 1.0f);
    out.vertical = vertical;
    return out;
}

// Maps a glow limb to a bone through the skin's bone map; glow_limb_matrix still checks the result
// against the pose.
std::uint8_t body_glow_level(std::uint64_t limb, const CharacterSkin& skin) {
    return static_cast<std::uint8_t>(anim::body_glow_node(limb, skin.bone_map));
}

}  // namespace gw::scene
