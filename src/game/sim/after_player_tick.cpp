/*
 * Finishes a tick once the player has moved. The first pass settles the zoom and applies the scene
 * events to the local player; the networked tail, which does nothing without a match, then works
 * through pick-ups, world hits, shots and blasts in that order. The slot passes look up bodies
 * through `slot_record` and test the dead flags as they go, so what an earlier pass changed counts
 * in a later one. Both blast passes read the same blast list, which therefore has to last until
 * `end_tick_blasts` empties it.
 */
#include "game/sim/after_player_tick.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/shots/blasts.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/sim/mp_pickups.hpp"
#include "game/sim/mp_respawn.hpp"
#include "game/sim/slot_record.hpp"
#include "game/sim/world_damage.hpp"

namespace gw::sim {
namespace {

constexpr float ZOOM_OUT_STEP = 0.8695652f;  // 1 / 1.15
constexpr float ZOOM_IN_STEP = 1.15f;
constexpr float ZOOM_CEILING = 50.0f;

constexpr std::int32_t EVENT_END = -1;
constexpr std::int32_t EVENT_REVIVE = 0, EVENT_RESPAWN = 1, EVENT_DEATH = 9, EVENT_MODE = 10, EVENT_RESPAWN_B = 11;
constexpr std::uint32_t MODE_PARAMETER_GUIDED = 3;

constexpr float SHOT_LENGTH = 200.0f;
constexpr float MIN_SHOT_LENGTH = 1e-9f;
constexpr std::array<float, 3> SLOT_SPHERE_RISES{0.5f, 1.0f, 1.5f};
constexpr float SLOT_SPHERE_RADIUS_SQ = 0.2025f;  // 0.45²
constexpr float BOT_SPHERE_RADIUS_SQ = 0.36f;     // 0.6²
constexpr float BREAKABLE_MARGIN = 0.1f;
constexpr float DAMAGE_OUTSIDE_TABLE = 10.0f;
constexpr float HUMAN_ARMOUR = 50.0f;
constexpr std::uint32_t BLAST_PAIN = 0;

const WeaponTable& weapon_table(const Sim& sim) {
    static const WeaponTable none{};
    return sim.weapons ? *sim.weapons : none;
}

// One tick of the zoom toward its target.
void settle_zoom(Sim& sim, const ControllerRecord& controls) {
    const WeaponTable& table = weapon_table(sim);
    player::PlayerState& p = sim.player;
    ZoomState& z = sim.tick_end.zoom;
    const std::uint8_t held = p.weapon.current;
    // At least 1, which also keeps the bounds of the clamp below in order.
    const float limit = std::max(table.real_88(held), 1.0f);
    // The remembered zoom is kept under this number, while the limit comes from the held weapon
    // itself.
    const std::size_t base = table.id_hi(held);
    // Runs when the memory is smaller than the table, and resets all of it. Each weapon starts at
    // the square root of its limit, so 16 gives 4; a negative limit gives 0, which the clamp below
    // raises to 1.
    if (z.per_weapon.size() < table.weapons.size()) {
        z.per_weapon.assign(table.weapons.size(), 0.0f);
        for (std::size_t n = 0; n < table.weapons.size(); ++n) {
            const float own = table.real_88(n);
            z.per_weapon[n] = own < 0.0f ? 0.0f : std::sqrt(own);
        }
    }
    float& target = p.zoom;
    float& zoom = p.held_view.zoom;
    const bool active = p.zoom_active != 0;
    // The tick that switches the zoom on or off only sets the target; a zoom step on that same
    // tick is not read.
    if (z.requested != active) {
        if (z.requested) {
            target = base < z.per_weapon.size() ? z.per_weapon[base] : 1.0f;
            p.zoom_active = 1;
        } else {
            target = 1.0f;
            z.stepped = false;
            p.zoom_active = 0;
        }
    } else if (z.requested && controls.zoom_step != 0) {
        // Each step doubles or halves the target: from 4, a step of 1 asks for 8 and a step of -1
        // for 2.
        target = std::clamp(std::ldexp(target, controls.zoom_step), 1.0f, limit);
        z.stepped = true;
    }
    // Applied on every tick, so changing to a weapon with a lower limit pulls the target down as
    // well.
    target = std::clamp(std::min(target, limit), 1.0f, ZOOM_CEILING);
    // Taken before the move, because the move may land on the target and hide which way it went.
    const bool above = zoom > target;
    if (above) {
        zoom *= ZOOM_OUT_STEP;
        if (zoom < target) zoom = target;
    } else if (zoom < target) {
        // Growth is by ratio and stops at the target: going from 1 to 4 takes 10 ticks.
        zoom *= ZOOM_IN_STEP;
        if (zoom > target) zoom = target;
    }
    // Zoomed out by a step: the zoom reached is what the weapon keeps.
    if (above && z.requested) {
        // This also ends the move. With the zoom at 8 and a target of 4, the zoom falls to about
        // 6.96 and the target comes up to meet it, so zooming out goes on only while new steps or
        // a lower limit ask for it. Zooming in leaves the memory untouched.
        target = zoom;
        if (base < z.per_weapon.size()) z.per_weapon[base] = zoom;
    }
}

void revive(Sim& sim, const ai::SceneEvent& e) {
    TickEndState& end = sim.tick_end;
    // Frames at 60 a second turned into hundredths: frame 90 gives 150. The product is 64 bits
    // wide because a 32-bit one would wrap past frame 42,949,672.
    end.death_time = static_cast<std::uint32_t>(std::uint64_t{sim.drones.frame} * 100 / 60);
    end.dead_marker = 0;
    // A plain revive keeps the body where it is. The respawn kinds replace it at the event's
    // position, which needs a loaded world; without one only the flags change.
    if (e.kind != EVENT_REVIVE && sim.world) {
        sim.local_slot.body = world::Body::spawn(*sim.world, e.position, e.heading);
        sim.local_slot.anchor.reset();
    }
    sim.player.player_dead = 0;
}

void scene_events(Sim& sim) {
    for (const ai::SceneEvent& e : sim.drones.scene_events) {
        if (e.kind == EVENT_END) break;
        switch (e.kind) {
            case EVENT_REVIVE:
            case EVENT_RESPAWN:
            case EVENT_RESPAWN_B: revive(sim, e); break;
            case EVENT_DEATH:
                sim.player.player_dead = 1;
                sim.tick_end.dead_marker = 1;
                break;
            case EVENT_MODE:
                // An earlier respawn in the same list may have just supplied this body, so list
                // order matters here.
                if (!sim.local_slot.body) break;
                // The guided mode is taken as it stands; leaving for the walk
                // also sets the stance, which queues its event.
                if (e.parameter == MODE_PARAMETER_GUIDED)
                    sim.local_slot.body->mode = world::body_mode::GUIDED;
                else
                    sim.local_slot.body->set_mode(world::body_mode::WALK);
                break;
            default: break;
        }
    }
    sim.drones.scene_events.clear();
}

// Needs a match. The pointer leads into the bot list and holds only until that list grows or
// shrinks; null means that no bot has the slot.
mp::MpBot* bot_of(Sim& sim, std::uint64_t slot) {
    const auto it = std::ranges::find(sim.mp->bots, slot, &mp::MpBot::slot);
    return it == sim.mp->bots.end() ? nullptr : &*it;
}

void tail_pickups(Sim& sim) {
    // Replaces the previous tick's list and leaves the source empty, so a take is handled once.
    sim.tick_end.pickups = std::exchange(sim.drones.net_takes, {});
    const std::uint32_t frame = sim.drones.frame;
    for (const ai::NetTake& take : sim.tick_end.pickups) {
        if (take.pickup >= sim.drones.pickups.size()) continue;
        const ai::Pickup& p = sim.drones.pickups[take.pickup];
        const bool by_bot = take.taker_kind != 0;
        diag_line(fmt::format("[p-world] frame {}: {} {} took pickup {} (kind {})", frame, by_bot ? "bot" : "slot",
                              take.taker_slot, take.pickup, p.kind));
        if (!by_bot) {
            // Armour is set to 50, not added to what the slot has; other kinds taken by a slot
            // change nothing here.
            if (p.kind == ai::PICKUP_ARMOUR && take.taker_slot < SLOT_COUNT)
                sim.slot_values[take.taker_slot] = HUMAN_ARMOUR;
            continue;
        }
        mp::MpBot* bot = bot_of(sim, take.taker_slot);
        if (bot == nullptr || !sim.bot_weapons) continue;
        const std::uint32_t team = bot->slot < SLOT_COUNT ? sim.mp->setup.slots[bot->slot].team : 0;
        bot->take_pickup(*sim.bot_weapons, p.kind, p.weapon, p.rounds, team, bot->health);
        if (bot_log_on()) diag_line(bot_take_line(frame, take.pickup, p, *bot));
    }
}

bool slot_present(const Sim& sim, std::uint64_t slot, std::uint64_t local) {
    return slot_record(sim, slot, local).body.has_value();
}

// The nearest body the shot of `shooter` meets: another live slot's three
// spheres or a live bot's one.
std::optional<float> nearest_body(const Sim& sim, std::uint64_t shooter, Vec3 start, Vec3 end) {
    // The three spheres of a slot overlap, being 0.5 apart with a radius of 0.45, and cover
    // heights from 0.05 to 1.95 above the body's position. The shooter's own slot is left out,
    // since the shot starts inside its body.
    const std::uint64_t local = viewed_slot(sim);
    std::optional<float> best;
    auto keep = [&best](std::optional<float> t) {
        if (t && (!best || *t < *best)) best = t;
    };
    for (std::uint64_t s = 0; s < SLOT_COUNT; ++s) {
        if (s == shooter || sim.slot_dead[s] != 0 || !slot_present(sim, s, local)) continue;
        const Vec3 p = slot_record(sim, s, local).body->position;
        for (const float rise : SLOT_SPHERE_RISES)
            keep(shot_sphere_fraction(start, end, {p.x, p.y + rise, p.z}, SLOT_SPHERE_RADIUS_SQ));
    }
    for (const mp::MpBot& bot : sim.mp->bots)
        if (bot.dead == 0) keep(shot_sphere_fraction(start, end, bot.position, BOT_SPHERE_RADIUS_SQ));
    return best;
}

// The shot's damage to the nearest breakable it crosses before `limit`.
void shot_breakables(Sim& sim, std::uint8_t weapon, Vec3 start, Vec3 end, std::optional<float> limit) {
    const WeaponTable& table = weapon_table(sim);
    // A breakable sharing any bit of this word in its immunity mask is passed over and does not
    // stop the shot.
    const std::uint16_t class_word = table.half_10(weapon);
    std::vector<objects::Breakable>& items = sim.drones.breakables.items;
    std::optional<std::pair<float, std::size_t>> nearest;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const objects::Breakable& b = items[i];
        if (b.broken != 0 || (b.immune_mask & class_word) != 0) continue;
        const Vec3 lo{b.box_min.x - BREAKABLE_MARGIN, b.box_min.y - BREAKABLE_MARGIN, b.box_min.z - BREAKABLE_MARGIN};
        const Vec3 hi{b.box_max.x + BREAKABLE_MARGIN, b.box_max.y + BREAKABLE_MARGIN, b.box_max.z + BREAKABLE_MARGIN};
        const std::optional<float> t = ai::segment_box(start, end, lo, hi);
        if (t && (!nearest || *t < nearest->first)) nearest = std::pair{*t, i};
    }
    // A body at the same fraction or nearer shields the breakable.
    if (!nearest || (limit && !(nearest->first < *limit))) return;
    objects::Breakable& b = items[nearest->second];
    b.health -= weapon < table.weapons.size() ? table.real_0c(weapon) : DAMAGE_OUTSIDE_TABLE;
    // Breaks only below 0: a health of 10 hit for 10 stays standing until the next hit.
    if (b.health < 0.0f) sim.drones.breakables.hit(nearest->second, start, end, sim.drones.rng, std::nullopt);
}

void slot_shots(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs) {
    const std::uint64_t local = viewed_slot(sim);
    for (std::uint64_t s = 0; s < SLOT_COUNT; ++s) {
        if (inputs[s].flags[SlotInput::FIRE] == 0 || sim.slot_dead[s] != 0 || !slot_present(sim, s, local)) continue;
        const world::Body& body = *slot_record(sim, s, local).body;
        const Vec3 start = body.eye_point();
        const Vec3 dir = body.view_dir();
        Vec3 end{start.x + SHOT_LENGTH * dir.x, start.y + SHOT_LENGTH * dir.y, start.z + SHOT_LENGTH * dir.z};
        if (sim.world)
            if (const std::optional<world::SurfaceHit> hit = sim.world->capsule_sweep_simple(start, end)) {
                const float f = hit->fraction;
                // Shortening the segment here gives the body and breakable tests the same scale.
                // If the world is met at 0.25, the segment is 50 units long and a fraction of 0.5
                // means 25 units.
                end = {start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f, start.z + (end.z - start.z) * f};
            }
        const std::optional<float> body_hit = nearest_body(sim, s, start, end);
        shot_breakables(sim, sim.slot_weapons[s], start, end, body_hit);
    }
}

// A source outside the slot numbers yields none, and the kill is then credited to no slot.
std::optional<std::uint64_t> blast_slot(std::int64_t source) {
    if (source < 0 || source >= static_cast<std::int64_t>(SLOT_COUNT)) return std::nullopt;
    return static_cast<std::uint64_t>(source);
}

// Each blast that reaches a live slot's held item hurts the slot; a blast
// set off by a slot's shot names that slot as the killer.
void slot_blasts(Sim& sim) {
    const std::uint64_t local = viewed_slot(sim);
    // Copied because `world_damage` receives the whole simulation, and a change to the list would
    // break the loop over it.
    const std::vector<ai::BlastRecord> blasts = sim.drones.blast_records;
    for (std::uint64_t s = 0; s < SLOT_COUNT; ++s) {
        for (const ai::BlastRecord& blast : blasts) {
            // Tested again before each blast, so a slot marked dead by one takes nothing from the
            // rest.
            if (sim.slot_dead[s] != 0 || !slot_present(sim, s, local)) break;
            // The slot is offered to the radius query as a single guard of zero radius at its hand
            // point.
            const ai::BlastSphere hand{s, slot_record(sim, s, local).body->hand_point(), 0.0f, 0, 0};
            const ai::RadiusLists reached = ai::query_radius_lists(blast.centre, blast.radius, blast.strength,
                                                                   std::span(&hand, 1), {}, {}, {}, hand.centre);
            if (!reached.guards.empty())
                world_damage(sim, s, reached.guards.front().value, BLAST_PAIN, blast_slot(blast.source));
        }
    }
}

void bot_blasts(Sim& sim) {
    mp::MpState& mp = *sim.mp;
    std::vector<ai::BlastSphere> spheres;
    // Each sphere carries its bot's place in the list, which is how a hit finds its way back to
    // the bot. Dead bots are listed too, so the numbering has no gaps.
    for (std::size_t b = 0; b < mp.bots.size(); ++b) spheres.push_back({b, mp.bots[b].position, 0.0f, 0, 0});
    const std::vector<ai::BlastRecord> blasts = sim.drones.blast_records;
    for (const ai::BlastRecord& blast : blasts) {
        const ai::RadiusLists reached =
            ai::query_radius_lists(blast.centre, blast.radius, blast.strength, spheres, {}, {}, {}, blast.centre);
        for (const ai::RadiusHit& hit : reached.guards) {
            mp::MpBot& bot = mp.bots[hit.index];
            bot.health -= hit.value;
            // Dead bots lose health but are not killed again. Unlike a breakable, a bot dies at
            // exactly 0.
            if (bot.dead != 0 || bot.health > 0.0f) continue;
            kill_bot(sim, bot);
            const std::optional<std::uint64_t> killer = blast_slot(blast.source);
            mp.register_kill(bot.slot, killer.has_value(), killer.value_or(0), false, false, sim.drones.rng);
        }
    }
}

}  // namespace

std::optional<float> shot_sphere_fraction(Vec3 start, Vec3 end, Vec3 centre, float radius_sq) {
    const Vec3 d{end.x - start.x, end.y - start.y, end.z - start.z};
    const float length_sq = (d.x * d.x + d.y * d.y) + d.z * d.z;
    // Guards the division below; written as a negation, it also turns away a length that is not a
    // number.
    if (!(std::sqrt(length_sq) >= MIN_SHOT_LENGTH)) return std::nullopt;
    const Vec3 c{centre.x - start.x, centre.y - start.y, centre.z - start.z};
    // The clamp puts a centre behind the start at 0 and one past the end at 1. For a shot from 0
    // to 10 along x and a centre at x 4, y 0.3, this is 0.4 and the squared distance 0.09, a hit
    // at radius 0.45. The answer is the point of closest approach, not of entry.
    const float t = std::clamp(((c.x * d.x + c.y * d.y) + c.z * d.z) / length_sq, 0.0f, 1.0f);
    const float ex = start.x + d.x * t - centre.x, ey = start.y + d.y * t - centre.y, ez = start.z + d.z * t - centre.z;
    if (!((ex * ex + ey * ey) + ez * ez <= radius_sq)) return std::nullopt;
    return t;
}

void after_player_tick(Sim& sim, const ControllerRecord& controls) {
    sim.drones.player_presence.reset();
    settle_zoom(sim, controls);
    scene_events(sim);
    // Comes last because the scene events may have changed the dead flag.
    sim.player.player_alive = sim.player.player_dead == 0 ? 1 : 0;
}

void networked_tail(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs) {
    if (!sim.mp) return;
    tail_pickups(sim);
    // The list is emptied before the hits apply, so one added meanwhile waits for the next tail.
    for (const WorldHit& hit : std::exchange(sim.tick_end.world_hits, {}))
        if (hit.slot < SLOT_COUNT) world_damage(sim, hit.slot, hit.damage, hit.pain, hit.killer);
    slot_shots(sim, inputs);
    slot_blasts(sim);
    bot_blasts(sim);
}

// Has to run after `networked_tail`; clearing earlier would leave its blast passes nothing to
// apply.
void end_tick_blasts(Sim& sim) { sim.drones.blast_records.clear(); }

}  // namespace gw::sim
