/*
 * Builds the per-frame drawing state of a scene: posed characters, the glow list, beams, effects,
 * the instance palette and hidden flags. Characters are posed first, because glows and beams are
 * picked from those poses and the palette step then reads all three. The glow and beam lists walk
 * the simulation's character-to-guard table, where a character's position is also its index into
 * the poses and the skinned models. Both lists are ranked by distance from one shared eye point
 * and cut to a fixed limit. Without a simulation the eye is a default point and both lists are
 * empty.
 */
#include "scene/frame_state.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "core/profiler.hpp"
#include "formats/model/skin.hpp"
#include "game/player/player_state.hpp"
#include "game/script/script_queries.hpp"
#include "game/tick/setup_collections.hpp"
#include "scene/pose_jobs.hpp"
#include "scene/palette_items.hpp"
#include "scene/pose_step.hpp"
#include "scene/scene.hpp"
#include "scene/visibility.hpp"

namespace gw::scene {
namespace {

// Weapon 24 casts a beam from its bearer's kind-11 attachment point.
constexpr std::uint32_t BEAM_WEAPON = 24;
constexpr std::uint32_t BEAM_POINT_KIND = 11;
constexpr float BEAM_LENGTH = 100.0f;
// The scoped weapons whose zoom lets every guard glow, whatever its distance.
constexpr std::uint8_t GLOW_SCOPE_A = 26, GLOW_SCOPE_B = 27;
constexpr std::uint16_t XRAY_VISION = 2;

// The total order of floats as a signed key: -NaN, -inf, ..., -0, +0, ...,
// +inf, +NaN. Sorting by it keeps -0 before +0 and gives NaN a fixed place.
std::int32_t total_order_key(float f) {
    // The arithmetic shift gives 0 for a positive float and all ones for a negative one; halved as
    // unsigned, that is a mask of every bit but the sign. Flipping those bits makes larger
    // negative magnitudes sort lower. So +0 keeps key 0, while -0 (0x80000000) becomes 0xFFFFFFFF,
    // which is -1 and sorts just before it.
    const std::int32_t bits = std::bit_cast<std::int32_t>(f);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// The order of the additions is part of the result: float addition is not associative, so
// regrouping the terms can change the last bit, and with it the order of two nearly equal
// distances.
float squared_distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dz * dz + (dy * dy + dx * dx);
}

// The guard's `active` and `present` bytes: in play and awake.
bool guard_shown(const objects::Drone& guard) { return guard.in_play != 0 && guard.awake != 0; }

const objects::Drone& guard_at(const sim::Sim& sim, std::uint64_t index) {
    return sim.drones.guards[checked_index(index, sim.drones.guards.size(), "guard list")];
}

const SkinnedModel& character_at(const Scene& scene, std::uint64_t index) {
    return scene.skinned_models[checked_index(index, scene.skinned_models.size(), "character list")];
}

// The scene's point items and the palette rows of its objects come with the
// scene queries: until then a scene has no point item, and these steps stand
// where that work will go, keeping the frame's order.
struct PointItemsPending {
    static std::size_t point_item_count(const Scene&) { return 0; }
    // The object rows of a character drawn for a level object.
    static std::optional<std::vector<std::uint32_t>> object_palette_rows(const Scene&, std::uint64_t,
                                                                         const SkinnedModel&) {
        return std::nullopt;
    }
    // The world point of every point item.
    static std::vector<Vec3> palette_rows_closure(const Scene& scene, const FrameState&,
                                                  std::span<const std::optional<std::vector<std::uint32_t>>>) {
        return std::vector<Vec3>(point_item_count(scene));
    }
};

}  // namespace

// An active script camera takes precedence over the player's own eye. Matrices here keep their
// translation in row 3, so that row is the camera's position.
Vec3 frame_eye_point(const Scene& scene) {
    if (!scene.sim) return {};
    const sim::Sim& sim = *scene.sim;
    if (const std::optional<script::ActiveCamera> camera = script::active_script_camera(sim.drones.script_scene)) {
        const Mat4& m = camera->matrix;
        return {m[3][0], m[3][1], m[3][2]};
    }
    // The body keeps the eye point itself: raised by the eye height from the
    // feet and lowered by the crouch offset.
    return player::local_slot_points(sim.local_slot).eye;
}

std::vector<GlowEntry> glow_list(const FrameSwitches& frame, std::span<const CharPose> characters, Vec3 eye) {
    const Scene& scene = *frame.scene;
    if (!scene.sim) return {};
    const sim::Sim& sim = *scene.sim;
    const player::PlayerState& player = sim.player;
    // The zoom must be strictly above 1, so holding one of the two weapons unzoomed does not
    // count.
    const bool scoped =
        player.zoom > 1.0f && (player.weapon.current == GLOW_SCOPE_A || player.weapon.current == GLOW_SCOPE_B);
    const bool xray = player.vision_mode == XRAY_VISION;
    if (!xray && !scoped) return {};

    std::vector<GlowEntry> out;
    std::set<std::uint64_t> handled;
    for (std::uint64_t j = 0; j < sim.character_guards.size(); ++j) {
        const std::optional<std::uint64_t>& g = sim.character_guards[j];
        // The size test has to come before the subscript, since the guard table may be longer than
        // the pose list.
        if (!g || j >= characters.size() || !characters[j].posed()) continue;
        if (frame_character_hidden(frame, character_at(scene, j), j)) continue;
        // A guard is marked handled only after the pose and hidden tests, so a hidden or unposed
        // character does not use up its guard and a later character of the same guard can still
        // glow. The tests below depend on the guard and the eye alone, so repeating them for a
        // second character would change nothing.
        if (!handled.insert(*g).second) continue;
        const objects::Drone& guard = guard_at(sim, *g);
        if (!guard.self_index) continue;
        const float distance = std::sqrt(squared_distance(guard.pos, eye));
        ai::AttachInput in;
        in.type = 2;
        in.a = true;
        in.hidden = !guard_shown(guard);
        in.count = static_cast<std::int16_t>(guard.glow_strength);
        in.distance = distance;
        in.flags = 1;
        in.no_fade = scoped;
        const ai::AttachState state = ai::frame_state_attach_step(in);
        if (state.state != 0) continue;
        // When scoped, every entry gets distance 0, so the stable sort leaves them in character
        // order and the limit keeps the first ones. The attach step above still received the real
        // distance.
        out.push_back({j, scoped ? 0.0f : distance, state.intensity, static_cast<std::uint8_t>(xray ? 1 : 0)});
    }
    keep_nearest_glows(out);
    return out;
}

// Sorts nearest first and drops the tail. Equal distances keep their incoming order, and entries
// with a NaN distance share the largest key, so they are the first to be cut.
void keep_nearest_glows(std::vector<GlowEntry>& list) {
    // Every NaN goes last, whatever its sign: the square root of a bad
    // distance gives a negative NaN, which the plain total order puts first.
    std::ranges::stable_sort(list, {}, [](const GlowEntry& e) {
        return std::isnan(e.distance) ? std::numeric_limits<std::int32_t>::max() : total_order_key(e.distance);
    });
    if (list.size() > GLOW_LIMIT) list.resize(GLOW_LIMIT);
}

std::vector<Beam> beam_list(const FrameSwitches& frame, std::span<const CharPose> characters, Vec3 eye) {
    const Scene& scene = *frame.scene;
    if (!scene.sim) return {};
    const sim::Sim& sim = *scene.sim;

    struct Ranked {
        float distance = 0.0f;
        Beam beam;
    };
    std::vector<Ranked> found;
    for (std::uint64_t j = 0; j < sim.character_guards.size(); ++j) {
        const std::optional<std::uint64_t>& g = sim.character_guards[j];
        if (!g || guard_at(sim, *g).held_weapon != BEAM_WEAPON) continue;
        if (j >= characters.size() || !characters[j].posed()) continue;
        const SkinnedModel& character = character_at(scene, j);
        if (frame_character_hidden(frame, character, j)) continue;
        const std::vector<AttachPoint> points = attach_points(character.skin);
        // Requiring a bone of at least 0 is what makes the unsigned cast below valid; a negative
        // bone would turn into a huge index.
        const auto point =
            std::ranges::find_if(points, [](const AttachPoint& p) { return p.kind == BEAM_POINT_KIND && p.bone >= 0; });
        if (point == points.end()) continue;
        const CharPose& pose = characters[j];
        const auto bone = static_cast<std::uint64_t>(point->bone);
        if (bone >= pose.bones.size()) continue;

        // Vectors are rows here, so the leftmost matrix applies first: attachment point to bone,
        // bone to character, character to world. Swapping the factors would put the beam
        // elsewhere.
        const Mat4 m = console_mat4_mul(
            console_mat4_mul(quat_to_matrix(point->rotation, point->offset), pose.bones[bone]), pose.root);
        const Vec3 start{m[3][0], m[3][1], m[3][2]};
        // The beam runs along the negative direction of the matrix's first row. With that row at
        // (1, 0, 0) and a start at x = 10, the end lies at x = -90.
        Vec3 end{start.x - BEAM_LENGTH * m[0][0], start.y - BEAM_LENGTH * m[0][1], start.z - BEAM_LENGTH * m[0][2]};
        if (sim.world) {
            if (const std::optional<world::SurfaceHit> hit = sim.world->capsule_sweep_simple(start, end)) {
                // The fraction is measured along the full beam, so a hit at 0.25 on a beam of
                // length 100 leaves 25 units of it.
                const float t = hit->fraction;
                end = {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t,
                       start.z + (end.z - start.z) * t};
            }
        }
        // Characters whose beams begin at exactly the same point yield one beam, that of the
        // lowest character index.
        if (std::ranges::any_of(found, [&](const Ranked& r) { return r.beam.start == start; })) continue;
        found.push_back({squared_distance(start, eye), {start, end}});
    }
    // Squared distances rank the same as true ones, so no square root is taken. The sort comes
    // before the cut so that the nearest beams are kept, not the first found.
    std::ranges::stable_sort(found, {}, [](const Ranked& r) { return total_order_key(r.distance); });
    std::vector<Beam> out;
    out.reserve(std::min(found.size(), BEAM_LIMIT));
    for (std::size_t i = 0; i < found.size() && i < BEAM_LIMIT; ++i) out.push_back(found[i].beam);
    return out;
}

// Gives the model index of the current weapon's view model while the player has a follow target or
// an active monitor that is within the monitor list. A weapon with no view model gives none.
std::optional<std::uint64_t> held_item_to_hide(const Scene& scene) {
    if (!scene.sim || scene.view_models.empty()) return std::nullopt;
    const sim::Sim& sim = *scene.sim;
    const std::optional<objects::MonitorView> monitor = sim.drones.monitors.active();
    const bool camera_shown = monitor && monitor->monitor < sim.drones.monitors.list.size();
    if (!sim.player.follow_target && !camera_shown) return std::nullopt;
    const auto item = scene.view_models.find(sim.player.weapon.current);
    if (item == scene.view_models.end()) return std::nullopt;
    return item->second;
}

FrameState frame_state_for(const Scene& scene, std::uint64_t browse, std::uint64_t browse_number, float frame_time,
                           const ViewRecord& view, bool palette_flag, std::span<Mat4>* palette, SkinOut* skin_out) {
    const FrameSwitches frame{&scene, view, palette_flag, browse, browse_number, frame_time};
    FrameSampleCache sample_cache;
    FrameState out;

    ProfScope posing("fs: pose characters");
    std::vector<GuardPoseSlot> guard_slots = pose_guards_on_pool(frame, skin_out);
    out.characters = pose_scene_characters(frame, guard_slots, sample_cache);
    // Ended by hand because the scope object lives until the function returns and would otherwise
    // time the later steps too.
    posing.end();

    const Vec3 eye = frame_eye_point(scene);
    out.glow = glow_list(frame, out.characters, eye);
    const std::vector<GlowEntry>& glow = out.glow;
    const std::vector<Beam> beams = beam_list(frame, out.characters, eye);

    {
        if (scene.sim) out.effects = effect_draw_list(*scene.sim);
        const std::optional<std::vector<EffectDrawEntry>>& effects = out.effects;
        // The shared pointer is held in a local because the item context below takes only the raw
        // pointer, which must stay valid until the palette is posed.
        const std::shared_ptr<const AttachmentClasses> classes = scene.attachment_classes();
        if (scene.sim && classes->any_keyed) out.attachment_map = script_object_map(*scene.sim);
        // The context points into `out` and the locals above, so none of them may be replaced or
        // resized before the posing call returns. Effects and the attachment map are passed as
        // null when absent.
        const ItemContext items{frame,
                                glow,
                                out.characters,
                                eye,
                                beams,
                                effects ? &*effects : nullptr,
                                out.attachment_map ? &*out.attachment_map : nullptr,
                                classes.get()};
        ProfScope attachments("fs: attachments");
        // A caller's palette is written in place and `out.palette` is left unfilled; no hiding
        // matrices are laid down in it here.
        if (palette != nullptr) {
            pose_palette_items(items, *palette);
        } else {
            // Every instance starts out with the hiding matrix, so one that no item poses keeps
            // it.
            out.palette.assign(scene.instances.size(), hiding_matrix());
            pose_palette_items(items, out.palette);
        }
    }

    out.hidden_flags = character_hidden_flags(frame);
    // Applied after the flags are computed, so it overrides whatever they held for that model; an
    // index past the list is ignored.
    if (const std::optional<std::uint64_t> held = held_item_to_hide(scene); held && *held < out.hidden_flags.size())
        out.hidden_flags[*held] = 1;
    return out;
}

std::vector<Vec3> frame_state_for_render(const Scene& scene, std::uint64_t browse, std::uint64_t browse_number,
                                         float frame_time, const ViewRecord& view) {
    FrameState state = frame_state_for(scene, browse, browse_number, frame_time, view, false, nullptr, nullptr);
    state.attachment_map.reset();
    std::vector<std::optional<std::vector<std::uint32_t>>> object_rows;
    object_rows.reserve(scene.skinned_models.size());
    for (std::uint64_t i = 0; i < scene.skinned_models.size(); ++i) {
        const SkinnedModel& character = scene.skinned_models[i];
        // Each model adds one entry, empty for a binding of -1, so that positions in this list
        // match the model indices.
        object_rows.push_back(character.object_binding == -1
                                  ? std::nullopt
                                  : PointItemsPending::object_palette_rows(scene, i, character));
    }
    return PointItemsPending::palette_rows_closure(scene, state, object_rows);
}

}  // namespace gw::scene
