/*
 * Checks how a match is built, from its settings to the bots standing on their spawn points. The
 * settings become an MpState through create, spawn points and placements are filed into it,
 * init_objectives makes the objectives from those placements, reset_clock starts the match and
 * setup_slots seats the bots. Much of the checking concerns the generator: tests count its draws
 * or replay them on a copy, because one draw too many or too few shifts everything drawn
 * afterwards. Choices and geometry are compared with small tables or with a separate calculation.
 */
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw {
namespace {

using mp::MpState;
using test::MatchStartBuilder;

// Pins the table's order as well as its contents, since row i is compared with entry i. In these
// codes bit 0x20000000 goes with sides and bit 0x40000000 with objective scoring: 0x60000008 has
// both, 0x40000800 only the second and 0x400 neither.
TEST(MpScenarioTable, ListsTheThirteenScenariosWithTheirSidesAndObjectiveScoring) {
    struct Row {
        std::uint32_t code;
        bool sides, by_objectives;
        std::uint32_t name_text, kind;
    };
    const Row rows[] = {
        {0, false, false, 0x0300013A, 0},
        {1, false, false, 0x03000099, 0},
        {0x20000002, true, false, 0x0300009A, 0},
        {0x20000004, true, false, 0x0300009B, 0},
        {0x60000008, true, true, 0x030000A4, 0x39},
        {0x10, false, false, 0x0300009C, 0},
        {0x20000040, true, false, 0x0300009D, 0x3B},
        {0x20000080, true, false, 0x0300009E, 0x3C},
        {0x20000100, true, false, 0x0300009F, 0},
        {0x20000200, true, false, 0x030000A0, 0x3D},
        {0x400, false, false, 0x030000A1, 0x38},
        {0x40000800, false, true, 0x030000A2, 0},
        {0x60001000, true, true, 0x030000A3, 0x3A},
    };
    // An assertion rather than an expectation, because the loop below indexes both tables with the
    // same i.
    ASSERT_EQ(mp::scenario_table.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const mp::ScenarioRow& t = mp::scenario_table[i];
        EXPECT_EQ(t.code, rows[i].code);
        EXPECT_EQ(t.name_text, rows[i].name_text);
        EXPECT_EQ(t.kind, rows[i].kind);
        // The help texts come in pairs.
        EXPECT_EQ(t.help_text_2, t.help_text + 1);
        // The two flags are not read from the table but from a state created with the row's code,
        // so this also covers how create derives them.
        const MpState s = MatchStartBuilder{}.scenario(t.code).state();
        EXPECT_EQ(s.setup.team_play, rows[i].sides ? 1u : 0u);
        EXPECT_EQ(s.setup.objective_scoring, rows[i].by_objectives ? 1u : 0u);
    }
}

// A duration of -1 means no explicit limit: the two destructible-item scenarios then get 60
// seconds, while scenario 1 keeps -1 as its limit. Any other duration in the rows becomes the
// limit itself, and 0 stays 0 instead of falling back to a default.
TEST(MpStateCreate, CopiesTheSettingsWithTheScenarioBitsAndTheTimeLimit) {
    struct Row {
        std::uint32_t scenario;
        std::int32_t duration;
        std::uint32_t team_play, objective_scoring;
        float time_limit;
    };
    // The last row shows the conversion to float: 0x7FFFFFFF is 2147483647, which a float's 24-bit
    // significand cannot hold, so it rounds up to 2147483648.
    const Row rows[] = {
        {0x20000040, -1, 1, 0, 60.0f},
        {0x20000080, -1, 1, 0, 60.0f},
        {1, -1, 0, 0, -1.0f},
        {0x20000080, 30, 1, 0, 30.0f},
        {0x60000008, 0, 1, 1, 0.0f},
        {0x40000800, 600, 0, 1, 600.0f},
        {0x400, 0x7FFFFFFF, 0, 0, 2147483648.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        mp::MatchStart settings = MatchStartBuilder{}.scenario(row.scenario).duration(row.duration).build();
        // These three are set to nonzero values on purpose, to show that create clears them: a
        // match starts running only through reset_clock.
        settings.running = 1;
        settings.active = 1;
        settings.running_word = 0xBEEF;
        const MpState s = MpState::create(settings);
        EXPECT_EQ(s.setup.team_play, row.team_play);
        EXPECT_EQ(s.setup.objective_scoring, row.objective_scoring);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.time_limit), std::bit_cast<std::uint32_t>(row.time_limit));
        EXPECT_EQ(s.setup.running, 0);
        EXPECT_EQ(s.setup.active, 0u);
        EXPECT_EQ(s.setup.running_word, 0);

        // The 64 spawn points exist from the start, all in their default state; adding a point
        // fills one in and does not lengthen the list.
        ASSERT_EQ(s.spawns.size(), 64u);
        for (const mp::SpawnPoint& p : s.spawns) EXPECT_EQ(p, mp::SpawnPoint{});
        for (const mp::ObjectiveItem& o : s.objectives) EXPECT_EQ(o.state, mp::ObjectiveItem::ABSENT);
        for (const mp::ScoreRecord& r : s.scores) {
            // The two "nobody" marks differ, -1 for the killer and -2 for the attacker, so code
            // that tests one must not reuse the other's value.
            EXPECT_EQ(r.last_killer, -1);
            EXPECT_EQ(r.last_attacker, -2);
            EXPECT_EQ(r.present, 0u);
        }
        EXPECT_EQ(s.winner_name.kind, mp::WinnerName::Kind::Undecided);
        EXPECT_FALSE(s.forced_weapon || s.target || s.hunter || s.marked_slot || s.armed_pos);
    }
}

// Humans are kept within 1..16: level load always seats a human in slot 0,
// and the match has 16 slots.
TEST(MpStateCreate, HumansAreClampedAndThePlayerTotalCountsTheBotsThatFit) {
    struct Row {
        std::uint32_t humans, bots;
        std::uint32_t kept, total;
        std::vector<std::uint64_t> bot_slots;
    };
    // Humans are limited first and bots fill what remains of the 16 slots, starting at the slot
    // after the last human. With 15 humans and 4 bots only slot 15 is left, so one bot is seated
    // and the total is 16.
    const Row rows[] = {
        {0, 3, 1, 4, {1, 2, 3}}, {20, 3, 16, 16, {}}, {4, 20, 4, 16, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {15, 4, 15, 16, {15}},   {2, 0, 2, 2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.humans << " humans, " << row.bots << " bots");
        MpState s = MatchStartBuilder{}.humans(row.humans).bots(row.bots).state();
        EXPECT_EQ(s.setup.humans, row.kept);
        // Comes before setup_slots here and in the other tests that call both by hand. It is also
        // the call after which the player total is checked, while the clamped human count is
        // already there after create.
        s.reset_clock();
        EXPECT_EQ(s.setup.player_total, row.total);
        Rng rng = Rng::from_seed(1);
        s.setup_slots(rng);
        std::vector<std::uint64_t> slots;
        for (const mp::MpBot& b : s.bots) slots.push_back(b.slot);
        EXPECT_EQ(slots, row.bot_slots);
    }
}

// Starting a match also stamps the current tick into every score record, present or not, which is
// why the tick is set to 77 before the call.
TEST(MpStateResetClock, StartsTheMatchOnlyWhenEnabled) {
    MpState s = MatchStartBuilder{}.bots(2).state();
    s.tick = 77;
    s.reset_clock();
    EXPECT_EQ(s.setup.active, 1u);
    EXPECT_EQ(s.setup.running, 1);
    EXPECT_EQ(s.setup.player_total, 3u);
    for (const mp::ScoreRecord& r : s.scores) EXPECT_EQ(r.spawn_tick, 77u);

    // In a disabled match reset_clock may change one thing only: it clears active. The value 5
    // makes that clearing visible, and comparing the whole state catches a stamped spawn tick or a
    // counted player total.
    MpState off = MatchStartBuilder{}.bots(2).enabled(0).state();
    off.setup.active = 5;
    off.tick = 77;
    MpState expected = off;
    expected.setup.active = 0;
    off.reset_clock();
    EXPECT_EQ(off, expected);
}

TEST(MpStateQueues, SoundsAndAnnouncementsKeepTheNewest64) {
    MpState s = MatchStartBuilder{}.state();
    // One push more than the queues hold, so the oldest entry, number 0, must have gone. Number 1
    // is then in front with argument 456 and number 64 at the back with argument 455.
    for (std::uint32_t i = 0; i < 65; ++i) {
        s.push_sound(1000 + i);
        s.push_announcement(2000 + i, 1, 455 + (i & 1));
    }
    ASSERT_EQ(s.sounds.size(), 64u);
    EXPECT_EQ(s.sounds.front(), 1001u);
    EXPECT_EQ(s.sounds.back(), 1064u);
    ASSERT_EQ(s.announcements.size(), 64u);
    EXPECT_EQ(s.announcements.front(), (mp::Announcement{2001, 1, 456}));
    EXPECT_EQ(s.announcements.back(), (mp::Announcement{2064, 1, 455}));
}

// An empty list must leave the whole generator as it was, not just return 0, because callers rely
// on the draw count to stay in step.
TEST(MpStatePicks, OneDrawScaledByTheLow16BitsAndNoneForAnEmptyList) {
    Rng rng = Rng::from_seed(42);
    Rng copy = rng;
    EXPECT_EQ(mp::pick_among(rng, 0), 0u);
    EXPECT_EQ(rng, copy);
    for (const std::uint64_t n : {1u, 3u, 8u, 64u}) {
        const std::uint32_t picked = mp::pick_among(rng, n);
        // The copy is stepped once for each pick, so the two generators stay level throughout the
        // loop. The scaling keeps the result below n without a modulo: for n = 3 the largest low
        // half, 0xFFFF, gives 196605 >> 16 = 2, and 0x8000 gives 1.
        copy.step();
        EXPECT_EQ(picked, static_cast<std::uint32_t>(((copy.b & 0xFFFFu) * n) >> 16));
        EXPECT_LT(picked, n);
        EXPECT_EQ(rng.draws, copy.draws);
    }
}

// ---- spawn points ----------------------------------------------------------

TEST(MpStateSpawnPoints, TakeTheFirstFreePointOfTheSidesRange) {
    // With sides, side 0 owns points 0 to 31 and side 1 points 32 to 63. Without them both sides
    // share 0 to 63 in order of arrival, yet the counts are still kept by the side word given.
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::vector<std::uint16_t> sides;  // placed in this order
        std::vector<std::size_t> used;     // in-use points afterwards
        std::array<std::uint32_t, 2> counts;
    };
    // One more than side 0's range holds: the last point has to be dropped and must not spill over
    // into point 32, which belongs to side 1.
    std::vector<std::uint16_t> thirty_three(33, 0);
    std::vector<std::size_t> first_32(32);
    for (std::size_t i = 0; i < 32; ++i) first_32[i] = i;
    const Row rows[] = {
        {"team play: 33 side-0 points, the last ignored", 0x20000002, thirty_three, first_32, {32, 0}},
        {"team play: side 1 from point 32", 0x20000002, {1, 0, 1}, {0, 32, 33}, {1, 2}},
        {"target scenario is sided", 0x400, {1}, {32}, {0, 1}},
        {"no sides: side 1 takes 0..63 and still counts for side 1", 1, {1, 0}, {0, 1}, {1, 1}},
        {"side 2 and side 3 are ignored", 1, {2, 3, 0}, {0}, {1, 0}},
    };
    test::Arena arena;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpState s = MatchStartBuilder{}.scenario(row.scenario).state();
        for (std::uint16_t side : row.sides)
            s.add_spawn_point({1.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.0f}, side, *arena.world);
        std::vector<std::size_t> used;
        for (std::size_t i = 0; i < s.spawns.size(); ++i)
            if (s.spawns[i].in_use != 0) used.push_back(i);
        EXPECT_EQ(used, row.used);
        EXPECT_EQ(s.spawn_counts, row.counts);
        // The total follows the points actually stored, so an ignored point, whether its range is
        // full or its side is unknown, must not raise it.
        EXPECT_EQ(s.spawn_total, row.counts[0] + row.counts[1]);
    }

    // A disabled match takes no spawn points at all; the whole state is compared so that a raised
    // counter would show up too.
    MpState off = MatchStartBuilder{}.enabled(0).state();
    const MpState before = off;
    off.add_spawn_point({1.0f, 1.0f, 1.0f}, {}, 0, *arena.world);
    EXPECT_EQ(off, before);
}

// A point ends up 1.6 above the floor found beneath it. At (25, 4.5, 25) the floor is the block's
// top at 2.0, which gives 3.6. Without a floor in reach the 1.6 is added to the given height
// instead, so 10 becomes 11.6.
TEST(MpStateSpawnPoints, StandOnTheFloorWithinThreeBelowElseKeepTheirHeight) {
    struct Row {
        Vec3 at;
        float height;  // expected, within 1e-5
    };
    const Row rows[] = {
        {{0.0f, 1.0f, 0.0f}, 1.6f},    // floor 1 below
        {{25.0f, 4.5f, 25.0f}, 3.6f},  // on the block, 2.5 below
        {{0.0f, 2.999f, 0.0f}, 1.6f},  // just within reach
        {{0.0f, 10.0f, 0.0f}, 11.6f},  // nothing within 3: the height stays
    };
    test::Arena arena;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at.y);
        MpState s = MatchStartBuilder{}.state();
        s.add_spawn_point(row.at, {0.25f, 0.5f, 0.75f}, 0, *arena.world);
        const mp::SpawnPoint& p = s.spawns[0];
        EXPECT_EQ(p.pos.x, row.at.x);
        EXPECT_EQ(p.pos.z, row.at.z);
        EXPECT_NEAR(p.pos.y, row.height, 1e-5f);
        EXPECT_EQ(p.angles, (Vec3{0.25f, 0.5f, 0.75f}));
        EXPECT_EQ(p.in_use, 1);
        EXPECT_EQ(p.use_tick, 0u);
    }
    // With no hit the sum is the plain single-precision one.
    MpState s = MatchStartBuilder{}.state();
    s.add_spawn_point({0.0f, 10.0f, 0.0f}, {}, 0, *arena.world);
    EXPECT_EQ(s.spawns[0].pos.y, 10.0f + 1.6f);
}

// ---- placements and objectives ---------------------------------------------

TEST(MpStatePlacements, AreFiledByTypeAndScenario) {
    // A type is kept only if the match's scenario uses it. Type 3 goes to spot list 0 under
    // 0x20000040 but is dropped under 0x20000080, and type 8 is the other way round. Type 10 is
    // dropped under the code tried here.
    struct Row {
        std::uint32_t type, scenario;
        int list;  // -1 dropped, 5 `placements`, else the spot list
    };
    const Row rows[] = {
        {0, 0x20000004, 5},  {1, 0x20000004, 5},  {2, 0x60000008, 5},  {3, 0x20000040, 0},
        {4, 0x20000100, 5},  {5, 0x20000100, 1},  {6, 0x20000200, 2},  {7, 0x20000200, 3},
        {8, 0x20000080, 4},  {9, 0x40000800, 5},  {9, 0x60001000, 5},  {0, 1, -1},
        {3, 0x20000080, -1}, {8, 0x20000040, -1}, {9, 0x20000004, -1}, {10, 0x20000004, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " scenario " << row.scenario);
        MpState s = MatchStartBuilder{}.scenario(row.scenario).state();
        s.add_placement({1, 2, 3}, {}, row.type, {row.type, 1, 0, 0, 0, 0, 0}, 7, std::nullopt);
        std::vector<std::size_t> sizes{s.spots[0].size(), s.spots[1].size(), s.spots[2].size(),
                                       s.spots[3].size(), s.spots[4].size(), s.placements.size()};
        // All six sizes are compared, so a placement that lands in the right list and in a second
        // one as well still fails.
        std::vector<std::size_t> expected(6, 0);
        if (row.list >= 0) expected[static_cast<std::size_t>(row.list)] = 1;
        EXPECT_EQ(sizes, expected);
    }
}

// The two limits are seen at different moments: a spot list already refuses the ninth placement
// when it is added, while the uplinks are counted after init_objectives has made them from the
// placements.
TEST(MpStatePlacements, ListsStopAtEightAndUplinksAtEight) {
    MpState spots = MatchStartBuilder{}.scenario(0x20000040).state();
    MpState uplinks = MatchStartBuilder{}.scenario(0x60000008).state();
    for (std::uint32_t i = 0; i < 9; ++i) {
        spots.add_placement({static_cast<float>(i), 0, 0}, {}, 3, {3, 0, 0, 0, 0, 0, 0}, i, std::nullopt);
        uplinks.add_placement({static_cast<float>(i), 0, 0}, {}, 2, {2, 0, 0, 0, 0, 0, 0}, i, std::nullopt);
    }
    EXPECT_EQ(spots.spots[0].size(), 8u);
    // Entity ids run from 0 to 8, so an id of 7 at the back shows that the ninth placement was
    // refused and did not push an earlier one out.
    EXPECT_EQ(spots.spots[0].back().entity_id, 7u);
    Rng rng = Rng::from_seed(3);
    uplinks.init_objectives(rng);
    ASSERT_EQ(uplinks.uplinks.size(), 8u);
    for (const mp::ObjectiveItem& u : uplinks.uplinks) {
        // Side numbers are 0 and 1, so a status of 2 is an uplink that belongs to neither side
        // yet.
        EXPECT_EQ(u.status, 2);
        EXPECT_EQ(u.holder, -1);
        EXPECT_EQ(u.state, mp::ObjectiveItem::IN_WORLD);
    }
    EXPECT_EQ(rng.draws, 0u);
}

// A placement without a volume is still filed; it just carries a default trigger volume, so its
// present word is 0. One with a volume keeps the level's box whole in head and repeats the box's
// first vector as the offset.
TEST(MpStatePlacements, KeepTheirVolumeHeadOrAZeroPresentWord) {
    MpState s = MatchStartBuilder{}.scenario(0x20000004).state();
    const mp::LevelVolume box = test::box_volume({0.5f, 1.0f, -2.0f}, {3.0f, 4.0f, 5.0f});
    s.add_placement({1, 2, 3}, {0.0f, 0.0f, 0.0f}, 0, {0, 1, 0, 0, 0, 0, 0}, 11, box);
    s.add_placement({4, 5, 6}, {0.1f, 0.2f, 0.3f}, 1, {1, 1, 0, 0, 0, 0, 0}, 12, std::nullopt);
    ASSERT_EQ(s.placements.size(), 2u);
    const mp::ObjectivePlacement& with = s.placements[0];
    EXPECT_EQ(with.volume.present, 1u);
    EXPECT_EQ(with.volume.offset, (Vec3{0.5f, 1.0f, -2.0f}));
    EXPECT_EQ(with.volume.head, box);
    EXPECT_EQ(with.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(with.w, 1.0f);
    EXPECT_EQ(with.entity_id, 11u);
    const mp::ObjectivePlacement& without = s.placements[1];
    EXPECT_EQ(without.volume, mp::TriggerVolume{});
    EXPECT_EQ(without.angles, (Vec3{0.1f, 0.2f, 0.3f}));
}

// The turned offset is the rotation about x of the rotation about y of the
// rotation about z, in the console's sines.
TEST(MpStateTurnedOffset, MatchesADoubleRotation) {
    const Vec3 offsets[] = {{1.0f, 2.0f, 3.0f}, {-0.5f, 0.0f, 4.25f}};
    const Vec3 angles[] = {{0.0f, 0.0f, 0.0f}, {0.3f, -1.2f, 2.5f}, {3.0f, 0.7f, -0.4f}, {-2.0f, 1.5707964f, 0.1f}};
    for (const Vec3& a : angles)
        for (const Vec3& w : offsets) {
            // The reference works in double with the standard library's sines, so the console's
            // slightly different ones can agree with it only to a tolerance; the bit patterns are
            // the next test's business.
            const double sx = std::sin(double{a.x}), cx = std::cos(double{a.x}), sy = std::sin(double{a.y}),
                         cy = std::cos(double{a.y}), sz = std::sin(double{a.z}), cz = std::cos(double{a.z});
            // z first, then y, then x.
            const double x1 = cz * w.x - sz * w.y, y1 = sz * w.x + cz * w.y, z1 = w.z;
            // A quarter turn about y carries (1, 0, 0) to x = 0, z = -1. The turn about x that
            // follows leaves x alone, which is why x2 is already the final x.
            const double x2 = cy * x1 + sy * z1, z2 = -sy * x1 + cy * z1;
            const double y3 = cx * y1 - sx * z2, z3 = sx * y1 + cx * z2;
            const Vec3 t = mp::turned_offset(a, w);
            EXPECT_NEAR(t.x, x2, 1e-5);
            EXPECT_NEAR(t.y, y3, 1e-5);
            EXPECT_NEAR(t.z, z3, 1e-5);
        }
}

TEST(MpStateTurnedOffset, UsesTheConsolesCosineBitForBit) {
    // The console's cosine of 0 is 1.0000001: an unturned offset grows by it.
    const Vec3 t = mp::turned_offset({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    // Two of the three rotations act on each component, so an unturned one is multiplied by this
    // cosine twice. Replacing the console's cosine with the standard one, or skipping zero angles
    // as a shortcut, would change the last bits.
    const float c = console_cos(0.0f);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(c), 0x3F800001u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.x), std::bit_cast<std::uint32_t>(c * c * 1.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.y), std::bit_cast<std::uint32_t>(c * c * 2.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.z), std::bit_cast<std::uint32_t>(c * c * 3.0f));
    // A quarter turn about y: the sum angle + pi/2 is the console's.
    const Vec3 q = mp::turned_offset({0.0f, HALF_PI, 0.0f}, {1.0f, 0.0f, 0.0f});
    // The cosine is taken as the sine of the angle plus a quarter turn, with the sum itself made
    // by console_add. A plain float addition here would no longer follow the same steps.
    const float cy = console_sin(console_add(HALF_PI, HALF_PI));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q.x), std::bit_cast<std::uint32_t>(cy * c * 1.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(q.z), std::bit_cast<std::uint32_t>(0.0f - c * console_sin(HALF_PI) * c));
}

// Builds an unturned item that always has a volume, so tests using it can expect a present word of
// 1 in whatever objective comes out of it.
test::ItemPlacement side_item(std::uint32_t type, std::uint32_t side, Vec3 pos, std::uint32_t entity = 0) {
    return {pos, {}, type, side, test::box_volume({0, 0, 0}, {1, 1, 1}), entity};
}

// These objectives are fixed by the placements alone, so loading them must not touch the
// generator.
TEST(MpStateObjectives, FlagsBasesSitesAndTheHillComeFromThePlacements) {
    test::Arena flags;
    flags.item(side_item(0, 1, {1, 0, 1}))
        .item(side_item(0, 2, {2, 0, 2}))
        .item(side_item(1, 3, {3, 0, 3}))
        .item(side_item(4, 0, {9, 0, 9}));
    Rng rng = Rng::from_seed(5);
    MpState s = flags.load(MatchStartBuilder{}.scenario(0x20000004).build(), rng);
    // Side word 2 files under side 0 but keeps its whole value.
    EXPECT_EQ(s.objectives[1].pos, (Vec3{1, 0, 1}));
    EXPECT_EQ(s.objectives[1].side, 1);
    EXPECT_EQ(s.objectives[0].home, (Vec3{2, 0, 2}));
    EXPECT_EQ(s.objectives[0].side, 2);
    EXPECT_EQ(s.objectives[0].state, mp::ObjectiveItem::IN_WORLD);
    EXPECT_EQ(s.objectives[0].attacker, -1);
    EXPECT_EQ(s.objectives[0].holder, -1);
    EXPECT_EQ(s.objectives[0].volume.present, 1u);
    EXPECT_FALSE(s.bases[0].has_value());
    // Side word 3 fills entry 1, just as word 2 filled entry 0 above. No type 1 placement came for
    // side 0, so its base stays empty instead of defaulting to the origin.
    EXPECT_EQ(s.bases[1], (Vec3{3, 0, 3}));
    EXPECT_EQ(s.base_volumes[1].present, 1u);
    EXPECT_FALSE(s.sites[0] || s.sites[1]);  // a site placement of another scenario
    EXPECT_EQ(rng.draws, 0u);

    test::Arena hills;
    // Two hills are placed and there is one hill objective: the later placement replaces the
    // earlier.
    hills.item(side_item(9, 0, {1, 0, 1})).item(side_item(9, 0, {5, 0, 5}));
    MpState h = hills.load(MatchStartBuilder{}.scenario(0x60001000).build(), rng);
    EXPECT_EQ(h.objectives[mp::HILL].pos, (Vec3{5, 0, 5}));
    EXPECT_EQ(h.objectives[mp::HILL].state, mp::ObjectiveItem::IN_WORLD);
}

// A list that holds spots costs one draw, an empty one none. The halves have two separate lists,
// so they cost up to two draws, and a missing first list leaves objective 4 absent without
// disturbing objective 5.
TEST(MpStateObjectives, RandomItemsTakeOneDrawPerNonEmptyList) {
    struct Row {
        const char* name;
        std::uint32_t scenario;
        std::vector<std::uint32_t> types;  // one spot each, at x = its position in the list
        std::uint64_t draws;
        std::vector<std::size_t> placed;  // objectives not absent
    };
    const Row rows[] = {
        {"destructible, side 0 defends", 0x20000040, {3, 3, 3}, 1, {3}},
        {"destructible, side 1 defends", 0x20000080, {8, 8}, 1, {3}},
        {"destructible without spots", 0x20000080, {3}, 0, {}},
        {"carried item", 0x20000100, {5, 5}, 1, {6}},
        {"halves: only the second list", 0x20000200, {7, 7}, 1, {5}},
        {"halves: both", 0x20000200, {6, 7, 6}, 2, {4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::Arena arena;
        for (std::size_t i = 0; i < row.types.size(); ++i)
            arena.item(side_item(row.types[i], 0, {static_cast<float>(i), 0, 0}, static_cast<std::uint32_t>(i)));
        Rng rng = Rng::from_seed(9);
        const MpState s = arena.load(MatchStartBuilder{}.scenario(row.scenario).build(), rng);
        EXPECT_EQ(rng.draws, row.draws);
        std::vector<std::size_t> placed;
        for (std::size_t i = 0; i < s.objectives.size(); ++i)
            if (s.objectives[i].state != mp::ObjectiveItem::ABSENT) placed.push_back(i);
        EXPECT_EQ(placed, row.placed);
        for (std::size_t i : placed) {
            const mp::ObjectiveItem& o = s.objectives[i];
            // Which spot was drawn is left open; whichever it is, home and the current position
            // must both be that spot.
            EXPECT_EQ(o.pos, o.home);
            EXPECT_EQ(o.holder, -1);
            EXPECT_EQ(o.attacker, -1);
            EXPECT_EQ(o.volume.present, 1u);
        }
    }
    // The destructible item's hit points and side; the second half's mark.
    test::Arena both;
    both.item(side_item(8, 0, {4, 0, 4}));
    Rng rng = Rng::from_seed(1);
    const MpState d = both.load(MatchStartBuilder{}.scenario(0x20000080).build(), rng);
    EXPECT_EQ(d.objectives[mp::TARGET_ITEM].status, 2000);
    // The placement above says side 0, so the 1 comes from the scenario: under 0x20000080 side 1
    // defends.
    EXPECT_EQ(d.objectives[mp::TARGET_ITEM].side, 1);
    test::Arena halves;
    halves.item(side_item(7, 0, {4, 0, 4}));
    const MpState h = halves.load(MatchStartBuilder{}.scenario(0x20000200).build(), rng);
    EXPECT_EQ(h.objectives[mp::HALF_1].flag2, 1);
    EXPECT_EQ(h.objectives[mp::HALF_1].pos, (Vec3{4, 0, 4}));
}

// ---- choosing a spawn point ------------------------------------------------

struct SpawnScene {
    // The helpers write straight into the state, without add_spawn_point's floor search or its
    // counters. The spawn counts therefore stay 0, and the rows still expect points to be found,
    // so the choice has to rest on in_use.
    MpState s;
    explicit SpawnScene(std::uint32_t scenario, std::uint32_t rule) {
        s = MatchStartBuilder{}.scenario(scenario).spawn_rule(rule).state();
    }
    SpawnScene& point(std::size_t i, Vec3 pos) {
        s.spawns[i].pos = pos;
        s.spawns[i].in_use = 1;
        return *this;
    }
    SpawnScene& slot(std::size_t k, Vec3 pos, std::uint32_t present = 1) {
        s.scores[k].present = present;
        s.scores[k].pos = pos;
        return *this;
    }
};

// A point's distance is that to the nearest counted slot. Rule 0 takes the candidate with the
// smallest one, rule 1 the largest and rule 2 draws. In the first rule 1 row, point 3 has a slot
// 10 m away and point 7 one 20 m away, so 7 wins. If nothing qualifies, the answer is the first
// point of the side's range, used or not.
TEST(MpStateChooseSpawn, FollowsTheRuleOverTheCandidates) {
    struct Row {
        const char* name;
        SpawnScene scene;
        std::uint16_t side;
        std::uint64_t slot;
        std::uint32_t expected;
        std::uint64_t draws;
    };
    const Row rows[] = {
        {"side 0, no point of 0..31 in use", SpawnScene(0x20000002, 0).point(40, {}), 0, 0, 0, 0},
        {"side 1, no candidate: the range's first", SpawnScene(0x20000002, 0).point(40, {}).slot(3, {}), 1, 0, 32, 0},
        {"side 2", SpawnScene(1, 2).point(5, {}), 2, 0, 0, 0},
        {"rule 1: the farther point",
         SpawnScene(1, 1).point(3, {0, 0, 0}).point(7, {30, 0, 0}).slot(2, {10, 0, 0}).slot(4, {50, 0, 0}), 0, 0, 7, 0},
        {"rule 0: a point 1 m away is no candidate",
         SpawnScene(1, 0).point(3, {0, 0, 0}).point(7, {20, 0, 0}).slot(2, {1, 0, 0}).slot(4, {25, 0, 0}), 0, 0, 7, 0},
        {"rule 0: ties go to the first", SpawnScene(1, 0).point(3, {0, 0, 5}).point(7, {0, 0, -5}).slot(2, {}), 0, 0, 3,
         0},
        {"rule 1: ties go to the first", SpawnScene(1, 1).point(3, {0, 0, 5}).point(7, {0, 0, -5}).slot(2, {}), 0, 0, 3,
         0},
        {"the slot itself is not counted", SpawnScene(1, 0).point(3, {0, 0, 0}).point(7, {20, 0, 0}).slot(2, {}), 0, 2,
         3, 0},
        {"a present word with a clear low byte is not counted",
         SpawnScene(1, 0).point(3, {0, 0, 0}).point(7, {20, 0, 0}).slot(2, {}, 0x100), 0, 0, 3, 0},
        {"rule 2: three candidates, one draw",
         SpawnScene(1, 2).point(3, {0, 0, 0}).point(7, {20, 0, 0}).point(9, {40, 0, 0}), 0, 0, 0xFFFF, 1},
        {"rule 2 without candidates: no draw", SpawnScene(1, 2).point(3, {0, 0, 0}).slot(2, {}), 0, 0, 0, 0},
        {"another rule: the fallback", SpawnScene(1, 3).point(3, {0, 0, 0}), 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rng rng = Rng::from_seed(17);
        const std::uint32_t got = row.scene.s.choose_spawn(row.side, row.slot, rng);
        EXPECT_EQ(rng.draws, row.draws);
        // 0xFFFF is no point number but this table's mark for a drawn result. The pick is repeated
        // from the same seed and then mapped through the candidates in point order.
        if (row.expected == 0xFFFF) {
            Rng again = Rng::from_seed(17);
            const std::uint32_t points[] = {3, 7, 9};
            EXPECT_EQ(got, points[mp::pick_among(again, 3)]);
        } else {
            EXPECT_EQ(got, row.expected);
        }
    }
}

// An independent scan: distances in double, candidates sorted by distance.
struct Scan {
    std::uint32_t first = 0;
    std::vector<std::pair<double, std::uint32_t>> candidates;  // in point order
};

// Repeats the choice of candidates without calling the code under test. The side decides the
// range, the slot being spawned is left out, and the caller applies the spawn rule to what comes
// back.
Scan scan_spawns(const MpState& s, std::uint16_t side, std::uint64_t slot) {
    const bool sided = s.setup.team_play != 0 || s.setup.scenario == 0x400;
    Scan out;
    out.first = !sided || side == 0 ? 0 : 32;
    const std::size_t end = sided && side == 0 ? 32 : 64;
    for (std::size_t i = out.first; i < end; ++i) {
        if (s.spawns[i].in_use == 0) continue;
        // Distances here are squared. A point with nobody counted keeps 9999, and so does one
        // whose nearest slot is about 100 m away or farther.
        double d = 9999.0;
        for (std::size_t k = 0; k < 16; ++k) {
            // Only the low byte of the present word counts, so 0x100 means absent here.
            if (k == slot || (s.scores[k].present & 0xFF) == 0) continue;
            const Vec3 a = s.spawns[i].pos, b = s.scores[k].pos;
            const double dx = double{a.x} - b.x, dy = double{a.y} - b.y, dz = double{a.z} - b.z;
            d = std::min(d, dx * dx + dy * dy + dz * dz);
        }
        // The limit is on the square as well: a slot has to be more than about 1.41 m away, and a
        // square of exactly 2 still rules the point out.
        if (d > 2.0) out.candidates.emplace_back(d, static_cast<std::uint32_t>(i));
    }
    return out;
}

TEST(MpStateChooseSpawn, AgreesWithABruteForceScan) {
    Rng layout = Rng::from_seed(2024);
    // Whole-metre positions: equal distances are exactly equal in both scans.
    const auto grid = [&layout](std::uint32_t n) { return static_cast<float>(layout.below_int(n)); };
    for (std::uint32_t round = 0; round < 300; ++round) {
        // The remainder that picks the scenario also picks the rule below: sided play runs with
        // rule 0, the target scenario with rule 1 and scenario 1 with rule 2.
        const std::uint32_t scenario = round % 3 == 0 ? 0x20000002 : round % 3 == 1 ? 0x400 : 1;
        MpState s = MatchStartBuilder{}.scenario(scenario).spawn_rule(round % 3).state();
        for (mp::SpawnPoint& p : s.spawns)
            if (layout.below_int(3) != 0) {
                p.in_use = 1;
                p.pos = {grid(12), grid(2), grid(12)};
            }
        for (mp::ScoreRecord& r : s.scores)
            if (layout.below_int(2) != 0) {
                r.present = 1;
                r.pos = {grid(12), grid(2), grid(12)};
            }
        const std::uint16_t side = static_cast<std::uint16_t>(layout.below_int(2));
        // A drawn value of 16 matches no record, so in such a round nobody is left out of the
        // distances.
        const std::uint64_t slot = layout.below_int(17);

        Scan scan = scan_spawns(s, side, slot);
        // Holds the generator as it should be afterwards. Only a rule 2 round with candidates
        // steps it; in the others the real one must come back untouched.
        Rng draws = Rng::from_seed(round);
        std::uint32_t expected = scan.first;
        if (!scan.candidates.empty()) {
            if (s.setup.spawn_rule == 2) {
                draws.step();
                const auto n = static_cast<std::uint32_t>(scan.candidates.size());
                expected = scan.candidates[((draws.b & 0xFFFFu) * n) >> 16].second;
            } else {
                // The sort has to be stable: equal distances then stay in point order, and the
                // front is the first of the nearest, as rule 0 wants.
                std::stable_sort(scan.candidates.begin(), scan.candidates.end(),
                                 [](const auto& x, const auto& y) { return x.first < y.first; });
                auto pick = scan.candidates.begin();
                if (s.setup.spawn_rule == 1) {  // the first of the farthest
                    // The last entry is the farthest but, among equals, the one with the highest
                    // point number. For squares 4, 9, 9 the walk goes back from the second 9 to
                    // the first.
                    pick = scan.candidates.end() - 1;
                    while (pick != scan.candidates.begin() && (pick - 1)->first == pick->first) --pick;
                }
                expected = pick->second;
            }
        }
        Rng rng = Rng::from_seed(round);
        EXPECT_EQ(s.choose_spawn(side, slot, rng), expected) << "round " << round;
        EXPECT_EQ(rng, draws) << "round " << round;
    }
}

// ---- bots at level load ----------------------------------------------------

// Points 10 m apart along x. The yaw of each point is a small bit pattern, so
// the point two places on names the aim kind of a bot.
test::Arena line_arena(std::size_t count, std::uint32_t first_kind_bits = 1) {
    // The yaws cycle through the bit patterns first_kind_bits to first_kind_bits + 4, which as
    // floats are tiny denormals. They survive only if the yaw is copied and not calculated with.
    test::Arena arena;
    for (std::size_t i = 0; i < count; ++i)
        arena.spawn({10.0f * static_cast<float>(i), 0.5f, 0.0f},
                    std::bit_cast<float>(static_cast<std::uint32_t>(first_kind_bits + i % 5)));
    return arena;
}

TEST(MpStateSetupSlots, BuiltInProfilesAndTheNearestPoints) {
    // Rule 0 draws nothing for the points: bot j takes point j.
    const test::Arena arena = line_arena(6);
    Rng rng = Rng::from_seed(100);
    const Rng start = rng;
    // Nobody stands anywhere for the first bot, so all points tie and it takes point 0. That point
    // is then occupied, and for the second bot point 1, 10 m off, is the nearest candidate, and so
    // on. This works only if a seated bot is entered in the scores before the next one chooses.
    const MpState s = arena.load(MatchStartBuilder{}.bots(3).build(), rng);
    ASSERT_EQ(s.bots.size(), 3u);
    const std::uint8_t characters[] = {6, 7, 8};
    const float healths[] = {150.0f, 100.0f, 100.0f};
    // Replays the match's generator from before the load. Rule 0 picks cost no draw, so the aim
    // ranges are the first thing drawn, bot by bot in list order.
    Rng aims = start;
    for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const mp::MpBot& b = s.bots[j];
        const std::size_t slot = 1 + j;
        EXPECT_EQ(b.slot, slot);
        EXPECT_EQ(b.list_position, j);
        EXPECT_EQ(b.character, characters[j]);
        EXPECT_EQ(s.setup.slots[slot].character, characters[j]);
        EXPECT_EQ(s.setup.slots[slot].team, 0u);
        EXPECT_EQ(b.health, healths[j]);
        EXPECT_EQ(b.position, s.spawns[j].pos);
        EXPECT_EQ(b.yaw, s.spawns[j].angles.y);
        EXPECT_EQ(s.scores[slot].present, 1u);
        EXPECT_EQ(s.scores[slot].pos, s.spawns[j].pos);
        // The kind is the yaw pattern of point j + 2: 3, 4, 5 here. The
        // ranges are drawn again from the match generator after all bots.
        const std::uint32_t kind = std::bit_cast<std::uint32_t>(s.spawns[j + 2].angles.y);
        EXPECT_EQ(kind, 3 + j);
        EXPECT_EQ(b.ranges, mp::bot_aim_params(aims, kind));
        EXPECT_EQ(b.ranges_copy, b.ranges);
    }
    // Equal generators show that the load drew the aim ranges and nothing else.
    EXPECT_EQ(rng, aims);
    EXPECT_EQ(rng.draws, 3u + 2u + 3u);  // kinds 3, 4 and 5
    EXPECT_EQ(s.scores[0].present, 0u);  // level load seats the humans itself
}

TEST(MpStateSetupSlots, RuleTwoDrawsOnePickPerBotBeforeTheAims) {
    for (std::uint32_t bots : {1u, 4u, 15u}) {
        SCOPED_TRACE(bots);
        const test::Arena arena = line_arena(40);
        Rng rng = Rng::from_seed(bots * 31);
        const Rng start = rng;
        const MpState s = arena.load(MatchStartBuilder{}.bots(bots).spawn_rule(2).build(), rng);
        ASSERT_EQ(s.bots.size(), bots);
        // Every bot found candidates: one pick each, then the aims in list order.
        Rng ledger = start;
        // All picks are made before the first aim range is drawn. Seating a bot and drawing its
        // ranges in one pass would use the same number of draws in a different order and fail
        // here.
        for (std::uint32_t j = 0; j < bots; ++j) ledger.step();
        for (const mp::MpBot& b : s.bots) {
            // Points lie 10 m apart, so x gives the point back: a bot at x = 120 stands on point
            // 12. With 40 points the look two places on reaches 41 at most, still inside the list
            // of 64.
            const auto point = static_cast<std::size_t>(b.position.x / 10.0f);
            ASSERT_EQ(s.spawns[point].pos, b.position);
            const std::uint32_t kind = std::bit_cast<std::uint32_t>(s.spawns[point + 2].angles.y);
            EXPECT_EQ(b.ranges, mp::bot_aim_params(ledger, kind));
        }
        EXPECT_EQ(rng, ledger);
    }
}

TEST(MpStateSetupSlots, APointNearTheEndGivesKindZero) {
    // Only point 62 is in use: the point two on lies past the 64.
    MpState s = MatchStartBuilder{}.bots(1).state();
    s.spawns[62] = {{5.0f, 1.0f, 5.0f}, 0, {0.0f, 0.25f, 0.0f}, 0, 1};
    // Point 63 gets the pattern for kind 4, so a lookup that stopped at the last point instead of
    // giving kind 0 would be noticed.
    s.spawns[63].angles.y = std::bit_cast<float>(4u);
    s.reset_clock();
    Rng rng = Rng::from_seed(4);
    Rng aims = rng;
    s.setup_slots(rng);
    ASSERT_EQ(s.bots.size(), 1u);
    EXPECT_EQ(s.bots[0].position, (Vec3{5.0f, 1.0f, 5.0f}));
    EXPECT_EQ(s.bots[0].ranges, mp::bot_aim_params(aims, 0));
    EXPECT_EQ(rng.draws, 3u);
}

TEST(MpStateSetupSlots, SidesComeFromTheTeamsOrFromTheProfile) {
    test::Arena arena;
    // Here the order of spawning matches the sides' ranges: points 0 to 31 lie below x = 128 and
    // side 1's points from 128 on, so a bot's x tells whose range it was given.
    for (std::size_t i = 0; i < 64; ++i) arena.spawn({static_cast<float>(i) * 4.0f, 0.5f, 0.0f}, 0.0f, i < 32 ? 0 : 1);
    // With teams, slot 2 plays for side 1 whatever its profile says.
    const mp::MatchStart teams = MatchStartBuilder{}
                                     .scenario(0x20000002)
                                     .bots(2)
                                     .team(2, 7)
                                     .profile(test::bot_profile(1, 20, 250))
                                     .profile(test::bot_profile(0, 21))
                                     .build();
    Rng rng = Rng::from_seed(8);
    const MpState t = arena.load(teams, rng);
    ASSERT_EQ(t.bots.size(), 2u);
    // The profile of slot 1 says side 1, but with teams the slot's own team word decides and it
    // stays on side 0. The team word 7 given to slot 2 comes out as side 1.
    EXPECT_EQ(t.setup.slots[1].team, 0u);
    EXPECT_EQ(t.setup.slots[2].team, 1u);
    EXPECT_LT(t.bots[0].position.x, 32.0f * 4.0f);
    EXPECT_GE(t.bots[1].position.x, 32.0f * 4.0f);
    EXPECT_EQ(t.bots[0].health, 250.0f);
    EXPECT_EQ(t.bots[1].character, 21);
    // Without teams the profile's byte 15 is the side; every point serves it.
    // The second bot has no profile of its own: built-in profile 1.
    const mp::MatchStart free_for_all = MatchStartBuilder{}.bots(2).profile(test::bot_profile(1, 20)).build();
    const MpState f = arena.load(free_for_all, rng);
    EXPECT_EQ(f.setup.slots[1].team, 1u);
    EXPECT_EQ(f.setup.slots[2].team, 0u);
    EXPECT_EQ(f.bots[1].character, 7);
}

TEST(MpStateSetupSlots, TheForcedWeaponGoesToEveryBot) {
    MpState s = MatchStartBuilder{}.bots(2).state();
    // Has to be set before setup_slots, which is where the bots get their weapon. No spawn point
    // is in use in this state; the bots are seated all the same, and only their weapon and clip
    // matter here.
    s.forced_weapon = mp::ForcedWeapon{33, 0};
    s.reset_clock();
    Rng rng = Rng::from_seed(2);
    s.setup_slots(rng);
    for (const mp::MpBot& b : s.bots) {
        EXPECT_EQ(b.weapon, 33);
        EXPECT_EQ(b.clip, 1);
    }
}

}  // namespace
}  // namespace gw
