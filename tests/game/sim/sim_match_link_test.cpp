/*
 * Drives a SimMatchLink over a Sim and checks both directions: what the link reads out of the
 * simulation (objective, team mates, names, slot events) and what it writes into the match
 * (objective damage, a local death, messages taken). The tests overwrite fields of sim.mp or the
 * slots directly and then ask the link, whose effects are read back from the same Sim. Taking
 * messages empties their queue, and changes to the kill pairs are checked in the match's history
 * only after the link's scope has closed. The last test leaves the match out, and the link must
 * then answer neutrally.
 */
#include "game/sim/sim_match_link.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "support/game/mp/match_kit.hpp"

namespace gw::sim {
namespace {

using test::MatchStartBuilder;

// The world is filled in because body_at_x dereferences it. No body is placed here, so a test that
// needs occupied slots has to fill them itself.
Sim linked_sim(const MatchStartBuilder& settings) {
    Sim sim;
    sim.world = test::arena_world();
    sim.mp = settings.state();
    return sim;
}

// The volume keeps its distance term as a raw word.
std::uint32_t word_of(float f) {
    std::uint32_t w = 0;
    // Copies the bits rather than converting the value: 1.5f becomes 0x3FC00000, where a
    // conversion would give 1.
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Needs sim.world to be set. Bodies made here differ only in x, which is how a test tells one
// slot's body from another's.
world::Body body_at_x(const Sim& sim, float x) { return world::Body::spawn(*sim.world, {x, 1.0f, 0.0f}, 0.0f); }

TEST(SimMatchLink, DamagesTheObjectiveOnlyInTheDestructibleItemScenarios) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        bool damaged;
    };
    const Row rows[] = {
        {"side 1 attacks", mp::SCENARIO_ATTACK_0, true},
        {"side 0 attacks", mp::SCENARIO_ATTACK_1, true},
        {"team kills", mp::SCENARIO_TEAM_KILLS, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = linked_sim(MatchStartBuilder{}.scenario(row.scenario).humans(4));
        mp::ObjectiveItem& item = sim.mp->objectives[mp::TARGET_ITEM];
        item.state = mp::ObjectiveItem::IN_WORLD;
        item.status = 100;
        // Minus one is no slot number, so an attacker written by the call shows up whichever slot
        // it names.
        item.attacker = -1;
        SimMatchLink link(sim);
        link.damage_objective(30.0f, 2);
        // In the two attack scenarios 100 - 30 leaves 70 and slot 2 is noted as the attacker. With
        // team kills neither field may change, although the item is in the world just the same.
        EXPECT_EQ(item.status, row.damaged ? 70 : 100);
        EXPECT_EQ(item.attacker, row.damaged ? 2 : -1);
    }
}

TEST(SimMatchLink, MarksTheObjectiveWhereTheShotsMeetIt) {
    Sim sim = linked_sim(MatchStartBuilder{}.scenario(mp::SCENARIO_ATTACK_1));
    mp::ObjectiveItem& item = sim.mp->objectives[mp::TARGET_ITEM];
    item.pos = {4.0f, 1.0f, -2.0f};
    item.volume.present = 1;
    item.volume.offset = {9.0f, 9.0f, 9.0f};  // before the placement's turn: not where the item is met
    // Only this offset may enter the centre: (4, 1, -2) + (0, 0.5, 1) gives (4, 1.5, -1). The
    // other offset would put it at (13, 10, 7).
    item.volume.turned = {0.0f, 0.5f, 1.0f};
    item.volume.head.present = word_of(1.5f);

    struct Row {
        const char* name;
        std::uint64_t state;
        std::uint32_t volume;
        bool present, visible;
    };
    // The two flags come from different sources. Presence follows the item's state and visibility
    // follows the volume's own present word, so the third row is present but not visible and the
    // fourth is visible but not present.
    const Row rows[] = {
        {"in the world", mp::ObjectiveItem::IN_WORLD, 1, true, true},
        {"carried", mp::ObjectiveItem::CARRIED, 1, true, true},
        {"without a volume", mp::ObjectiveItem::IN_WORLD, 0, true, false},
        {"absent", mp::ObjectiveItem::ABSENT, 1, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item.state = row.state;
        item.volume.present = row.volume;
        const player::MatchObjective o = SimMatchLink(sim).objective();
        EXPECT_EQ(o.scenario_kind, mp::SCENARIO_ATTACK_1);
        EXPECT_EQ(o.present, row.present);
        EXPECT_EQ(o.state, row.state);
        EXPECT_EQ(o.visible, row.visible);
        const Vec3 centre{o.position.x + o.offset.x, o.position.y + o.offset.y, o.position.z + o.offset.z};
        EXPECT_EQ(centre, (Vec3{4.0f, 1.5f, -1.0f}));
        // The raw word has to come back as the float it encodes, not as the integer's value.
        EXPECT_EQ(o.w, 1.5f);
    }
}

TEST(SimMatchLink, TeamMatesShareATeamWordInSidedMatchesOnly) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::uint32_t local_team, other_team;
        std::uint64_t other;
        bool mate;
    };
    // Equal team words are necessary but not enough. Words 1 and 1 make mates in a team match,
    // while 2 and 2 do not, because 2 stands for no team there; in a free for all even 0 and 0 do
    // not.
    const Row rows[] = {
        {"team match, same side", mp::SCENARIO_TEAM_KILLS, 1, 1, 3, true},
        {"team match, other side", mp::SCENARIO_TEAM_KILLS, 1, 0, 3, false},
        {"team match, both on no team", mp::SCENARIO_TEAM_KILLS, 2, 2, 3, false},
        {"hunt: both not the target", mp::SCENARIO_TARGET, 0, 0, 3, true},
        {"hunt: the other is the target", mp::SCENARIO_TARGET, 0, 1, 3, false},
        {"free for all, same word", mp::SCENARIO_KILLS, 0, 0, 3, false},
        {"past the slots", mp::SCENARIO_TEAM_KILLS, 0, 0, 16, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = linked_sim(MatchStartBuilder{}.scenario(row.scenario).humans(4));
        sim.mp->local_slot = 1;
        sim.mp->setup.slots[1].team = row.local_team;
        // The last row's slot 16 would index past the setup's table, so no team is written for it.
        // The link is still asked and has to answer false by itself.
        if (row.other < 16) sim.mp->setup.slots[row.other].team = row.other_team;
        EXPECT_EQ(SimMatchLink(sim).team_mate(row.other), row.mate);
    }
}

TEST(SimMatchLink, KnowsTheBotsByTheirSlotsAndTheHumansByName) {
    Sim sim = linked_sim(MatchStartBuilder{}.humans(2).name(0, "Ana"));
    sim.mp->setup.slots[3].character = 7;
    sim.mp->bots.resize(2);
    // The bots are listed against slot order, so a link that took the position in the list for the
    // slot number would fail.
    sim.mp->bots[0].slot = 3;
    sim.mp->bots[1].slot = 2;
    const SimMatchLink link(sim);
    // Slots 0 and 1 hold the humans, 4 has no entry in the bot list and 16 lies past the table.
    for (const std::uint64_t s : {0u, 1u, 4u, 16u}) EXPECT_FALSE(link.is_bot(s)) << s;
    EXPECT_TRUE(link.is_bot(2));
    EXPECT_TRUE(link.is_bot(3));

    const player::MatchNames names = link.names();
    EXPECT_EQ(player::hud_mp_name_tag(names, nullptr, 0), "Ana");
    EXPECT_EQ(player::hud_mp_name_tag(names, nullptr, 1), "Player 2");  // no name set
    // Slot 3 belongs to the first entry of the bot list and is still tagged Bot 2, so the number
    // does not come from the list position.
    EXPECT_EQ(player::hud_mp_name_tag(names, nullptr, 3), "Bot 2");
    EXPECT_EQ(names.bot_name_index[3], 7u);
}

TEST(SimMatchLink, HandsTheLocalDeathToTheMatchRegisteringItOnce) {
    for (const bool dead_before : {false, true}) {
        SCOPED_TRACE(dead_before);
        Sim sim = linked_sim(MatchStartBuilder{}.humans(2));
        // The death state is the same in both rows, so only the dead_before argument decides
        // whether the match counts it.
        sim.drones.death.dying = true;
        sim.drones.death.ticks = 40;
        player::PlayerSim view = player_sim(sim);
        SimMatchLink(sim).local_death(view, dead_before);
        // With dead_before set the death was registered on an earlier tick, and counting again
        // would raise the deaths once per tick.
        EXPECT_EQ(sim.mp->scores[0].dead, dead_before ? 0 : 1);
        EXPECT_EQ(sim.mp->scores[0].deaths, dead_before ? 0 : 1);
    }
}

TEST(SimMatchLink, ListsEveryOccupiedSlotWithTheLocalBodyForTheLocalSlot) {
    Sim sim = linked_sim(MatchStartBuilder{}.humans(4));
    sim.mp->local_slot = 2;
    sim.local_slot.body = body_at_x(sim, 20.0f);
    sim.slots[2].body = body_at_x(sim, -50.0f);  // left over in the table: not the local player's
    sim.slots[1].body = body_at_x(sim, 10.0f);
    sim.slots[5].body = body_at_x(sim, 50.0f);
    sim.slots[5].body->eye_height = 0.6f;
    // A running dead counter does not take the slot out of the list; it only turns the event's
    // live byte to 0.
    sim.slot_dead[5] = 12;

    const std::vector<player::SlotFireEvent> events = SimMatchLink(sim).slot_fire_events();
    ASSERT_EQ(events.size(), 3u);
    const std::uint64_t slots[] = {1, 2, 5};
    // The expected order is by slot number, with the local body standing in for table entry 2.
    const world::Body* bodies[] = {&*sim.slots[1].body, &*sim.local_slot.body, &*sim.slots[5].body};
    const std::uint8_t live[] = {1, 1, 0};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].slot, slots[i]);
        EXPECT_EQ(events[i].top, bodies[i]->position);
        EXPECT_EQ(events[i].height, bodies[i]->eye_height);
        EXPECT_EQ(events[i].live, live[i]);
    }
}

TEST(SimMatchLink, HandsTheMatchsMessagesToTheLocalPlayerOnce) {
    Sim sim = linked_sim(MatchStartBuilder{}.humans(4));
    mp::MpState& mp = *sim.mp;
    mp.local_slot = 1;
    mp.push_announcement(0x200003A, 1, mp::SIDE_1_NAME);
    // The first argument is the slot that dies and the third its killer. The history stores them
    // the other way round, so this call yields the pair {3, 1}.
    mp.register_kill(1, true, 3, false, false, sim.drones.rng);  // slot 3 kills the local player
    mp.register_kill(2, true, 1, false, false, sim.drones.rng);  // the local player kills slot 2

    {
        SimMatchLink link(sim);
        EXPECT_EQ(link.take_messages(), (std::vector<player::MatchMessage>{{0x200003A, 1, mp::SIDE_1_NAME}}));
        EXPECT_TRUE(link.take_messages().empty());

        // The feed line of the local player's death is addressed to it and names the killer.
        const std::vector<player::PersonalMessage> personal = link.take_personal_messages();
        ASSERT_EQ(personal.size(), 2u);
        EXPECT_EQ(personal[0].player_id, link.local_player_id());
        EXPECT_EQ(personal[0].tag, 1u);
        EXPECT_EQ(personal[0].slot, 3u);
        EXPECT_EQ(personal[0].ticks, 180u);
        EXPECT_NE(personal[1].player_id, link.local_player_id());
        EXPECT_TRUE(link.take_personal_messages().empty());

        // The HUD feed takes the local player's kills from the pairs; a kill
        // recorded after it did stays in the history.
        std::vector<std::pair<std::uint64_t, std::uint64_t>>* pairs = link.pairs();
        ASSERT_NE(pairs, nullptr);
        const std::pair<std::uint64_t, std::uint64_t> local_kill{link.local_player_id(), 2};
        EXPECT_EQ(*pairs, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 1}, local_kill}));
        std::erase(*pairs, local_kill);
        // This kill comes after the pairs were handed out. The history goes from {3, 1}, {1, 2} to
        // {3, 1}, {1, 0}: the erased pair must go and the late one must stay, so simply
        // overwriting the history with the edited list would lose {1, 0}.
        mp.register_kill(0, true, 1, false, false, sim.drones.rng);
    }
    EXPECT_EQ(mp.kill_history, (std::vector<mp::KillPair>{{3, 1}, {1, 0}}));
}

TEST(SimMatchLink, AnswersAsTheNeutralLinkWithoutAMatch) {
    Sim sim;
    // Gives local_death a death to report, so the call is tested with real work and no match to
    // hand it to.
    sim.drones.death.dying = true;
    player::PlayerSim view = player_sim(sim);
    SimMatchLink link(sim);
    link.local_death(view, false);
    link.damage_objective(10.0f, 0);
    EXPECT_EQ(link.local_slot(), 0u);
    // A null pointer, not an empty list, is the answer without a match, so a caller has to test it
    // before use.
    EXPECT_EQ(link.pairs(), nullptr);
    EXPECT_TRUE(link.take_messages().empty());
    EXPECT_TRUE(link.slot_fire_events().empty());
    EXPECT_FALSE(link.objective().present);
    EXPECT_FALSE(link.team_mate(0));
}

}  // namespace
}  // namespace gw::sim
