#include "game/ai/senses/hearing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "game/ai/states/dispatch.hpp"
#include "game/ai/placement_services.hpp"
#include "game/ai/shared_services.hpp"
#include "game/ai/senses/view.hpp"
#include "game/objects/guard_scans.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr float SHOUT_RANGE_SQ = 400.0f;

void send(GuardState& d, const TickArgs& a, Drone& g, std::uint8_t m) {
    dispatch_message(g, a.refs, d.rng, d.frame, static_cast<DroneMsg>(m));
}

bool hears(const GuardState& d, const TickArgs& a, const Drone& g) {
    if (g.in_play != 1 || g.dead != 0 || g.deaf != 0 || !has_bits(g, a.refs, 31)) return false;
    if (g.kind_id == 0x6000168 || g.kind_id == 0x6000169 || g.kind_id == 0x60007AC) return false;
    return d.level_id != 0x7000007 || is_firearm(g.held_weapon);
}

void hearing(GuardState& d, const TickArgs& a) {
    const std::vector<Noise> noises = std::exchange(d.heard_noises, {});
    if (noises.empty()) return;
    for (Drone& g : d.guards) {
        if (!hears(d, a, g)) continue;
        const HeardSum sum = hear_noises(g.pos, noises, d.level_id);
        g.sound_level = std::max(sum.total, 0.0f);
        if (g.sound_level > 0.0f) {
            const float gain = rtz_mul(g.sound_level, 0.01f);
            g.hearing_gain = gain;
            g.alert = console_add(g.alert, gain);
        }
        if (sum.heard && (std::uint64_t{d.frame_counter} > std::uint64_t{g.last_heard_frame} + 60 ||
                          sum.largest > g.last_heard_loudness)) {
            g.last_heard_point = noises[*sum.heard].position;
            g.last_heard_frame = d.frame_counter;
            g.last_heard_loudness = sum.largest;
            send(d, a, g, msg_kind(DroneMsg::SoundHeard));
        }
    }
}

void alarm_broadcast(GuardState& d, const TickArgs& a) {
    if (!d.channels.is_set(150)) return;
    if (!(d.alarm_broadcast == 0 || std::uint64_t{d.frame_counter} > std::uint64_t{d.last_broadcast_frame} + 30))
        return;
    if (d.level_id == 0x7000014 && d.broadcast_done != 0) return;
    d.broadcast_done = 1;
    d.alarm_broadcast = 1;
    d.last_broadcast_frame = d.frame_counter;
    for (Drone& g : d.guards)
        if (g.in_play == 1 && g.awake != 0) send(d, a, g, msg_kind(DroneMsg::Alarm));
}

// The events the guards raised reach every guard around them, the one that
// raised it too.
void shouts(GuardState& d, const TickArgs& a) {
    for (const objects::PendingEvent& e : take_guard_alerts(d.guards)) {
        for (Drone& g : d.guards) {
            if (g.in_play != 1 || g.awake == 0) continue;
            const float dx = g.pos.x - e.position.x, dy = g.pos.y - e.position.y, dz = g.pos.z - e.position.z;
            if (dx * dx + dy * dy + dz * dz <= SHOUT_RANGE_SQ) send(d, a, g, e.kind);
        }
    }
}

// Each guard's nearest armed guard in sight; without a world nobody is in sight.
void threats(GuardState& d, const TickArgs& a) {
    SharedPassServices& s = shared_services(a.refs);
    std::vector<objects::AllyScan> nearest;
    if (a.refs.world != nullptr) nearest = nearest_allies(d.guards, *a.refs.world);
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        const objects::AllyScan t = i < nearest.size() ? nearest[i] : objects::AllyScan{};
        const float second = s.distance_to_near_guard(d, i);
        Drone& g = d.guards[i];
        g.near_guard_dist = t.distance;
        g.near_guard_min = std::isnan(second) ? t.distance : std::min(t.distance, second);
        if (g.state == 29 || g.state == 30 || g.state == 32 || g.state == 34)
            g.near_guard = t.distance <= 10.0f && t.ally != -1 && has_bits(g, a.refs, 80) ? t.ally : -1;
    }
}

// The aligned guard turns to face its partner about y; the last row holds the
// point halfway between them, where the two meet.
Mat4 alignment(float heading, Vec3 a, Vec3 b) {
    const float s = console_sin(heading), c = console_cos(heading);
    Mat4 m{};
    m[0] = {c, 0.0f, -s, 0.0f};
    m[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m[2] = {s, 0.0f, c, 0.0f};
    m[3] = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
    return m;
}

void pairing(GuardState& d) {
    for (std::size_t i = 0; i < d.guards.size(); ++i) {
        if (d.guards[i].pairing_request != 1) continue;
        d.guards[i].pairing_request = 0;
        const Drone& r = d.guards[i];
        if (r.drone_type != 22) continue;
        std::optional<std::size_t> best;
        float best_d2 = 0.0f;
        for (std::size_t j = 0; j < d.guards.size(); ++j) {
            const Drone& o = d.guards[j];
            if (j == i || o.drone_type != 22 || o.in_play == 0 || o.awake == 0 || o.dead != 0 || !(o.health > 0.0f) ||
                o.partner.index || o.start_mark.set == 0 || !(std::fabs(o.pos.y - r.pos.y) < 2.0f))
                continue;
            if (!(o.start_mark.tick < r.pairing_frame || (o.start_mark.tick == r.pairing_frame && j < i))) continue;
            const float dx = o.pos.x - r.pos.x, dz = o.pos.z - r.pos.z;
            const float d2 = dx * dx + dz * dz;
            if (!best || d2 < best_d2) {
                best = j;
                best_d2 = d2;
            }
        }
        if (!best) continue;
        Drone& req = d.guards[i];
        Drone& par = d.guards[*best];
        req.partner.index = *best;
        par.partner.index = i;
        const float bearing = console_atan2(par.pos.x - req.pos.x, par.pos.z - req.pos.z);
        const bool requester_aligns = wrapped_angle_delta(req.facing, bearing) < 0.0f;
        Drone& aligned = requester_aligns ? req : par;
        const Drone& other = requester_aligns ? par : req;
        const float heading = requester_aligns ? bearing : console_atan2(req.pos.x - par.pos.x, req.pos.z - par.pos.z);
        aligned.align_side = 0xFF;
        aligned.align_transform = alignment(heading, aligned.pos, other.pos);
    }
}

void burning_spots(GuardState& d, const TickArgs& a) {
    d.hazard_flags.assign(d.guards.size(), 0);
    if (a.refs.spheres == nullptr) return;
    const auto it = a.refs.spheres->find(SCORCH_EFFECT);
    if (it == a.refs.spheres->end()) return;
    const SphereRow& row = it->second;
    const float reach = row.radius + 1.05f;
    for (const ScorchMark& mark : d.scorch_marks) {
        const Vec3 m = mark.position;
        const Vec3 c{m.x + row.offset.x, m.y + row.offset.y, m.z + row.offset.z};
        for (std::size_t i = 0; i < d.guards.size(); ++i) {
            const Drone& g = d.guards[i];
            if (g.in_play != 1 || g.awake != 1 || g.dead != 0) continue;
            const float dx = g.pos.x - c.x, dy = g.pos.y - c.y, dz = g.pos.z - c.z;
            if (dx * dx + dy * dy + dz * dz <= reach * reach) d.hazard_flags[i] = 1;
        }
    }
}

// Whether a noise is so far beyond its outer radius that the console's sums
// say so too, told without them: most noises of a busy tick are out of reach
// of most guards. The console's squared distance (three products and two sums
// rounded toward zero, the smaller operand of a sum aligned) lies less than
// 2^-20 of itself below the exact one, and its squared radius never above the
// exact square; so an exact square 2^-18 beyond the radius's is beyond it in
// the console's sums as well. Only for values well inside the single range,
// where those bounds hold; anything else goes the console's way.
bool plainly_out_of_reach(float dx, float dy, float dz, float outer) {
    const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz;
    const double r2 = static_cast<double>(outer) * outer;
    return r2 >= 0x1p-60 && d2 < 0x1p120 && d2 * (1.0 - 0x1p-18) > r2;
}

}  // namespace

HeardSum hear_noises(Vec3 listener, std::span<const Noise> noises, std::uint32_t level_id) {
    HeardSum out;
    const bool skip_11c = level_id == 0x7000009 || level_id == 0x700000A;
    for (std::size_t k = 0; k < noises.size(); ++k) {
        const Noise& n = noises[k];
        if (n.level == 0.0f) continue;
        const std::uint32_t id = n.sound & 0xFFFFF;
        const float dx = n.position.x - listener.x, dy = n.position.y - listener.y, dz = n.position.z - listener.z;
        if (plainly_out_of_reach(dx, dy, dz, n.outer)) continue;
        const float d2 = console_add(console_add(rtz_mul(dx, dx), rtz_mul(dy, dy)), rtz_mul(dz, dz));
        if (d2 > rtz_mul(n.outer, n.outer)) continue;
        if (skip_11c && (id & 0xFFFFE) == 0x11C) continue;
        const float dist = std::sqrt(d2);
        const bool loud = id == LOUD_SOUND;
        const float inner = loud ? n.outer : n.inner;
        float f = 1.0f;
        if (!(dist < inner)) {
            // Equal radii would divide 0 by 0 at the edge: there the sound has
            // faded out, as it has at the outer radius of every other sound.
            const float span = console_sub(n.outer, inner);
            f = span == 0.0f ? 0.0f : console_sub(n.outer, dist) / span;
        }
        const float loudness = rtz_mul(f, loud ? 10.0f : n.level);
        out.total = console_add(out.total, loudness);
        if (out.total > out.largest) {
            out.heard = k;
            out.largest = out.total;
        }
    }
    return out;
}

void hearing_pass(GuardState& d, const TickArgs& a) {
    hearing(d, a);
    alarm_broadcast(d, a);
    shouts(d, a);
}

void threat_pass(GuardState& d, const TickArgs& a) {
    threats(d, a);
    pairing(d);
    watch_zone_codes(d.guards, a.view.body_pos);
    burning_spots(d, a);
}

float SharedPassServices::distance_to_near_guard(const GuardState& d, std::uint64_t guard) {
    constexpr float NONE = std::numeric_limits<float>::max();
    if (guard >= d.guards.size()) return NONE;
    const Drone& g = d.guards[guard];
    if (g.near_guard < 0 || static_cast<std::uint64_t>(g.near_guard) >= d.guards.size()) return NONE;
    const Drone& t = d.guards[static_cast<std::size_t>(g.near_guard)];
    if (t.team != 1 || t.started != 1 || t.dead != 0 || t.awake != 1 || !(t.health > 0.0f) ||
        !is_firearm(t.held_weapon))
        return NONE;
    const float dx = t.pos.x - g.pos.x, dy = t.pos.y - g.pos.y, dz = t.pos.z - g.pos.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SharedPassServices& SharedPassServices::neutral() {
    static SharedPassServices services;
    return services;
}

std::vector<objects::AllyScan> nearest_allies(std::span<const Drone> guards, const world::World& world) {
    constexpr float REACH = 20.0f;
    constexpr float REACH2 = 400.0f;
    constexpr float EYE_HEIGHT = 0.6f;
    const auto eye = [](Vec3 p) { return Vec3{p.x, p.y + EYE_HEIGHT, p.z}; };
    struct Ally {
        float x = 0.0f;
        std::uint32_t index = 0;
    };
    struct Near {
        float distance = 0.0f;
        std::uint32_t index = 0;
    };
    // An ally whose x is not a number is never within reach (its distance is
    // not a number either), so it stays out of the sorted list.
    std::vector<Ally> allies;
    for (std::size_t j = 0; j < guards.size(); ++j)
        if (objects::qualifies_as_ally(guards[j]) && !std::isnan(guards[j].pos.x))
            allies.push_back({guards[j].pos.x, static_cast<std::uint32_t>(j)});
    std::ranges::sort(allies, [](const Ally& p, const Ally& q) { return p.x < q.x || (p.x == q.x && p.index < q.index); });

    std::vector<objects::AllyScan> out(guards.size());
    std::vector<Near> near;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const Vec3 pi = guards[i].pos;
        if (std::isnan(pi.x)) continue;  // every distance is not a number: no ally
        near.clear();
        // The distance exactly as the pairwise scan works it out.
        const auto consider = [&](const Ally& e) {
            if (e.index == i) return;
            const Vec3 pj = guards[e.index].pos;
            const float dx = pj.x - pi.x, dy = pj.y - pi.y, dz = pj.z - pi.z;
            const float d2 = (dx * dx + dy * dy) + dz * dz;
            if (d2 > REACH2) return;
            const float dist = std::sqrt(d2);
            if (dist < objects::NO_ALLY_DISTANCE) near.push_back({dist, e.index});
        };
        // The sweep stops at the first ally more than 20 m away along x: a
        // rounded difference only grows with the distance of the operands, so
        // every ally past it is as far along x, and a difference beyond 20
        // squares beyond 400, which no added square brings back.
        const auto start = std::ranges::lower_bound(allies, pi.x, {}, &Ally::x);
        for (auto k = start; k != allies.end() && !(k->x - pi.x > REACH); ++k) consider(*k);
        for (auto k = start; k != allies.begin() && !((k - 1)->x - pi.x < -REACH); --k) consider(*(k - 1));
        // The pairwise scan keeps the first ally in guard order that is nearer
        // than every one before it and in sight: the nearest ally in sight,
        // the lowest index among equals. The sight test has no side effects,
        // so testing from the nearest on finds the same ally with the fewest tests.
        std::ranges::sort(near, [](const Near& p, const Near& q) {
            return p.distance < q.distance || (p.distance == q.distance && p.index < q.index);
        });
        for (const Near& c : near) {
            if (world.first_solid_hit(eye(pi), eye(guards[c.index].pos))) continue;
            out[i] = {c.distance, static_cast<std::int32_t>(c.index)};
            break;
        }
    }
    return out;
}

std::vector<objects::PendingEvent> take_guard_alerts(std::span<objects::Drone> guards) {
    std::vector<objects::PendingEvent> out;
    for (objects::Drone& g : guards) {
        if (g.in_play != 1 || g.awake == 0) continue;
        if (const std::optional<objects::PendingEvent> e = std::exchange(g.pending_event, std::nullopt))
            out.push_back(*e);
    }
    return out;
}

}  // namespace gw::ai
