/*
 * Feeds chosen fields of the simulation into hashes, either as one running hash per component or
 * as a list with one hash per element. Most components share a feeding function between the two
 * forms, and a sink decides whether each element starts a fresh hash; combat has a separate
 * function for each. The order and width of the fed values are part of the result, so peers agree
 * only if they feed identically. The debug lines print much of the same state as text, and nothing
 * here changes the simulation.
 */
#include "game/sim/component_hashes.hpp"

#include <cstdio>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/profiler.hpp"
#include "core/state_hash.hpp"
#include "core/switches.hpp"
#include "game/mp/combat_hash.hpp"
#include "game/mp/mp_state_hash.hpp"
#include "game/sim/slot_record.hpp"

namespace gw::sim {
namespace {

// These markers are fed where a body, a score position or a match is absent, so that absence
// itself enters the hash.
constexpr std::uint32_t EMPTY_SLOT = 0xFFFFFFFFu;
constexpr std::uint32_t NO_MATCH = 0xFFFFFFFEu;
constexpr std::uint8_t ABSENT_STATUS = 2;

// Where the hash of an element goes: the whole component's running hash, or
// (for the breakdown) a hash of its own started at each element and kept in
// a list when it ends.
class Sink {
public:
    // A null list selects the running hash. Otherwise the list is borrowed, and must outlive the
    // sink.
    explicit Sink(std::vector<std::uint64_t>* elements = nullptr) : elements_(elements) {}

    bool whole() const { return elements_ == nullptr; }
    StateHash& h() { return h_; }
    // In the running form neither this nor `end` does anything, so element boundaries leave no
    // trace in the component's hash.
    void begin() {
        if (elements_) h_.reset();
    }
    void end() {
        if (elements_) elements_->push_back(h_.value());
    }
    // Covers the whole component only in the running form; with a list, it holds just the element
    // hashed last.
    std::uint64_t value() const { return h_.value(); }

private:
    std::vector<std::uint64_t>* elements_;
    StateHash h_;
};

SlotHashRow body_row(const world::Body& b) {
    // The status byte: on the ground, crouched, under water, flying.
    const auto flag = [](bool v, int bit) { return static_cast<std::uint8_t>((v ? 1 : 0) << bit); };
    // The flags take bits 0 to 3 in the order listed: a crouched body on the ground gives 1 + 2 =
    // 3, one that is only flying gives 8.
    return {.position = b.position,
            .heading = b.heading,
            .pitch = b.pitch,
            .stance = b.mode,
            .status = static_cast<std::uint8_t>(flag(b.grounded, 0) | flag(b.crouched, 1) | flag(b.underwater, 2) |
                                                flag(b.flying, 3))};
}

// Feeding the draw count as well as the generator's two words exposes a peer that drew a different
// number of times even if the words agree.
void feed_frame_rng(StateHash& h, const Sim& sim) {
    h.u32(sim.drones.frame);
    h.u32(sim.drones.rng.a);
    h.u32(sim.drones.rng.b);
    h.u64(sim.drones.rng.draws);
}

void feed_bodies(Sink& s, const Sim& sim, std::uint64_t local_slot) {
    for (std::size_t m = 0; m < SLOT_COUNT; ++m) {
        s.begin();
        const PlayerSlot& slot = slot_record(sim, m, local_slot);
        // An empty slot feeds a single marker word rather than being skipped, so every slot yields
        // one element and the breakdown's index is the slot number.
        if (!slot.body) {
            s.h().u32(EMPTY_SLOT);
        } else {
            const SlotHashRow row = body_row(*slot.body);
            // The slot number goes in with the body, so the same body in another slot hashes
            // differently.
            s.h().u32(static_cast<std::uint32_t>(m));
            s.h().f32(row.position.x);
            s.h().f32(row.position.y);
            s.h().f32(row.position.z);
            s.h().f32(row.heading);
            s.h().f32(row.pitch);
            s.h().u32(row.stance);
            s.h().u8(row.status);
        }
        s.end();
    }
}

void feed_vitals(Sink& s, const Sim& sim) {
    // The two forms order the same values differently. The running hash takes health and death for
    // all slots and then the whole of `slot_values`, while the breakdown keeps a slot's three
    // values together so that one hash stands for one slot. Merging the loops would change the
    // running hash.
    if (s.whole()) {
        for (std::size_t m = 0; m < SLOT_COUNT; ++m) {
            s.h().f32(sim.slot_health[m]);
            s.h().u32(sim.slot_dead[m]);
        }
        for (const float v : sim.slot_values) s.h().f32(v);
        return;
    }
    for (std::size_t m = 0; m < SLOT_COUNT; ++m) {
        s.begin();
        s.h().f32(sim.slot_health[m]);
        s.h().u32(sim.slot_dead[m]);
        s.h().f32(sim.slot_values[m]);
        s.end();
    }
}

// Each count is an element of its own, so lists of different length already differ there. With 2
// projectiles and 1 thrown object, element 0 is the projectile count, 1 and 2 the projectiles, 3
// the object count, 4 the object, and the guided entries start at 5. Those have no count before
// them.
void feed_combat_elements(Sink& s, const mp::CombatState& c) {
    s.begin();
    s.h().u32(static_cast<std::uint32_t>(c.projectiles.size()));
    s.end();
    for (const mp::Projectile& p : c.projectiles) {
        s.begin();
        mp::hash_projectile(s.h(), p);
        s.end();
    }
    s.begin();
    s.h().u32(static_cast<std::uint32_t>(c.thrown.size()));
    s.end();
    for (const mp::ThrownObject& t : c.thrown) {
        s.begin();
        mp::hash_thrown_object(s.h(), t);
        s.end();
    }
    for (const mp::GuidedBytes& g : c.guided) {
        s.begin();
        mp::hash_guided_pair(s.h(), g);
        s.end();
    }
    s.begin();
    s.h().u32(static_cast<std::uint32_t>(c.guns.size()));
    s.end();
    for (const mp::GunState& g : c.guns) {
        s.begin();
        mp::hash_gun_state(s.h(), g);
        s.end();
    }
}

void feed_match(StateHash& h, const Sim& sim) {
    if (!sim.mp) {
        h.u32(NO_MATCH);
        return;
    }
    const mp::MpState& mp = *sim.mp;
    h.u32(mp.phase);
    h.f32(mp.clock);
    h.f32(mp.time_limit);
    for (const mp::ScoreRecord& r : mp.scores) {
        // Only the position depends on presence: an absent record feeds one marker in place of
        // three floats, while its timers, score and death state are still fed.
        if (r.present != 0) {
            h.f32(r.pos.x);
            h.f32(r.pos.y);
            h.f32(r.pos.z);
        } else {
            h.u32(EMPTY_SLOT);
        }
        h.u32(r.team_hit_timer);
        h.u32(r.own_item_timer);
        h.f32(r.score);
        h.u32(static_cast<std::uint32_t>(r.kills));
        h.u32(static_cast<std::uint32_t>(r.deaths));
        h.u8(r.dead);
    }
    const mp::MatchStart& s = mp.setup;
    h.u32(s.arena);
    h.u32(s.scenario);
    h.u32(static_cast<std::uint32_t>(s.score_limit));
    h.u32(static_cast<std::uint32_t>(s.duration));
    h.u32(s.match_seed);
    h.u32(s.humans);
    // The match state's own hash is folded in as a single value, so a difference inside it shows
    // in this component without naming the field.
    h.u64(mp::mp_state_hash(mp));
}

void feed_bots(Sink& s, const Sim& sim) {
    // Without a match nothing is fed: the running hash keeps its starting value and the breakdown
    // list stays empty.
    if (!sim.mp) return;
    for (const mp::MpBot& bot : sim.mp->bots) {
        s.begin();
        s.h().u64(bot.hash());
        s.h().f32(bot.health);
        s.h().u8(bot.dead);
        s.end();
    }
}

// The state byte of a trigger: fired, used up, its message asked for.
std::uint8_t trigger_state(const script::Trigger& t) {
    // Each field is reduced to zero or not zero, so two different non-zero values give the same
    // byte. A trigger that fired and asked for its message, but is not used up, gives 1 + 4 = 5.
    return static_cast<std::uint8_t>((t.done != 0 ? 1 : 0) | (t.consumed != 0 ? 2 : 0) |
                                     (t.message_request != 0 ? 4 : 0));
}

// Hashes each item of a list as one element, in list order; an empty list adds nothing.
template <class List, class Feed>
void each(Sink& s, const List& list, Feed feed) {
    for (const auto& item : list) {
        s.begin();
        feed(s.h(), item);
        s.end();
    }
}

// The sequence of lists here must match `world_item_counts`, which is how an index in the
// breakdown is traced back to an object. A new list or a moved one has to change in both places.
void feed_world(Sink& s, const Sim& sim) {
    const ai::Drones& d = sim.drones;
    const auto& pickups = d.pickups;
    const auto& doors = d.doors.doors;
    const auto& props = d.props.props;
    const auto& breakables = d.breakables.items;
    const auto& movers = d.path_movers.movers;
    const auto& hurt_zones = sim.placement_links.hurt_zones;

    // The slot values and the pick-up count belong to no single object. They enter the running
    // hash only, because an extra element would shift every index of the breakdown.
    if (s.whole()) {
        for (const float v : sim.slot_values) s.h().f32(v);
        s.h().u32(static_cast<std::uint32_t>(pickups.size()));
    }
    // The pick-ups: hidden, gone, where they stand in their life, and where they lie.
    each(s, pickups, [](StateHash& h, const ai::Pickup& p) {
        h.u8(p.hidden);
        h.u8(p.gone);
        h.u32(p.pick_state);
        h.u32(p.respawn_left);
        h.u32(p.life_left);
        const Vec3 at = p.position();
        h.f32(at.x);
        h.f32(at.y);
        h.f32(at.z);
    });
    each(s, doors, [](StateHash& h, const objects::Door& door) {
        h.u32(door.state);
        h.f32(door.pos01);
        // The low 16 bits are read as signed and widened with their sign, so 0xFFFF is fed as
        // 0xFFFFFFFF.
        h.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(door.cooldown))));
        h.u32(door.open_timer);
    });
    each(s, d.triggers, [](StateHash& h, const script::Trigger& t) { h.u8(trigger_state(t)); });

    // A channel is hashed once for each object that names it, with repeats kept. That makes the
    // number of channel elements depend on the object counts alone. The loops below run in their
    // own order, which puts props ahead of pick-ups.
    const auto channel = [&](std::uint32_t n) {
        s.begin();
        s.h().u32(d.channels.value(n));
        s.end();
    };
    for (const script::Trigger& t : d.triggers) channel(t.channel);
    for (const objects::Door& door : doors) {
        channel(door.ch_open);
        channel(door.ch_lock);
    }
    for (const objects::Prop& p : props) channel(p.channel);
    for (const ai::Pickup& p : pickups) channel(p.take_channel);
    for (const objects::PathObject& m : movers) channel(m.channel);
    for (const objects::HurtZone& z : hurt_zones) channel(z.channel);

    each(s, props, [](StateHash& h, const objects::Prop& p) {
        h.f32(p.health);
        h.u8(p.done);
    });
    each(s, breakables, [](StateHash& h, const objects::Breakable& b) {
        h.f32(b.health);
        h.u8(b.broken);
    });
    each(s, movers, [](StateHash& h, const objects::PathObject& m) {
        h.u32(m.state);
        h.f32(m.path_time);
    });
    each(s, hurt_zones, [](StateHash& h, const objects::HurtZone& z) {
        h.u8(z.done);
        h.u8(z.moving);
    });
    // The searchlights are not among the counted lists, so the breakdown stops before them; a
    // drift there shows in the component's hash alone.
    if (!s.whole()) return;
    // The searchlights: state, shown, role, switched off, the sweep and the lamp.
    for (const objects::Searchlight& l : d.searchlights.lights) {
        StateHash& h = s.h();
        h.u32(l.state);
        h.u8(l.visible ? 1 : 0);
        h.u32(l.role);
        h.u8(l.switched_off ? 1 : 0);
        h.f32(l.yaw);
        h.f32(l.pitch);
        h.f32(l.sweep_time);
        h.f32(l.position.x);
        h.f32(l.position.y);
        h.f32(l.position.z);
    }
}

template <class T>
std::string list_text(const T& items) {
    return fmt::format("[{}]", fmt::join(items, ", "));
}

}  // namespace

// The order of `values()` matters: the same seven numbers in another order would combine to a
// different hash.
std::uint64_t ComponentHashes::combined() const {
    StateHash h;
    for (const std::uint64_t v : values()) h.u64(v);
    return h.value();
}

const std::vector<std::uint64_t>& ComponentBreakdown::list(std::size_t component) const {
    // The order must match `COMPONENT_NAMES` and `values()`, so that an index means the same
    // component in all three. An index past the last throws, and the returned reference lives only
    // as long as this breakdown.
    const std::array<const std::vector<std::uint64_t>*, COMPONENT_COUNT> lists{&frame_rng, &bodies, &vitals, &combat,
                                                                               &match,     &bots,   &world};
    return *lists.at(component);
}

std::array<std::size_t, WORLD_LISTS> world_item_counts(const Sim& sim) {
    const ai::Drones& d = sim.drones;
    // With 2 pick-ups, 1 door, 3 triggers and nothing else there are 3 + 2 + 2 = 7 channels: items
    // 0 and 1 are the pick-ups, 2 the door, 3 to 5 the triggers and 6 to 12 the channels.
    const std::size_t pickups = d.pickups.size(), doors = d.doors.doors.size(), triggers = d.triggers.size();
    const std::size_t props = d.props.props.size(), breakables = d.breakables.items.size();
    const std::size_t movers = d.path_movers.movers.size(), hurt_zones = sim.placement_links.hurt_zones.size();
    // One channel per trigger, prop, pick-up, mover and hurt zone, two per door, as `feed_world` lists them.
    const std::size_t channels = triggers + 2 * doors + props + pickups + movers + hurt_zones;
    return {pickups, doors, triggers, channels, props, breakables, movers, hurt_zones};
}

ComponentHashes net_component_hashes(const Sim& sim, std::uint64_t local_slot) {
    ProfScope scope("net: net_component_hashes");
    if (const std::optional<FrameRange> range = net_hash_debug()) {
        const std::uint32_t frame = sim.drones.frame;
        // Both ends of the range are included. The dump only reads the state, so switching it on
        // leaves the hashes as they were.
        if (range->first <= frame && frame <= range->last)
            for (const std::string& line : hashdbg_lines(sim, local_slot)) std::fprintf(stderr, "%s\n", line.c_str());
    }
    ComponentHashes out;
    StateHash h;
    feed_frame_rng(h, sim);
    out.frame_rng = h.value();
    Sink bodies;
    feed_bodies(bodies, sim, local_slot);
    out.bodies = bodies.value();
    Sink vitals;
    feed_vitals(vitals, sim);
    out.vitals = vitals.value();
    // The one hash object serves three components in turn; without the reset before each, a
    // component would carry the previous one's state and a drift would spread to it.
    h.reset();
    mp::hash_slot_records(sim.combat, h);
    out.combat = h.value();
    h.reset();
    feed_match(h, sim);
    out.match = h.value();
    Sink bots;
    feed_bots(bots, sim);
    out.bots = bots.value();
    Sink world;
    feed_world(world, sim);
    out.world = world.value();
    return out;
}

// Each sink appends straight to its list in the result. The frame and match parts are not split,
// so each gives a list of exactly one hash.
ComponentBreakdown component_hashes_all(const Sim& sim, std::uint64_t local_slot) {
    ComponentBreakdown out;
    StateHash h;
    feed_frame_rng(h, sim);
    out.frame_rng.push_back(h.value());
    Sink bodies(&out.bodies);
    feed_bodies(bodies, sim, local_slot);
    Sink vitals(&out.vitals);
    feed_vitals(vitals, sim);
    Sink combat(&out.combat);
    feed_combat_elements(combat, sim.combat);
    h.reset();
    feed_match(h, sim);
    out.match.push_back(h.value());
    Sink bots(&out.bots);
    feed_bots(bots, sim);
    Sink world(&out.world);
    feed_world(world, sim);
    return out;
}

std::vector<SlotHashRow> collect_slot_hash_inputs(const Sim& sim, std::uint64_t local_slot, std::uint64_t first,
                                                  std::uint64_t end) {
    std::vector<SlotHashRow> rows;
    // Returning here also keeps the unsigned subtraction below from wrapping to a huge size.
    if (end <= first) return rows;
    rows.reserve(end - first);
    SlotHashRow previous;
    for (std::uint64_t d = first; d < end; ++d) {
        // A slot number past the 16 has no body; it reads as an absent slot.
        const PlayerSlot* slot = d == local_slot ? &sim.local_slot : d < SLOT_COUNT ? &sim.slots[d] : nullptr;
        SlotHashRow row;
        if (slot && slot->body) {
            row = body_row(*slot->body);
        } else {
            // Absent slots copy the row before them, itself possibly a copy. If only slot 0 has a
            // body, rows 1 and 2 both show its position and angles, with stances 1 and 2 and
            // status 2.
            row = previous;
            row.stance = static_cast<std::uint8_t>(d);
            row.status = ABSENT_STATUS;
        }
        rows.push_back(row);
        previous = row;
    }
    return rows;
}


// The numbers are printed by fmt's default format, which gives a float the shortest text that
// reads back to the same value, so a drift in the last bit still shows when two peers' lines are
// compared.
std::array<std::string, 2> hashdbg_lines(const Sim& sim, std::uint64_t local_slot) {
    const Rng& rng = sim.drones.rng;
    std::vector<std::string> rows;
    for (const SlotHashRow& r : collect_slot_hash_inputs(sim, local_slot, 0, SLOT_COUNT))
        rows.push_back(fmt::format("({}, {}, {}, {}, {}, {}, {})", r.position.x, r.position.y, r.position.z, r.heading,
                                   r.pitch, r.stance, r.status));
    std::string mp_text = "none";
    if (sim.mp) {
        const mp::MpState& mp = *sim.mp;
        std::vector<std::string> scores;
        for (const mp::ScoreRecord& r : mp.scores)
            scores.push_back(fmt::format("({}, ({}, {}, {}), {}, {}, {}, {}, {}, {})", r.present, r.pos.x, r.pos.y,
                                         r.pos.z, r.team_hit_timer, r.own_item_timer, r.score, r.kills, r.deaths,
                                         r.dead));
        const mp::MatchStart& s = mp.setup;
        mp_text = fmt::format(
            "{{scores: {}, phase: {}, clock: {}, time_limit: {}, arena: {}, scenario: {}, score_limit: {}, "
            "duration: {}, match_seed: {}, humans: {}}}",
            list_text(scores), mp.phase, mp.clock, mp.time_limit, s.arena, s.scenario, s.score_limit, s.duration,
            s.match_seed, s.humans);
    }
    // Health and death flags go on the second line as whole lists, in slot order, so a position in
    // either list is the slot number.
    return {fmt::format("[hashdbg] frame {} rng {}/{}/{} players {} mp {}", sim.drones.frame, rng.a, rng.b, rng.draws,
                        list_text(rows), mp_text),
            fmt::format("[hashdbg]   hp {} dead {}", list_text(sim.slot_health), list_text(sim.slot_dead))};
}

}  // namespace gw::sim
