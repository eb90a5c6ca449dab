// The scenario items' rules tick by tick: who is in reach, takes, captures,
// returns, owner changes, the hill's points and sounds, the halves arming and
// the carried item scoring, with the draws each rule makes.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "game/mp/mp_test_values.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::mp {
namespace {

// The rules are fed one step of DT per tick here, and the timer counts such as 1801 and the
// expected 0.2f * DT shares rest on that step being a sixtieth of a second. Another DT stops the
// build at this line instead of failing those checks one by one.
static_assert(DT == 0.016666668f);
// A slot's reference point is this far below its feet.
constexpr float HAND = 0.1267f;

// With volume false the placement's volume is left as default-constructed. The flag base and the
// carried item's site are then reached by plain distance, with an edge between 1.41 and 1.42,
// instead of through the volume, whose edge lies between 1.04 and 1.06.
test::ItemPlacement placed_item(std::uint32_t type, Vec3 pos, std::uint32_t side = 0, bool volume = true) {
    test::ItemPlacement p;
    p.type = type;
    p.pos = pos;
    p.side = side;
    if (volume) p.volume = test::box_volume({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    return p;
}

// A match loaded from `arena` with its clock started and its tick well past
// every slot's spawn guard. Slots are placed by hand; none is a bot.
struct ItemMatch {
    MpState s;
    // The seed is fixed, so picks repeat from run to run. Tests still compare draws before and
    // after a step instead of assuming which spot a pick gives.
    Rng rng = Rng::for_level(0x51);

    // The builder comes by value, so the human count is set on a copy while the caller's scenario,
    // teams and duration stay in force. Loading is handed rng, so tests read rng.draws after
    // construction and not before.
    ItemMatch(const test::Arena& arena, test::MatchStartBuilder builder) {
        s = arena.load(builder.humans(8).build(), rng);
        // The spawn_tick values in the SlotNear rows are written against this 100. Changing it
        // moves their guard edges.
        s.tick = 100;
    }
    // Feet at `feet`, so items at the feet's height minus the hands' are
    // touched dead centre.
    void place(std::uint64_t k, Vec3 feet) {
        // Sets presence and position and nothing else. Calling it again moves a slot while its
        // carry bits, score, death and spawn tick stay, which is how tests walk a carrier to a
        // base.
        s.scores[k].present = 1;
        s.scores[k].pos = feet;
    }
    void leave(std::uint64_t k) { s.scores[k].present = 0; }
    // Each pass is one tick of DT, and the tick advances before the rules look at it: from 100,
    // the first pass judges spawn guards at 101. The match clock does not move here, so tests that
    // depend on it set s.clock by hand.
    void run(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) s.tick_rules(DT, rng);
    }
    // Empties the list, so each check sees just the sounds made since the last call, in order and
    // with repeats. Announcements are not emptied, which is why tests look at back() alone.
    std::vector<std::uint32_t> take_sounds() {
        std::vector<std::uint32_t> out = s.sounds;
        s.sounds.clear();
        return out;
    }
};

test::MatchStartBuilder teams(std::uint32_t scenario) {
    test::MatchStartBuilder b;
    b.scenario(scenario);
    // Even slots are on side 0 and odd slots on side 1. The tests rely on this throughout: 2 and 4
    // are team mates, 3 and 5 their enemies.
    for (std::size_t k = 0; k < 16; ++k) b.team(k, static_cast<std::uint32_t>(k & 1));
    return b;
}

// Gives the feet position that puts a slot's reference point on p: for p.y = 0 the feet stand at
// 0.1267 and the point falls back to about 0. Checks made from the feet do not use this shift, so
// tests for those pass a raw position.
Vec3 feet_at(Vec3 p) { return {p.x, p.y + HAND, p.z}; }

TEST(SlotNear, TriesSlotsInOrderAndSkipsThoseThatCannotTouch) {
    const test::Arena arena;
    struct Row {
        const char* name;
        // A plain function pointer, so the row lambdas cannot capture. All they need comes in
        // through the state, after both slots have been placed.
        void (*change)(MpState&);
        std::optional<std::uint64_t> found;
    };
    // Slots 2 and 3 stand at the centre; slot 2 is the first candidate.
    const Row rows[] = {
        {"first in slot order", [](MpState&) {}, 2},
        {"dead", [](MpState& s) { s.scores[2].dead = 1; }, 3},
        {"not present", [](MpState& s) { s.scores[2].present = 0; }, 3},
        {"spawned three ticks ago", [](MpState& s) { s.scores[2].spawn_tick = 97; }, 3},
        {"spawned four ticks ago", [](MpState& s) { s.scores[2].spawn_tick = 96; }, 2},
        {"spawn tick ahead by three", [](MpState& s) { s.scores[2].spawn_tick = 103; }, 3},
        {"spawn tick ahead by four", [](MpState& s) { s.scores[2].spawn_tick = 104; }, 2},
        {"both guarded", [](MpState& s) { s.scores[2].spawn_tick = s.scores[3].spawn_tick = 100; }, std::nullopt},
        {"a bot stands 0.7 lower",
         [](MpState& s) {
             // An entry in bots naming the slot is what makes it a bot here; its score row needs
             // no change for that. Both slots are raised alike, so the difference in the result
             // comes from the bot's lower reference point.
             s.bots.emplace_back();
             s.bots.back().slot = 2;
             s.scores[2].pos.y += 1.5f;  // its hands are 0.8 above the centre: in reach
             s.scores[3].pos.y += 1.5f;  // a human's are 1.5 above: out of reach
         },
         2},
        {"just in reach", [](MpState& s) { s.scores[2].pos.x += 1.04f; }, 2},
        {"just out of reach", [](MpState& s) { s.scores[2].pos.x += 1.06f; }, 3},
    };
    // The guard rows work on the distance between tick and spawn_tick in either direction: 97 and
    // 103 are three away from 100 and bar the slot, 96 and 104 are four away and do not.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ItemMatch m(arena, teams(SCENARIO_KILLS));
        m.place(2, feet_at({}));
        m.place(3, feet_at({}));
        row.change(m.s);
        // The arguments are the point, a float, a side and a slot to leave out; side 2 accepts
        // both sides. The float is the smallest positive one, about 1.4e-45, yet a slot 1.04 away
        // is found, so the reach does not come from this value alone.
        EXPECT_EQ(m.s.slot_near({}, std::bit_cast<float>(1u), 2, std::nullopt), row.found);
    }
    // The side filter and the excluded slot.
    ItemMatch m(arena, teams(SCENARIO_KILLS));
    m.place(2, feet_at({}));
    m.place(3, feet_at({}));
    // Both slots stand on the same point, so the filters alone decide. Side 1 passes over slot 2
    // and finds 3; leaving out slot 2 finds 3 when any side will do, but nobody when side 0 is
    // asked for.
    EXPECT_EQ(m.s.slot_near({}, 0.0f, 1, std::nullopt), 3u);
    EXPECT_EQ(m.s.slot_near({}, 0.0f, 0, std::nullopt), 2u);
    EXPECT_EQ(m.s.slot_near({}, 0.0f, 2, 2), 3u);
    EXPECT_EQ(m.s.slot_near({}, 0.0f, 0, 2), std::nullopt);
    // The reference point: the hands' height, and nothing for a slot away or
    // beyond the sixteen.
    EXPECT_EQ(m.s.slot_ref_point(2), (Vec3{0.0f, (0.0f + HAND) + -0.1267f, 0.0f}));
    EXPECT_EQ(m.s.slot_ref_point(5), std::nullopt);
    EXPECT_EQ(m.s.slot_ref_point(16), std::nullopt);
}

// An unowned uplink is offered to side 0 and then to side 1 in the same tick, so with both in
// reach it changes hands twice and sounds twice. An owned one stays put while a slot of the owning
// side is in reach, and goes to the other side only when none is.
TEST(ItemRules, UplinksChangeOwnerOnlyWhenTheOwnersAreGone) {
    const Vec3 at{10.0f, 0.0f, 0.0f};
    test::Arena arena;
    arena.item(placed_item(2, at));
    struct Row {
        const char* name;
        // 0 or 1 is the owning side and 2 means nobody owns it; the checks on row.status < 2 below
        // use this.
        std::uint16_t status;
        std::vector<std::uint64_t> in_reach;
        std::uint16_t status_after;
        std::int16_t holder_after;
        std::vector<std::uint32_t> sounds;
        bool scores;
    };
    const Row rows[] = {
        {"neutral, both sides: side 1 takes it last", 2, {0, 2, 1}, 1, 1, {332, 332}, false},
        {"neutral, side 0 only", 2, {2, 4}, 0, 2, {332}, false},
        {"neutral, nobody", 2, {}, 2, -1, {}, false},
        {"owned by side 0 with both sides in reach", 0, {0, 1}, 0, 7, {}, true},
        {"owned by side 0, only side 1 in reach", 0, {3, 5}, 1, 3, {335}, true},
        {"owned by side 1, nobody", 1, {}, 1, 7, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ItemMatch m(arena, teams(SCENARIO_UPLINKS));
        ASSERT_EQ(m.s.uplinks.size(), 1u);
        ObjectiveItem& u = m.s.uplinks[0];
        u.status = row.status;
        // Set beforehand so that the later check can show a change of owner clearing it.
        u.flag2 = 1;
        // Slot 7 is never placed, so a holder still at 7 afterwards proves that nothing changed
        // hands. It also shows that the holder earns its share without being present or in reach.
        if (row.status < 2) u.holder = 7;
        for (const std::uint64_t k : row.in_reach) m.place(k, feet_at(at));
        m.run();
        EXPECT_EQ(u.status, row.status_after);
        EXPECT_EQ(u.holder, row.holder_after);
        EXPECT_EQ(m.take_sounds(), row.sounds);
        if (row.status < 2 && row.status_after != row.status) {
            EXPECT_EQ(u.flag2, 0);
        }
        // The holder earns 0.2 a second; the team score is its side's whole
        // scores summed again, so a fraction shows nowhere.
        const float held = row.scores ? 0.2f * DT : 0.0f;
        // A holder of -1 must not be turned into an index, as it would become a huge std::size_t.
        // Slot 7 stands in for it, and its score has to be 0 in that row.
        EXPECT_EQ(m.s.scores[static_cast<std::size_t>(row.holder_after < 0 ? 7 : row.holder_after)].score, held);
        EXPECT_EQ(m.s.team_scores[0] + m.s.team_scores[1], 0.0f);
    }
}

TEST(ItemRules, TeamScoreIsTheSumOfTheSidesWholeScores) {
    const test::Arena arena;
    ItemMatch m(arena, teams(SCENARIO_UPLINKS));
    m.s.scores[0].score = 1.9f;
    m.s.scores[2].score = 2.5f;
    m.s.scores[4].score = -0.5f;
    m.s.scores[6].score = 3.0e9f;  // saturates
    m.s.scores[1].score = 7.0f;
    // The old 99 must vanish, since the sum is made afresh and not added on. Side 1 keeps its 5
    // although slot 1 has 7 points, because only the side asked for is summed.
    m.s.team_scores = {99.0f, 5.0f};
    m.s.update_team_score(0);
    // Scores are cut toward zero: 1.9 gives 1, 2.5 gives 2 and -0.5 gives 0. The cast of
    // 0x7FFFFFFF rounds to 2147483648.0f, beside which the 3 from the other slots is lost in float
    // precision, so the expected value is built by the same float additions.
    EXPECT_EQ(m.s.team_scores[0], 0.0f + 1.0f + 2.0f + 0.0f + static_cast<float>(0x7FFFFFFF));
    EXPECT_EQ(m.s.team_scores[1], 5.0f);
    m.s.update_team_score(7);  // no such side: nothing
    EXPECT_EQ(m.s.team_scores[1], 5.0f);
}

TEST(ItemRules, FlagsAreTakenCapturedAndReturned) {
    // Flag 0 (side 0) at the origin, flag 1 (side 1) far away, base 1 at x = 30.
    const Vec3 flag_0{0.0f, 0.0f, 0.0f}, base_1{30.0f, 0.0f, 0.0f};
    test::Arena arena;
    arena.item(placed_item(0, flag_0, 0))
        .item(placed_item(0, {-30.0f, 0.0f, 0.0f}, 1))
        .item(placed_item(1, base_1, 1, false));
    // A flag base without a volume is measured from a point 1.0 above it to the carrier's feet,
    // not to the hands.
    const Vec3 raised{base_1.x, base_1.y + 1.0f, base_1.z};

    {
        SCOPED_TRACE("taken by an enemy, not by its own side");
        ItemMatch m(arena, teams(SCENARIO_TEAM_FLAGS));
        // Slot 0 stays on its own flag for the whole block, so the later take also shows that a
        // team mate standing there does not block an enemy.
        m.place(0, feet_at(flag_0));
        m.run();
        EXPECT_EQ(m.s.objectives[0].status, 0);
        m.place(3, feet_at(flag_0));
        // The next rules tick is 102, three after the spawn, so the flag stays. Of the two ticks
        // that follow, 103 is four after it and the take goes through.
        m.s.scores[3].spawn_tick = 99;  // three ticks before the next rules tick
        m.run();
        EXPECT_EQ(m.s.objectives[0].status, 0);
        m.run(2);
        const ObjectiveItem& f = m.s.objectives[0];
        EXPECT_EQ(f.status, 1);
        EXPECT_EQ(f.state, ObjectiveItem::CARRIED);
        EXPECT_EQ(f.carrier, 3u);
        EXPECT_EQ(m.s.scores[3].carry, 1);
        EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{332});
        EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003A, 1, 455}));
    }
    struct Capture {
        float distance;
        bool captured;
    };
    // The squares of the two distances, 1.9881 and 2.0164, lie on either side of 2, so the pair
    // brackets the capture edge closely.
    for (const Capture c : {Capture{1.41f, true}, Capture{1.42f, false}}) {
        SCOPED_TRACE(c.distance);
        ItemMatch m(arena, teams(SCENARIO_TEAM_FLAGS));
        m.place(3, feet_at(flag_0));
        m.run();
        ASSERT_EQ(m.s.objectives[0].carrier, 3u);
        // Drops the pickup's sound, so that the capture's 331 is the sole entry checked below.
        m.take_sounds();
        m.place(3, {raised.x + c.distance, raised.y, raised.z});
        m.run();
        const ObjectiveItem& f = m.s.objectives[0];
        if (c.captured) {
            EXPECT_EQ(f.status, 0);
            EXPECT_EQ(f.state, ObjectiveItem::IN_WORLD);
            EXPECT_EQ(f.pos, flag_0);
            EXPECT_EQ(m.s.team_scores[1], 1.0f);
            EXPECT_EQ(m.s.scores[3].score, 1.0f);
            EXPECT_EQ(m.s.scores[3].carry, 0);
            EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{331});
            EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003D, 1, 456}));
        } else {
            EXPECT_EQ(f.status, 1);
            EXPECT_EQ(f.pos, m.s.scores[3].pos);  // it follows its carrier
            EXPECT_EQ(m.s.team_scores[1], 0.0f);
        }
    }
    {
        SCOPED_TRACE("dropped: an own-side touch returns it, an enemy takes it again");
        // Slot 2 shares side 0 with the flag and slot 5 does not. The take from the ground
        // announces 0x200003C, where a take from the flag's home gives 0x200003A.
        for (const std::uint64_t toucher : {2u, 5u}) {
            ItemMatch m(arena, teams(SCENARIO_TEAM_FLAGS));
            ObjectiveItem& f = m.s.objectives[0];
            f.status = 2;
            f.pos = {5.0f, 0.0f, 0.0f};
            m.place(toucher, feet_at(f.pos));
            m.run();
            if (toucher == 2) {
                EXPECT_EQ(f.status, 0);
                EXPECT_EQ(f.pos, flag_0);
                EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{335});
                EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003B, 1, 455}));
            } else {
                EXPECT_EQ(f.status, 1);
                EXPECT_EQ(f.carrier, 5u);
                EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003C, 1, 455}));
            }
        }
    }
}

// A drop's return counts from the tick of the drop: a death handled before
// the rules of a tick (a bot's kill) is a tick ahead of one handled after
// them (the world's deaths, the local player's).
TEST(ItemRules, DroppedFlagReturnsAfterItsTimeWhateverTheDeathsOrder) {
    test::Arena arena;
    arena.item(placed_item(0, {}, 0)).item(placed_item(1, {30.0f, 0.0f, 0.0f}, 1, false));
    struct Row {
        bool drop_now;
        bool before_rules;
        int returns_on;  // rules ticks after the one of the death's tick
    };
    // The timer is tested before it is advanced and must exceed 1800. A drop before the rules
    // leaves that tick with the timer at 1, so the 1801st later tick finds 1801 and returns the
    // flag. A drop after the rules starts one behind, hence 1802. With drop_now the results are
    // those of a count starting at 1800: 1 and 2.
    const Row rows[] = {{false, true, 1801}, {false, false, 1802}, {true, true, 1}, {true, false, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.drop_now << row.before_rules);
        ItemMatch m(arena, teams(SCENARIO_TEAM_FLAGS));
        m.place(3, feet_at({}));
        m.run();
        ASSERT_EQ(m.s.objectives[0].status, 1);
        // The carrier is moved off before it dies, so the flag drops away from its home and the
        // later check of its position proves a real return.
        m.place(3, {50.0f, 0.0f, 50.0f});
        m.take_sounds();
        // The death's tick: the kill, then the rules, or the other way round.
        if (row.before_rules) m.s.register_kill(3, true, 2, row.drop_now, false, m.rng);
        m.run();
        if (!row.before_rules) m.s.register_kill(3, true, 2, row.drop_now, false, m.rng);
        ASSERT_EQ(m.s.objectives[0].status, 2);
        m.take_sounds();
        // Stops one tick short to show that the flag is still down and silent. For a row that
        // returns on tick 1 this runs no ticks, and the death's own tick is what gets checked.
        m.run(row.returns_on - 1);
        EXPECT_EQ(m.s.objectives[0].status, 2);
        EXPECT_TRUE(m.take_sounds().empty());
        m.run();
        EXPECT_EQ(m.s.objectives[0].status, 0);
        EXPECT_EQ(m.s.objectives[0].pos, Vec3{});
        EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{335});
        EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003B, 1, 455}));
    }
}

TEST(ItemRules, HillScoresItsStayersWithEntrySoundsAndEveryFifthPoint) {
    const Vec3 hill{0.0f, 0.0f, 0.0f};
    test::Arena arena;
    test::ItemPlacement h = placed_item(9, hill);
    // Here the two vectors are opposite corners, relative to the item. Slots with their hands
    // exactly on x and z of -2 or 2 count as inside, and 2.01 is outside.
    h.volume = test::box_volume({-2.0f, -1.0f, -2.0f}, {2.0f, 1.0f, 2.0f});
    arena.item(h);

    {
        SCOPED_TRACE("the box holds both corners");
        ItemMatch m(arena, teams(SCENARIO_HILL));
        m.place(0, feet_at({-2.0f, 0.0f, -2.0f}));
        m.place(1, feet_at({2.0f, 0.0f, 2.0f}));
        m.place(2, {2.01f, 0.0f, 0.0f});
        m.run();
        EXPECT_EQ(m.s.scores[0].carry, 0x10);
        EXPECT_EQ(m.s.scores[1].carry, 0x10);
        EXPECT_EQ(m.s.scores[2].carry, 0);
        EXPECT_EQ(m.s.scores[2].score, 0.0f);
        EXPECT_EQ(m.take_sounds(), (std::vector<std::uint32_t>{332, 332}));
    }
    {
        SCOPED_TRACE("leaving and coming back within five seconds is no new entry");
        ItemMatch m(arena, teams(SCENARIO_HILL));
        m.s.clock = 10.0f;
        m.place(0, feet_at(hill));
        m.run();
        EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{332});
        EXPECT_EQ(m.s.zone_sound_time[0], 10.0f);
        // The 0x10 carry bit has to be cleared by a tick spent outside, or the next step in would
        // not be an entry at all and the sound's time limit would go untested.
        m.place(0, {10.0f, 0.0f, 0.0f});
        m.run();
        EXPECT_EQ(m.s.scores[0].carry, 0);
        m.s.clock = 15.0f;
        m.place(0, feet_at(hill));
        m.run();
        EXPECT_TRUE(m.take_sounds().empty());
        m.place(0, {10.0f, 0.0f, 0.0f});
        m.run();
        // The silent entry at 15.0 must leave zone_sound_time at 10.0. The gap is then 5.01 and
        // the sound plays; had that entry stored its own time, the gap would be just 0.01.
        m.s.clock = 15.01f;
        m.place(0, feet_at(hill));
        m.run();
        EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{332});
    }
    struct Crossing {
        float score;
        bool five;
    };
    // A tick adds 0.2 * DT, about 0.0033. 4.999 becomes 5.0023 and 9.9999 becomes 10.0032, both
    // reaching a multiple of five. 5.999 reaches 6, which is a whole point but no fifth one, and
    // 4.5 reaches no whole point.
    for (const Crossing c : {Crossing{4.999f, true}, Crossing{5.999f, false}, Crossing{9.9999f, true},
                             Crossing{4.5f, false}}) {
        SCOPED_TRACE(c.score);
        ItemMatch m(arena, teams(SCENARIO_TEAM_HILL));
        m.place(2, feet_at(hill));
        m.s.scores[2].carry = 0x10;  // already inside: no entry sound
        m.s.scores[2].score = c.score;
        // Slot 4 is never placed, yet its 2 points go into the side's sum. From 4.999 the side
        // ends on 5 + 2 = 7.
        m.s.scores[4].score = 2.0f;
        m.run();
        EXPECT_EQ(m.take_sounds(), c.five ? std::vector<std::uint32_t>{1528} : std::vector<std::uint32_t>{});
        // Team play: the side's score is its whole scores again.
        EXPECT_EQ(m.s.team_scores[0], static_cast<float>(static_cast<int>(c.score + 0.2f * DT)) + 2.0f);
    }
}

TEST(ItemRules, DestructibleItemTimesOutForItsDefenders) {
    struct Row {
        std::uint32_t scenario;
        float clock;
        bool out;
        std::size_t side;
        std::uint32_t banner;
    };
    // The limit is strict: with a duration of 60, a clock of exactly 60.0 is not yet out of time.
    // The side that gets the point and the banner both follow the scenario.
    const Row rows[] = {
        {SCENARIO_ATTACK_1, 60.01f, true, 1, 0x200002D},
        {SCENARIO_ATTACK_0, 60.01f, true, 0, 0x200002C},
        {SCENARIO_ATTACK_1, 60.0f, false, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        test::Arena arena;
        arena.item(placed_item(row.scenario == SCENARIO_ATTACK_0 ? 3 : 8, {}));
        ItemMatch m(arena, teams(row.scenario).duration(60));
        ASSERT_EQ(m.s.objectives[TARGET_ITEM].state, ObjectiveItem::IN_WORLD);
        m.s.clock = row.clock;
        m.run();
        const ObjectiveItem& it = m.s.objectives[TARGET_ITEM];
        EXPECT_EQ(m.s.team_scores[row.side], row.out ? 1.0f : 0.0f);
        EXPECT_EQ(m.s.banner, (Banner{row.out ? 1u : 0u, row.banner}));
        EXPECT_EQ(it.flag2, row.out ? 1 : 0);
        EXPECT_EQ(it.spare_word, row.out ? 1 : 0);
        EXPECT_EQ(it.spare_byte, row.out ? 2 : 0);
        // Once destroyed it times out no more.
        m.run();
        // In the row at exactly 60.0 the second tick gives nothing either, as tick_rules leaves
        // the clock where the test put it.
        EXPECT_EQ(m.s.team_scores[row.side], row.out ? 1.0f : 0.0f);
    }
}

// Each half has two spots, and a draw picks between them. The halves differ in x (0 for type 6, 10
// for type 7) and the spots in z, so a check on x holds whichever spot is drawn.
test::Arena halves_arena() {
    test::Arena arena;
    arena.item(placed_item(6, {0.0f, 0.0f, 0.0f})).item(placed_item(6, {0.0f, 0.0f, 40.0f}));
    arena.item(placed_item(7, {10.0f, 0.0f, 0.0f})).item(placed_item(7, {10.0f, 0.0f, 40.0f}));
    return arena;
}

TEST(ItemRules, HalvesCarriedByOneSideArmAgainstAnEnemy) {
    const test::Arena arena = halves_arena();
    ItemMatch m(arena, teams(SCENARIO_HALVES));
    ObjectiveItem& first = m.s.objectives[HALF_0];
    ObjectiveItem& second = m.s.objectives[HALF_1];
    // Loading may have put the halves on either of their spots, so position and home are pinned
    // here to fixed places, far enough apart that slot 2 takes one per tick.
    first.pos = first.home = {0.0f, 0.0f, 0.0f};
    second.pos = second.home = {10.0f, 0.0f, 0.0f};
    m.place(2, feet_at(first.pos));
    m.run();
    EXPECT_EQ(first.carrier, 2u);
    EXPECT_EQ(m.s.scores[2].carry, 0x4);
    EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{1495});
    EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003E, 1, 455}));

    // Both halves with slot 2 and no enemy in the match: nothing arms.
    m.place(2, feet_at(second.pos));
    m.run();
    EXPECT_EQ(second.carrier, 2u);
    EXPECT_EQ(m.s.announcements.back(), (Announcement{0x200003F, 1, 455}));
    EXPECT_EQ(second.status, 1);
    m.take_sounds();

    // An enemy appears (slot 3, side 1) and slot 5 (side 1) is dead: one
    // draw marks slot 3, the carrier earns a point per half.
    m.place(3, {50.0f, 0.0f, 50.0f});
    m.place(5, {50.0f, 0.0f, 50.0f});
    m.s.scores[5].dead = 1;
    // The draw is made even though slot 3 is the sole candidate. Skipping it for a single enemy
    // would shift each later pick from the same rng.
    const std::uint64_t draws = m.rng.draws;
    m.run();
    EXPECT_EQ(m.rng.draws, draws + 1);
    EXPECT_EQ(m.s.marked_slot, 3u);
    EXPECT_EQ(m.s.scores[2].score, 2.0f);
    EXPECT_EQ(first.status, 3);
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{330});
    EXPECT_EQ(m.s.announcements.back(), (Announcement{0x2000042, 1, 455}));
    // On the tick of arming, the mark sits on the first half and the count is still 0. Counting
    // and following the marked slot begin with the next tick.
    EXPECT_EQ(m.s.armed_pos, first.pos);
    EXPECT_EQ(m.s.arm_ticks, 0);

    // Armed: the count runs, the mark follows the marked slot's feet less 1.0,
    // and without a fuse nothing goes off.
    m.run(3);
    EXPECT_EQ(m.s.arm_ticks, 3);
    EXPECT_EQ(m.s.armed_pos, (Vec3{50.0f, -1.0f, 50.0f}));
    // A marked slot that is no longer present loses the armed position but is not killed, and the
    // count goes on.
    m.leave(3);
    m.run();
    EXPECT_EQ(m.s.armed_pos, std::nullopt);
    EXPECT_EQ(m.s.scores[3].deaths, 0);
    // The count stops at its 16-bit top. Wrapping to 0 would start it over and let a fuse be
    // reached a second time.
    m.s.arm_ticks = 0xFFFF;
    m.run();
    EXPECT_EQ(m.s.arm_ticks, 0xFFFF);
}

TEST(ItemRules, DetonationKillsTheMarkedSlotAndPutsTheHalvesBack) {
    const test::Arena arena = halves_arena();
    ItemMatch m(arena, teams(SCENARIO_HALVES));
    ObjectiveItem& first = m.s.objectives[HALF_0];
    ObjectiveItem& second = m.s.objectives[HALF_1];
    m.place(2, feet_at(first.pos));
    m.place(3, {50.0f, 0.0f, 50.0f});
    m.run();
    m.place(2, feet_at(second.pos));
    // Two ticks leave room for both the second take and the arming, whichever tick the arming
    // falls on.
    m.run(2);
    ASSERT_EQ(first.status, 3);
    ASSERT_EQ(m.s.marked_slot, 3u);
    // A fuse set by hand: the rules call the detonation when it is reached.
    m.s.fuse = 2;
    // Out of reach of all four spots. Left at the second half's old place, slot 2 could take it
    // again as soon as it was put back there, and the checks for status 0 would depend on the
    // draw.
    m.place(2, {-60.0f, 0.0f, -60.0f});
    const std::uint64_t draws = m.rng.draws;
    m.run(2);
    EXPECT_EQ(m.rng.draws, draws + 2);  // one pick per half's spot list
    EXPECT_EQ(m.s.marked_slot, std::nullopt);
    EXPECT_EQ(m.s.armed_pos, std::nullopt);
    EXPECT_EQ(m.s.arm_ticks, 0);
    EXPECT_EQ(m.s.scores[3].deaths, 1);
    EXPECT_EQ(m.s.scores[3].dead, 1);
    EXPECT_EQ(m.s.scores[3].last_attacker, -2);
    EXPECT_EQ(m.s.team_scores[0], 1.0f);
    EXPECT_EQ(m.s.scores[2].carry, 0);
    for (const ObjectiveItem* h : {&first, &second}) {
        EXPECT_EQ(h->status, 0);
        EXPECT_EQ(h->state, ObjectiveItem::IN_WORLD);
        // The pick moves home along with pos, so the two are compared with each other and not with
        // a fixed place.
        EXPECT_EQ(h->pos, h->home);
    }
    // Called directly with a dead marked slot: no second death, the score still counts.
    m.s.marked_slot = 3;
    m.s.detonate(m.rng);
    EXPECT_EQ(m.s.scores[3].deaths, 1);
    EXPECT_EQ(m.s.team_scores[0], 2.0f);
}

TEST(ItemRules, DroppedHalfGoesToASpotAfterItsTime) {
    const test::Arena arena = halves_arena();
    ItemMatch m(arena, teams(SCENARIO_HALVES));
    ObjectiveItem& second = m.s.objectives[HALF_1];
    second.status = 2;
    second.pos = {70.0f, 0.0f, 70.0f};
    // Traced: two ticks take the timer to 1800 and then 1801 with the half still down. The third
    // finds it above 1800, draws a spot and resets it to 0.
    second.timer = 1799;
    m.run(2);
    EXPECT_EQ(second.timer, 1801);
    EXPECT_EQ(second.status, 2);
    const std::uint64_t draws = m.rng.draws;
    m.run();
    EXPECT_EQ(m.rng.draws, draws + 1);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.timer, 0);
    EXPECT_EQ(second.pos, second.home);
    EXPECT_EQ(second.pos.x, 10.0f);
    EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{335});
    EXPECT_EQ(m.s.announcements.back(), (Announcement{0x2000044, 0, 0}));
    // A step of two ticks counts two.
    second.status = 2;
    second.timer = 0;
    // The timer counts elapsed ticks worked out from the step length, not calls, so one call with
    // a doubled step must move it by two.
    m.s.tick_rules(2.0f * DT, m.rng);
    EXPECT_EQ(second.timer, 2);
}

TEST(ItemRules, CarriedItemScoresAtTheCarriersSite) {
    const Vec3 site_0{20.0f, 0.0f, 0.0f}, site_1{-20.0f, 0.0f, 0.0f};
    struct Row {
        const char* name;
        bool site_volume;
        Vec3 feet;  // where the carrier (side 0) stands
        bool scores;
    };
    // Without a volume, the distance runs from the feet to the site's own height, unlike the flag
    // base with its point 1.0 higher; the feet in those rows are therefore at y = 0 with no hand
    // shift.
    const Row rows[] = {
        {"site volume, in reach", true, feet_at(site_0), true},
        {"site volume, just out of reach", true, {site_0.x + 1.06f, site_0.y + HAND, site_0.z}, false},
        {"no volume, within 1.41", false, {site_0.x + 1.41f, 0.0f, 0.0f}, true},
        {"no volume, at 1.42", false, {site_0.x + 1.42f, 0.0f, 0.0f}, false},
        {"at the other side's site", true, feet_at(site_1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::Arena arena;
        arena.item(placed_item(5, {0.0f, 0.0f, 0.0f})).item(placed_item(5, {0.0f, 0.0f, 60.0f}));
        arena.item(placed_item(4, site_0, 0, row.site_volume)).item(placed_item(4, site_1, 1, row.site_volume));
        ItemMatch m(arena, teams(SCENARIO_CARRY));
        ObjectiveItem& it = m.s.objectives[CARRIED_ITEM];
        // Copied by value because the starting spot is one of two, and it.pos changes as soon as
        // the item is carried.
        const Vec3 start = it.pos;
        m.place(4, feet_at(start));
        m.run();
        ASSERT_EQ(it.carrier, 4u);
        EXPECT_EQ(m.s.scores[4].carry, 0x2);
        EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{332});
        EXPECT_EQ(m.s.announcements.back(), (Announcement{0x2000045, 1, 455}));
        m.place(4, row.feet);
        // Scoring costs one draw, for the item's next spot. A carrier that does not score must
        // cost none, and the item simply follows its feet, even at the other side's site.
        const std::uint64_t draws = m.rng.draws;
        m.run();
        if (row.scores) {
            EXPECT_EQ(m.rng.draws, draws + 1);
            EXPECT_EQ(it.status, 0);
            EXPECT_EQ(it.state, ObjectiveItem::IN_WORLD);
            EXPECT_EQ(it.pos, it.home);
            EXPECT_EQ(m.s.team_scores[0], 1.0f);
            EXPECT_EQ(m.s.scores[4].score, 1.0f);
            EXPECT_EQ(m.s.scores[4].carry, 0);
            EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{331});
            EXPECT_EQ(m.s.announcements.back(), (Announcement{0x2000047, 1, 455}));
        } else {
            EXPECT_EQ(m.rng.draws, draws);
            EXPECT_EQ(it.status, 1);
            EXPECT_EQ(it.pos, row.feet);
        }
    }
}

TEST(ItemRules, DroppedCarriedItemRestsWhereItLiesAfterItsTime) {
    test::Arena arena;
    arena.item(placed_item(5, {0.0f, 0.0f, 0.0f}));
    ItemMatch m(arena, teams(SCENARIO_CARRY));
    ObjectiveItem& it = m.s.objectives[CARRIED_ITEM];
    it.status = 2;
    it.pos = {33.0f, 0.0f, 0.0f};
    // The first tick still finds 1800, which is not above the limit, and advances it; the second
    // finds 1801 and ends the drop. Unlike a half, the item keeps its place at x = 33 and can be
    // taken from there.
    it.timer = 1800;
    m.run();
    EXPECT_EQ(it.timer, 1801);
    m.run();
    EXPECT_EQ(it.status, 0);
    EXPECT_EQ(it.pos, (Vec3{33.0f, 0.0f, 0.0f}));
    EXPECT_EQ(m.take_sounds(), std::vector<std::uint32_t>{335});
    EXPECT_EQ(m.s.announcements.back(), (Announcement{0x2000048, 0, 0}));
    // Anyone near takes it.
    m.place(5, feet_at(it.pos));
    m.run();
    EXPECT_EQ(it.carrier, 5u);
    EXPECT_EQ(m.s.announcements.back(), (Announcement{0x2000045, 1, 456}));
}

TEST(ItemRules, NothingRunsWhileTheMatchIsStoppedOrDisabled) {
    test::Arena arena;
    arena.item(placed_item(0, {}, 0)).item(placed_item(1, {30.0f, 0.0f, 0.0f}, 1, false));
    for (const bool disabled : {false, true}) {
        ItemMatch m(arena, teams(SCENARIO_TEAM_FLAGS));
        if (disabled)
            m.s.setup.enabled = 0;
        else
            m.s.setup.running = 0;
        // Slot 3 stands on side 0's flag, which a running match would hand to it on the first
        // tick, so an unchanged state is a real result and not for want of anything to do.
        m.place(3, feet_at({}));
        // Copied after the setup change and the placing, so that those do not show as differences.
        // The comparison takes in the tick as well, which must not advance either.
        const MpState before = m.s;
        m.run(5);
        EXPECT_EQ(m.s, before);
    }
}

}  // namespace
}  // namespace gw::mp
