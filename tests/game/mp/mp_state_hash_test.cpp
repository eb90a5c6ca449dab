// The match state as the peers' hash sees it: values only, never capacities,
// with every member that has a place in the hash able to change it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/mp/mp_state_hash.hpp"

namespace gw::mp {
namespace {

// The seed goes only into volume.offset.x, pos.x and home.x, so items built with different seeds
// differ in place while state, carrier and timers agree. home.x is seed + 1, which keeps it away
// from 0 even for seed 0: objectives[0] gets pos.x 0 but home.x 1. The case that later writes 0 to
// home.x is therefore a real change whichever objective it picks.
ObjectiveItem carried_item(float seed) {
    ObjectiveItem o;
    o.state = ObjectiveItem::CARRIED;
    o.carrier = 3;
    o.volume.present = 1;
    o.volume.offset = {seed, 0.5f, 0.25f};
    o.volume.head.present = 1;
    o.volume.head.box = {1, 2, 3, 4, 5, 6};
    o.pos = {seed, 2.0f, 3.0f};
    o.home = {seed + 1, 2.0f, 3.0f};
    o.status = 1;
    o.flag2 = 2;
    o.timer = 3;
    o.attacker = 4;
    o.holder = 5;
    o.side = 1;
    return o;
}

// The type lands in properties[0] and is the only difference between two placements; the other
// properties, the angles and the entity id are fixed and not zero. Entries built with different
// types can still be told apart after a move between lists.
ObjectivePlacement placement(std::uint32_t type) {
    ObjectivePlacement p;
    p.volume.present = 1;
    p.volume.offset = {0.5f, 0.5f, 0.5f};
    p.volume.turned = {0.25f, 0.5f, 0.75f};
    p.angles = {0.1f, 0.2f, 0.3f};
    p.position = {4.0f, 5.0f, 6.0f};
    p.properties = {type, 1, 2, 3, 4, 5, 6};
    p.entity_id = 77;
    return p;
}

// A match with every bound member away from its default.
MpState filled() {
    // enabled, duration, scenario and friendly_fire are not assigned here and keep their
    // MatchStart defaults. Their cases in the table of changes must pick a value other than the
    // default, while for a member set below any value other than the one given here will do.
    MatchStart s;
    for (std::uint32_t k = 0; k < 16; ++k) {
        // The three formulas make a slot recognisable by its values: slot 3 holds team 1,
        // character 4 and bonus 15, which the binding test expects word for word. Changing a
        // formula means changing that expectation as well.
        s.slots[k].team = k % 2;
        s.slots[k].character = k + 1;
        s.slots[k].health_bonus = k * 5;
    }
    s.bot_profiles = {BotProfile{{1, 2, 3}}, BotProfile{{4, 5, 6}}};
    s.running = 1;
    s.running_word = 9;
    s.locational_damage = 1;
    s.triple_damage = 1;
    s.gun_turrets = s.vehicles = s.bonus_weapon = s.destructibles = 1;
    s.match_seed = 1234;
    MpState m;
    m.setup = s;
    m.marked_slot = 2;
    // The optional members are given values so that the cases can reset them or write through
    // them. The armed position case uses armed_pos-> without a check, which is undefined on an
    // empty optional.
    m.armed_pos = Vec3{1, 2, 3};
    for (std::size_t k = 0; k < m.objectives.size(); ++k) m.objectives[k] = carried_item(static_cast<float>(k));
    m.kill_feed = {{1, 2, 3, 400, 5}, {0, 0, 0, 401, 6}};
    m.uplinks = {carried_item(10.0f)};
    m.pending_blasts = {{{1, 2, 3}, 4.0f, 5.0f, 43, -1}};
    m.bases = {Vec3{1, 0, 1}, Vec3{2, 0, 2}};
    m.sites = {Vec3{3, 0, 3}, Vec3{4, 0, 4}};
    // Seeds 1 and 2 keep offset.x away from 0. The site volume case writes 0 to offset.x, which
    // turns 2 into 0 here but would change nothing with a seed of 0.
    m.base_volumes[0] = carried_item(1).volume;
    m.site_volumes[1] = carried_item(2).volume;
    m.arm_ticks = 7;
    m.target = 4;
    m.hunter = 5;
    m.placements = {placement(1), placement(2)};
    // Each list gets one placement of its own type, k + 3, so spots[0] holds type 3 and spots[1]
    // type 4, clear of types 1 and 2 in placements.
    for (std::size_t k = 0; k < m.spots.size(); ++k) m.spots[k] = {placement(static_cast<std::uint32_t>(k + 3))};
    for (std::size_t k = 0; k < m.scores.size(); ++k) {
        ScoreRecord& r = m.scores[k];
        r.present = 1;
        r.pos = {static_cast<float>(k), 0, 1};
        // Within a record, 7 is used only for last_killer, so the binding test can tell by the
        // value alone which member was read.
        r.team_hit_timer = 1;
        r.own_item_timer = 2;
        r.score = 3;
        r.kills = 4;
        r.deaths = 5;
        r.spawn_kills = 6;
        r.last_killer = 7;
        r.last_attacker = -2;
        r.carry = 1;
        r.dead = 1;
    }
    m.team_scores = {10, 20};
    m.phase = 1;
    // The clock case moves this to 30.25. Both values are exact in binary, and a hash that cut the
    // clock to whole units would see 30 twice and miss the change.
    m.clock = 30.5f;
    m.time_limit = 600;
    m.restart_timer = 1.5f;
    m.run_time = 2.5f;
    m.end_timer = 3.5f;
    m.top_score = 9;
    m.time_up = 1;
    m.limit_reached = 1;
    m.results_shown = 1;
    m.finished = 1;
    m.restarted = 1;
    m.tick = 321;
    return m;
}

TEST(MpStateHash, ReadsValuesNeverCapacitiesOrUnboundMembers) {
    const MpState base = filled();
    MpState roomy = base;
    // reserve raises the capacity and leaves size and elements alone. Two peers can hold equal
    // lists that grew along different paths, so their capacities must not reach the hash.
    roomy.kill_feed.reserve(500);
    roomy.placements.reserve(500);
    for (auto& list : roomy.spots) list.reserve(500);
    roomy.uplinks.reserve(500);
    roomy.pending_blasts.reserve(500);
    roomy.setup.bot_profiles.reserve(500);
    // Members with no place in the hash: the queues for the scene and the
    // HUD, the spawn points, the history and the scene's own fields.
    roomy.sounds = {1, 2, 3};
    roomy.announcements.push_back({1, 1, 455});
    roomy.banner = {1, 2};
    roomy.spawns.resize(4);
    roomy.kill_history.push_back({1, 2});
    roomy.local_slot = 9;
    // One comparison covers the reserves and the unhashed members together, so a failure does not
    // tell which of them leaked into the hash.
    EXPECT_EQ(mp_state_hash(roomy), mp_state_hash(base));
}

TEST(MpStateHash, EveryBoundMemberChangesIt) {
    // Each entry pairs a name for the failure message with one edit of a filled state. The edit
    // must write a value different from the one filled() leaves there, or the hashes agree and the
    // case fails although the hash is right. A newly hashed member needs a value in filled() and
    // an entry here.
    const std::vector<std::pair<std::string, std::function<void(MpState&)>>> cases = {
        {"slot team", [](MpState& m) { m.setup.slots[5].team ^= 1; }},
        {"slot character", [](MpState& m) { m.setup.slots[15].character = 40; }},
        {"slot health bonus", [](MpState& m) { m.setup.slots[0].health_bonus = 1; }},
        {"running", [](MpState& m) { m.setup.running = 0; }},
        {"running word", [](MpState& m) { m.setup.running_word = 0; }},
        {"locational damage", [](MpState& m) { m.setup.locational_damage = 0; }},
        {"enabled", [](MpState& m) { m.setup.enabled = 0; }},
        {"duration", [](MpState& m) { m.setup.duration = -1; }},
        {"scenario", [](MpState& m) { m.setup.scenario = SCENARIO_HILL; }},
        {"friendly fire", [](MpState& m) { m.setup.friendly_fire = 1; }},
        {"bonus weapon", [](MpState& m) { m.setup.bonus_weapon = 0; }},
        {"match seed", [](MpState& m) { m.setup.match_seed = 1; }},
        {"triple damage", [](MpState& m) { m.setup.triple_damage = 0; }},
        {"profile byte", [](MpState& m) { m.setup.bot_profiles[1].bytes[17] = 1; }},
        {"profile count", [](MpState& m) { m.setup.bot_profiles.pop_back(); }},
        {"results shown", [](MpState& m) { m.results_shown = 0; }},
        {"restarted", [](MpState& m) { m.restarted = 0; }},
        {"feed text", [](MpState& m) { m.kill_feed[0].text = 1; }},
        {"feed ticks", [](MpState& m) { m.kill_feed[1].ticks = 0; }},
        {"feed victim", [](MpState& m) { m.kill_feed[0].second = 9; }},
        {"score position", [](MpState& m) { m.scores[2].pos.y = 1; }},
        {"score present", [](MpState& m) { m.scores[2].present = 0; }},
        {"last killer", [](MpState& m) { m.scores[3].last_killer = -1; }},
        {"last attacker", [](MpState& m) { m.scores[3].last_attacker = 0; }},
        {"score", [](MpState& m) { m.scores[4].score = -0.0f; }},
        {"kills", [](MpState& m) { m.scores[5].kills = 0; }},
        {"spawn kills", [](MpState& m) { m.scores[5].spawn_kills = 0; }},
        {"carry", [](MpState& m) { m.scores[6].carry = 0; }},
        {"dead", [](MpState& m) { m.scores[15].dead = 0; }},
        {"team score", [](MpState& m) { m.team_scores[1] = 21; }},
        {"phase", [](MpState& m) { m.phase = 2; }},
        {"clock", [](MpState& m) { m.clock = 30.25f; }},
        {"time limit", [](MpState& m) { m.time_limit = 300; }},
        {"restart timer", [](MpState& m) { m.restart_timer = 0; }},
        {"end timer", [](MpState& m) { m.end_timer = 0; }},
        {"top score", [](MpState& m) { m.top_score = 0; }},
        {"time up", [](MpState& m) { m.time_up = 0; }},
        {"tick", [](MpState& m) { m.tick = 322; }},
        {"placement property", [](MpState& m) { m.placements[1].properties[6] = 0; }},
        {"placement entity", [](MpState& m) { m.placements[0].entity_id = 0; }},
        {"placement volume", [](MpState& m) { m.placements[0].volume.present = 0; }},
        {"spot moved to the next list",
         [](MpState& m) {
             // The copy has to come before the clear, which destroys the element being read.
             // Afterwards spots[0] is empty and spots[1] holds types 4 and 3: the total number of
             // placements is unchanged, but their lists are not.
             m.spots[1].push_back(m.spots[0][0]);
             m.spots[0].clear();
         }},
        {"flag carrier", [](MpState& m) { m.objectives[FLAG_1].carrier = 4; }},
        {"flag state", [](MpState& m) { m.objectives[FLAG_0].state = ObjectiveItem::ABSENT; }},
        {"hill side", [](MpState& m) { m.objectives[HILL].side = 0; }},
        {"half holder", [](MpState& m) { m.objectives[HALF_1].holder = -1; }},
        {"carried item home", [](MpState& m) { m.objectives[CARRIED_ITEM].home.x = 0; }},
        {"item volume box", [](MpState& m) { m.objectives[TARGET_ITEM].volume.head.box[5] = 0; }},
        {"base", [](MpState& m) { m.bases[1].reset(); }},
        {"uplink timer", [](MpState& m) { m.uplinks[0].timer = 0; }},
        {"marked slot", [](MpState& m) { m.marked_slot.reset(); }},
        {"armed position", [](MpState& m) { m.armed_pos->z = 0; }},
        {"site", [](MpState& m) { m.sites[0]->x = 0; }},
        {"base volume", [](MpState& m) { m.base_volumes[0].present = 0; }},
        {"site volume", [](MpState& m) { m.site_volumes[1].offset.x = 0; }},
        {"arm ticks", [](MpState& m) { m.arm_ticks = 0; }},
        {"blast owner", [](MpState& m) { m.pending_blasts[0].owner = 2; }},
        {"blast weapon", [](MpState& m) { m.pending_blasts[0].weapon_kind = 44; }},
        {"blast damage", [](MpState& m) { m.pending_blasts[0].damage = 0; }},
        {"target", [](MpState& m) { m.target.reset(); }},
        {"hunter", [](MpState& m) { m.hunter = 6; }},
    };
    const MpState base = filled();
    const std::uint64_t before = mp_state_hash(base);
    for (const auto& [name, change] : cases) {
        // A fresh copy for each case keeps the edits from adding up, so a difference from the
        // starting hash comes from this one edit.
        MpState m = base;
        change(m);
        EXPECT_NE(mp_state_hash(m), before) << name;
    }
}

TEST(MpStateHash, BindsTheMembersToTheirPlaces) {
    const MpState m = filled();
    const MpStateHashInput in = mp_state_hash_input(m);
    EXPECT_EQ(in.slot_entries[3], (std::array<std::uint32_t, 3>{1, 4, 15}));
    // The duration can be negative, as the case with -1 shows, and it is bound as its unsigned
    // 32-bit pattern: -1 would appear as 0xFFFFFFFF.
    EXPECT_EQ(in.settings_values[6], static_cast<std::uint32_t>(m.setup.duration));
    EXPECT_EQ(in.settings_values[7], m.setup.scenario);
    EXPECT_EQ(in.settings_half_2, 0);
    // The raw bits of the time limit are expected here, not its value converted to an integer.
    EXPECT_EQ(in.team_values[4], std::bit_cast<std::uint32_t>(m.time_limit));
    EXPECT_EQ(in.scores[0].halves[2], 7);
    EXPECT_EQ(in.messages.size(), m.kill_feed.size());
    // Sizes tell the lists apart: filled() puts two entries in placements and one in each list of
    // spots.
    EXPECT_EQ(in.form_c_lists[0].size(), 2u);
    EXPECT_EQ(in.form_c_lists[5].size(), 1u);
    EXPECT_EQ(in.form_b_list.size(), 1u);
    EXPECT_EQ(in.tracks.size(), 1u);
    // The weapon kind 43 fills the upper 32 bits and the owner the lower 32. The owner must be
    // narrowed to 32 bits first, since a sign-extended -1 would overwrite the weapon with ones.
    EXPECT_EQ(in.tracks[0].wide, std::uint64_t{43} << 32 | 0xFFFFFFFFu);  // no owner: -1
}

}  // namespace
}  // namespace gw::mp
