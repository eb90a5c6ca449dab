/*
 * Runs the local player's tick as fourteen fixed steps over the state that `PlayerSim` refers to.
 * `player_tick_entry` finds the base point, sets the shot and attach permissions and hands over to
 * `player_tick`, which builds one `PlayerContext` and passes it to the later steps. The weapon
 * snapshot is loaded before the switch and the gun update and stored right after them. The bytes,
 * points and weapon that the guards read are then refreshed, so the guard pass has to follow. The
 * context keeps its values from step 2, even where a later step changes the slot, the player state
 * or `aim`.
 */
#include "game/player/player_tick.hpp"

#include "formats/exe/weapon.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/gun_update.hpp"
#include "game/player/look_target.hpp"
#include "game/player/shot_effects.hpp"
#include "game/player/tick_bookkeeping.hpp"
#include "game/player/use_key.hpp"
#include "game/tick/player_interactions.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"

namespace gw::player {

namespace {

// Counts the boxes that hold the point, not the boxes tested: a 65th holder is ignored even if it
// is smaller.
constexpr std::size_t CEL_SEARCH_LIMIT = 64;
constexpr float FLOOR_PROBE_REACH = 4.0f;
constexpr float NO_FLOOR_DROP = 1.6f;
constexpr float PROBE_LIFT = 0.4f;

// Records that a step was reached, not that its work ran: steps 5 and 11 are marked even when
// their condition skips the call.
void mark(const PlayerSim& sim, std::uint8_t step) {
    if (sim.player.trace != nullptr) sim.player.trace->steps.push_back(step);
}

// The bounds are inclusive, so a point on a shared face lies in both boxes and the volume decides
// between them.
bool contains(const CelBox& b, Vec3 p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z && p.z <= b.max.z;
}

float volume(const CelBox& b) { return ((b.max.x - b.min.x) * (b.max.y - b.min.y)) * (b.max.z - b.min.z); }

}  // namespace

std::optional<std::size_t> smallest_cel_at(std::span<const CelBox> boxes, Vec3 p) {
    std::optional<std::size_t> best;
    float best_volume = 0.0f;
    std::size_t found = 0;
    for (std::size_t i = 0; i < boxes.size() && found < CEL_SEARCH_LIMIT; ++i) {
        if (!contains(boxes[i], p)) continue;
        ++found;
        const float v = volume(boxes[i]);
        // The strict comparison keeps the earlier of two equal volumes; a flat box has volume 0
        // and wins over any box with depth.
        if (!best || v < best_volume) {
            best = i;
            best_volume = v;
        }
    }
    return best;
}

PlayerContext player_context(const PlayerSim& sim, const PlayerInputs& in) {
    const SlotPoints s = local_slot_points(sim.slot);
    const float y = in.base_point.y;
    const float d = s.crouch_offset;
    PlayerContext c;
    // The lookup uses the slot's floor point, not `in.base_point`. Boxes and records are parallel
    // lists, so a box without its record stops the process in `checked_index`.
    if (const std::optional<std::size_t> box = smallest_cel_at(sim.player.cel_boxes, s.floor))
        c.cel = sim.player.cel_records[checked_index(*box, sim.player.cel_records.size(), "cel record list")];
    c.slot_state = sim.slot.state;
    // The crouch offset lowers the head only while crouched, but the chest in both cases.
    const float head_y = s.crouched != 0 ? (0.65f + y) - d : 0.55f + y;
    const float chest_y = s.crouched != 0 ? (0.45f + y) - d : (0.275f + y) - d;
    c.head = {in.base_point.x, head_y, in.base_point.z};
    c.chest = {in.base_point.x, chest_y, in.base_point.z};
    c.slot_word = sim.slot.word;
    c.base_point = in.base_point;
    c.eye_low = {in.eye.x, in.eye.y + -0.45f, in.eye.z};
    c.eye = in.eye;
    c.view = in.view;
    c.body_point = in.body_point;
    c.eye_height = s.eye_height;
    float y3 = 0.0f, y4 = 0.0f;
    // Tested before the crouch flag, so these postures take this branch even when crouched.
    if (s.posture == 1 || s.posture == 7) {  // ladders share the standing heights
        y3 = 0.55f + y;
        y4 = (0.275f - d) + y;
        c.width = 0.275f;
    } else if (s.crouched != 0) {
        // Apart from rounding, these are the crouched head and chest heights: with y = 0 and d =
        // 0.55 they come to 0.1 and -0.1.
        y3 = (0.1f - (d - 0.55f)) + y;
        y4 = (0.45f - d) + y;
        c.width = 0.55f;
    } else {
        // With y = 0 and d = 0, point 3 lies at 0.275 and point 4 at 0.55, the reverse order of
        // the other two branches.
        y3 = 0.275f + y;
        y4 = (0.55f - d) + y;
        c.width = 0.55f;
    }
    c.point_3 = {in.base_point.x, y3, in.base_point.z};
    c.point_4 = {in.base_point.x, y4, in.base_point.z};
    c.on_ledge = s.posture == 6 || s.posture == 15 ? 1 : 0;
    c.crouched = s.crouched;
    c.on_object = sim.player.on_object;
    c.sounds = sim.sounds;
    c.gun_scripts = sim.gun_scripts;
    c.weapons = sim.weapons;
    c.world = sim.world;
    c.level_id = sim.drones.level_id;
    c.difficulty = sim.drones.difficulty;
    return c;
}

void player_tick_entry(PlayerSim& sim, Vec3 eye, Vec3& view, std::uint8_t fire, std::uint8_t trigger) {
    if (sim.drones.step_level_delay()) return;
    std::optional<float> floor;
    if (sim.world != nullptr) floor = sim.world->ground_below(eye, FLOOR_PROBE_REACH);
    // Without a world or a floor in reach, an eye at height 5 gives y = 3.4 and a probe at 3.8.
    const float y = floor ? *floor : eye.y - NO_FLOOR_DROP;
    const Vec3 probe{eye.x, y + PROBE_LIFT, eye.z};
    PlayerState& p = sim.player;
    p.weapon_view_on = 0;
    // Called on a released trigger too, so the gate also learns of the release; `shot_allowed`
    // needs both the pull and the gate.
    const bool gate = fire_trigger_gate(sim, trigger != 0);
    p.shot_allowed = trigger != 0 && gate ? 1 : 0;
    p.attach_permitted = sim.slot.notice == 2 || sim.multiplayer ? 1 : 0;
    const Vec3 look = view;
    player_tick(sim, probe, probe, eye, look, view, fire, trigger, 0, 0, 0);
}

void player_tick(PlayerSim& sim, Vec3 base_point, Vec3 body_point, Vec3 eye, Vec3 view, Vec3& aim, std::uint8_t fire,
                 std::uint8_t trigger, std::uint8_t reload, std::uint8_t use, std::uint8_t activity) {
    PlayerState& p = sim.player;
    const PlayerInputs in{base_point, body_point, eye, view, fire, trigger, reload, use, activity};

    mark(sim, 1);
    p.gun_at_start = p.gun;
    // Must precede the clearing below, which would otherwise hide that the released pull had
    // fired.
    p.pull_fired_at_start = p.pull_fired;
    p.fired_this_tick = false;
    p.trigger_held_before = p.trigger_held;
    p.trigger_held = trigger;
    if (trigger == 0) p.pull_fired = 0;

    mark(sim, 2);
    const PlayerContext ctx = player_context(sim, in);
    if (p.trace != nullptr) p.trace->contexts.push_back(ctx);

    mark(sim, 3);
    load_snapshot(sim);

    mark(sim, 4);
    const bool switching = weapon_switch_step(sim);

    mark(sim, 5);
    // A missing weapon table counts as empty, so the gun update is skipped while the other steps
    // still run.
    if (p.weapon.current < sim.weapon_table().weapons.size()) gun_update(sim, ctx, in, switching, aim);

    mark(sim, 6);
    store_snapshot(sim);

    mark(sim, 7);
    // Read afresh from the slot, not taken from the context built at step 2.
    const SlotPoints s = local_slot_points(sim.slot);
    p.latch_copy = p.trigger_latch;
    p.crouch_still = s.posture == 0 && s.crouched != 0 ? 1 : 0;
    p.lean = {(s.posture == 8 || s.posture == 9) && sim.slot.lean != 0 ? 1u : 0u, sim.slot.word};

    mark(sim, 8);
    sim.drones.player_points = player_body_points(sim);

    mark(sim, 9);
    update_shown_weapon(p);

    mark(sim, 10);
    use_key_step(sim, ctx, in);

    mark(sim, 11);
    if (sim.drones.frame_counter % LOOK_PERIOD == 0) look_and_hints_step(sim, ctx, in);

    mark(sim, 12);
    bookkeeping_before_guards(sim, ctx);

    mark(sim, 13);
    // The level answers the player's eye every frame: the doors, use objects,
    // keypad panels and monitors it reaches, and the use point that the
    // guard tick's trigger pass tests next. The level load gives no door a
    // use-pick, so no picks are lent.
    if (sim.world != nullptr)
        ai::player_interactions(sim.drones, {*sim.world, sim.sounds, {}}, ctx.eye, {}, sim.drones.frame_counter,
                                ctx.base_point, std::nullopt);
    // The guards see the weapon in the player's hands.
    sim.drones.player_weapon = p.weapon.current;
    // By now the shot record, body points and held weapon are this tick's, so the guards don't act
    // on the previous tick's values.
    guard_pass(sim, ctx, sim.cells);

    mark(sim, 14);
    bookkeeping_after_guards(sim, ctx, in);
    laser_step(sim);
    player_cel_queries(sim);
    // The match bodies' look, only outside network play: a networked tick
    // steps them once in its combat step instead.
    if (!p.replay_stream.active()) sim.match_link().step_slot_look();
}

}  // namespace gw::player
