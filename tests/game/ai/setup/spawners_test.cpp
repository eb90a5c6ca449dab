/*
 * Drives guard spawners one step at a time and checks what each step brings in, takes out or
 * leaves alone, then compares the sight test for spawn points with an independent model.
 * `SpawnerKit` holds the guards, channels, budget, random numbers and frame that a step works on,
 * and tests change these between steps to stage a situation. The count of random draws is checked
 * along with the results, because it tells a step that tried and failed from one that never tried.
 * Channels must be set before the spawner is built wherever its starting state depends on them.
 * The sight tests use a small level whose triangles are given both to the world and to the model.
 */
#include "game/ai/setup/spawners.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/world/world.hpp"
#include "support/game/ai/spawner_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::ai {
namespace {

using Params = std::vector<PlacementParam>;
using Kind = SpawnResult::Kind;
using test::SpawnerKit;

// Placement parameters 4 to 7 name these channels, in this order.
constexpr std::uint32_t START = 20, STOP = 21, DONE = 22, KILL = 23;

// Mode 2 for the kit's group, unless `extra` says otherwise (the first pair of a parameter counts).
Params with(Params extra) {
    // The caller's pairs stay in front so that they win: `with({{0, 3}})` holds mode 3 before the
    // default 2 and builds a mode 3 spawner.
    Params p = std::move(extra);
    p.insert(p.end(), {{0, 2}, {1, SpawnerKit::GROUP}});
    return p;
}

// The candidates that pass both the distance and the sight test where the kit places them. They
// are the only ones that may come in after a first wave that was free to appear anywhere.
std::set<std::uint64_t> hidden() { return {test::SPAWNER_KIT_HIDDEN.begin(), test::SPAWNER_KIT_HIDDEN.end()}; }

TEST(Spawner, ReadsItsPlacementWithTheDefaults) {
    struct Row {
        const char* name;
        Params extra;
        std::vector<std::uint32_t> set_at_build;
        std::uint64_t group_size;
        std::uint32_t waves;
        std::uint32_t distance_bits;
        bool active, initial;
    };
    // A group size above the eight candidates is cut to eight. The distance is stored as the bits
    // of a float, 0x41200000 being 10.0 and 0x41700000 being 15.0. A start channel leaves the
    // spawner inactive even if already set, but then its first wave may still appear anywhere;
    // channel 300 reads as not set.
    const Row rows[] = {
        {"defaults", {}, {}, 8, 32000, 0x41200000, true, true},
        {"group size 3", {{2, 3}}, {}, 3, 32000, 0x41200000, true, true},
        {"group size above the candidates", {{2, 9}}, {}, 8, 32000, 0x41200000, true, true},
        {"four waves", {{3, 4}}, {}, 8, 4, 0x41200000, true, true},
        {"distance as its bits", {{8, 0x41700000}}, {}, 8, 32000, 0x41700000, true, true},
        {"start channel not yet set", {{4, START}}, {}, 8, 32000, 0x41200000, false, false},
        {"start channel already set", {{4, START}}, {START}, 8, 32000, 0x41200000, false, true},
        {"stop channel already set", {{5, STOP}}, {STOP}, 8, 32000, 0x41200000, true, false},
        {"start channel past the channels", {{4, 300}}, {}, 8, 32000, 0x41200000, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpawnerKit kit;
        // Has to come before `build`, since the spawner decides at that moment whether its first
        // wave may appear anywhere.
        for (const std::uint32_t ch : row.set_at_build) kit.channels.values[ch] = 1;
        const Spawner s = kit.build(with(row.extra));
        EXPECT_EQ(s.group_size, row.group_size);
        EXPECT_EQ(s.waves, row.waves);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.min_distance), row.distance_bits);
        EXPECT_EQ(s.active, row.active);
        EXPECT_EQ(s.initial_wave, row.initial);
        EXPECT_FALSE(s.done);
    }

    SpawnerKit kit;
    const Spawner s = kit.build({{0, 3}, {1, 7}, {4, START}, {5, STOP}, {6, DONE}, {7, KILL}});
    EXPECT_EQ(s.placement, 40u);
    EXPECT_EQ(s.candidates, SpawnerKit::candidates());
    // One mark per candidate, all clear at the start.
    EXPECT_EQ(s.used, std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(s.mode, 3u);
    EXPECT_EQ(s.group_id, 7u);
    EXPECT_EQ(std::vector<std::uint32_t>({s.start_channel, s.stop_channel, s.done_channel, s.kill_channel}),
              std::vector<std::uint32_t>({START, STOP, DONE, KILL}));
}

TEST(Spawner, WithoutCandidatesIsDoneAndNeverSetsItsDoneChannel) {
    SpawnerKit kit;
    // The empty candidate list makes the spawner done as soon as it is built. It therefore never
    // goes through the finishing step that would set the channel, even though one wave and a done
    // channel are given.
    Spawner s = Spawner::from_placement(40, SpawnerKit::placement(with({{3, 1}, {6, DONE}})), {}, kit.channels);
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.group_size, 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(kit.step(s).kind, Kind::None);
    EXPECT_EQ(kit.channels.value(DONE), 0);
    EXPECT_EQ(kit.rng.draws, 0u);
}

// Spawns of one spawner until it has brought in `count` guards or `steps` ran out.
std::set<std::uint64_t> spawn_until(SpawnerKit& kit, Spawner& s, std::size_t count, int steps) {
    // A set, so that a guard brought in twice counts once. The result can be smaller than `count`
    // when the steps run out, which is why callers check its size or contents.
    std::set<std::uint64_t> seen;
    for (int i = 0; i < steps && seen.size() < count; ++i) {
        const SpawnResult r = kit.step(s);
        EXPECT_NE(r.kind, Kind::Remove);
        if (r.kind == Kind::Spawn) seen.insert(r.guard);
    }
    return seen;
}

TEST(Spawner, TheFirstWaveAppearsAnywhereUnlessAStartChannelWaitedForIt) {
    // Several seeds, so that the result does not hang on one order of candidates.
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        SpawnerKit at_once;
        at_once.rng = Rng::for_level(seed);
        Spawner a = at_once.build(with({}));
        EXPECT_EQ(spawn_until(at_once, a, 8, 200).size(), 8u);  // near and in sight too

        SpawnerKit later;
        later.rng = Rng::for_level(seed);
        Spawner b = later.build(with({{4, START}}));
        // The closed spawner draws nothing while it waits, so waiting does not shift the random
        // numbers used later.
        EXPECT_EQ(later.step(b).kind, Kind::None);  // waits for its channel
        EXPECT_EQ(later.rng.draws, 0u);
        later.channels.values[START] = 1;
        // The channel was clear at build, so even the first wave has to pass the distance and
        // sight tests. Eight guards are asked for over 200 steps, yet only the hidden candidates
        // may turn up.
        EXPECT_EQ(spawn_until(later, b, 8, 200), hidden());
        EXPECT_TRUE(b.active);
        // Once it has opened the spawner, the start channel is dropped.
        EXPECT_EQ(b.start_channel, 0u);
    }
}

TEST(Spawner, TopsUpWhileFewerThanNLiveAndStartsTheNextWaveAfterN) {
    SpawnerKit kit;
    Spawner s = kit.build(with({{2, 3}}));
    const std::set<std::uint64_t> first = spawn_until(kit, s, 3, 50);
    ASSERT_EQ(first.size(), 3u);
    // A copy, because the spawner changes its own list in the steps below.
    const std::vector<std::uint64_t> spawned = s.guards;
    EXPECT_EQ(std::set<std::uint64_t>(spawned.begin(), spawned.end()), first);
    EXPECT_EQ(s.spawned_this_wave, 3u);

    // Ending a wave takes a step of its own: this one only raises the wave number and clears the
    // count and the used marks. It also ends the freedom of the first wave to appear anywhere.
    EXPECT_EQ(kit.step(s).kind, Kind::None);  // the wave ends
    EXPECT_EQ(s.wave, 1u);
    EXPECT_EQ(s.spawned_this_wave, 0u);
    EXPECT_EQ(s.used, std::vector<std::uint8_t>(8, 0));
    EXPECT_FALSE(s.initial_wave);
    const std::uint64_t draws = kit.rng.draws;
    EXPECT_EQ(kit.step(s).kind, Kind::None);  // three live: nothing to do
    // The same count means that no candidate was even tried.
    EXPECT_EQ(kit.rng.draws, draws);

    // Zero health is enough for a guard to stop counting as living; its `dead` flag stays
    // untouched here.
    kit.guards[spawned[1]].health = 0.0f;
    const std::set<std::uint64_t> next = spawn_until(kit, s, 1, 50);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(hidden().contains(*next.begin()));
    // The dead guard has left the list, otherwise four would be in it.
    EXPECT_EQ(s.guards.size(), 3u);
}

TEST(Spawner, WholeWavesWaitUntilNoneOfItsGuardsLive) {
    SpawnerKit kit;
    // Mode 3 replaces guards by whole waves, where mode 2 of the test above fills each gap as it
    // opens.
    Spawner s = kit.build(with({{0, 3}, {2, 3}}));
    const std::set<std::uint64_t> first = spawn_until(kit, s, 3, 50);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(kit.step(s).kind, Kind::None);  // the wave ends
    ASSERT_EQ(s.wave, 1u);

    const std::uint64_t draws = kit.rng.draws;
    std::vector<std::uint64_t> alive(first.begin(), first.end());
    for (std::size_t dead = 0; dead < 2; ++dead) {
        // After each of the first two deaths someone is still alive, so the step must neither
        // spawn nor draw.
        kit.guards[alive[dead]].dead = 1;
        EXPECT_EQ(kit.step(s).kind, Kind::None);
    }
    EXPECT_EQ(kit.rng.draws, draws);
    EXPECT_FALSE(s.allowed);

    // The last guard goes by leaving play rather than by dying, which counts the same. The spawner
    // may now start its wave.
    kit.guards[alive[2]].in_play = 0;
    // Once allowed, the wave goes on while its first guards live.
    const std::set<std::uint64_t> second = spawn_until(kit, s, 3, 50);
    EXPECT_EQ(second.size(), 3u);
    EXPECT_EQ(s.guards.size(), 3u);
    // `includes` needs both ranges sorted, which sets are.
    EXPECT_TRUE(std::ranges::includes(hidden(), second));
}

TEST(Spawner, AStepWhoseAttemptsAllFailDrawsOncePerMissingGuard) {
    enum class Why { Near, Seen, NoBudget };
    struct Row {
        const char* name;
        Why why;
        std::uint64_t living;
    };
    const Row rows[] = {
        {"all too near", Why::Near, 0},
        {"all too near, two live", Why::Near, 2},
        {"all in sight", Why::Seen, 0},
        {"all in sight, two live", Why::Seen, 2},
        {"no budget for copies", Why::NoBudget, 0},
        {"no budget, two live", Why::NoBudget, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpawnerKit kit;
        Spawner s = kit.build(with({{2, 5}}));
        // A first wave would skip the distance and sight tests, and the attempts would not fail as
        // the rows need.
        s.initial_wave = false;
        for (std::uint64_t i = 0; i < row.living; ++i) {
            // The living guards are copies of guard 8 at the end of the list, so moving the eight
            // candidates below does not touch them.
            kit.guards.push_back(kit.guards[8]);
            s.guards.push_back(kit.guards.size() - 1);
        }
        for (std::size_t k = 0; k < 8; ++k) {
            objects::Drone& g = kit.guards[k];
            if (row.why == Why::Near) s.min_distance = 1000.0f;
            // Puts the candidates in a row in front of the view, from x -4 to 3 at depth 40, far
            // enough away that only sight rules them out.
            if (row.why == Why::Seen) g.pos = {static_cast<float>(k) - 4.0f, 0.0f, 40.0f};
            if (row.why == Why::NoBudget) {
                // Behind the view and at least 20 units off, so distance and sight both pass.
                // Being in play, each candidate would need a copy, and its skin has no units left.
                g.pos = {0.0f, 0.0f, -20.0f - static_cast<float>(k)};
                g.in_play = 1;
                kit.budget = {{SpawnerKit::SKIN, 0}};
            }
        }
        EXPECT_EQ(kit.step(s).kind, Kind::None);
        // A group of five draws five times with nobody alive and three times with two alive,
        // whatever makes the attempts fail.
        EXPECT_EQ(kit.rng.draws, 5 - row.living);
        // A failed attempt leaves the candidate unmarked, so it can be tried again in a later
        // step.
        EXPECT_EQ(s.used, std::vector<std::uint8_t>(8, 0));
        EXPECT_EQ(s.spawned_this_wave, 0u);
    }
}

TEST(Spawner, CandidatesAppearAtTheirTemplatesAndCopiesNeedTheBudget) {
    const Vec3 near{1.0f, 0.0f, -1.0f}, hidden_spot{0.0f, 0.0f, -30.0f};
    struct Row {
        const char* name;
        Vec3 own;
        std::optional<Vec3> template_at;
        bool in_play;
        std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> budget;
        bool spawns;
    };
    using Budget = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // The template's position decides, not the guard's own, as the first two rows show by swapping
    // them. Only a candidate already in play needs units, and only those of its own skin count. An
    // empty budget refuses the copy, while having no budget at all sets no limit.
    const Row rows[] = {
        {"near, its template hidden", near, hidden_spot, false, Budget{}, true},
        {"hidden, its template near", hidden_spot, near, false, Budget{}, false},
        {"out of play needs no budget", hidden_spot, std::nullopt, false, Budget{}, true},
        {"in play with units left", hidden_spot, std::nullopt, true, Budget{{SpawnerKit::SKIN, 2}}, true},
        {"in play with none left", hidden_spot, std::nullopt, true, Budget{{SpawnerKit::SKIN, 0}}, false},
        {"in play, another skin's units", hidden_spot, std::nullopt, true, Budget{{SpawnerKit::SKIN + 1, 3}}, false},
        {"in play, an empty budget", hidden_spot, std::nullopt, true, Budget{}, false},
        {"in play without a budget", hidden_spot, std::nullopt, true, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpawnerKit kit;
        kit.guards[3].pos = row.own;
        kit.guards[3].in_play = row.in_play ? 1 : 0;
        if (row.template_at) {
            // The template differs from the guard in position only, so nothing else can explain
            // the result.
            kit.templates[3] = kit.guards[3];
            kit.templates[3].pos = *row.template_at;
        }
        kit.with_budget = row.budget.has_value();
        if (row.budget) kit.budget = *row.budget;
        // With guard 3 as the only candidate, a single step is certain to try it.
        Spawner s = Spawner::from_placement(40, SpawnerKit::placement(with({})), {3}, kit.channels);
        s.initial_wave = false;
        const SpawnResult r = kit.step(s);
        EXPECT_EQ(r.kind, row.spawns ? Kind::Spawn : Kind::None);
        // The spawner notes the candidate's own number, also when that guard was already in play.
        EXPECT_EQ(s.guards, row.spawns ? std::vector<std::uint64_t>{3} : std::vector<std::uint64_t>{});
    }
}

TEST(Spawner, TheStopChannelWinsAndKillOnlyKeepsItFromFinishing) {
    struct Row {
        const char* name;
        bool stop, kill;
        Kind kind;
        bool done;
    };
    // Stop alone finishes the spawner and leaves its guards in place. Kill alone takes them out.
    // With both set, stop prevents the removal and kill prevents the finish, so the spawner is
    // inactive but never done.
    const Row rows[] = {
        {"stop", true, false, Kind::None, true},
        {"kill", false, true, Kind::Remove, true},
        {"stop and kill", true, true, Kind::None, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpawnerKit kit;
        Spawner s = kit.build(with({{5, STOP}, {7, KILL}}));
        for (const std::uint64_t g : {3u, 4u}) {
            kit.guards[g].in_play = 1;
            s.guards.push_back(g);
        }
        kit.channels.values[STOP] = row.stop ? 1 : 0;
        kit.channels.values[KILL] = row.kill ? 1 : 0;
        // Up to three steps, so that the case with both channels shows it stays unfinished rather
        // than finishing late.
        for (int i = 0; i < 3 && !s.done; ++i) {
            const SpawnResult r = kit.step(s);
            EXPECT_EQ(r.kind, row.kind);
            EXPECT_FALSE(s.active);
        }
        EXPECT_EQ(s.done, row.done);
        EXPECT_EQ(s.kill, row.kill);
        EXPECT_EQ(kit.rng.draws, 0u);
        EXPECT_EQ(kit.guards[3].in_play, row.kind == Kind::Remove ? 0 : 1);
    }
}

TEST(Spawner, TakeOutSparesGuardsInSightOnlyOnItsLevels) {
    struct Row {
        std::uint32_t level;
        bool spares;
    };
    // The levels that spare guards in sight are not one range: 0x07000014 and 0x07000015 lie
    // between two of them and do not.
    const Row rows[] = {{0x07000011, true}, {0x07000012, true},  {0x07000013, true},  {0x07000016, true},
                        {0x0700004A, true}, {0x07000001, false}, {0x07000014, false}, {0x07000015, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        SpawnerKit kit;
        kit.level_id = row.level;
        Spawner s = kit.build(with({{7, KILL}}));
        for (const std::uint64_t g : {0u, 1u, 2u, 3u}) {
            kit.guards[g].in_play = 1;
            s.guards.push_back(g);
        }
        kit.guards[3].dead = 1;  // neither taken nor counted
        // Guard 0 is in sight and 1 and 2 are not. Guard 3 is marked as drawn too, but it is dead
        // and so must not hold the spawner back.
        kit.drawn = {1, 0, 0, 1};
        kit.channels.values[KILL] = 1;
        SpawnResult r = kit.step(s);
        EXPECT_EQ(r.kind, Kind::Remove);
        if (row.spares) {
            EXPECT_EQ(r.removed, (std::vector<std::uint64_t>{1, 2}));
            EXPECT_EQ(s.guards, (std::vector<std::uint64_t>{0, 3}));
            // Guard 0 was spared, so the spawner stays active and tries again in the next step.
            EXPECT_FALSE(s.done);
            EXPECT_TRUE(s.active);
            kit.drawn = {};  // out of sight now
            r = kit.step(s);
            EXPECT_EQ(r.removed, (std::vector<std::uint64_t>{0}));
        } else {
            EXPECT_EQ(r.removed, (std::vector<std::uint64_t>{0, 1, 2}));
        }
        // The dead guard stays in the list, and the spawner is done all the same.
        EXPECT_EQ(s.guards, (std::vector<std::uint64_t>{3}));
        EXPECT_TRUE(s.done);
        EXPECT_FALSE(s.active);
    }
}

TEST(Spawner, AGuardPastTheListOrTheSnapshotIsOutOfPlayAndNotDrawn) {
    SpawnerKit kit;
    kit.level_id = 0x07000011;
    kit.guards.push_back(kit.guards[8]);  // guard 9: a copy appended after the pass began
    // Nine entries cover guards 0 to 8, all in sight. Guard 9 has none and so counts as out of
    // sight, although it copies a guard that does.
    kit.drawn = std::vector<std::uint8_t>(9, 1);
    Spawner s = kit.build(with({{7, KILL}}));
    kit.guards[0].in_play = 1;
    // Guard 20 lies past the ten guards of the list; it must be passed over without being read.
    s.guards = {0, 9, 20};
    kit.channels.values[KILL] = 1;
    const SpawnResult r = kit.step(s);
    EXPECT_EQ(r.removed, std::vector<std::uint64_t>{9});  // 0 is spared, 20 is not in play
    EXPECT_EQ(s.guards, (std::vector<std::uint64_t>{0, 20}));

    SpawnerKit spawning;
    Spawner t = spawning.build(with({{2, 1}}));
    t.guards = {20};
    spawning.step(t);
    // When spawning, the spawner drops the number that fits no guard, whereas the removal above
    // keeps it in the list.
    EXPECT_EQ(std::ranges::count(t.guards, 20u), 0);
}

TEST(Spawner, WholeWaveSpawnersOfTwoLevelsCallOutForTheNextWave) {
    struct Row {
        const char* name;
        std::uint32_t level, mode, wave;
        bool one_lives;
        bool cue;
        std::uint64_t draws;  // besides the cue's
    };
    // The call needs level C or D, mode 3, a wave after the first and no living guard; each later
    // row breaks one of these. Two draws are the two failed attempts of a group of two, and a
    // living guard in mode 3 stops even those.
    const Row rows[] = {
        {"level C", 0x0700000C, 3, 1, false, true, 2},        {"level D", 0x0700000D, 3, 1, false, true, 2},
        {"first wave", 0x0700000C, 3, 0, false, false, 2},    {"keeps topping up", 0x0700000C, 2, 1, false, false, 2},
        {"another level", 0x0700000E, 3, 1, false, false, 2}, {"one still lives", 0x0700000C, 3, 1, true, false, 0},
    };
    std::set<std::uint32_t> lines;
    for (const Row& row : rows) {
        for (std::uint32_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(row.name) + " seed " + std::to_string(seed));
            SpawnerKit kit;
            kit.rng = Rng::for_level(seed);
            kit.level_id = row.level;
            Spawner s = kit.build(with({{0, row.mode}, {2, 2}}));
            s.initial_wave = false;
            s.wave = row.wave;
            // Failing attempts keep the number of draws fixed, so the extra one for the call can
            // be counted.
            s.min_distance = 1000.0f;  // every attempt fails
            if (row.one_lives) {
                kit.guards[0].in_play = 1;
                s.guards = {0};
            }
            // The coin is thrown on a copy taken before the step, so the spawner's own numbers are
            // not used up. The prediction holds only because the call draws before any candidate
            // is tried.
            Rng coin = kit.rng;
            const std::uint32_t expected = coin.coin() == 0 ? 0xD6 : 0xD7;
            const std::uint64_t before = kit.rng.draws;
            kit.step(s);
            EXPECT_EQ(s.speech_flag, row.cue ? 1 : 0);
            if (row.cue) {
                EXPECT_EQ(s.speech_line, expected);
                lines.insert(s.speech_line);
            }
            EXPECT_EQ(kit.rng.draws - before, row.draws + (row.cue ? 1 : 0));
        }
    }
    // Over the six seeds both lines have to come up, so a spawner that always picked the same one
    // would fail here.
    EXPECT_EQ(lines, (std::set<std::uint32_t>{0xD6, 0xD7}));
}

TEST(Spawner, AfterItsLastWaveFinishesByItsChannels) {
    struct Row {
        const char* name;
        Params extra;
        bool waits;  // while its guard lives
    };
    // Naming a done or a kill channel makes the spawner wait for its last guard, even though the
    // kill channel is never set here. With neither, it finishes while the guard still lives.
    const Row rows[] = {
        {"done channel", {{6, DONE}}, true},
        {"kill channel", {{7, KILL}}, true},
        {"neither", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpawnerKit kit;
        Params extra = row.extra;
        extra.push_back({3, 1});
        Spawner s = kit.build(with(extra));
        // One wave is allowed and wave 1 means that it has been spent, so no step may spawn or
        // draw again.
        s.wave = 1;
        kit.guards[3].in_play = 1;
        s.guards = {3};
        EXPECT_EQ(kit.step(s).kind, Kind::None);
        EXPECT_EQ(s.done, !row.waits);
        kit.guards[3].health = -1.0f;
        kit.frame = 777;
        EXPECT_EQ(kit.step(s).kind, Kind::None);
        EXPECT_TRUE(s.done);
        EXPECT_FALSE(s.active);
        // The name is turned into a string because comparing two `const char*` values would
        // compare addresses.
        EXPECT_EQ(kit.channels.value(DONE), row.name == std::string("done channel") ? 1 : 0);
        EXPECT_EQ(kit.rng.draws, 0u);
    }
    SpawnerKit kit;
    Spawner s = kit.build(with({{3, 1}, {6, DONE}}));
    s.wave = 1;
    kit.frame = 777;
    kit.step(s);
    // With no guard to wait for, a single step finishes, and the channel records the frame in
    // which it was set.
    EXPECT_EQ(kit.channels.set_frames[DONE], 777u);
}

// ---------------------------------------------------------------------------
// Sight against a plain double-precision model of the view and of the lines.

struct SightLevel {
    // Kept beside the world so that the model can test the very same triangles without going
    // through the world's own search.
    test::Triangles triangles;
    std::unique_ptr<world::World> world;
};

// A floor, a wall across the view and a pillar.
SightLevel sight_level() {
    SightLevel l;
    l.triangles = test::floor_grid({-24, 0, -24}, 12, 12, 4);
    test::append(l.triangles, test::thin_wall({-6, 0, 10}, 12, 3, 0));
    test::append(l.triangles, test::box({4, 0, 4}, {5, 6, 5}, test::Facing::Outside));
    test::LevelFixture f;
    f.add_part(1, "main");
    const EntityRef o = f.add_object(0, {"sight", 1, 0, l.triangles});
    f.add_placed(0, o, 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    // If the build fails, the pointer stays null and the test stops at its first assertion.
    if (built) l.world = std::move(*built);
    return l;
}

using D3 = std::array<double, 3>;
// Widened to double before any arithmetic, so the model does not share the float rounding of the
// code it checks.
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
D3 sub(D3 a, D3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(D3 a, D3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 cross(D3 a, D3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// Whether a front face meets the segment, over every triangle.
bool line_blocked(const test::Triangles& triangles, D3 from, D3 to) {
    // Meets the segment with the plane of each triangle, then checks whether the meeting point
    // lies inside that triangle. Every triangle is tried, which is slow but leaves no search
    // structure that could be wrong.
    const D3 dir = sub(to, from);
    for (const test::KitTriangle& t : triangles) {
        const D3 a = d3(t.corners[0]), e1 = sub(d3(t.corners[1]), a), e2 = sub(d3(t.corners[2]), a);
        const D3 n = cross(e1, e2);
        const double facing = dot(n, dir);
        // Only faces turned against the line block it. A triangle without area has a zero normal
        // and is skipped here too, which keeps the division below from dividing by zero.
        if (!(facing < 0.0)) continue;
        // The position along the segment, 0 at `from` and 1 at `to`; faces beyond either end do
        // not block.
        const double tt = dot(n, sub(a, from)) / facing;
        if (tt < 0.0 || tt > 1.0) continue;
        const D3 p{from[0] + dir[0] * tt - a[0], from[1] + dir[1] * tt - a[1], from[2] + dir[2] * tt - a[2]};
        const double nn = dot(n, n);
        // The shares of the two edges in the point. Inside means both are at least 0 and their sum
        // at most 1, so a hit exactly on an edge counts.
        const double u = dot(cross(p, e2), n) / nn, v = dot(cross(e1, p), n) / nn;
        if (u >= 0.0 && v >= 0.0 && u + v <= 1.0) return true;
    }
    return false;
}

// `margin` and `reach` do not affect the answer; the test uses them to judge whether a
// disagreement is close enough to the edge of the view to be allowed.
struct Reference {
    bool seen = false;
    double margin = 0.0;  // the smallest distance of the point's plane tests from their limit
    double reach = 0.0;   // the point's distance from the eye
};

Reference reference_seen(const test::Triangles& triangles, const SpawnView& view, Vec3 point) {
    const D3 look = d3(view.look);
    // The look may have any length other than zero; one of the views below has length 3.
    const double l = std::sqrt(dot(look, look));
    const D3 d{look[0] / l, look[1] / l, look[2] / l};
    const double yaw = std::atan2(d[0], d[2]);
    const double s = std::sin(yaw), c = std::cos(yaw);
    // The view's right and up axes, with the right axis kept level. A look of (0, 0, 1) gives (1,
    // 0, 0) and (0, 1, 0).
    const D3 r{c, 0.0, -s}, u{-s * d[1], s * d[0] + c * d[2], -c * d[1]};
    const D3 v = sub(d3(point), d3(view.eye));
    Reference out;
    out.reach = std::sqrt(dot(v, v));
    out.margin = 1e300;
    bool inside = true;
    // Four planes through the sine and cosine of half the view's angle: 30 degrees up and down,
    // about 37.6 degrees to each side. There is no near or far plane.
    for (const auto& [a, b, axis] : {std::tuple{0.5, 0.86602545, u}, std::tuple{0.5, -0.86602545, u},
                                     std::tuple{0.6099943, 0.79240584, r}, std::tuple{0.6099943, -0.79240584, r}}) {
        const D3 n{a * d[0] + b * axis[0], a * d[1] + b * axis[1], a * d[2] + b * axis[2]};
        // The 2.0 moves each plane outward by two units, so points slightly outside or just behind
        // the eye still count as in view.
        const double value = dot(n, v) + 2.0;
        inside = inside && value >= 0.0;
        out.margin = std::min(out.margin, std::fabs(value));
    }
    if (!inside) return out;
    const D3 e = d3(view.eye), p = d3(point);
    const double len = std::sqrt(dot(v, v));
    // Half a unit sideways, at right angles to the line of sight as seen from above. A point at
    // the eye itself has no direction and gets no offset, which avoids dividing by zero.
    const D3 w = len > 0.000001 ? D3{0.5 * -v[2] / len, 0.0, 0.5 * v[0] / len} : D3{0.0, 0.0, 0.0};
    const D3 ends[4] = {
        p, {p[0] + w[0], p[1], p[2] + w[2]}, {p[0] - w[0], p[1], p[2] - w[2]}, {p[0], p[1] - 0.8, p[2]}};
    const bool any_clear = std::ranges::any_of(ends, [&](const D3& end) { return !line_blocked(triangles, e, end); });
    // The line to the point itself must be clear; a clear line beside it is not enough.
    out.seen = any_clear && !line_blocked(triangles, e, p);
    return out;
}

TEST(SpawnPointSeen, AgreesWithAPlainModelAwayFromTheViewsEdges) {
    const SightLevel level = sight_level();
    ASSERT_NE(level.world, nullptr);
    // Three of the four looks are not of unit length, so the code under test has to normalise them
    // as well.
    const std::vector<SpawnView> views{
        {{0, 0, 0}, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0, 0, 0}, {1.0f, 1.6f, -2.0f}, {0.6f, -0.2f, 0.7f}},
        {{0, 0, 0}, {-3.0f, 2.5f, 6.0f}, {-1.0f, 0.3f, -0.4f}},
        {{0, 0, 0}, {2.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -3.0f}},
    };
    // A fixed seed gives the same 10000 points in each run, so a failure can be repeated.
    Rng rng = Rng::for_level(0x5EE);
    // The guards' quick arctangent is up to about 0.004 rad off, which turns
    // the planes by as much: answers may differ within that band.
    int points = 0, seen = 0, disagreements = 0;
    for (int i = 0; i < 10000; ++i) {
        const SpawnView& view = views[static_cast<std::size_t>(i) % views.size()];
        const Vec3 p{rng.range(44.0f, 22.0f), rng.range(5.0f, -0.05f), rng.range(44.0f, 22.0f)};
        const Reference want = reference_seen(level.triangles, view, p);
        const bool got = spawn_point_seen(view, level.world.get(), p);
        ++points;
        seen += got ? 1 : 0;
        if (got != want.seen) {
            ++disagreements;
            // The allowed band grows with distance because an angle error does. At 20 units, 0.004
            // rad shifts a point by 0.08, and the limit there is 0.101.
            EXPECT_LT(want.margin, 0.005 * want.reach + 1e-3) << "point " << p.x << ", " << p.y << ", " << p.z;
        }
    }
    EXPECT_EQ(points, 10000);
    // At most one point in a hundred may differ, even when all of them lie inside the band.
    EXPECT_LE(disagreements, 100);
    // Both answers come up often enough to mean something.
    EXPECT_GT(seen, 1000);
    EXPECT_LT(seen, 9000);
}

TEST(SpawnPointSeen, WithoutAWorldOnlyTheViewDecides) {
    const SpawnView view{{0, 0, 0}, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    EXPECT_TRUE(spawn_point_seen(view, nullptr, {0.0f, 0.0f, 30.0f}));
    // The point is 1.5 units straight behind the eye: the planes give 0.5 × -1.5 + 2 = 1.25 and
    // about 1.08, both above zero.
    EXPECT_TRUE(spawn_point_seen(view, nullptr, {0.0f, 1.6f, -1.5f}));  // within the 2 units of slack
    EXPECT_FALSE(spawn_point_seen(view, nullptr, {0.0f, 0.0f, -30.0f}));
    // Too far to the side: about 0.61 × 10 - 0.79 × 30 + 2 is -15.7, well outside that plane.
    EXPECT_FALSE(spawn_point_seen(view, nullptr, {30.0f, 0.0f, 10.0f}));
}

}  // namespace
}  // namespace gw::ai
