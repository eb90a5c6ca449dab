/*
 * Runs one awareness pass over the guards: who waits, who is aimed at, who is crowded or backed by
 * an armed partner, what the player's light shows, what each guard has noticed of the player and
 * who answers a call for help. The steps share the guard state and leave their results in the
 * guards' own fields, some of which later steps read back. Sight and answers to calls wait for a
 * fresh view of the player, while reactions need just a running AI. Noises are handed over midway,
 * and channel 152 is written at the end of every pass.
 */
#include "game/ai/senses/awareness.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "game/objects/door_flags.hpp"
#include "core/diag.hpp"
#include "core/switches.hpp"
#include "game/ai/senses/alarm_view.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/senses/sight.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/senses/view.hpp"
#include "game/world/cel_graph.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint32_t LINE_FLAGS = 0xA27;
constexpr float AIM_REACH = 50.0f;
// This and the other squared limits are compared with squared distances, which saves a root. They
// stand for 0.4 around the aim axis, 3 for crowding, 20 for an armed partner and 50 for a call.
constexpr float AIM_RADIUS_SQ = 0.16f;
constexpr float CROWD_RANGE_SQ = 9.0f;
constexpr float PARTNER_RANGE_SQ = 400.0f;
constexpr float CALL_RANGE_SQ = 2500.0f;
constexpr float NEAR_PLAYER = 30.0f;
constexpr float EYE_UP = 0.6f;
constexpr std::uint32_t CHOSEN_WAITERS_NEEDED = 4;
constexpr std::size_t MUSIC_CUE_REPORTING = 15;  // a reporting guard has seen the player

Vec3 raised(Vec3 p) { return {p.x, p.y + EYE_UP, p.z}; }

// The levels on which the player carries a light: bit n for level 0x7000000 + n.
constexpr std::uint32_t LIGHT_LEVELS = 0x8023C14;
constexpr float LIGHT_REACH = 200.0f;

bool light_level(std::uint32_t level) {
    // An id below the base wraps to a large number here, and the range tests keep it away from the
    // shift. Level 0x7000004 gives n = 4, whose bit is set; n = 5 is not.
    const std::uint32_t n = level - 0x7000000u;
    return level >= 0x7000000u && n < 28 && ((LIGHT_LEVELS >> n) & 1u) != 0;
}

// The cells the player's light shows: the cells seen from the eye through the
// light's volume (the view's four side planes and a far plane), doors as they
// stand. None when the light is off, the look has no direction or the eye's
// cell is unknown. Other levels, and a tick without the cell graph, leave the
// set alone: on those levels nothing ever fills it.
void player_light(GuardState& d, const TickArgs& a) {
    if (a.cells == nullptr || !light_level(d.level_id)) return;
    // Cleared before the remaining checks, so a light that has gone off leaves no cells from an
    // earlier tick behind.
    d.visible_cells.reset();
    const PlayerView& v = a.view;
    if (a.cells->cells.empty() || v.light_on == 0 || v.cel_valid == 0) return;
    const std::optional<ViewFrustum> f = ViewFrustum::from_look(v.eye, v.look);
    if (!f) return;
    const float len = std::sqrt(v.look.x * v.look.x + v.look.y * v.look.y + v.look.z * v.look.z);
    const Vec3 n{v.look.x / len, v.look.y / len, v.look.z / len};
    const auto through_eye = [&](const Vec3& k) {
        return world::Plane{k.x, k.y, k.z, -(k.x * v.eye.x + k.y * v.eye.y + k.z * v.eye.z)};
    };
    // The side planes pass through the eye. The far plane faces back along the look, and its value
    // at a point is 200 minus the distance ahead of the eye, so it turns negative beyond the
    // light's reach.
    const std::array<world::Plane, 5> volume{
        through_eye(f->normals[0]), through_eye(f->normals[1]), through_eye(f->normals[2]), through_eye(f->normals[3]),
        world::Plane{-n.x, -n.y, -n.z, (n.x * v.eye.x + n.y * v.eye.y + n.z * v.eye.z) + LIGHT_REACH}};
    // A door's byte is 1 when it stands closed (its own state, its group's,
    // or a one-way door); the walk stops at every nonzero byte, so a closed
    // door keeps the light out of the cells behind it.
    const std::vector<std::uint8_t> shut = objects::flags_from_ids(d.doors);
    d.visible_cells = a.cells->visible_flags(v.eye_cel, v.eye, volume, std::span<const std::uint8_t>(shut));
}

bool live(const Drone& g) { return g.in_play != 0 && g.dead == 0 && g.health > 0.0f; }

void choose_waiter(GuardState& d) {
    std::uint32_t count = 0;
    std::optional<std::size_t> chosen;
    std::uint64_t best = 0;
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        const Drone& g = d.guards[i];
        if (g.in_play == 0 || (g.state != 15 && g.state != 71 && g.state != 72 && g.state != 191)) continue;
        ++count;
        // The guard that went down first, by the tick it entered its state; one
        // in state 72 counts from ten seconds later.
        const std::uint64_t due = std::uint64_t{g.state_since} + (g.state == 72 ? 600 : 0);
        // The due tick must already have passed, and a tie goes to the guard earlier in the list.
        // At frame 1000, a guard in state 15 since 900 is due at 900 and beats one in state 72
        // since 350, which is due at 950.
        if (due < d.frame_counter && (!chosen || due < best)) {
            chosen = i;
            best = due;
        }
    }
    const bool pick = count >= CHOSEN_WAITERS_NEEDED && chosen.has_value();
    // Every guard is written, which also takes the mark from the one chosen last time. Fewer than
    // four waiting guards, or none due, leaves nobody chosen.
    for (std::size_t i = 0; i < d.guards.size(); ++i) d.guards[i].chosen_waiter = pick && i == *chosen ? 1 : 0;
}

void aim_test(GuardState& d, const TickArgs& a) {
    if (d.frame_counter % AIM_TEST_PERIOD == 0) {
        const Vec3 eye = a.view.eye, look = a.view.look;
        const Vec3 end{eye.x + AIM_REACH * look.x, eye.y + AIM_REACH * look.y, eye.z + AIM_REACH * look.z};
        float t = 1.0f;
        // Both the world hit and the guard hits are fractions of the same 50 unit segment, so they
        // compare directly. With no world hit the limit is 1.
        if (a.refs.world != nullptr) t = a.refs.world->cast_ray(eye, end, true, false, false).nearest.value_or(1.0f);
        std::optional<std::size_t> hit;
        float best = 0.0f;
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            if (d.guards[i].awake == 0) continue;
            const std::optional<float> s = aim_cylinder_entry(eye, end, d.guards[i].pos);
            // The guard must be entered before the wall is reached, and among several the nearest
            // one wins. A guard behind a wall is therefore not marked.
            if (s && *s < t && (!hit || *s < best)) {
                hit = i;
                best = *s;
            }
        }
        if (hit) {
            d.guards[*hit].aimed_at = 1;
            d.guards[*hit].aimed_at_until = d.frame_counter + AIMED_AT_TICKS;
        }
    }
    // Expiry is checked on every pass, not just on test frames, so a mark ends on its own frame. A
    // new hit in the meantime pushes that frame further out.
    for (Drone& g : d.guards)
        if (g.aimed_at != 0 && d.frame_counter >= g.aimed_at_until) g.aimed_at = 0;
}

void crowding(GuardState& d) {
    constexpr float CROWD_RANGE = 3.0f;
    // The awake guards' ground positions sorted by x. A guard whose x is not
    // a number is near nobody (the sum is not a number), so it stays out.
    struct Spot {
        float x = 0.0f, z = 0.0f;
        std::uint32_t index = 0;
    };
    std::vector<Spot> spots;
    spots.reserve(d.guards.size());
    for (std::size_t j = 0; j < d.guards.size(); ++j)
        if (d.guards[j].awake != 0 && !std::isnan(d.guards[j].pos.x))
            spots.push_back({d.guards[j].pos.x, d.guards[j].pos.z, static_cast<std::uint32_t>(j)});
    std::ranges::sort(spots, [](const Spot& p, const Spot& q) { return p.x < q.x; });
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        Drone& g = d.guards[i];
        const float gx = g.pos.x, gz = g.pos.z;
        const auto near = [&](const Spot& o) {
            const float dx = o.x - gx, dz = o.z - gz;
            return dx * dx + dz * dz < CROWD_RANGE_SQ && o.index != i;
        };
        // The sweep stops at the first guard more than 3 away along x: a
        // rounded difference only grows with the distance of its operands,
        // so every guard past it is as far, and a difference beyond 3 squares
        // beyond 9, which no added square brings back under 9.
        const auto start = std::ranges::lower_bound(spots, gx, {}, &Spot::x);
        bool crowded = false;
        for (auto k = start; !crowded && k != spots.end() && !(k->x - gx > CROWD_RANGE); ++k) crowded = near(*k);
        for (auto k = start; !crowded && k != spots.begin() && !((k - 1)->x - gx < -CROWD_RANGE); --k)
            crowded = near(*(k - 1));
        g.crowded = crowded ? 1 : 0;
    }
}

void armed_partners(GuardState& d, const TickArgs& a) {
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        Drone& g = d.guards[i];
        if (g.state != 13 && g.state != 14) continue;
        // Reset just for guards in states 13 and 14; in other states the flag keeps its last
        // value.
        g.sees_armed_partner = 0;
        for (std::size_t j = 0; j < d.guards.size(); ++j) {
            const Drone& o = d.guards[j];
            if (j == i || !live(o) || o.awake == 0 || o.team != 1 || !is_firearm(o.held_weapon)) continue;
            const float dx = o.pos.x - g.pos.x, dy = o.pos.y - g.pos.y, dz = o.pos.z - g.pos.z;
            if (dx * dx + dy * dy + dz * dz > PARTNER_RANGE_SQ) continue;
            // The line test comes after the cheaper checks, and the first partner in clear view
            // ends the search. Without a world no partner counts as seen.
            if (a.refs.world == nullptr ||
                !a.refs.world->segment_clear(raised(g.pos), raised(o.pos), LINE_FLAGS, {}, false))
                continue;
            g.sees_armed_partner = 1;
            break;
        }
    }
}

// Each guard's cell of the world, kept as it moves; a world without cells
// keeps none.
void floor_references(GuardState& d, const TickArgs& a) {
    const world::World* world = a.refs.world;
    if (!world_has_cells(world)) return;
    for (Drone& g : d.guards) {
        if (g.in_play == 0 || g.dead != 0) continue;
        // The first time, the cell is looked up from the position alone. After that it is followed
        // from the old position to the new one, and a guard that has not moved needs no work.
        if (g.floor_valid == 0) {
            g.floor_ref = world_cell_at(world, g.pos);
        } else if (g.pos != g.floor_pos) {
            const std::optional<std::uint64_t> moved = world_track_cell(world, g.floor_ref, g.floor_pos, g.pos);
            if (!moved) {
                // Lost its way through the floor: the guard leaves the level.
                g.in_play = 0;
                g.awake = 0;
                g.released = 1;
            } else {
                g.floor_ref = moved;
            }
        }
        // Cell and position are stored as a pair, because the next tracking step starts from both.
        // Updating one without the other would track from a place that does not belong to the
        // cell.
        g.floor_valid = 1;
        g.floor_pos = g.pos;
    }
}

// The sight stages: every guard's sight value with the close-range tests,
// then the rays in rotation over the guards of the last control list.
void sight_stages(GuardState& d, const TickArgs& a) {
    std::optional<CollisionGuardWorld> collision;
    if (a.refs.world != nullptr) collision.emplace(*a.refs.world);
    const GuardWorld& world = collision ? static_cast<const GuardWorld&>(*collision) : GuardWorld::neutral();
    const SightContext ctx{world, a.view, a.refs};
    const std::uint16_t mark = sight_close_range(d, ctx);
    // Entries of a kind other than 0 are left out, and the rest keep the order of the control
    // list. The mark returned by the close-range stage is passed on to the rotation.
    std::vector<std::uint64_t> order;
    for (const ControlEntry& e : d.control_list)
        if (e.kind == 0) order.push_back(e.index);
    d.sight_rotation(ctx, order, mark);
}

// 0xFF means the guard holds no slot yet. It takes the first one whose bit 0 is clear and keeps it
// for later sightings. When all are taken it stays at 0xFF and tries again the next time it
// notices the player.
void fill_alarm_slot(GuardState& d, Drone& g) {
    if (g.alarm_slot == 0xFF) {
        for (std::size_t s = 0; s < d.alarm_slots.size(); ++s) {
            if ((d.alarm_slots[s].flags & 1) == 0) {
                d.alarm_slots[s].flags |= 1;
                g.alarm_slot = static_cast<std::uint8_t>(s);
                break;
            }
        }
    }
    if (g.alarm_slot >= d.alarm_slots.size()) return;
    AlarmSlot& slot = d.alarm_slots[g.alarm_slot];
    // A held slot whose bit 0 has since been cleared is not written again. Otherwise bit 1, the
    // frame and the point are refreshed at each sighting.
    if ((slot.flags & 1) == 0) return;
    slot.flags |= 2;
    slot.frame = d.frame_counter;
    slot.point = g.player_eye;
}

// Teams 0 and 1 count on every level, except that level 0x7000007 also asks for a weapon number
// below 71 or from 106 to 113: 80 does not count there, 110 does. Teams from 3 up count on two
// levels, and team 2 on none.
bool counts_as_spotter(const GuardState& d, const Drone& g) {
    if (g.team == 0 || g.team == 1) {
        if (d.level_id != 0x7000007) return true;
        return d.player_weapon < 71 || (d.player_weapon >= 106 && d.player_weapon <= 113);
    }
    return g.team >= 3 && (d.level_id == 0x7000009 || d.level_id == 0x700000A);
}

void react(GuardState& d, const TickArgs& a, float player_health, std::span<std::int32_t> music_cues) {
    const bool fresh = view_is_fresh(d);
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        Drone& g = d.guards[i];
        g.sight_enabled = player_health > 0.0f ? 1 : 0;
        g.view_on = g.team != 2 ? static_cast<std::uint8_t>(g.sight_enabled != 0 && g.mission_rules != 0) : 0;
        // The two switches above are kept current even on a tick whose view is too old to react
        // to.
        if (!fresh) continue;
        if (g.team == 2) {
            // A team 2 guard goes by having an opponent, not by a line to the player. Losing the
            // opponent clears `seen` at once, unlike the branch for the other teams.
            if (g.opponent) {
                g.seen_ticks += 1;
                g.unseen_ticks = 0;
                g.lost = 0;
                if (g.seen_ticks >= reaction_time(g, d.level_id)) {
                    g.seen = 1;
                    g.reaction_done = 1;
                    g.last_seen_tick = d.frame_counter;
                }
            } else {
                g.seen_ticks = 0;
                g.unseen_ticks = 16;
                g.seen = 0;
                g.lost = 0;
            }
            continue;
        }
        // One tick without sight sets the count back to 0, so the reaction time has to be filled
        // by consecutive ticks. With 10 needed, nine ticks and a gap start over from one. `seen`
        // itself is not cleared here.
        if (g.player_los == 0 || (g.view_on == 0 && !g.opponent)) {
            g.seen_ticks = 0;
            g.unseen_ticks += 1;
            g.lost = 1;
        } else {
            g.seen_ticks += 1;
            g.unseen_ticks = 0;
            const std::uint32_t needed = reaction_time(g, d.level_id);
            if (g.seen_ticks >= needed) {
                g.last_seen_tick = d.frame_counter;
                if (g.seen == 0 && ailog_on())
                    diag_line(fmt::format(
                        "[ailog] guard {} SEEN! (seen_ticks={} >= reaction_time={}, dist={:.1f}, state={:#x})", g.id,
                        g.seen_ticks, needed, g.dist_to_player, g.state));
                g.seen = 1;
                g.reaction_done = 1;
                // `reaction_zero` lets this run once per guard for as long as it stays set. The
                // cue is written by index without a check, so the caller's span must hold at least
                // 16 entries.
                if (has_bits(g, a.refs, 60) && g.reaction_zero == 0) {
                    g.reaction_zero = 1;
                    if (g.drone_type == 4) {
                        d.reporting = 1;
                        music_cues[MUSIC_CUE_REPORTING] = 1;
                    }
                }
                if (g.team == 1) fill_alarm_slot(d, g);
            }
        }
        // `counted` keeps a guard that goes on seeing the player from adding to the total on every
        // tick.
        if (g.seen != 0 && g.counted == 0 && counts_as_spotter(d, g)) {
            g.counted = 1;
            d.spotting_count += 1;
        }
    }
    for (Drone& g : d.guards) {
        if (!g.partner.index) continue;
        const std::uint64_t p = *g.partner.index;
        // An index past the end of the list counts as not calling. The state is 0 while the
        // partner's request is 32 or 33 and 1 otherwise; a guard without a partner keeps its old
        // value.
        const bool calling = p < d.guards.size() && (d.guards[p].help_request == 32 || d.guards[p].help_request == 33);
        g.partner_state = calling ? 0 : 1;
    }
}

const StateHandlers& handlers_of(const TickRefs& refs) {
    // A set of handlers given with the tick takes precedence over the production set.
    return refs.state_handlers != nullptr ? *refs.state_handlers : production_state_handlers();
}

// Whether the guard takes one of the orders a call for help names.
bool accepts_call(const StateHandlers& h, const Drone& g, std::uint32_t r) {
    if ((r & 0x10) != 0) return true;
    // Bit 0x08 is met by state 41 alone, or by state 38, which needs 39 as well when bit 0x02 is
    // set too. For a call of 0x0A, a guard that accepts 38 but neither 39 nor 41 is turned down;
    // for 0x08 it is taken.
    if ((r & 0x08) != 0 && (h.accepts(g, 41) || (h.accepts(g, 38) && ((r & 0x02) == 0 || h.accepts(g, 39)))))
        return true;
    if ((r & 0x02) != 0 && h.accepts(g, 39)) return true;
    if ((r & 0x04) != 0 && h.accepts(g, 79)) return true;
    if ((r & 0x01) != 0 && h.accepts(g, 40)) return true;
    return (r & 0x10000) != 0 && (r & 0x200000) != 0 && h.accepts(g, 40);
}

bool may_answer(const GuardState& d, const Drone& u) {
    if (u.in_play == 0 || u.alert_flag != 1 || u.team == 2 || u.drone_type == 5 || u.dead != 0 || u.awake == 0 ||
        !(u.health > 0.0f))
        return false;
    switch (u.state) {
        case 99:
        case 100:
        case 133:
        case 57:
        case 58: return false;
        default: break;
    }
    if (u.state == 3 && u.alert >= 1.0f) return false;
    if (u.state == 27 && d.level_id == 0x7000014) return false;
    // A guard that calls for help itself, or already has a partner, does not answer, so a guard
    // that has answered drops out of the following passes while these fields stand.
    return u.partner_found == 0 && u.help_request == 0;
}

void send(GuardState& d, const TickArgs& a, Drone& g, DroneMsg m) { dispatch_message(g, a.refs, d.rng, d.frame, m); }

void alert_partners(GuardState& d, const TickArgs& a) {
    if (d.level_id == 0x7000004 || d.level_id == 0x700001B) return;
    const StateHandlers& h = handlers_of(a.refs);
    const bool order_levels = d.level_id == 0x700000C || d.level_id == 0x700000D;
    const bool full = d.level_id == 0x7000007;
    int rays = 0;
    for (std::size_t ui = 0; ui < d.guards.size(); ++ui) {
        if (!may_answer(d, d.guards[ui])) continue;
        for (std::size_t oi = 0; oi < d.guards.size(); ++oi) {
            if (oi == ui) continue;
            Drone& u = d.guards[ui];
            const Drone& o = d.guards[oi];
            if (o.awake == 0 || o.in_play == 0 || o.partner_found != 0 || o.team == 2 || o.help_request == 0) continue;
            // A call has to stand for more than 60 frames before it is answered: one made at frame
            // 1000 is first taken at 1061. The sum is done in 64 bits so that it cannot wrap.
            if (std::uint64_t{d.frame_counter} <= std::uint64_t{o.help_request_frame} + 60) continue;
            const std::uint32_t r = o.help_request;
            // On these levels a guard with order word 5 or 6 takes the call without any test of
            // distance, view or line. Order 208 is queued just when the lock is open, but the
            // partner and the message are set either way.
            if (order_levels && (u.order_word == 5 || u.order_word == 6)) {
                if (u.order_lock_clear == 1) u.order_lock = 0;
                if (u.order_lock == 0) u.order_queue.push_back(208);
                u.partner_found = 1;
                u.partner.index = oi;
                u.help_request |= r << 16;
                u.level_event_flag = 1;
                send(d, a, u, DroneMsg::PartnerAlert);
                break;
            }
            // This happens before the call is tested, so the guard keeps the new range and angle
            // even when it then turns the call down.
            if (full && d.partner_settings != 0) {
                u.sight_range = 20.0f;
                u.view_half_angle = SIN_PI;
            }
            if (!accepts_call(h, u, r)) continue;
            const float dx = o.pos.x - u.pos.x, dy = o.pos.y - u.pos.y, dz = o.pos.z - u.pos.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 > CALL_RANGE_SQ) continue;
            const float dist = std::sqrt(d2);
            // A caller closer than 2 is noticed whatever way the guard faces. Farther off, it must
            // lie within the view angle and the sight range; a half angle of 0 switches the angle
            // test off.
            if (dist >= 2.0f) {
                if (u.view_half_angle != 0.0f &&
                    std::fabs(wrapped_angle_delta(u.facing, console_atan2(dx, dz))) > u.view_half_angle)
                    continue;
                if (dist > u.sight_range) continue;
            }
            // Blocked lines count as well, so the limit bounds the tests made in one pass, not the
            // answers given.
            ++rays;
            const bool clear = a.refs.world != nullptr &&
                               a.refs.world->segment_clear(raised(u.pos), raised(o.pos), LINE_FLAGS, {}, false);
            if (clear) {
                u.partner_found = 1;
                u.partner.index = oi;
                // The caller's low half moves into the upper half, 0x0A becoming 0xA0000. The
                // guard's own request was 0 on entry, so its low half does not look like a call of
                // its own unless one is made elsewhere.
                u.help_request |= r << 16;
                if (full) u.help_request |= r & 0xFFFF0000u;
                // On the full level with partner settings on, the message goes to drone types 19
                // and 22 alone; other types record the partner silently. Everywhere else each
                // guard that answers gets it.
                if (!(full && d.partner_settings != 0 && u.drone_type != 19 && u.drone_type != 22))
                    send(d, a, u, DroneMsg::PartnerAlert);
            }
            if (rays >= PARTNER_RAYS) return;
        }
    }
}

void write_channel(Channels& c, std::uint8_t channel, std::uint8_t value, std::uint32_t frame) {
    c.values[channel] = value;
    // When a history is kept, every write is recorded, even one that leaves the value as it was.
    if (c.history) c.history->push_back(ChannelChange::make(frame, channel, value));
}

void alert_near_player(GuardState& d) {
    bool found = false;
    for (const Drone& g : d.guards) {
        if (live(g) && g.awake != 0 && g.team != 2 && g.dist_to_player < NEAR_PLAYER && g.alert >= 1.0f) {
            found = true;
            break;
        }
    }
    // Channel 151 is set here and not taken back, while 152 follows the current result in both
    // directions.
    if (found) write_channel(d.channels, 151, 1, d.frame_counter);
    write_channel(d.channels, 152, found ? 1 : 0, d.frame_counter);
}

}  // namespace

// Gives the fraction of the segment at which it enters an upright cylinder around the centre. From
// x = 0 to x = 50 with the centre at x = 10, c is 99.84, the discriminant is 1600 and s is 960 /
// 5000 = 0.192, which is x = 9.6, or 0.4 short of the axis.
std::optional<float> aim_cylinder_entry(Vec3 from, Vec3 to, Vec3 centre) {
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float fx = from.x - centre.x, fz = from.z - centre.z;
    const float c = fx * fx + fz * fz - AIM_RADIUS_SQ;
    float s = 0.0f;
    // When c is not positive the segment starts inside the radius, and the entry is its start.
    // Outside it, a nearly vertical segment cannot come any closer, and the early return also
    // keeps the division away from zero.
    if (c > 0.0f) {
        const float qa = dx * dx + dz * dz;
        if (qa < 1e-12f) return std::nullopt;
        const float qb = 2.0f * (fx * dx + fz * dz);
        const float disc = qb * qb - 4.0f * qa * c;
        if (disc < 0.0f) return std::nullopt;
        s = (-qb - std::sqrt(disc)) / (2.0f * qa);
    }
    if (s < 0.0f || s > 1.0f) return std::nullopt;
    // The height is tested at the entry point alone, from 1 below the centre to 0.8 above it.
    const float y = from.y + s * dy;
    const float bottom = centre.y - 1.0f;
    if (y < bottom || y > bottom + 1.8f) return std::nullopt;
    return s;
}

void awareness_pass(GuardState& d, const TickArgs& a, std::span<std::int32_t> music_cues) {
    choose_waiter(d);
    aim_test(d, a);
    crowding(d);
    armed_partners(d, a);
    // The noises gathered so far become the ones heard, and the list starts empty for the next
    // round. The explicit clear is needed because a moved-from list has no promised content.
    d.heard_noises = std::move(d.noises);
    d.noises.clear();
    floor_references(d, a);
    player_light(d, a);
    const bool running = d.ai_active != 0;
    const bool fresh = running && view_is_fresh(d);
    if (fresh) sight_stages(d, a);
    // Runs on a stale view too, because the sight switches and partner states have to stay
    // current. It comes before the answers to calls, which may send messages to the same guards.
    if (running) react(d, a, d.player_health.health, music_cues);
    if (fresh) alert_partners(d, a);
    alert_near_player(d);
}



}  // namespace gw::ai
