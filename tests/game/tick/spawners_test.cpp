/*
 * Runs the spawner step of the tick and checks what it does with a guard that comes in or goes
 * out: the guard's fields, the roster, the clone budget, the channels and the speech requests.
 * Most tests put a scripted answer in place of the set-up logic, so a test names the guard and the
 * step does the rest. Random draws are counted as well, since one draw more or less would shift
 * every later value of the same generator. The last test uses no script: it builds a spawner from
 * a parsed level and lets the game's own set-up run it.
 */
#include "game/tick/spawners.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"
#include "game/ai/setup/game_setup.hpp"
#include "game/objects/level_objects.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_params.hpp"
#include "support/game/ai/spawner_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/level/kitchen_sink.hpp"

namespace gw::ai {
namespace {

using Params = std::vector<PlacementParam>;

using test::defined_group_params;
using test::group_params;

// A spawner logic that answers what the test set.
class ScriptedSetup : public GuardSetup {
public:
    // Returned on every call until a test changes it, so stepping twice repeats the same spawn or
    // removal.
    SpawnResult next;
    // Tells a step that stopped early from one that asked the logic and got nothing to do.
    int calls = 0;
    SpawnResult spawner_tick(Spawner&, const SpawnerContext&) override {
        ++calls;
        return next;
    }
};

// Two guards out of play, one default spawner and frame 50. The refs hold the address of the setup
// member, so a fixture must stay where it was made and not be copied.
struct SpawnFixture {
    Drones d;
    ScriptedSetup setup;
    TickRefs refs;
    PlayerView view;
    SpawnFixture() {
        d.guards = test::guard_line(2);
        // A guard out of play is taken in its own slot; one already in play would make the step
        // append a clone.
        for (auto& g : d.guards) g.in_play = 0;
        d.tail.spawners.resize(1);
        d.frame = 50;
        refs.setup = &setup;
        refs.level_id = 0x7000001;
    }
    void step() { spawner_step(d, TickArgs{refs, view, nullptr}, 0); }
    // The index goes on unchecked, so a test can also name a guard that does not exist.
    void spawn(std::uint64_t g) {
        setup.next = {SpawnResult::Kind::Spawn, g, {}};
        step();
    }
};

TEST(Spawners, DoNothingWithoutTheAiOrWhileHeld) {
    using Gate = std::pair<std::uint8_t, std::uint8_t>;
    // Pairs of ai_active and spawn_hold. The value 2 is refused just as 0 is, so a test for
    // non-zero would not be enough; the last pair has the AI on and only the hold in the way.
    for (const auto& [ai, hold] : {Gate{0, 0}, Gate{2, 0}, Gate{1, 1}}) {
        SpawnFixture f;
        f.d.ai_active = ai;
        f.d.spawn_hold = hold;
        const std::vector<SpeechLine> lines{{500, 0, 0}};
        f.refs.speech_lines = &lines;
        // A raised speech flag and a guard to spawn are both waiting, and neither may leave a
        // trace.
        f.d.tail.spawners[0].speech_flag = 1;
        f.spawn(0);
        EXPECT_EQ(f.setup.calls, 0);
        EXPECT_EQ(f.d.rng.draws, 0u);
        EXPECT_EQ(f.d.guards[0].in_play, 0);
        EXPECT_TRUE(f.d.sound_events.requests.empty());
    }
}

TEST(Spawners, AFirstSpawnKeepsTheGuardAsItsTemplateAndALaterOneAppendsAClone) {
    SpawnFixture f;
    // Set before the first spawn, so that the template stored there carries these values.
    f.d.guards[1].character_id = 0x05000007;
    f.d.guards[1].self_index = 1;
    f.d.guards[1].health = 33.0f;
    // Each pair is a character id and what is left for it. Only the row of guard 1's character may
    // fall; the other has to stay at 4.
    f.d.spawn_quota = std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x05000007, 1}, {0x05000008, 4}};
    f.spawn(1);
    ASSERT_EQ(f.d.guards.size(), 2u);
    EXPECT_EQ(f.d.spawn_templates.at(1).in_play, 0);  // as it was before the spawn
    EXPECT_EQ(f.d.guards[1].in_play, 1);
    EXPECT_EQ(f.d.guards[1].spawn_order, 1u);
    EXPECT_EQ(f.d.guards[1].spawn_tick, 50u);
    EXPECT_EQ(f.d.spawned_guards, std::vector<std::uint64_t>{1});
    // The living guard drops to 5 while its template keeps 33, so the health of the clone shows
    // which of the two was copied.
    f.d.guards[1].health = 5.0f;

    f.spawn(1);  // guard 1 is in play: a clone of the template joins as guard 2
    ASSERT_EQ(f.d.guards.size(), 3u);
    const Drone& n = f.d.guards[2];
    // The clone takes its identity from the slot it is appended to. A plain copy would keep
    // self_index 1 and point back at guard 1.
    EXPECT_EQ(n.id, 2u);
    EXPECT_EQ(n.index_word, 2u);
    EXPECT_EQ(n.self_index, std::optional<std::uint64_t>{2});
    EXPECT_EQ(n.health, 33.0f);
    EXPECT_EQ(n.spawn_order, 2u);
    EXPECT_EQ(f.d.new_guards, std::vector<std::uint64_t>{2});
    // The scripted logic never writes to the spawner, so the step itself recorded the clone here.
    // Guard 1, taken in its own slot, was not added.
    EXPECT_EQ(f.d.tail.spawners[0].guards, std::vector<std::uint64_t>{2});
    EXPECT_EQ((*f.d.spawn_quota)[0].second, 0u);
    EXPECT_EQ((*f.d.spawn_quota)[1].second, 4u);
    // The budget is already 0, yet guard 3 is still made: the step lowers the count but does not
    // refuse the spawn. The count is unsigned and would wrap to a huge number if it went lower.
    f.spawn(1);
    EXPECT_EQ((*f.d.spawn_quota)[0].second, 0u);  // not below 0
    EXPECT_EQ(f.d.spawned_guards, (std::vector<std::uint64_t>{1, 2, 3}));

    // Out of play again: the template is copied over it and it leaves the roster before rejoining.
    f.setup.next = {SpawnResult::Kind::Remove, 0, {1, 1}};
    // Guard 1 is listed twice. The first entry takes it out of play and the repeat changes nothing
    // more.
    f.step();
    EXPECT_EQ(f.d.guards[1].in_play, 0);
    EXPECT_EQ(f.d.spawned_guards, (std::vector<std::uint64_t>{2, 3}));
    f.spawn(1);
    // The slot is reused, so the count stays at 4, and health 5 goes back to the template's 33.
    // The roster is in order of joining, not of index, which puts guard 1 last.
    EXPECT_EQ(f.d.guards.size(), 4u);
    EXPECT_EQ(f.d.guards[1].health, 33.0f);
    EXPECT_EQ(f.d.spawned_guards, (std::vector<std::uint64_t>{2, 3, 1}));
}

TEST(Spawners, DrawByPerception) {
    struct Row {
        const char* name;
        std::optional<Params> params;
        std::uint64_t draws;
        float far;  // NaN: drawn
    };
    // Stands for a range that depends on the generator. NaN equals nothing, itself included, so
    // the loop has to ask isnan instead of comparing.
    const float drawn = std::numeric_limits<float>::quiet_NaN();
    // The last row gives parameter 14 twice. Four draws, where the value 4 alone takes three, show
    // that the first one counts.
    const Row rows[] = {
        {"no parameters: the idle phase only", std::nullopt, 1, 0.0f},
        {"no perception parameter", Params{{3, 1}}, 4, drawn},
        {"perception 3 draws its far range from 6", Params{{14, 3}}, 4, drawn},
        {"perception 4: far 1000 without a draw", Params{{14, 4}}, 3, 1000.0f},
        {"perception 1", Params{{14, 1}, {14, 4}}, 4, drawn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpawnFixture f;
        f.d.guards[0].placement_params = row.params;
        f.spawn(0);
        const Drone& g = f.d.guards[0];
        EXPECT_EQ(f.d.rng.draws, row.draws);
        if (!std::isnan(row.far)) {
            EXPECT_EQ(g.far_range, row.far);
        }
        if (row.params) {
            // Compared as bits: the angle must be exactly this float, with no tolerance.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(g.view_half_angle), std::bit_cast<std::uint32_t>(1.5707964f));
            EXPECT_EQ(g.class_params, (std::array<std::uint8_t, 4>{5, 0, 0, 0}));
            EXPECT_EQ(g.health, 10.0f);
        }
    }
    // Perception 3: far = 100 + below(6), near = 25 + below(6).
    SpawnFixture f;
    f.d.guards[0].placement_params = Params{{14, 3}};
    f.spawn(0);
    // Only bounds are checked, as the value depends on the generator: below(6) stays under 6, so
    // the sum lies from 100 up to, but not including, 106.
    EXPECT_GE(f.d.guards[0].far_range, 100.0f);
    EXPECT_LT(f.d.guards[0].far_range, 106.0f);
    EXPECT_EQ(f.d.guards[0].sight_range, 40.0f);
}

TEST(Spawners, TheClassRowGivesHealthAndVariant24ReadsTheRawWeaponFloatTimesTheDifficulty) {
    WeaponTable weapons;
    weapons.weapons.resize(52);
    const float raw = 20.0f;
    // The weapon row is raw bytes, so the float is copied in at byte 12. The table needs 52 rows
    // for index 51 to exist.
    std::memcpy(weapons.weapons[51].data() + 12, &raw, 4);
    struct Row {
        std::uint32_t difficulty;
        std::uint32_t character;
        float health;
    };
    // The same raw 20 gives 20 at difficulty 1 and 40 at difficulty 3, so the factor is not the
    // difficulty number itself. The character of the third row gets three times as much again,
    // 120.
    for (const Row& row : {Row{1, 0x05000001, 20.0f}, Row{3, 0x05000001, 40.0f}, Row{3, 0x050000BA, 120.0f}}) {
        SCOPED_TRACE(row.difficulty);
        SpawnFixture f;
        f.refs.weapons = &weapons;
        f.refs.difficulty = row.difficulty;
        // Empty is not the same as absent: a guard with std::nullopt here takes only the
        // idle-phase draw.
        f.d.guards[0].placement_params = Params{};
        f.d.guards[0].variant = 24;
        f.d.guards[0].character_id = row.character;
        f.spawn(0);
        EXPECT_EQ(f.d.guards[0].health, row.health);
        EXPECT_EQ(f.d.guards[0].max_health, row.health);
    }
    SpawnFixture f;
    // Places 0, 1, 5 and 6 of the row become the class parameters 1, 2, 3, 4, and place 2 becomes
    // the health of 70.
    f.d.tail.guard_classes.slots[3].groups[1] = {1, 2, 70, 0, 0, 3, 4, 0};
    f.d.guards[0].placement_params = group_params(3);
    f.d.guards[1].placement_params = group_params(17);  // no group 17: group 0, left unused
    f.d.guards[1].drone_type = 13;
    f.spawn(0);
    f.spawn(1);
    EXPECT_EQ(f.d.guards[0].class_params, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(f.d.guards[0].health, 70.0f);
    // What an unused group falls back to depends on the guard: type 13 gets zeros and 100, where
    // the guards of the perception test got 5, 0, 0, 0 and 10.
    EXPECT_EQ(f.d.guards[1].class_params, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(f.d.guards[1].health, 100.0f);
    EXPECT_EQ(f.d.statistics.guards_in_level, 2u);
}

TEST(Spawners, AGuardThatDefinesItsOwnGroupReadsItWithoutChangingTheLevelsGroups) {
    SpawnFixture f;
    // The level's own row differs from the guard's definition in every value that is checked, so
    // reading the wrong one would show as 70 instead of 200.
    f.d.tail.guard_classes.slots[4].groups[1] = {1, 2, 70, 0, 0, 3, 4, 0};
    const PlacementSlots before = f.d.tail.guard_classes;
    f.d.guards[0].placement_params = defined_group_params(4, 9, 5, 200, 7, 6);
    f.spawn(0);
    EXPECT_EQ(f.d.guards[0].class_params, (std::array<std::uint8_t, 4>{9, 5, 7, 6}));
    EXPECT_EQ(f.d.guards[0].health, 200.0f);
    EXPECT_EQ(f.d.tail.guard_classes, before);
    // A definition of health 0 gives the defaults, as an unused group does.
    f.d.guards[1].placement_params = defined_group_params(4, 9, 5, 0, 7, 6);
    f.spawn(1);
    EXPECT_EQ(f.d.guards[1].class_params, (std::array<std::uint8_t, 4>{5, 0, 0, 0}));
    EXPECT_EQ(f.d.guards[1].health, 10.0f);
}

TEST(Spawners, ResultsOutsideTheGuardVectorAreSkipped) {
    SpawnFixture f;
    // With two guards, index 7 is dropped before a clone is made or a number drawn.
    f.spawn(7);
    EXPECT_EQ(f.d.guards.size(), 2u);
    EXPECT_EQ(f.d.rng.draws, 0u);
    // The bad index comes first, so guard 0 leaves play only if the loop skips it and goes on.
    f.setup.next = {SpawnResult::Kind::Remove, 0, {7, 0}};
    f.d.guards[0].in_play = 1;
    f.step();
    EXPECT_EQ(f.d.guards[0].in_play, 0);
}

TEST(Spawners, ReleaseOnLevel16SetsTheReleaseChannelOrTheMissionEvent) {
    SpawnFixture f;
    f.refs.level_id = RELEASE_LEVEL;
    f.d.guards[0].release_code = 99;
    f.d.guards[0].team = 1;  // standing and able
    f.d.guards[1].release_code = 42;
    // One removal covers both ways out: code 99 leaves a pending mission event on the guard, while
    // code 42 sets channel 42 directly and leaves no event.
    f.setup.next = {SpawnResult::Kind::Remove, 0, {0, 1}};
    f.step();
    ASSERT_TRUE(f.d.guards[0].pending_mission_event);
    EXPECT_EQ(f.d.guards[0].pending_mission_event->event, 0x4000033u);
    EXPECT_EQ(f.d.guards[0].pending_mission_event->channel, 99);
    EXPECT_EQ(f.d.channels.value(42), 1);
    EXPECT_EQ(f.d.guards[1].release_pending, 0);
    EXPECT_FALSE(f.d.guards[1].pending_mission_event);
    // A guard that is down, or of another team, releases the second event.
    SpawnFixture down;
    down.refs.level_id = RELEASE_LEVEL;
    down.d.guards[0].release_code = 99;
    // The code is 99 again, but the event now goes to channel 96, so the channel does not simply
    // repeat the release code.
    down.d.guards[0].team = 2;
    down.setup.next = {SpawnResult::Kind::Remove, 0, {0}};
    down.step();
    ASSERT_TRUE(down.d.guards[0].pending_mission_event);
    EXPECT_EQ(down.d.guards[0].pending_mission_event->event, 0x4000034u);
    EXPECT_EQ(down.d.guards[0].pending_mission_event->channel, 96);
}

TEST(Spawners, SpeechWaitsForTick30AndTheCooldownAndPlaysAtTheOrigin) {
    // The third value is the cooldown. Played at frame 40, the line is refused at 139, after 99
    // ticks, and plays again at 140.
    const std::vector<SpeechLine> lines{{500, 7, 100}};
    // Long enough to hold a row for sound 500.
    const std::vector<SoundRow> sounds(600);
    struct Row {
        std::uint32_t frame;
        bool plays;
    };
    SpawnFixture f;
    f.refs.speech_lines = &lines;
    f.refs.sounds = &sounds;
    const std::set<std::uint32_t> muted{7};  // not consulted
    f.refs.muted_speech = &muted;
    for (const Row row : {Row{29, false}, Row{40, true}, Row{139, false}, Row{140, true}}) {
        SCOPED_TRACE(row.frame);
        f.d.frame = row.frame;
        f.d.sound_events.requests.clear();
        // Raised again for each row because the step lowers it even when the line is refused: a
        // refused request is dropped, not kept for later.
        f.d.tail.spawners[0].speech_flag = 1;
        f.d.tail.spawners[0].speech_line = 0;
        f.step();
        EXPECT_EQ(f.d.tail.spawners[0].speech_flag, 0);
        ASSERT_EQ(f.d.sound_events.requests.size(), row.plays ? 1u : 0u);
        if (row.plays) {
            EXPECT_EQ(f.d.sound_events.requests[0].position.x, 0.0f);
            EXPECT_EQ(f.d.noises.back().sound, 500u);
        }
    }
}

// The level's spawner placement turned into a spawner by the level build,
// then run by the game's own set-up services.
TEST(Spawners, TheLevelBuildMakesSpawnersThatTheGameRuns) {
    // The guards come from one kit and the placement from the other, so both must use the same
    // group number.
    static_assert(test::SpawnerKit::GROUP == test::kitchen::GROUP);
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    GameSetup setup(*level->world);
    level->refs.setup = &setup;
    Drones d;
    d.guards = test::SpawnerKit{}.guards;
    for (Drone& g : d.guards) g.in_play = g.drawn = g.awake = 1;
    // Guards 3 and 0 are candidates and must leave the roster; guard 8 is not and keeps its place.
    d.spawned_guards = {8, 3, 0};
    auto parsed = Level::parse(test::kitchen_sink_bytes());
    ASSERT_TRUE(parsed.has_value());
    objects::LevelObjectConstructors c;
    // Must come before the build, which calls these constructors for the placements it meets.
    install_spawners(c, d);
    objects::build_level_objects(d, *parsed, 0x07000001, nullptr, c);

    // Only the placement of mode 2 makes one; its candidates leave play.
    ASSERT_EQ(d.tail.spawners.size(), 1u);
    const Spawner& s = d.tail.spawners[0];
    EXPECT_EQ(s.placement, 30u);
    EXPECT_EQ(s.candidates, test::SpawnerKit::candidates());
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.initial_wave);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(d.guards[i].in_play, 0);
        EXPECT_EQ(d.guards[i].drawn, 0);
        EXPECT_EQ(d.guards[i].awake, 0);
    }
    EXPECT_EQ(d.guards[8].in_play, 1);
    EXPECT_EQ(d.spawned_guards, std::vector<std::uint64_t>{8});

    // The first wave appears at once: one pick, then the guard's idle phase.
    const TickArgs args{level->refs, level->view, nullptr};
    const std::uint64_t draws = d.rng.draws;
    spawner_step(d, args, 0);
    ASSERT_EQ(s.guards.size(), 1u);
    const std::uint64_t g = s.guards[0];
    EXPECT_EQ(d.guards[g].in_play, 1);
    EXPECT_EQ(d.guards[g].spawn_order, 1u);
    EXPECT_EQ(d.spawned_guards, (std::vector<std::uint64_t>{8, g}));
    // Taken as a difference, so draws made before the step do not matter.
    EXPECT_EQ(d.rng.draws - draws, 2u);
    // The wave ends at eight guards however many steps follow. Together with guard 8 they make a
    // roster of nine.
    for (int i = 0; i < 40; ++i) spawner_step(d, args, 0);
    EXPECT_EQ(s.guards.size(), 8u);
    EXPECT_EQ(d.spawned_guards.size(), 9u);
}

}  // namespace
}  // namespace gw::ai
