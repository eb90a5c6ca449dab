/*
 * Runs the guards in the middle of the player's tick and carries state across that point. Before
 * they move, the weapon effect's muzzle, the objective marker and the free instance groups are
 * worked out afresh. The guard pass notes whether the player was already dead, then runs the guard
 * tick and the script events on the same references. Afterwards the queues held in the drones'
 * state are swapped out empty as they are read, so an entry is handled once. The order of the
 * three stages matters: the death step compares the player with the note taken by the guard pass.
 */
#include "game/player/tick_bookkeeping.hpp"

#include <array>
#include <utility>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/ai/body/posed_skeleton.hpp"
#include "game/player/gun_constants.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/hud_feed.hpp"
#include "game/player/match_link.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/sim_refs.hpp"
#include "game/player/weapon_switch.hpp"
#include "game/tick/script_events_run.hpp"
#include "game/tick/tick.hpp"

namespace gw::player {

namespace {

// The player's first-person weapon effect: an emitter of this owner in this state.
constexpr std::uint8_t PLAYER_EMITTER_OWNER = 1;
constexpr std::uint8_t EMITTER_RUNNING = 3;

constexpr std::uint32_t OBJECTIVE_SCENARIO_A = 0x20000080;
constexpr std::uint32_t OBJECTIVE_SCENARIO_B = 0x20000040;
constexpr std::uint32_t OBJECTIVE_IDLE = 1;

constexpr std::uint32_t SHOWS_GUARD = 1;              // instance slot tag
constexpr ai::InstanceAnim ANIM_START{0xFFFF, 0xFF};  // the slot starts its animation afresh

constexpr std::int64_t MATCH_EFFECT_OWNER = -2;
constexpr std::uint32_t MATCH_EFFECT = 0x0600004F;
constexpr float MATCH_EFFECT_SECONDS = 5.0f;

constexpr std::size_t PUFF_BONE = 5;
constexpr float PUFF_REACH = 0.12f;  // along the bone's third row
// Within its own cycle of 120 ticks a guard can puff at ticks 0, 6, 12, 18, 24, 30 and 36; the
// next multiple of 6, 42, lies past the window of 40. The cycle is a multiple of the period, so
// the pattern repeats evenly.
constexpr std::uint32_t PUFF_PERIOD = 6;
constexpr std::uint32_t PUFF_CYCLE = 120;
constexpr std::uint32_t PUFF_WINDOW = 40;

bool replaying(const PlayerSim& sim) { return sim.player.replay_stream.active(); }

// One slot bound to a guard in play makes the whole group busy. Slot and guard numbers are checked
// against their lists first, so a number out of range counts as free instead of reading past the
// end.
bool shows_active_guard(const ai::Drones& d, const ai::InstanceGroup& group) {
    for (const std::uint64_t s : group.slots) {
        if (s >= d.instance_slots.size()) continue;
        const ai::InstanceSlot& slot = d.instance_slots[s];
        if (slot.tag == SHOWS_GUARD && slot.guard < d.guards.size() && d.guards[slot.guard].in_play != 0) return true;
    }
    return false;
}

std::optional<Mat4> attached_muzzle(const PlayerSim& sim) {
    bool running = false;
    for (const ai::EffectEmitterMark& e : sim.drones.effect_emitters)
        if (e.owner == PLAYER_EMITTER_OWNER && e.state == EMITTER_RUNNING) running = true;
    if (!running) return std::nullopt;
    const std::uint8_t w = sim.player.weapon.current;
    // A weapon with two muzzles picks its frame by the alternate toggle: 0 selects the second shot
    // frame, other values the first. If the animation gives no such frame, the held item's own
    // transform stands in.
    const bool second = (sim.weapon_table().word_68(w) & TWO_MUZZLES) != 0 && sim.player.weapon.alternate_toggle == 0;
    if (std::optional<Mat4> frame = first_person_anim(sim, second ? SECOND_SHOT_FRAME : SHOT_FRAME)) return frame;
    return first_person_item_transform(sim);
}

std::optional<std::array<float, 4>> objective_marker(const PlayerSim& sim) {
    if (replaying(sim) || !sim.multiplayer) return std::nullopt;
    const MatchObjective o = sim.match_link().objective();
    if (o.scenario_kind != OBJECTIVE_SCENARIO_A && o.scenario_kind != OBJECTIVE_SCENARIO_B) return std::nullopt;
    if (!o.present || o.state == OBJECTIVE_IDLE || !o.visible) return std::nullopt;
    // Only the position takes the offset; the fourth value passes through as the match gives it.
    return std::array<float, 4>{o.position.x + o.offset.x, o.position.y + o.offset.y, o.position.z + o.offset.z, o.w};
}

// The number of free instance groups of every skin, in the order the skins first appear.
std::vector<std::pair<std::uint32_t, std::uint32_t>> group_census(const ai::Drones& d) {
    // A skin whose groups are all busy still gets an entry, with a count of 0. Groups keyed A, B,
    // A with the first A busy give A 1, B 1. The linear search is what keeps the order of first
    // appearance.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> census;
    for (const ai::InstanceGroup& g : d.instance_groups) {
        auto it = census.begin();
        while (it != census.end() && it->first != g.key) ++it;
        if (it == census.end()) it = census.insert(census.end(), {g.key, 0});
        if (!shows_active_guard(d, g)) ++it->second;
    }
    return census;
}

void rebind_instances(ai::Drones& d) {
    for (const std::uint64_t g : std::exchange(d.rebind_requests, {})) {
        if (g >= d.guards.size()) continue;
        const std::uint32_t skin = d.guards[g].character_id;
        for (const ai::InstanceGroup& group : d.instance_groups) {
            if (group.key != skin) continue;
            if (group.slots.empty()) break;
            // A group bound earlier in this loop already counts as busy if its guard is in play,
            // so two requests for the same skin in one tick take different groups. When no group
            // is free, the request is dropped, since the queue was emptied above.
            if (shows_active_guard(d, group)) continue;
            for (const std::uint64_t s : group.slots) {
                if (s < d.instance_slots.size()) d.instance_slots[s] = {SHOWS_GUARD, g};
                if (s < d.instance_anim.size()) d.instance_anim[s] = ANIM_START;
            }
            break;
        }
    }
}

void objective_damage(PlayerSim& sim) {
    ai::Drones& d = sim.drones;
    // Both stores are emptied before the multiplayer test, so damage gathered in a single-player
    // game is thrown away rather than piling up.
    const std::vector<ai::DamageEvent> events = std::exchange(d.damage_events, {});
    const float pending = std::exchange(d.pending_damage, 0.0f);
    if (!sim.multiplayer) return;
    MatchLink& match = sim.match_link();
    const std::uint64_t slot = match.local_slot();
    // Only events with source -1 reach the objective, each as its own call; the pending sum
    // follows as one more call when it is above zero.
    for (const ai::DamageEvent& e : events)
        if (e.source == -1) match.damage_objective(e.amount, slot);
    if (pending > 0.0f) match.damage_objective(pending, slot);
}

void match_effects(PlayerSim& sim) {
    if (!sim.multiplayer || replaying(sim)) return;
    for (const EffectPoint& e : sim.match_link().take_effect_points())
        sim.drones.point_effects.push_back(
            {MATCH_EFFECT_OWNER, e.point, e.a, e.b, MATCH_EFFECT, MATCH_EFFECT_SECONDS, 0});
}

void death(PlayerSim& sim) {
    PlayerState& p = sim.player;
    const bool dead = p.player_dead != 0;
    const bool dead_before = p.dead_before_guards != 0;
    // The hand is emptied on the one tick where the guard pass turns a living player into a dead
    // one. The crouch blend below is instead held at 0 on each tick the player stays dead.
    if (dead && !dead_before && p.weapon.current != EMPTY_HAND) force_empty_hand(p.weapon);
    if (dead && sim.slot.body) sim.slot.body->crouch_blend = 0.0f;
    // The match hears from this step whether or not the player died, and gets the earlier state so
    // that it can tell a new death from an old one.
    if (!replaying(sim)) sim.match_link().local_death(sim, dead_before);
}

std::uint16_t followed_kind(std::uint32_t v) {
    switch (v) {
        case 4: return 3;
        case 2: return 1;
        case 1: return 2;
        default: return 0;
    }
}

float half_extent(float lo, float hi) {
    // Taking the absolute difference makes the order of the corners irrelevant: -3 and 5 give 4,
    // and so do 5 and -3.
    const float d = hi - lo;
    return (d < 0.0f ? -d : d) / 2.0f;
}

void followed_objects(ai::Drones& d) {
    for (const script::EntitySpawnF5& r : std::exchange(d.script_scene.spawns_f5, {})) {
        ai::FollowedObject f;
        f.transform = r.matrix;
        f.owner = -1;
        if (const auto box = d.object_boxes.find(r.actor_id); box != d.object_boxes.end()) {
            const objects::ObjectBox& b = box->second;
            f.half_extents = {half_extent(b.min.x, b.max.x), half_extent(b.min.y, b.max.y),
                              half_extent(b.min.z, b.max.z)};
        }
        // The first part id is a scale in hundredths, so 250 becomes about 2.5, and a record
        // without part ids gets 0. The second id chooses the kind, with 0 used when it is absent.
        f.scale = r.part_ids.empty() ? 0.0f : rtz_mul(static_cast<float>(r.part_ids[0]), 0.01f);
        f.kind = followed_kind(r.part_ids.size() > 1 ? r.part_ids[1] : 0);
        f.state = 1;
        f.object_id = r.script_id;
        f.object_byte = r.stream;
        d.followed_objects.push_back(f);
    }
    // Records added just above take part in this pass too, so they follow their actor from their
    // first tick. An object whose actor is no longer found keeps its last transform.
    for (ai::FollowedObject& f : d.followed_objects) {
        if (f.state == 0) continue;
        if (const std::optional<Mat4> m = follow_transform(d.script_scene.entities, f.object_id, f.object_byte))
            f.transform = *m;
    }
}

// The clock counts while neither stop flag is set; while one is, its stamp
// follows the time, so a stop adds nothing when the clock runs again.
void mission_clock(ai::Drones& d) {
    ai::TailStatistics& s = d.tail.statistics;
    const std::uint32_t t = mission_clock_time(d.frame_counter);
    // Adding differences of the whole clock times keeps rounding from building up: from a stamp of
    // 0, the times 1, 3 and 5 add 1, 2 and 2, which is 5 in total.
    if (s.clock_stopped == 0 && s.clock_off == 0) s.clock_elapsed += t - s.clock_stamp;
    s.clock_stamp = t;
}

void hud_texts(PlayerSim& sim) {
    // The requests are queued before the feed's tick below, so that they are already waiting when
    // it runs.
    for (const ai::HudMessageRequest& m : std::exchange(sim.drones.hud_messages, {}))
        sim.player.hud.text_requests.push_back({m.message, m.time});
    hud_feed_tick(sim);
}

void glow_fade(ai::Drones& d) {
    for (objects::Drone& g : d.guards) {
        if (g.in_play == 0 || !g.self_index) continue;
        // Only a guard without health loses strength, one step a tick; with 2 left, the link is
        // cleared on the second tick. The test below reads the low 16 bits as signed, so a
        // strength of 0 stepped down counts as -1 and still ends the glow.
        if (g.health <= 0.0f) --g.glow_strength;
        if (static_cast<std::int16_t>(g.glow_strength) <= 0) g.self_index.reset();
    }
}

struct Puff {
    std::uint32_t phase = 0;
    Vec3 point;
    Vec3 direction;
    std::uint8_t zone = 0;
    objects::FlowSample flow;
};

std::optional<Puff> guard_puff(const PlayerSim& sim, const objects::Drone& g, std::uint32_t phase) {
    if (sim.pose == nullptr) return std::nullopt;
    const std::optional<ai::PosedSkeleton> posed = ai::pose(g, *sim.pose);
    // The bone is read by index, so a skeleton needs at least six bones; a shorter one, or a guard
    // with no pose, gives no puff.
    if (!posed || posed->bones.size() <= PUFF_BONE) return std::nullopt;
    // Multiplying by the guard's placement takes the bone from the guard's own space into the
    // world. Row 3 of the result is then its position and row 2 the direction, which is used at
    // the length it has.
    const Mat4 bone = console_mat4_mul(posed->bones[PUFF_BONE], ai::placement_matrix(g, posed->root_height));
    const Vec3 row{bone[2][0], bone[2][1], bone[2][2]};
    Puff puff;
    puff.phase = phase;
    puff.point = {bone[3][0] + PUFF_REACH * row.x, bone[3][1] + PUFF_REACH * row.y, bone[3][2] + PUFF_REACH * row.z};
    puff.direction = row;
    if (const std::optional<std::size_t> box = smallest_cel_at(sim.player.cel_boxes, g.pos))
        puff.zone = sim.player.cel_boxes[*box].zone;
    puff.flow = sim.drones.rigid_bodies.volume_at(g.pos);
    return puff;
}

void guard_puffs(PlayerSim& sim) {
    ai::Drones& d = sim.drones;
    const std::uint32_t frame = d.frame_counter;
    std::vector<Puff> puffs;
    for (const objects::Drone& g : d.guards) {
        if (g.in_play != 1 || g.awake == 0 || g.flags_t[0] == 0 || !(g.health > 0.0f)) continue;
        // The id spreads the guards over the cycle so that they do not all puff together. With id
        // 1 and a puff phase of 0 the phase is 128: frame 128 gives k = 0 and a puff, frame 164
        // gives 36 and the last of the window, frame 248 starts the next cycle.
        const std::uint32_t phase = static_cast<std::uint32_t>(g.id & 0xFFF) * 128u + g.puff_phase;
        // The subtraction is unsigned, so a frame below the phase wraps to a large number instead
        // of going negative, and the remainders stay defined.
        const std::uint32_t k = frame - phase;
        if (k % PUFF_PERIOD != 0 || k % PUFF_CYCLE > PUFF_WINDOW) continue;
        if (std::optional<Puff> puff = guard_puff(sim, g, phase)) puffs.push_back(*puff);
    }
    const std::uint16_t meter = sim.player.hud.gadget_meter.state;
    const bool environment = environment_flag(d);
    for (const Puff& p : puffs)
        d.particles.cycle_puffs(d.rng, frame, p.phase, p.point, p.direction, true, p.zone != 0, meter, environment,
                                p.flow);
}

}  // namespace

ai::PlayerView guard_view(const PlayerContext& ctx) {
    ai::PlayerView v;
    v.body_pos = ctx.base_point;
    v.head = ctx.eye_low;
    v.eye = ctx.eye;
    v.look = ctx.view;
    v.aim_point = ctx.chest;
    v.take_point = ctx.body_point;
    v.capsule_bottom = ctx.point_3;
    v.capsule_top = ctx.point_4;
    v.capsule_radius = ctx.width;
    v.flags = {ctx.on_ledge, ctx.crouched, ctx.on_object, 0};
    return v;
}

std::optional<Mat4> follow_transform(std::span<const script::ScriptEntity> objects, std::uint32_t id,
                                     std::uint8_t byte) {
    // The index is tested before it is lowered, so the unsigned counter visits the last entry down
    // to 0 and an empty span is never read.
    for (std::size_t i = objects.size(); i-- > 0;)
        if (const script::ActorEntity* a = objects[i].get<script::ActorEntity>())
            if (a->script_id == id && a->stream == byte) return a->matrix;
    return std::nullopt;
}

std::uint32_t mission_clock_time(std::uint32_t frame) {
    // Frame 90 gives 9000 / 60 = 150, and fractions are dropped, so frame 1 gives 1. A 32-bit
    // product would wrap from frame 42949673 on.
    return static_cast<std::uint32_t>(std::uint64_t{frame} * 100 / 60);
}

bool environment_flag(const ai::Drones& d) {
    for (const std::optional<std::uint8_t>& f : d.environment_flags)
        if (f) return *f != 0;
    return true;
}

void bookkeeping_before_guards(PlayerSim& sim, const PlayerContext&) {
    PlayerState& p = sim.player;
    p.attached_muzzle = attached_muzzle(sim);
    p.objective_marker = objective_marker(sim);
    sim.drones.spawn_quota = group_census(sim.drones);
}

void guard_pass(PlayerSim& sim, const PlayerContext& ctx, const world::CelGraph* cells) {
    // This must come before the guards run: they may kill the player, and the death step
    // recognises a new death by the difference.
    sim.player.dead_before_guards = sim.player.player_dead;
    // The references may point into this local, so it has to live until the script events have
    // run.
    ai::TickRefs scratch;
    const ai::TickRefs& refs = tick_refs(sim, scratch);
    const ai::PlayerView view = guard_view(ctx);
    sim.drones.run_tick(refs, view, cells);
    script::ScriptEvents::run(sim.drones, refs);
}

void bookkeeping_after_guards(PlayerSim& sim, const PlayerContext&, const PlayerInputs&) {
    ai::Drones& d = sim.drones;
    rebind_instances(d);
    objective_damage(sim);
    match_effects(sim);
    death(sim);
    followed_objects(d);
    mission_clock(d);
    hud_texts(sim);
    glow_fade(d);
    guard_puffs(sim);
}

void player_cel_queries(PlayerSim&) {}

}  // namespace gw::player
