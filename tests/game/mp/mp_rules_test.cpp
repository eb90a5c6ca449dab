/*
 * Drives the match rules through MpState: kills, hits between slots, damage to the defended item
 * and the choice of target and hunter. The tests start from match(), a small running match with
 * fixed sides and positions, change the few fields a case needs, call one rule and compare the
 * result. Where nothing else may move, the whole state is compared with a copy taken before the
 * call, so a stray write fails too. Random choices are checked through the generator's draw count,
 * since one draw more or fewer would shift the later choices in a match.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"

namespace gw::mp {
namespace {

// A running match of eight present slots; in team scenarios the even slots
// play on side 0 and the odd ones on side 1.
MpState match(std::uint32_t scenario, std::uint32_t humans = 8) {
    MatchStart settings;
    settings.scenario = scenario;
    settings.humans = humans;
    for (std::uint32_t s = 0; s < 16; ++s) {
        settings.slots[s].name = "P" + std::to_string(s);
        settings.slots[s].character = 40 + s;
        // Sides follow the parity of the slot, and the cases below lean on that: in a team
        // scenario slots 3 and 5 are team-mates on side 1, while 3 and 4 are enemies. Without the
        // team bit the team word is 0 for all sixteen slots, which the target scenario needs
        // because it uses that word as a mark.
        settings.slots[s].team = (scenario & TEAM_BIT) != 0 ? s & 1 : 0;
    }
    MpState m = MpState::create(settings);
    m.reset_clock();
    for (std::uint32_t s = 0; s < humans && s < 16; ++s) {
        m.scores[s].present = 1;
        // Each present slot stands at its own place, slot 5 at (5, 0.5, -5), so the position of a
        // dropped item tells whose body it fell from.
        m.scores[s].pos = {static_cast<float>(s), 0.5f, -static_cast<float>(s)};
    }
    return m;
}

// Builds the feed entry that kills and team hits share, with a leading 1 and a time of 180. The
// line for hitting one's own item has other values there, so its test spells the entry out.
KillFeedEntry line(std::uint64_t first, std::uint64_t second, std::uint32_t text) {
    return {1, first, second, text, 180};
}

// One kill and the changes it should make. The callback lists only what is special to the case;
// the victim's death count and dead flag are added by the loop, because every case in the table
// changes them.
struct KillCase {
    const char* name;
    std::uint32_t scenario;
    std::uint64_t victim;
    bool by_slot;
    std::uint64_t killer;
    bool double_kill;
    std::function<void(MpState&)> expect;  // applied to the state before the kill
};

TEST(MpRegisterKill, ScoresEachScenario) {
    const KillCase cases[] = {
        {"a kill", SCENARIO_KILLS, 5, true, 3, false,
         [](MpState& m) {
             // An ordinary kill touches both slots, the history and the feed: the killer gains a
             // kill, a spawn kill and a point, and the victim remembers who did it.
             m.scores[3].kills = 1;
             m.scores[3].spawn_kills = 1;
             m.scores[3].score = 1.0f;
             m.scores[5].last_killer = 3;
             m.kill_history = {{3, 5}};
             m.kill_feed = {line(3, 5, 0x2000038)};
         }},
        {"a double kill", SCENARIO_KILLS, 5, true, 3, true,
         [](MpState& m) {
             m.scores[3].kills = 1;
             m.scores[3].spawn_kills = 1;
             // Doubling applies to the score alone: 2 points, but still one kill, one history pair
             // and one feed line.
             m.scores[3].score = 2.0f;
             m.scores[5].last_killer = 3;
             m.kill_history = {{3, 5}};
             m.kill_feed = {line(3, 5, 0x2000038)};
         }},
        {"a suicide", SCENARIO_KILLS, 3, true, 3, false,
         [](MpState& m) {
             // A suicide takes back a kill and a point and stores -1 as the last killer, not the
             // slot's own number. It adds no history pair, and its feed line names the victim
             // twice with the text used for deaths by the world.
             m.scores[3].kills = -1;
             m.scores[3].score = -1.0f;
             m.scores[3].last_killer = -1;
             m.kill_feed = {line(3, 3, 0x2000037)};
         }},
        {"a death by the world", SCENARIO_KILLS, 5, false, 3, false,
         [](MpState& m) { m.kill_feed = {line(5, 5, 0x2000037)}; }},
        {"a killer beyond the slots is the world", SCENARIO_KILLS, 5, true, 16, false,
         [](MpState& m) { m.kill_feed = {line(5, 5, 0x2000037)}; }},
        {"a far killer without a slot is the world too", SCENARIO_KILLS, 5, true, ~std::uint64_t{0}, false,
         [](MpState& m) { m.kill_feed = {line(5, 5, 0x2000037)}; }},
        {"no scenario counts kills but scores nothing", SCENARIO_NONE, 5, true, 3, false,
         [](MpState& m) {
             m.scores[3].kills = 1;
             m.scores[3].spawn_kills = 1;
             m.scores[5].last_killer = 3;
             m.kill_history = {{3, 5}};
             m.kill_feed = {line(3, 5, 0x2000038)};
         }},
        {"team kills: an enemy", SCENARIO_TEAM_KILLS, 4, true, 3, false,
         [](MpState& m) {
             m.scores[3].kills = 1;
             m.scores[3].spawn_kills = 1;
             m.scores[3].score = 1.0f;
             m.scores[4].last_killer = 3;
             m.team_scores = {0.0f, 1.0f};
             m.kill_history = {{3, 4}};
             m.kill_feed = {line(3, 4, 0x2000038)};
         }},
        {"team kills: a team-mate", SCENARIO_TEAM_KILLS, 5, true, 3, false,
         [](MpState& m) {
             m.scores[3].score = 1.0f;  // the slot still scores; its side pays
             m.scores[5].last_killer = 3;
             m.team_scores = {0.0f, -1.0f};
             m.kill_history = {{3, 5}};
             m.kill_feed = {line(3, 5, 0x2000038)};
         }},
        {"team kills: a team-mate, double", SCENARIO_TEAM_KILLS, 4, true, 2, true,
         [](MpState& m) {
             m.scores[2].score = 2.0f;
             m.scores[4].last_killer = 2;
             // The double flag doubles the penalty as well: slot 2 gains 2 points while side 0
             // loses 2. The kill count stays unchanged for a team-mate, doubled or not.
             m.team_scores = {-2.0f, 0.0f};
             m.kill_history = {{2, 4}};
             m.kill_feed = {line(2, 4, 0x2000038)};
         }},
        {"team kills: a suicide costs the own side", SCENARIO_TEAM_KILLS, 2, true, 2, false,
         [](MpState& m) {
             m.scores[2].kills = -1;
             m.scores[2].score = -1.0f;
             m.scores[2].last_killer = -1;
             // Here the slot and its side both pay, unlike a team-mate kill, where the slot gains
             // and only the side loses.
             m.team_scores = {-1.0f, 0.0f};
             m.kill_feed = {line(2, 2, 0x2000037)};
         }},
        {"team kills: the world costs nobody", SCENARIO_TEAM_KILLS, 2, false, 2, false,
         [](MpState& m) { m.kill_feed = {line(2, 2, 0x2000037)}; }},
        {"flags: a team-mate kill only names the killer", SCENARIO_TEAM_FLAGS, 5, true, 3, false,
         [](MpState& m) {
             m.scores[5].last_killer = 3;
             m.kill_history = {{3, 5}};
             m.kill_feed = {line(3, 5, 0x2000038)};
         }},
        {"hill: kills but no score", SCENARIO_HILL, 5, true, 2, false,
         [](MpState& m) {
             m.scores[2].kills = 1;
             m.scores[2].spawn_kills = 1;
             m.scores[5].last_killer = 2;
             m.kill_history = {{2, 5}};
             m.kill_feed = {line(2, 5, 0x2000038)};
         }},
        {"team hill: kills but no score", SCENARIO_TEAM_HILL, 5, true, 2, false,
         [](MpState& m) {
             m.scores[2].kills = 1;
             m.scores[2].spawn_kills = 1;
             m.scores[5].last_killer = 2;
             m.kill_history = {{2, 5}};
             m.kill_feed = {line(2, 5, 0x2000038)};
         }},
        {"elimination: the victim pays", SCENARIO_ELIMINATION, 5, true, 2, false,
         [](MpState& m) {
             // The point comes off the victim, and the killer's score stays at 0 although the kill
             // itself is counted.
             m.scores[5].score = -1.0f;
             m.scores[2].kills = 1;
             m.scores[2].spawn_kills = 1;
             m.scores[5].last_killer = 2;
             m.kill_history = {{2, 5}};
             m.kill_feed = {line(2, 5, 0x2000038)};
         }},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        MpState m = match(c.scenario);
        // The copy must be taken before the kill, so that the callback describes differences from
        // the same starting state. Comparing whole states then catches fields no case mentions,
        // such as sounds or announcements.
        MpState expected = m;
        c.expect(expected);
        expected.scores[c.victim].deaths += 1;
        expected.scores[c.victim].dead = 1;
        Rng rng = Rng::from_seed(7);
        m.register_kill(c.victim, c.by_slot, c.killer, false, c.double_kill, rng);
        EXPECT_EQ(m, expected);
        // None of these kills needs a random choice. A draw here would change the outcome of later
        // choices even though the state compares equal.
        EXPECT_EQ(rng.draws, 0u);
    }
}

TEST(MpRegisterKill, DoesNothingWhileTheMatchIsOff) {
    MpState m = match(SCENARIO_KILLS);
    m.setup.enabled = 0;
    const MpState before = m;
    Rng rng = Rng::from_seed(7);
    m.register_kill(5, true, 3, true, false, rng);
    EXPECT_EQ(m, before);
}

TEST(MpRegisterKill, StopsAtAVictimOrTeamBeyondTheTables) {
    Rng rng = Rng::from_seed(7);
    MpState m = match(SCENARIO_KILLS);
    // Slots run from 0 to 15, so 16 is the first bad victim. A bad victim throws, whereas a killer
    // of 16 is simply taken as the world in the table above.
    EXPECT_THROW(m.register_kill(16, false, 0, false, false, rng), std::out_of_range);
    MpState t = match(SCENARIO_TEAM_KILLS);
    // There are two team scores, for sides 0 and 1, so a killer on side 2 has no entry to score in
    // and the call throws instead of writing past them.
    t.setup.slots[3].team = 2;
    EXPECT_THROW(t.register_kill(4, true, 3, false, false, rng), std::out_of_range);
}

TEST(MpRegisterKill, EliminationSoundsWhenTheDeathsReachTheLimit) {
    MpState m = match(SCENARIO_ELIMINATION);
    m.setup.score_limit = 3;
    Rng rng = Rng::from_seed(7);
    // The deaths are by the world, so the sound and the lost points depend on the victim alone.
    // With a limit of 3 the first two deaths are silent and the third and fourth both sound: the
    // test is for reaching or passing the limit, not for hitting it exactly.
    for (int d = 0; d < 4; ++d) m.register_kill(5, false, 0, false, false, rng);
    EXPECT_EQ(m.sounds, (std::vector<std::uint32_t>{332, 332}));  // deaths 3 and 4
    EXPECT_EQ(m.scores[5].score, -4.0f);
    EXPECT_EQ(m.scores[5].deaths, 4);
}

TEST(MpRegisterKill, KeepsTheNewestKillsAndRefusesFeedLinesPastSixtyFour) {
    MpState m = match(SCENARIO_KILLS);
    Rng rng = Rng::from_seed(7);
    // Victims are 5 and 6 and killers 0 to 3, so no kill is a suicide and all 70 qualify for the
    // history.
    for (std::uint64_t k = 0; k < 70; ++k) m.register_kill(k % 2 == 0 ? 5 : 6, true, k % 4, false, false, rng);
    ASSERT_EQ(m.kill_history.size(), 64u);
    // Kill k kills slot 5 or 6 by slot k % 4; the first six are gone.
    EXPECT_EQ(m.kill_history.front(), (KillPair{6 % 4, 5}));
    EXPECT_EQ(m.kill_history.back(), (KillPair{69 % 4, 6}));
    // The feed works the other way round: it keeps the first 64 lines and refuses new ones, so its
    // last line is kill 63, slot 3 on slot 6.
    ASSERT_EQ(m.kill_feed.size(), 64u);
    EXPECT_EQ(m.kill_feed.back(), line(63 % 4, 6, 0x2000038));
}

// The victim, slot 5, carries what the case gives it.
TEST(MpRegisterKill, DropsCarriedItemsWithSoundsAndAnnouncements) {
    // Puts an item into slot 5's hands, both in the item's carrier field and in the slot's carry
    // bits. Position and home get the marker values 9 and 8, so a later check can tell a field
    // that was rewritten from one that was left alone.
    const auto carried = [](MpState& m, std::size_t role, std::uint16_t side, std::uint16_t carry_bit) {
        ObjectiveItem& item = m.objectives[role];
        item.state = ObjectiveItem::CARRIED;
        item.carrier = 5;
        item.status = 1;
        item.side = side;
        item.pos = {9.0f, 9.0f, 9.0f};
        item.home = {8.0f, 8.0f, 8.0f};
        m.scores[5].carry |= carry_bit;
    };
    const Vec3 at_victim{5.0f, 0.5f, -5.0f};
    const auto spot = [](float x) {
        ObjectivePlacement p;
        p.position = {x, 1.0f, 2.0f};
        return p;
    };

    {
        SCOPED_TRACE("a flag, the victim seen");
        MpState m = match(SCENARIO_TEAM_FLAGS);
        carried(m, FLAG_1, 1, 1);
        m.scores[5].carry |= 0x10;  // the hill bit stays
        Rng rng = Rng::from_seed(3);
        m.register_kill(5, true, 2, false, false, rng);
        EXPECT_EQ(m.objectives[FLAG_1].state, 0u);
        EXPECT_EQ(m.objectives[FLAG_1].status, 2);
        EXPECT_EQ(m.objectives[FLAG_1].pos, at_victim);
        // A dropped flag lies where the victim died but keeps its home, unlike the halves below,
        // whose home moves with them.
        EXPECT_EQ(m.objectives[FLAG_1].home, (Vec3{8.0f, 8.0f, 8.0f}));
        EXPECT_EQ(m.objectives[FLAG_1].timer, 0);
        EXPECT_EQ(m.sounds, (std::vector<std::uint32_t>{335}));
        EXPECT_EQ(m.announcements, (std::vector<Announcement>{{0x2000039, 1, 456}}));
        EXPECT_EQ(m.scores[5].carry, 0x10);
        EXPECT_EQ(rng.draws, 0u);
    }
    {
        SCOPED_TRACE("a flag, the victim unseen, dropped for an instant return");
        MpState m = match(SCENARIO_TEAM_FLAGS);
        carried(m, FLAG_0, 0, 1);
        // With the victim not present its position is not used, so the flag stays at its own last
        // position, the marker 9.
        m.scores[5].present = 0;
        Rng rng = Rng::from_seed(3);
        m.register_kill(5, false, 5, true, false, rng);
        EXPECT_EQ(m.objectives[FLAG_0].pos, (Vec3{9.0f, 9.0f, 9.0f}));
        // The fourth argument of register_kill sets this timer: 1800 when true, 0 when false as in
        // the block above.
        EXPECT_EQ(m.objectives[FLAG_0].timer, 1800);
        EXPECT_EQ(m.announcements, (std::vector<Announcement>{{0x2000039, 1, 455}}));
    }
    {
        SCOPED_TRACE("a flag carried by someone else stays");
        MpState m = match(SCENARIO_TEAM_FLAGS);
        // The carry bits are 0 and the carrier is slot 4, so the death of slot 5 must leave the
        // flag, its timer and the sounds untouched.
        carried(m, FLAG_0, 0, 0);
        m.objectives[FLAG_0].carrier = 4;
        const ObjectiveItem before = m.objectives[FLAG_0];
        Rng rng = Rng::from_seed(3);
        m.register_kill(5, false, 5, true, false, rng);
        EXPECT_EQ(m.objectives[FLAG_0], before);
        EXPECT_TRUE(m.sounds.empty());
    }
    {
        SCOPED_TRACE("both halves: one to a drawn spot, one to the victim");
        MpState m = match(SCENARIO_HALVES);
        carried(m, HALF_0, 0, 4);
        carried(m, HALF_1, 1, 8);
        // Only list 2, which serves the first half, gets spots. The second half finds none and
        // falls back to the victim's position, so one kill covers both paths.
        m.spots[2] = {spot(20.0f), spot(21.0f), spot(22.0f)};
        Rng rng = Rng::from_seed(3);
        Rng copy = rng;
        copy.step();
        // Repeats the choice on a copy of the generator: the low 16 bits of b are scaled to an
        // index from 0 to 2. A low half of 0x8000 gives 32768 * 3 = 98304, and shifted right by 16
        // that is 1, the middle spot.
        const std::uint32_t pick = ((copy.b & 0xFFFFu) * 3u) >> 16;
        m.register_kill(5, true, 4, true, false, rng);
        EXPECT_EQ(rng.draws, 1u);
        EXPECT_EQ(m.objectives[HALF_0].pos, m.spots[2][pick].position);
        // A half takes its new place as home too, whether that place is a drawn spot or the
        // victim's position.
        EXPECT_EQ(m.objectives[HALF_0].home, m.spots[2][pick].position);
        EXPECT_EQ(m.objectives[HALF_1].pos, at_victim);
        EXPECT_EQ(m.objectives[HALF_1].home, at_victim);
        EXPECT_EQ(m.objectives[HALF_1].timer, 1800);
        EXPECT_EQ(m.sounds, (std::vector<std::uint32_t>{335, 335}));
        EXPECT_EQ(m.announcements, (std::vector<Announcement>{{0x2000040, 1, 455}, {0x2000041, 1, 456}}));
        EXPECT_EQ(m.scores[5].carry, 0);
    }
    {
        SCOPED_TRACE("a half with no spot and an unseen victim stays put");
        MpState m = match(SCENARIO_HALVES);
        carried(m, HALF_1, 1, 8);
        m.scores[5].present = 0;
        Rng rng = Rng::from_seed(3);
        m.register_kill(5, false, 5, false, false, rng);
        EXPECT_EQ(rng.draws, 0u);
        EXPECT_EQ(m.objectives[HALF_1].pos, (Vec3{9.0f, 9.0f, 9.0f}));
        EXPECT_EQ(m.objectives[HALF_1].home, (Vec3{8.0f, 8.0f, 8.0f}));
        // The half still counts as dropped, with status 2, even though there was nowhere to move
        // it.
        EXPECT_EQ(m.objectives[HALF_1].status, 2);
    }
    {
        SCOPED_TRACE("a flag and the carried item together, in that order");
        MpState m = match(SCENARIO_CARRY);
        carried(m, CARRIED_ITEM, 0, 2);
        // The flag is set up second and on side 1, although it is FLAG_0. The checks below then
        // show that the drop order does not come from the set-up order, and that the last
        // announcement value, 455 or 456, follows the item's side and not its role.
        carried(m, FLAG_0, 1, 1);
        // With 63 announcements waiting, the flag's makes 64 and the carried item's pushes out the
        // oldest, which leaves the two at indices 62 and 63.
        for (int i = 0; i < 63; ++i) m.push_announcement(1, 1, 1);
        Rng rng = Rng::from_seed(3);
        m.register_kill(5, false, 5, false, false, rng);
        EXPECT_EQ(m.objectives[CARRIED_ITEM].pos, at_victim);
        EXPECT_EQ(m.sounds, (std::vector<std::uint32_t>{335, 335}));
        ASSERT_EQ(m.announcements.size(), 64u);
        EXPECT_EQ(m.announcements[62], (Announcement{0x2000039, 1, 456}));
        EXPECT_EQ(m.announcements[63], (Announcement{0x2000046, 1, 455}));
        EXPECT_EQ(m.scores[5].carry, 0);
    }
}

// Slots 1..6 play; the case names the roles before the kill.
struct TargetCase {
    const char* name;
    std::optional<std::uint64_t> target, hunter;
    std::uint64_t victim;
    bool by_slot;
    std::uint64_t killer;
    std::vector<std::uint32_t> sounds;
    float killer_score;
    std::uint64_t draws;
    std::optional<std::uint64_t> new_target;  // when known without the draws
};

TEST(MpRegisterKill, RunsTheTargetAndHunterRoles) {
    const TargetCase cases[] = {
        {"the target kills the hunter", 2, 3, 3, true, 2, {331}, 5.0f, 0, 2},
        {"someone else kills the hunter", 2, 3, 3, true, 4, {}, 0.0f, 0, 2},
        {"the hunter dies by the world", 2, 3, 3, false, 2, {}, 0.0f, 0, 2},
        {"the hunter kills the target", 2, 3, 2, true, 3, {332, 332}, 3.0f, 1, 3},
        {"a third slot kills the target", 2, 3, 2, true, 5, {335, 332}, 0.0f, 1, 5},
        // No killer to take over: a new hunter, then a new target.
        {"the target kills itself", 2, 3, 2, true, 2, {335, 332}, 0.0f, 2, std::nullopt},
        {"a plain death", 6, 3, 1, true, 4, {}, 0.0f, 0, 6},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        MpState m = match(SCENARIO_TARGET, 7);
        m.scores[0].present = 0;
        m.target = c.target;
        m.hunter = c.hunter;
        // In this scenario the team word marks the target, so the mark has to match the role
        // before the kill.
        m.setup.slots[*c.target].team = 1;
        Rng rng = Rng::from_seed(11);
        m.register_kill(c.victim, c.by_slot, c.killer, false, false, rng);
        EXPECT_EQ(m.sounds, c.sounds);
        if (c.killer != c.victim && c.by_slot) {
            EXPECT_EQ(m.scores[c.killer].score, c.killer_score);
        }
        EXPECT_EQ(rng.draws, c.draws);
        ASSERT_TRUE(m.target.has_value());
        if (c.new_target) {
            EXPECT_EQ(*m.target, *c.new_target);
        }
        // Exactly one slot may carry the mark afterwards. A mark left on the old target would keep
        // that slot out of later picks.
        for (std::uint64_t s = 0; s < 16; ++s) EXPECT_EQ(m.setup.slots[s].team, s == *m.target ? 1u : 0u) << s;
        ASSERT_TRUE(m.hunter.has_value());
        EXPECT_NE(*m.hunter, *m.target);
    }
}

TEST(MpAllowHit, GatesTeamHitsAndWritesTheirLinesOnce) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::uint32_t friendly_fire;
        std::uint64_t victim, attacker;
        std::uint16_t timer;
        std::size_t feed;  // lines already in the feed
        bool allowed;
        std::size_t feed_after;
        std::uint16_t timer_after;
        bool attacker_noted;
    };
    const Row rows[] = {
        {"enemies", SCENARIO_TEAM_KILLS, 0, 2, 3, 0, 0, true, 0, 0, true},
        {"a team-mate without friendly fire", SCENARIO_TEAM_KILLS, 0, 2, 4, 0, 0, false, 0, 0, false},
        {"a team-mate with friendly fire", SCENARIO_TEAM_KILLS, 1, 2, 4, 0, 0, true, 2, 180, true},
        {"again while the lines show", SCENARIO_TEAM_KILLS, 1, 2, 4, 37, 0, true, 0, 37, true},
        {"a feed of 63 takes both lines", SCENARIO_TEAM_KILLS, 1, 2, 4, 0, 63, true, 65, 180, true},
        {"a full feed takes none, the timer starts", SCENARIO_TEAM_KILLS, 1, 2, 4, 0, 64, true, 64, 180, true},
        {"hitting oneself", SCENARIO_TEAM_KILLS, 0, 2, 2, 0, 0, true, 0, 0, true},
        {"no sides without team play", SCENARIO_KILLS, 0, 2, 4, 0, 0, true, 0, 0, true},
        {"an attacker not in play", SCENARIO_KILLS, 0, 2, 9, 0, 0, false, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState m = match(row.scenario);
        m.setup.friendly_fire = row.friendly_fire;
        m.scores[row.victim].team_hit_timer = row.timer;
        m.kill_feed.assign(row.feed, KillFeedEntry{});
        EXPECT_EQ(m.allow_hit(row.victim, row.attacker), row.allowed);
        EXPECT_EQ(m.kill_feed.size(), row.feed_after);
        EXPECT_EQ(m.scores[row.victim].team_hit_timer, row.timer_after);
        // A refused hit must not be noted: the field keeps its starting value of -2, which differs
        // from the -1 used for no killer.
        EXPECT_EQ(m.scores[row.victim].last_attacker,
                  row.attacker_noted ? static_cast<std::int16_t>(row.attacker) : -2);
        if (row.feed == 0 && row.feed_after == 2) {
            EXPECT_EQ(m.kill_feed[0], line(row.attacker, row.victim, 0x2000029));
            EXPECT_EQ(m.kill_feed[1], line(row.victim, row.attacker, 0x200002A));
        }
    }
    MpState off = match(SCENARIO_TEAM_KILLS);
    off.setup.enabled = 0;
    const MpState before = off;
    // With the match off, hits pass unfiltered, even from slot 9, which is not in play, and
    // nothing is recorded.
    EXPECT_TRUE(off.allow_hit(2, 9));
    EXPECT_EQ(off, before);
}

TEST(MpHitObjective, DamagesAndDestroysTheDefendedItem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One hit on the defended item. Side 0 defends under 0x20000040 and side 1 under 0x20000080,
    // and the old attacker is the slot that hit it before.
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::uint16_t hp;
        float damage;
        std::uint64_t attacker;
        std::int16_t old_attacker;
        std::uint16_t hp_after;
        bool destroyed;
        std::vector<std::uint32_t> sounds;
        std::array<float, 2> team_scores;
        std::int16_t attacker_after;
    };
    const Row rows[] = {
        {"a hit", 0x20000040, 2000, 100.0f, 3, -1, 1900, false, {332}, {0, 0}, 3},
        {"a fraction is cut off", 0x20000040, 2000, 0.75f, 3, -1, 1999, false, {332}, {0, 0}, 3},
        {"1 hp takes 0.5 and goes", 0x20000040, 1, 0.5f, 3, -1, 0, true, {332, 332}, {0, 1}, 3},
        {"NaN damage leaves 0 hp, no attacker", 0x20000040, 2000, nan, 3, -1, 0, true, {332}, {0, 1}, -1},
        {"NaN damage, the last attacker scores", 0x20000080, 2000, nan, 5, 2, 0, true, {332}, {1, 0}, 2},
        {"no damage", 0x20000080, 50, 0.0f, 2, -1, 50, false, {}, {0, 0}, -1},
        {"healing", 0x20000080, 50, -25.0f, 2, -1, 75, false, {}, {0, 0}, -1},
        {"side 0 destroys side 1's item", 0x20000080, 10, 10.0f, 2, -1, 0, true, {332, 332}, {1, 0}, 2},
        {"a defender destroys its own", 0x20000080, 10, 10.0f, 5, -1, 0, true, {332, 332}, {1, -1}, 5},
        {"a hit from no slot", 0x20000040, 10, 4.0f, 99, -1, 6, false, {332}, {0, 0}, 99},
        // The saturated 0x7FFFFFFF keeps its low 16 bits, read back as -1.
        {"healing past the integer range", 0x20000040, 10, -1e10f, 2, -1, 0xFFFF, true, {332}, {0, 1}, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState m = match(row.scenario);
        ObjectiveItem& item = m.objectives[TARGET_ITEM];
        item.state = 0;
        item.status = row.hp;
        item.attacker = row.old_attacker;
        item.pos = {1.0f, 2.0f, 3.0f};
        m.hit_objective(row.damage, row.attacker);
        EXPECT_EQ(item.status, row.hp_after);
        EXPECT_EQ(item.attacker, row.attacker_after);
        EXPECT_EQ(m.sounds, row.sounds);
        EXPECT_EQ(m.team_scores, row.team_scores);
        EXPECT_EQ(item.flag2, row.destroyed ? 1 : 0);
        EXPECT_EQ(m.phase, row.destroyed ? 6u : 0u);
        if (!row.destroyed) {
            EXPECT_TRUE(m.pending_blasts.empty());
            continue;
        }
        EXPECT_EQ(m.pending_blasts, (std::vector<Blast>{{{1.0f, 2.0f, 3.0f}, 5.0f, 500.0f, 0, -1}}));
        // Without a noted attacker the side score still changes, but there is no slot to credit
        // and the banner stays empty.
        if (item.attacker >= 0) {
            const std::uint32_t side = m.setup.slots[static_cast<std::size_t>(item.attacker)].team;
            EXPECT_EQ(m.banner, (Banner{1, side == 0 ? 0x200002Fu : 0x200002Eu}));
            const std::uint32_t defender = row.scenario == 0x20000040 ? 0 : 1;
            EXPECT_EQ(m.scores[static_cast<std::size_t>(item.attacker)].score, side == defender ? -1.0f : 1.0f);
        } else {
            EXPECT_EQ(m.banner, Banner{});
        }
    }
}

TEST(MpHitObjective, NotesAnOwnItemHitOncePerQuietTime) {
    MpState m = match(0x20000040);
    ObjectiveItem& item = m.objectives[TARGET_ITEM];
    item.state = 0;
    // Enough health to survive all four hits, so destruction does not mix its own effects into the
    // feed and timer checks.
    item.status = 2000;
    m.hit_objective(1.0f, 2);  // slot 2 defends the item
    m.hit_objective(1.0f, 2);
    m.hit_objective(1.0f, 3);  // an attacker writes nothing
    EXPECT_EQ(m.kill_feed, (std::vector<KillFeedEntry>{{0, 0, 2, 0x200002B, 90}}));
    EXPECT_EQ(m.scores[2].own_item_timer, 90);
    EXPECT_EQ(m.scores[3].own_item_timer, 0);

    // Clearing the timer ends the quiet time, so the next own hit would write a line again. The
    // feed is full, so none is added, but the timer starts at 90 all the same.
    m.scores[2].own_item_timer = 0;
    m.kill_feed.assign(64, KillFeedEntry{});
    m.hit_objective(1.0f, 2);
    EXPECT_EQ(m.kill_feed.size(), 64u);
    EXPECT_EQ(m.scores[2].own_item_timer, 90);
}

TEST(MpHitObjective, BlastsAtTheTriggerCentreAndIgnoresOtherStates) {
    MpState m = match(0x20000080);
    ObjectiveItem& item = m.objectives[TARGET_ITEM];
    item.state = 0;
    item.status = 5;
    item.pos = {1.0f, 2.0f, 3.0f};
    item.volume.present = 1;
    // With a volume present the blast is placed at the position plus this offset: (1 + 0.5, 2 - 2,
    // 3 + 0.25) gives (1.5, 0, 3.25).
    item.volume.turned = {0.5f, -2.0f, 0.25f};
    m.hit_objective(5.0f, 3);
    EXPECT_EQ(m.pending_blasts, (std::vector<Blast>{{{1.5f, 0.0f, 3.25f}, 5.0f, 500.0f, 0, -1}}));

    // A second hit must change nothing at all, or the side would score twice for one item and a
    // second blast would be queued.
    const MpState destroyed = m;
    m.hit_objective(5.0f, 3);
    EXPECT_EQ(m, destroyed);

    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::uint64_t state;
    };
    for (const Row& row : {Row{"absent", 0x20000040, ObjectiveItem::ABSENT}, Row{"another scenario", 0x20000100, 0}}) {
        SCOPED_TRACE(row.name);
        MpState o = match(row.scenario);
        o.objectives[TARGET_ITEM].state = row.state;
        // One point of health means the 5 damage would destroy the item if the state or scenario
        // check let it through.
        o.objectives[TARGET_ITEM].status = 1;
        const MpState before = o;
        o.hit_objective(5.0f, 3);
        EXPECT_EQ(o, before);
    }
}

TEST(MpAssignTarget, PicksHunterAndTargetAmongTheFreeSlots) {
    // pick_slot: present slots of team word 0, ascending, one draw when any.
    MpState m = match(SCENARIO_TARGET, 6);
    m.scores[1].present = 0;
    m.setup.slots[4].team = 1;
    Rng rng = Rng::from_seed(21);
    Rng copy = rng;
    copy.step();
    const std::array<std::uint64_t, 3> free_slots{0, 2, 5};  // 3 excluded, 1 absent, 4 marked
    // The index picks from the free slots in ascending order, so a changed order would choose
    // another slot from the same draw.
    EXPECT_EQ(m.pick_slot(3, rng), free_slots[((copy.b & 0xFFFFu) * 3u) >> 16]);
    EXPECT_EQ(rng.draws, 1u);

    for (std::uint64_t s = 0; s < 16; ++s) m.scores[s].present = 0;
    EXPECT_EQ(m.pick_slot(std::nullopt, rng), std::nullopt);
    // The count is a running total, still 1 from the first pick: an empty list costs no draw.
    EXPECT_EQ(rng.draws, 1u);

    // With no player at all both roles stay empty and nothing is drawn.
    m.target = 2;
    m.hunter = 3;
    m.assign_target(true, rng);
    EXPECT_EQ(m.target, std::nullopt);
    EXPECT_EQ(m.hunter, std::nullopt);
    EXPECT_EQ(m.sounds, (std::vector<std::uint32_t>{332}));
    EXPECT_EQ(rng.draws, 1u);

    // One player: it is the hunter, and no target is left for it.
    m.scores[4].present = 1;
    m.assign_target(false, rng);
    EXPECT_EQ(m.hunter, 4u);
    EXPECT_EQ(m.target, std::nullopt);
    // The hunter costs one draw even with a single candidate, and the target costs none because no
    // candidate remains.
    EXPECT_EQ(rng.draws, 2u);
    // Slot 4 was marked at the start of the test, and a marked slot cannot be picked. Its choice
    // as hunter shows that old marks are cleared before the pick.
    EXPECT_EQ(m.setup.slots[4].team, 0u);

    // Two players: the first pick excludes the old hunter, the second the new.
    m.scores[7].present = 1;
    m.assign_target(false, rng);
    // Slot 4 was the hunter, so only 7 is left for that role, and then only 4 for the target. Both
    // picks are forced, which lets the test name the results without following the draws.
    EXPECT_EQ(m.hunter, 7u);
    EXPECT_EQ(m.target, 4u);
    EXPECT_EQ(m.setup.slots[4].team, 1u);
    EXPECT_EQ(rng.draws, 4u);
}

TEST(MpAssignTarget, HandsTheRoleToTheKillerOfTheOldTarget) {
    MpState m = match(SCENARIO_TARGET, 4);
    m.target = 1;
    m.hunter = 2;
    m.setup.slots[1].team = 1;
    m.scores[1].last_killer = 3;
    Rng rng = Rng::from_seed(5);
    m.assign_target(true, rng);
    EXPECT_EQ(m.target, 3u);
    // The killer takes the role without a draw; the one draw is for the hunter, who must be
    // someone other than slot 3.
    EXPECT_EQ(rng.draws, 1u);
    EXPECT_NE(m.hunter, 3u);
    EXPECT_EQ(m.setup.slots[3].team, 1u);
    EXPECT_EQ(m.setup.slots[1].team, 0u);

    // A killer that is no longer in play, or none: a fresh choice.
    for (const std::int16_t killer : {std::int16_t{-1}, std::int16_t{16}, std::int16_t{2}}) {
        SCOPED_TRACE(killer);
        MpState f = match(SCENARIO_TARGET, 4);
        f.target = 1;
        f.hunter = 0;
        f.scores[2].present = 0;
        f.scores[1].last_killer = killer;
        Rng r = Rng::from_seed(5);
        f.assign_target(true, r);
        EXPECT_EQ(r.draws, 2u);
        ASSERT_TRUE(f.hunter && f.target);
        EXPECT_NE(*f.hunter, 0u);  // the old hunter is passed over first
        EXPECT_NE(*f.target, *f.hunter);
    }
}

}  // namespace
}  // namespace gw::mp
