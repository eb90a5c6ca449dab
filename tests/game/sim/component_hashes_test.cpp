// The seven per-tick hashes and their breakdown: checked against an FNV-1a
// written here from the feed list, and by single changes that must show in
// exactly one component and exactly one element of it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/mp/mp_state_hash.hpp"
#include "game/sim/component_hashes.hpp"

#include "support/game/mp/hash_kit.hpp"

namespace gw::sim {
namespace {

namespace hk = test::hash_kit;

// Bytes as the peers feed them, hashed only at the end.
struct Bytes {
    // Bytes stay in feed order and are hashed only once the list is complete, so one stream can
    // serve both as an element of its own and as part of a longer one.
    std::vector<std::uint8_t> b;
    void u8(std::uint8_t v) { b.push_back(v); }
    void u32(std::uint32_t v) {
        // The lowest byte goes first whatever the host's byte order: 0x01020304 is fed as 04 03 02
        // 01.
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    void u64(std::uint64_t v) {
        for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    // The bit pattern is fed, not the numeric value, so 1.0f gives 00 00 80 3F, and 0.0f and -0.0f
    // count as different.
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    // The other list must be a separate object, since a vector may not insert a range of itself.
    void append(const Bytes& other) { b.insert(b.end(), other.b.begin(), other.b.end()); }
};

// Each byte is mixed in before the multiplication, and the product wraps at 64 bits. An empty list
// returns the starting value 0xCBF29CE484222325, which is what WithoutAMatch expects for the bots.
std::uint64_t fnv(const Bytes& bytes) {
    std::uint64_t h = 0xCBF29CE484222325u;
    for (const std::uint8_t c : bytes.b) h = (h ^ c) * 0x100000001B3u;
    return h;
}

// Each component as its elements' bytes, with what the whole adds around them.
struct Oracle {
    // The whole-component streams. Frame and match have no item list beside them, because their
    // breakdown is a single entry equal to the component hash.
    Bytes frame_rng, bodies, vitals, match, bots, world;
    std::vector<Bytes> body_items, vital_items, bot_items, world_items;
};

// Rebuilds the feed by hand, so a change to the order or width of a field in the hashed code shows
// up as a mismatch. The simulation must hold a match, because s.mp is dereferenced without a test;
// WithoutAMatch therefore does not call this.
Oracle oracle(const Sim& s, std::uint64_t local) {
    Oracle o;
    o.frame_rng.u32(s.drones.frame);
    o.frame_rng.u32(s.drones.rng.a);
    o.frame_rng.u32(s.drones.rng.b);
    o.frame_rng.u64(s.drones.rng.draws);

    for (std::size_t m = 0; m < SLOT_COUNT; ++m) {
        // The local player's body lives in local_slot rather than in the slot array, so exactly
        // one index is redirected. Both sides are lvalues of one type, so the reference binds
        // without a copy.
        const auto& body = m == local ? s.local_slot.body : s.slots[m].body;
        Bytes e;
        if (!body) {
            // An empty slot feeds the marker alone, 4 bytes instead of 29, and without its number.
            // Two empty slots thus have equal entries and are told apart only by their place in
            // the list.
            e.u32(0xFFFFFFFFu);
        } else {
            // The slot number leads the entry, so two slots with identical bodies still hash
            // differently.
            e.u32(static_cast<std::uint32_t>(m));
            e.f32(body->position.x);
            e.f32(body->position.y);
            e.f32(body->position.z);
            e.f32(body->heading);
            e.f32(body->pitch);
            e.u32(body->mode);
            // Four flags share one byte, from the lowest bit up: a body that is grounded and
            // crouched gives 1 + 2 = 3.
            e.u8(static_cast<std::uint8_t>(body->grounded | body->crouched << 1 | body->underwater << 2 |
                                           body->flying << 3));
        }
        o.bodies.append(e);
        o.body_items.push_back(e);

        // The whole and the entries are laid out differently here. The component takes health and
        // dead for each slot and the slot values only after the loop, while an entry puts the
        // slot's own value right behind its health and dead, so the entry cannot simply be
        // appended.
        o.vitals.f32(s.slot_health[m]);
        o.vitals.u32(s.slot_dead[m]);
        Bytes v;
        v.f32(s.slot_health[m]);
        v.u32(s.slot_dead[m]);
        v.f32(s.slot_values[m]);
        o.vital_items.push_back(v);
    }
    for (const float v : s.slot_values) o.vitals.f32(v);

    const mp::MpState& mp = *s.mp;
    o.match.u32(mp.phase);
    o.match.f32(mp.clock);
    o.match.f32(mp.time_limit);
    for (const mp::ScoreRecord& r : mp.scores) {
        // A missing score record replaces only its three position floats with one marker; its
        // timers, score and counts are still fed.
        if (r.present != 0) {
            o.match.f32(r.pos.x);
            o.match.f32(r.pos.y);
            o.match.f32(r.pos.z);
        } else {
            o.match.u32(0xFFFFFFFFu);
        }
        o.match.u32(r.team_hit_timer);
        o.match.u32(r.own_item_timer);
        o.match.f32(r.score);
        o.match.u32(static_cast<std::uint32_t>(r.kills));
        o.match.u32(static_cast<std::uint32_t>(r.deaths));
        o.match.u8(r.dead);
    }
    // The order of this list is part of the hash. The casts bring the score limit and duration to
    // the one element type a braced list needs.
    for (const std::uint32_t v : {mp.setup.arena, mp.setup.scenario, static_cast<std::uint32_t>(mp.setup.score_limit),
                                  static_cast<std::uint32_t>(mp.setup.duration), mp.setup.match_seed, mp.setup.humans})
        o.match.u32(v);
    // Taken from the game's own function, so only its place in the feed is checked independently.
    // It is what lets the "match tick" case show, as nothing else fed here reads mp.tick.
    o.match.u64(mp::mp_state_hash(mp));

    for (const mp::MpBot& bot : mp.bots) {
        Bytes e;
        // The bot's own hash is likewise taken as it is. Yaw and armour reach the component only
        // through it, whereas health and the dead byte are also fed directly.
        e.u64(bot.hash());
        e.f32(bot.health);
        e.u8(bot.dead);
        o.bots.append(e);
        o.bot_items.push_back(e);
    }

    const auto& d = s.drones;
    // Slot values are fed ahead of the elements and get no entry of their own, so a changed value
    // moves the world hash without moving any world entry.
    for (const float v : s.slot_values) o.world.f32(v);
    o.world.u32(static_cast<std::uint32_t>(d.pickups.size()));
    // Puts the same bytes in the component stream and in the entry list. The order of the calls
    // below therefore fixes both the feed and the index of each entry.
    const auto item = [&](auto fill) {
        Bytes e;
        fill(e);
        o.world.append(e);
        o.world_items.push_back(e);
    };
    for (const ai::Pickup& p : d.pickups)
        item([&](Bytes& e) {
            e.u8(p.hidden);
            e.u8(p.gone);
            e.u32(p.pick_state);
            e.u32(p.respawn_left);
            e.u32(p.life_left);
            // Of the matrix only the first three values of row 3 are hashed; a change elsewhere in
            // it would not show.
            e.f32(p.matrix[3][0]);
            e.f32(p.matrix[3][1]);
            e.f32(p.matrix[3][2]);
        });
    for (const objects::Door& door : d.doors.doors)
        item([&](Bytes& e) {
            e.u32(door.state);
            e.f32(door.pos01);
            // The 16-bit value is sign-extended before it is fed: 0xFFFF becomes -1 and then
            // 0xFFFFFFFF, while 0x7FFF stays 0x00007FFF.
            e.u32(static_cast<std::uint32_t>(static_cast<std::int16_t>(door.cooldown)));
            e.u32(door.open_timer);
        });
    for (const script::Trigger& t : d.triggers)
        item([&](Bytes& e) { e.u8(static_cast<std::uint8_t>(t.done | t.consumed << 1 | t.message_request << 2)); });
    // Channel numbers are gathered from six lists before a value is read. The sequence sets the
    // entry indices: in the kit the two triggers take the first two places, then door 0 gives its
    // open channel the third and its lock channel the fourth, which is CHANNELS + 3.
    std::vector<std::uint32_t> channels;
    for (const script::Trigger& t : d.triggers) channels.push_back(t.channel);
    for (const objects::Door& door : d.doors.doors) channels.insert(channels.end(), {door.ch_open, door.ch_lock});
    for (const objects::Prop& p : d.props.props) channels.push_back(p.channel);
    for (const ai::Pickup& p : d.pickups) channels.push_back(p.take_channel);
    for (const objects::PathObject& m : d.path_movers.movers) channels.push_back(m.channel);
    for (const objects::HurtZone& z : s.placement_links.hurt_zones) channels.push_back(z.channel);
    // One entry per user of a channel, so a channel shared by two objects is fed twice. A number
    // of 256 or more has no value to read and is fed as 0, which keeps the later entries in place.
    for (const std::uint32_t c : channels) item([&](Bytes& e) { e.u32(c < 256 ? d.channels.values[c] : 0); });
    for (const objects::Prop& p : d.props.props)
        item([&](Bytes& e) {
            e.f32(p.health);
            e.u8(p.done);
        });
    for (const objects::Breakable& b : d.breakables.items)
        item([&](Bytes& e) {
            e.f32(b.health);
            e.u8(b.broken);
        });
    for (const objects::PathObject& m : d.path_movers.movers)
        item([&](Bytes& e) {
            e.u32(m.state);
            e.f32(m.path_time);
        });
    for (const objects::HurtZone& z : s.placement_links.hurt_zones)
        item([&](Bytes& e) {
            e.u8(z.done);
            e.u8(z.moving);
        });
    // Searchlights go straight into the component stream and bypass item, which is why the
    // "searchlight state" case expects NONE.
    for (const objects::Searchlight& l : d.searchlights.lights) {
        o.world.u32(l.state);
        o.world.u8(l.visible);
        o.world.u32(l.role);
        o.world.u8(l.switched_off);
        for (const float v : {l.yaw, l.pitch, l.sweep_time, l.position.x, l.position.y, l.position.z}) o.world.f32(v);
    }
    return o;
}

// Each element is hashed from the starting value again, so an entry does not depend on those
// before it and a single change stays within its own entry.
std::vector<std::uint64_t> hashes(const std::vector<Bytes>& items) {
    std::vector<std::uint64_t> out;
    for (const Bytes& b : items) out.push_back(fnv(b));
    return out;
}

TEST(ComponentHashes, MatchAnFnvOverTheFeedList) {
    const Sim s = hk::make_sim();
    const Oracle o = oracle(s, hk::LOCAL);
    const ComponentHashes h = net_component_hashes(s, hk::LOCAL);
    EXPECT_EQ(h.frame_rng, fnv(o.frame_rng));
    EXPECT_EQ(h.bodies, fnv(o.bodies));
    EXPECT_EQ(h.vitals, fnv(o.vitals));
    EXPECT_EQ(h.match, fnv(o.match));
    EXPECT_EQ(h.bots, fnv(o.bots));
    EXPECT_EQ(h.world, fnv(o.world));
    // The combined hash runs over the seven component values in order, low byte first, 56 bytes in
    // all.
    Bytes seven;
    for (const std::uint64_t v : h.values()) seven.u64(v);
    EXPECT_EQ(h.combined(), fnv(seven));

    // The breakdown hashes the same elements one by one.
    const ComponentBreakdown all = component_hashes_all(s, hk::LOCAL);
    // A component without separate elements appears in the breakdown as a list of one, equal to
    // its hash.
    EXPECT_EQ(all.frame_rng, std::vector<std::uint64_t>{h.frame_rng});
    EXPECT_EQ(all.bodies, hashes(o.body_items));
    EXPECT_EQ(all.vitals, hashes(o.vital_items));
    EXPECT_EQ(all.match, std::vector<std::uint64_t>{h.match});
    EXPECT_EQ(all.bots, hashes(o.bot_items));
    EXPECT_EQ(all.world, hashes(o.world_items));
    // Combat: the projectile count, two projectiles, the object count, one
    // object, a guided pair per slot, then the gun count and the guns.
    ASSERT_EQ(all.combat.size(), 1u + 2u + 1u + 1u + 16u + 1u + s.combat.guns.size());
    // With the counts included, the combat entries are: 0 projectile count, 1 and 2 projectiles, 3
    // object count, 4 the object, 5 to 20 the guided pairs, 21 the gun count, and the guns from 22
    // on. The cases further down use the same offsets.
    Bytes two, pair;
    two.u32(2);
    pair.u32(1);
    pair.u32(0);
    EXPECT_EQ(all.combat[0], fnv(two));
    EXPECT_EQ(all.combat[5 + 2], fnv(pair));
    Bytes guns;
    guns.u32(static_cast<std::uint32_t>(s.combat.guns.size()));
    EXPECT_EQ(all.combat[5 + 16], fnv(guns));
}

TEST(ComponentHashes, WithoutAMatch) {
    Sim s = hk::make_sim();
    s.mp.reset();
    const ComponentHashes h = net_component_hashes(s, hk::LOCAL);
    Bytes marker;
    // This marker is one less than the one for an empty slot, so a missing match has a value of
    // its own. The bots then feed no bytes at all, which leaves the starting value.
    marker.u32(0xFFFFFFFEu);
    EXPECT_EQ(h.match, fnv(marker));
    EXPECT_EQ(h.bots, 0xCBF29CE484222325u);
    EXPECT_TRUE(component_hashes_all(s, hk::LOCAL).bots.empty());
}

// What a change did: the components that differ and, per component, the
// breakdown entries that differ.
struct Diff {
    std::vector<std::size_t> components;
    std::vector<std::pair<std::size_t, std::size_t>> entries;  // (component, entry)
};

// Both simulations are hashed with the kit's local slot, so a body change meant for that slot must
// be made in local_slot.
Diff diff(const Sim& a, const Sim& b) {
    Diff d;
    const auto va = net_component_hashes(a, hk::LOCAL).values(), vb = net_component_hashes(b, hk::LOCAL).values();
    const ComponentBreakdown ba = component_hashes_all(a, hk::LOCAL), bb = component_hashes_all(b, hk::LOCAL);
    for (std::size_t c = 0; c < COMPONENT_COUNT; ++c) {
        if (va[c] != vb[c]) d.components.push_back(c);
        const auto& la = ba.list(c);
        const auto& lb = bb.list(c);
        // A change may alter an element but not add or remove one. EXPECT is used because ASSERT
        // cannot return from a function with a result; the loop below stops at the shorter list,
        // so a size mismatch is reported without reading past an end.
        EXPECT_EQ(la.size(), lb.size()) << COMPONENT_NAMES[c];
        for (std::size_t k = 0; k < std::min(la.size(), lb.size()); ++k)
            if (la[k] != lb[k]) d.entries.emplace_back(c, k);
    }
    return d;
}

// These must follow the order of values() and list(), because diff reports plain indices.
constexpr std::size_t FRAME_RNG = 0, BODIES = 1, VITALS = 2, COMBAT = 3, MATCH = 4, BOTS = 5, WORLD = 6;
// The largest size_t, which no list index can reach.
constexpr std::size_t NONE = ~std::size_t{0};

TEST(ComponentHashes, OneChangeShowsInOneComponentAndOneEntry) {
    // World entries of the kit: 2 pick-ups, 2 doors, 2 triggers, 11 channels
    // (triggers 2, doors 4, prop 1, pick-ups 2, mover 1, hurt zone 1), then
    // 1 prop, 1 breakable, 1 mover and 1 hurt zone.
    constexpr std::size_t PICKUPS = 0, DOORS = 2, TRIGGERS = 4, CHANNELS = 6, PROPS = 17, BREAKABLES = 18, MOVERS = 19,
                          HURT_ZONES = 20;
    // One change with the single component and entry it may touch.
    struct Case {
        std::string name;
        std::function<void(Sim&)> change;
        std::size_t component;
        std::size_t entry;  // NONE: the element has no entry
    };
    // Every change must write something other than the kit's value, or no difference appears: slot
    // 2 starts with dead 0, so writing 1 shows. The two channel cases also need a channel that no
    // other listed object uses, since each user has an entry of its own.
    const std::vector<Case> cases = {
        {"generator draw", [](Sim& s) { s.drones.rng.step(); }, FRAME_RNG, 0},
        {"frame", [](Sim& s) { ++s.drones.frame; }, FRAME_RNG, 0},
        {"local body heading", [](Sim& s) { s.local_slot.body->heading += 1.0f; }, BODIES, hk::LOCAL},
        {"slot crouches", [](Sim& s) { s.slots[4].body->crouched = true; }, BODIES, 4},
        {"slot empties", [](Sim& s) { s.slots[5].body.reset(); }, BODIES, 5},
        {"health", [](Sim& s) { s.slot_health[9] = 1.0f; }, VITALS, 9},
        {"dead", [](Sim& s) { s.slot_dead[2] = 1; }, VITALS, 2},
        {"projectile speed", [](Sim& s) { s.combat.projectiles[1].speed = 3.0f; }, COMBAT, 2},
        {"object fuse", [](Sim& s) { s.combat.thrown[0].life = 1.0f; }, COMBAT, 4},
        {"guided linger", [](Sim& s) { s.combat.guided[15].linger = 1; }, COMBAT, 5 + 15},
        {"gun cooldown", [](Sim& s) { s.combat.guns[0].cooldown = 3.0f; }, COMBAT, 5 + 16 + 1},
        {"score kills", [](Sim& s) { s.mp->scores[6].kills = 40; }, MATCH, 0},
        {"score timer", [](Sim& s) { s.mp->scores[6].team_hit_timer = 4; }, MATCH, 0},
        {"score dead", [](Sim& s) { s.mp->scores[0].dead = 1; }, MATCH, 0},
        {"match tick", [](Sim& s) { s.mp->tick = 5; }, MATCH, 0},
        {"bot yaw", [](Sim& s) { s.mp->bots[2].yaw = 2.0f; }, BOTS, 2},
        {"bot health", [](Sim& s) { s.mp->bots[3].health = 1.0f; }, BOTS, 3},
        {"bot dead", [](Sim& s) { s.mp->bots[0].dead = 1; }, BOTS, 0},
        {"bot armour", [](Sim& s) { s.mp->bots[1].inventory.armour = 30; }, BOTS, 1},
        {"pick-up gone", [](Sim& s) { s.drones.pickups[1].gone = 1; }, WORLD, PICKUPS + 1},
        {"door state", [](Sim& s) { s.drones.doors.doors[0].state = 3; }, WORLD, DOORS},
        {"door word", [](Sim& s) { s.drones.doors.doors[1].cooldown = 0xFFFF; }, WORLD, DOORS + 1},
        {"door open timer", [](Sim& s) { s.drones.doors.doors[1].open_timer = 9; }, WORLD, DOORS + 1},
        {"trigger state byte", [](Sim& s) { s.drones.triggers[0].done = 1; }, WORLD, TRIGGERS},
        {"trigger consumed", [](Sim& s) { s.drones.triggers[1].consumed = 1; }, WORLD, TRIGGERS + 1},
        {"second channel of the first trigger list",
         [](Sim& s) { s.drones.channels.values[s.drones.triggers[1].channel] = 0; }, WORLD, CHANNELS + 1},
        {"a door's lock channel", [](Sim& s) { s.drones.channels.values[s.drones.doors.doors[0].ch_lock] = 0; },
         WORLD, CHANNELS + 3},
        {"prop byte", [](Sim& s) { s.drones.props.props[0].done = 1; }, WORLD, PROPS},
        {"breakable broken", [](Sim& s) { s.drones.breakables.items[0].broken = 1; }, WORLD, BREAKABLES},
        {"mover time", [](Sim& s) { s.drones.path_movers.movers[0].path_time = 3.0f; }, WORLD, MOVERS},
        {"hurt zone moving", [](Sim& s) { s.placement_links.hurt_zones[0].moving = 1; }, WORLD, HURT_ZONES},
        {"searchlight state", [](Sim& s) { s.drones.searchlights.lights[0].state = 3; }, WORLD, NONE},
    };
    const Sim base = hk::make_sim();
    // Checks the offsets above against the kit: 2 + 2 + 2 + 11 + 1 + 1 + 1 + 1 = 21 entries. If
    // the kit gains an object, this stops the test before the cases report misleading indices.
    ASSERT_EQ(component_hashes_all(base, hk::LOCAL).world.size(), HURT_ZONES + 1);
    for (const Case& c : cases) {
        // A new simulation for each case, so changes do not add up.
        Sim changed = hk::make_sim();
        c.change(changed);
        const Diff d = diff(base, changed);
        EXPECT_EQ(d.components, std::vector<std::size_t>{c.component}) << c.name;
        // The component hash has moved, yet every breakdown entry must be unchanged.
        if (c.entry == NONE)
            EXPECT_TRUE(d.entries.empty()) << c.name;
        else
            EXPECT_EQ(d.entries, (std::vector<std::pair<std::size_t, std::size_t>>{{c.component, c.entry}})) << c.name;
    }
}

TEST(ComponentHashes, SlotValuesAreVitalsAndWorldButNoWorldEntry) {
    const Sim base = hk::make_sim();
    Sim changed = hk::make_sim();
    // The value is fed to vitals and world alike, but only vitals has an entry for it, at the
    // slot's own index 11.
    changed.slot_values[11] = -1.0f;
    const Diff d = diff(base, changed);
    EXPECT_EQ(d.components, (std::vector<std::size_t>{VITALS, WORLD}));
    EXPECT_EQ(d.entries, (std::vector<std::pair<std::size_t, std::size_t>>{{VITALS, 11}}));
}

TEST(SlotHashRows, AbsentSlotsRepeatThePreviousRow) {
    Sim s = hk::make_sim();
    // Emptied so that the range opens with an absent slot and there is no earlier row to repeat.
    s.slots[0].body.reset();
    const std::vector<SlotHashRow> rows = collect_slot_hash_inputs(s, hk::LOCAL, 0, SLOT_COUNT);
    ASSERT_EQ(rows.size(), SLOT_COUNT);
    // The first row has nothing before it.
    EXPECT_EQ(rows[0], (SlotHashRow{.position = {}, .heading = 0.0f, .pitch = 0.0f, .stance = 0, .status = 2}));
    // Slot 7 is empty: slot 6's place and angles, its own number, status 2.
    SlotHashRow expected = rows[6];
    expected.stance = 7;
    expected.status = 2;
    EXPECT_EQ(rows[7], expected);
    // The local slot is read from the local body.
    EXPECT_EQ(rows[hk::LOCAL].position.x, s.local_slot.body->position.x);
    EXPECT_EQ(rows[1].position, s.slots[1].body->position);
    EXPECT_EQ(rows[1].status, 1);  // on the ground, standing
    EXPECT_EQ(rows[6].status, 3);  // on the ground, crouched
    // The end is exclusive, so 5 to 5 covers nothing, and a range that runs backwards gives no
    // rows either.
    EXPECT_TRUE(collect_slot_hash_inputs(s, hk::LOCAL, 5, 5).empty());
    EXPECT_TRUE(collect_slot_hash_inputs(s, hk::LOCAL, 9, 4).empty());
    // A number past the slots is an absent slot, not a fault.
    const auto past = collect_slot_hash_inputs(s, hk::LOCAL, 15, 17);
    ASSERT_EQ(past.size(), 2u);
    // The range 15 to 17 covers slots 15 and 16. There are 16 slots, so 16 is treated as absent
    // and still reports its own number.
    EXPECT_EQ(past[1].status, 2);
    EXPECT_EQ(past[1].stance, 16);
}

TEST(HashDebug, LinesOfTheState) {
    Sim s = hk::make_sim();
    auto lines = hashdbg_lines(s, hk::LOCAL);
    const Rng& rng = s.drones.rng;
    // Calling rfind with position 0 can match only at the start, so this is a prefix test; the
    // rest of the line may grow without breaking it.
    EXPECT_EQ(lines[0].rfind(fmt::format("[hashdbg] frame 42 rng {}/{}/{} players [(", rng.a, rng.b, rng.draws), 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(" mp {scores: [("), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("[hashdbg]   hp [100, 97, ", 0), 0u) << lines[1];
    // In the kit, slots 0 and 5 are the dead ones among the first six.
    EXPECT_NE(lines[1].find(" dead [1, 0, 0, 0, 0, 1, "), std::string::npos) << lines[1];
    // The lines are built again after the match is dropped, because the first set still describes
    // it.
    s.mp.reset();
    lines = hashdbg_lines(s, hk::LOCAL);
    EXPECT_TRUE(lines[0].ends_with(" mp none")) << lines[0];
}

TEST(ComponentHashes, DoNotDependOnWhichSlotIsLocal) {
    // The same match seen from slot 3 (the kit's) and from slot 0: each slot's
    // body sits in the local record on its own machine only.
    const Sim from_three = hk::make_sim();
    Sim from_zero = hk::make_sim();
    // The order of the swaps matters. The first puts body 3 back into slot 3 and leaves the local
    // record with what that slot held; the second moves body 0 into the local record and that
    // remainder into slot 0.
    std::swap(from_zero.slots[hk::LOCAL].body, from_zero.local_slot.body);
    std::swap(from_zero.slots[0].body, from_zero.local_slot.body);
    // The hashes must be equal in spite of this, so the local slot number has to stay out of
    // whatever the peers compare.
    from_zero.mp->local_slot = 0;
    EXPECT_EQ(net_component_hashes(from_three, hk::LOCAL), net_component_hashes(from_zero, 0));
    EXPECT_EQ(component_hashes_all(from_three, hk::LOCAL), component_hashes_all(from_zero, 0));
    // Hashed as the wrong slot, the bodies differ: the test sees the records it means.
    EXPECT_NE(net_component_hashes(from_zero, hk::LOCAL).bodies, net_component_hashes(from_three, hk::LOCAL).bodies);
}

}  // namespace
}  // namespace gw::sim
