/*
 * Drives bot_fire_step and bot_walk_step one tick at a time and checks the state they leave in the
 * bot. The fire tests start from firing_bot with an opponent in the scene, change one condition,
 * and look at shots, rounds, burst state and random draws. The walk tests use WalkScene, where a
 * steering request lasts for one step and must be made again before the next. Without a world the
 * bot's position slides directly; in the shared arena the body moves and the position follows it.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_test_values.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/world/body.hpp"
#include "game/world/world.hpp"
#include "support/game/mp/bot_arena_kit.hpp"
#include "support/game/mp/bot_context_kit.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw::mp {
namespace {

constexpr std::uint64_t SELF = 4;
constexpr std::uint64_t OPPONENT = 3;
constexpr std::uint8_t GUN = 7;
constexpr std::uint32_t TICK = 120;  // two seconds

// The point 10 m from the origin at heading `angle` (0 along +x, pi/2 along +z), at height `y`.
Vec3 at_angle(float angle, float y = EYE_Y) { return {10.0f * std::cos(angle), y, 10.0f * std::sin(angle)}; }

// A bot at the origin facing +x, latched on a fresh burst of three, with its
// live opponent 10 m ahead and seen this tick.
MpBot firing_bot(bool armed) {
    MpBot bot;
    bot.slot = SELF;
    bot.position = {0.0f, EYE_Y, 0.0f};
    bot.opponent = OPPONENT;
    bot.opponent_distance = 10.0f;
    bot.fire_latch = 1;
    bot.burst_left = 3;
    bot.burst_count = 3;
    bot.burst_interval = 30;
    bot.aim_skill = 4;
    bot.think_ticks = TICK;
    bot.next_fire_time = 2.0f;  // due now
    bot.clip = 5;
    bot.weapon = GUN;
    // The inventory counts rounds separately from bot.clip. Both start at 5, so a test can tell
    // which of them a shot takes from.
    if (armed) bot.inventory = test::inventory_with({GUN}, 5);
    return bot;
}

void place_opponent(test::BotScene& scene, Vec3 pos, bool alive = true) {
    scene.ctx.targets[OPPONENT] = test::bot_target(OPPONENT, pos, 0, 0.0f, alive);
}

TEST(BotFireUnarmed, FiresOnlyWhenLatchedDueSeenAndFacing) {
    struct Row {
        const char* name;
        std::function<void(MpBot&, test::BotScene&)> setup;
        bool fires;
    };
    const Row rows[] = {
        {"due now", [](MpBot&, test::BotScene&) {}, true},
        {"armed bot in an arena without a summary", [](MpBot& b, test::BotScene& s) {
             // A ready inventory is not enough without weapon data: the bot falls back to firing
             // by next_fire_time, without a draw.
             b.inventory.ready = 1;
             s.ctx.weapons = nullptr;
         }, true},
        {"latch clear", [](MpBot& b, test::BotScene&) { b.fire_latch = 0; }, false},
        {"no fire time", [](MpBot& b, test::BotScene&) { b.next_fire_time = 0.0f; }, false},
        {"fire time still ahead", [](MpBot& b, test::BotScene&) { b.next_fire_time = 2.02f; }, false},
        {"unseen 15", [](MpBot& b, test::BotScene&) { b.unseen = 15; }, true},
        {"unseen 16", [](MpBot& b, test::BotScene&) { b.unseen = 16; }, false},
        {"no opponent", [](MpBot& b, test::BotScene&) { b.opponent.reset(); }, false},
        {"opponent past the table", [](MpBot& b, test::BotScene&) { b.opponent = 17; }, false},
        {"opponent dead", [](MpBot&, test::BotScene& s) { s.ctx.targets[OPPONENT].alive = false; }, false},
        // The turn ends at 0.2; 0.015 off is a dot of 0.99989, 0.025 off one of 0.99969.
        {"0.015 past the turn", [](MpBot&, test::BotScene& s) { place_opponent(s, at_angle(0.215f)); }, true},
        {"0.025 past the turn", [](MpBot&, test::BotScene& s) { place_opponent(s, at_angle(0.225f)); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene scene(SELF, 0);
        place_opponent(scene, {10.0f, EYE_Y, 0.0f});
        MpBot bot = firing_bot(false);
        row.setup(bot, scene);
        Rng rng = Rng::from_seed(5);
        bot_fire_step(bot, scene.ctx, rng);
        EXPECT_EQ(rng.draws, 0u);
        ASSERT_EQ(bot.shots.size(), row.fires ? 1u : 0u);
        EXPECT_EQ(bot.clip, row.fires ? 4 : 5);
        EXPECT_EQ(bot.burst_left, row.fires ? 2u : 3u);
        EXPECT_EQ(bot.next_fire_time, row.fires ? 2.5f : bot.next_fire_time);
    }
}

// From (0, 0, 0) to (6, 8, 0) is 10 m, hence the direction (0.6, 0.8, 0). The shot goes off
// although the opponent is far above, so facing is judged by heading and not by height.
TEST(BotFireUnarmed, ShotGoesFromTheEyeStraightAtTheOpponent) {
    test::BotScene scene(SELF, 0);
    place_opponent(scene, {6.0f, 8.0f, 0.0f});
    MpBot bot = firing_bot(false);
    bot.position.y = 0.0f;
    Rng rng;
    bot_fire_step(bot, scene.ctx, rng);
    ASSERT_EQ(bot.shots.size(), 1u);
    EXPECT_EQ(bot.shots[0], (BotShot{.tick = TICK, .origin = bot.position, .direction = {0.6f, 0.8f, 0.0f},
                                     .weapon = GUN}));
}

TEST(BotFireUnarmed, EmptyClipSpendsTheOpportunityOnARefill) {
    test::BotScene scene(SELF, 0);
    // Well off to the side, so that a turn would show as a yaw of 0.2.
    place_opponent(scene, at_angle(1.0f));
    MpBot bot = firing_bot(false);
    bot.clip = 0;
    Rng rng;
    bot_fire_step(bot, scene.ctx, rng);
    EXPECT_TRUE(bot.shots.empty());
    EXPECT_EQ(bot.clip, 12);
    EXPECT_EQ(bot.yaw, 0.0f) << "no turn on a refill";
    EXPECT_EQ(bot.burst_left, 3u);
    // The fire time stays due, so the refill costs this step and the next one can shoot.
    EXPECT_EQ(bot.next_fire_time, 2.0f);
}

// burst_left is unsigned, so counting down from 0 would wrap to 4294967295; a burst of none has to
// stay at 0 instead. Ending the burst also sets the fire time to 0, which means no shot is
// scheduled.
TEST(BotFireUnarmed, LastShotEndsTheBurst) {
    struct Row {
        const char* name;
        std::uint32_t burst_left;
    };
    // A burst started with no shots ends with its first rather than running on without end.
    const Row rows[] = {{"last of the burst", 1}, {"burst of none", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene scene(SELF, 0);
        place_opponent(scene, {10.0f, EYE_Y, 0.0f});
        MpBot bot = firing_bot(false);
        bot.burst_left = row.burst_left;
        Rng rng;
        bot_fire_step(bot, scene.ctx, rng);
        EXPECT_EQ(bot.shots.size(), 1u);
        EXPECT_EQ(bot.burst_left, 0u);
        EXPECT_EQ(bot.burst_finished, 1);
        EXPECT_EQ(bot.burst_end_tick, TICK);
        EXPECT_EQ(bot.next_fire_time, 0.0f);
    }
}

TEST(BotFireTurn, TurnsAtMostTwoTenthsTheShortWayRound) {
    struct Row {
        const char* name;
        float yaw, opponent_angle, yaw_after;
    };
    const Row rows[] = {
        {"small turn left", 0.0f, 0.1f, 0.1f},
        {"clamped left", 0.0f, 1.0f, 0.2f},
        {"clamped right", 0.0f, -1.0f, -0.2f},
        // From 3.0 to -3.0 is 0.28 to the left across pi, not 6 to the right;
        // the yaw is not wrapped afterwards.
        {"across pi", 3.0f, -3.0f, 3.2f},
        {"across -pi", -3.0f, 3.0f, -3.2f},
        {"yaw two turns out", 2.0f * SIN_TWO_PI, 1.0f, 2.0f * SIN_TWO_PI + 0.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene scene(SELF, 0);
        place_opponent(scene, at_angle(row.opponent_angle));
        MpBot bot = firing_bot(true);
        bot.yaw = row.yaw;
        Rng rng;
        bot_fire_step(bot, scene.ctx, rng);
        // The console's arctangent is up to 0.004 off; the clamped turns are exact.
        EXPECT_NEAR(bot.yaw, row.yaw_after, 0.005f);
    }
}

// Armed bots: weapon 7 with rounds in its clip, one pellet and no spread.
struct ArmedCase {
    const char* name;
    // Runs after run_armed has set its defaults, so it can replace the pellet count or move the
    // opponent.
    std::function<void(MpBot&, test::BotScene&)> setup;
    std::size_t shots;
    // Three for a pellet, even with no spread, or one for starting a new burst.
    std::uint64_t draws;
    // Expected bot.clip and inventory rounds. They part ways for a weapon that needs no
    // ammunition, which lowers the first and leaves the second.
    std::int16_t clip, inventory_clip;
    std::uint32_t burst_left, next_shot_tick, last_shot_tick;
    std::uint8_t finished;
};

void run_armed(const ArmedCase& row) {
    SCOPED_TRACE(row.name);
    test::BotScene scene(SELF, 0);
    scene.weapons.rows[GUN].pellets = 1;
    place_opponent(scene, {10.0f, EYE_Y, 0.0f});
    MpBot bot = firing_bot(true);
    bot.burst_interval = 20;
    row.setup(bot, scene);
    // A draw of 0 adds no delay, so a new burst is due at exactly TICK + 60.
    Rng rng = test::rng_giving_r16(0);
    bot_fire_step(bot, scene.ctx, rng);
    EXPECT_EQ(bot.shots.size(), row.shots);
    EXPECT_EQ(rng.draws, row.draws);
    EXPECT_EQ(bot.clip, row.clip);
    EXPECT_EQ(bot.inventory.clip[GUN], row.inventory_clip);
    EXPECT_EQ(bot.burst_left, row.burst_left);
    EXPECT_EQ(bot.next_shot_tick, row.next_shot_tick);
    EXPECT_EQ(bot.last_shot_tick, row.last_shot_tick);
    EXPECT_EQ(bot.burst_finished, row.finished);
}

// A shot that is held back leaves the clip, the inventory and the last-shot tick as they were. The
// inventory decides whether there are rounds: at 0 the bot holds fire although bot.clip says 5.
// Firing costs one round however many pellets fly, even none. Losing sight finishes the burst but
// leaves burst_left at 3, whereas a burst already at 0 is replaced by a new one of 3 x 1 shots.
TEST(BotFireArmed, ShotsFollowTheScheduleRoundsAndCone) {
    using B = MpBot;
    using S = test::BotScene;
    // A shot of a running burst schedules the next one interval 20 after it, without a draw.
    const ArmedCase rows[] = {
        {"one pellet", [](B&, S&) {}, 1, 3, 4, 4, 2, 140, TICK, 0},
        {"three pellets draw three each", [](B&, S& s) { s.weapons.rows[GUN].pellets = 3; }, 3, 9, 4, 4, 2, 140,
         TICK, 0},
        {"no pellets still spends a round and a shot of the burst",
         [](B&, S& s) { s.weapons.rows[GUN].pellets = 0; }, 0, 0, 4, 4, 2, 140, TICK, 0},
        {"at the next-shot tick", [](B& b, S&) { b.next_shot_tick = TICK; }, 1, 3, 4, 4, 2, 140, TICK, 0},
        {"before the next-shot tick", [](B& b, S&) { b.next_shot_tick = TICK + 1; }, 0, 0, 5, 5, 3, TICK + 1, 0,
         0},
        {"opponent dead", [](B&, S& s) { s.ctx.targets[OPPONENT].alive = false; }, 0, 0, 5, 5, 3, 0, 0, 0},
        {"no rounds", [](B& b, S&) { b.inventory.clip[GUN] = 0; }, 0, 0, 5, 0, 3, 0, 0, 0},
        {"no ammunition needed", [](B& b, S& s) {
             s.weapons.rows[GUN].ammo_type = 0;
             b.inventory.clip[GUN] = 0;
         }, 1, 3, 4, 0, 2, 140, TICK, 0},
        // After the 0.2 turn the opponent is 0.33 off (inside 20 degrees) or 0.37 off.
        {"inside the cone", [](B&, S& s) { place_opponent(s, at_angle(0.53f)); }, 1, 3, 4, 4, 2, 140, TICK, 0},
        {"outside the cone", [](B&, S& s) { place_opponent(s, at_angle(0.57f)); }, 0, 0, 5, 5, 3, 0, 0, 0},
        {"latch clear", [](B& b, S&) { b.fire_latch = 0; }, 0, 0, 5, 5, 3, 0, 0, 0},
        {"last of the burst", [](B& b, S&) { b.burst_left = 1; }, 1, 3, 4, 4, 0, 0, TICK, 1},
        // A new burst of three at factor 1 waits 60 ticks and more: nothing this tick.
        {"spent burst restarts", [](B& b, S&) { b.burst_left = 0; }, 0, 1, 5, 5, 3, TICK + 60, 0, 0},
        {"unseen ends the burst", [](B& b, S&) { b.unseen = 16; }, 0, 0, 5, 5, 3, 0, 0, 1},
    };
    for (const ArmedCase& row : rows) run_armed(row);
}

// The finished flag stays up for the whole tick on which the burst ended: an end at 120 is still
// flagged at 120, one at 119 is cleared.
TEST(BotFireArmed, FinishedBurstClearsOnceItsTickHasPassed) {
    struct Row {
        const char* name;
        std::uint32_t end_tick;
        std::uint8_t finished;
    };
    const Row rows[] = {{"same tick", TICK, 1}, {"a tick later", TICK - 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene scene(SELF, 0);
        place_opponent(scene, {10.0f, EYE_Y, 0.0f});
        MpBot bot = firing_bot(true);
        bot.burst_finished = 1;
        bot.burst_end_tick = row.end_tick;
        // Keeps a shot from going off in this step and changing the burst state.
        bot.next_shot_tick = TICK + 10;
        Rng rng;
        bot_fire_step(bot, scene.ctx, rng);
        EXPECT_EQ(bot.burst_finished, row.finished);
    }
}

// The opponent is placed 0.3 above the bot's eye and the pellets still fly level, so armed aim is
// 0.3 below the target's position.
TEST(BotFireArmed, PelletsAimBelowTheEyeAndScatterByTheWeaponsSpread) {
    test::BotScene scene(SELF, 0);
    scene.weapons.rows[GUN].pellets = 4;
    place_opponent(scene, {10.0f, 0.3f, 0.0f});
    MpBot bot = firing_bot(true);
    bot.position.y = 0.0f;

    Rng plain = Rng::from_seed(3);
    bot_fire_step(bot, scene.ctx, plain);
    ASSERT_EQ(bot.shots.size(), 4u);
    for (const BotShot& shot : bot.shots)
        EXPECT_EQ(shot, (BotShot{.tick = TICK, .origin = bot.position, .direction = {1, 0, 0}, .weapon = GUN}));

    // The field holds the spread as the bits of a float; a plain integer 20 would read as almost
    // 0.
    scene.weapons.rows[GUN].word_24 = std::bit_cast<std::uint32_t>(20.0f);
    MpBot spread = firing_bot(true);
    spread.position.y = 0.0f;
    Rng rng = Rng::from_seed(3);
    // A copy with the same state replays the step's draws. The comparison holds as long as pellets
    // draw in the order they are stored and nothing draws in between.
    Rng same = rng;
    bot_fire_step(spread, scene.ctx, rng);
    ASSERT_EQ(spread.shots.size(), 4u);
    for (const BotShot& shot : spread.shots) {
        EXPECT_EQ(shot.direction, apply_random_spread({1, 0, 0}, 20.0f, same));
        EXPECT_NE(shot.direction, (Vec3{1, 0, 0}));
    }
}

// Walking.

// A scene whose world is `world` (none: no collision geometry); the bot
// stands at the origin, facing +x.
struct WalkScene {
    test::BotScene scene{SELF, 0};
    // ctx keeps a pointer to this member, so a WalkScene has to be used where it was built: a copy
    // would still point into the first one.
    world::WalkContext walk;
    MpBot bot;

    explicit WalkScene(world::World* world, Vec3 eye = {0.0f, EYE_Y, 0.0f}) {
        scene.ctx.world = world;
        scene.ctx.body_world = world;
        scene.ctx.walk = &walk;
        bot.slot = SELF;
        bot.think_ticks = 1000;
        // Level with the clock, so the first stuck check falls due on the 45th step, at tick 1045.
        bot.stuck_tick = 1000;
        bot.route_valid = 1;
        if (world != nullptr) bot.body = world::Body::spawn(*world, {eye.x, eye.y - MpBot::EYE_RAISE, eye.z}, 0.0f);
        bot.position = world != nullptr ? Vec3{bot.body.position.x, bot.body.position.y + MpBot::EYE_RAISE,
                                               bot.body.position.z}
                                        : eye;
        bot.stuck_point = bot.position;
    }
    // Each step uses the request up, so steady walking needs a call before every step. x and z are
    // a direction in the world, whatever the bot's yaw.
    void steer(float x, float z, float strength) {
        bot.steer_flag = 1;
        bot.steer_x = x;
        bot.steer_z = z;
        bot.steer_strength = strength;
    }
    // One tick of the bot's clock and its walk.
    void step() {
        ++bot.think_ticks;
        Rng rng;
        bot_walk_step(bot, scene.ctx, rng);
    }
};

// Built on first use and then shared by the tests that walk in it, so a change to this world would
// carry over to later tests.
world::World& walk_arena() {
    static const std::unique_ptr<world::World> w = test::bot_arena();
    return *w;
}

// Bots on the same spot have no direction between them, so the slots decide: the lower one moves
// to +x and the higher to -x, and the pair parts. At 1 m the push is weak and is raised to 0.6 x
// 0.105 = 0.063. Height matters too: 1.9 m above still pushes, 2.1 m does not. The bot's own entry
// must be skipped, as it can lie on the bot's own position.
TEST(BotWalkSeparation, BotsTooCloseTogetherPushApart) {
    struct Row {
        const char* name;
        std::uint64_t other_slot;
        Vec3 other;
        bool alive;
        float dx, dz;
    };
    // Without geometry a full push slides 0.105 m; a weak one is raised to 0.6 of that.
    const Row rows[] = {
        {"same spot, higher slot", 6, {0, 0, 0}, true, 0.105f, 0.0f},
        {"same spot, lower slot", 2, {0, 0, 0}, true, -0.105f, 0.0f},
        {"1 m ahead along z", 6, {0, 0, 1}, true, 0.0f, -0.063f},
        {"1.9 m above", 6, {0, 1.9f, 1}, true, 0.0f, -0.063f},
        {"2.1 m above", 6, {0, 2.1f, 1}, true, 0.0f, 0.0f},
        {"1.5 m away", 6, {1.5f, 0, 0}, true, 0.0f, 0.0f},
        {"dead", 6, {0, 0, 0}, false, 0.0f, 0.0f},
        {"its own entry", SELF, {0, 0, 0}, true, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WalkScene w(nullptr, {0, 0, 0});
        w.scene.ctx.targets[row.other_slot] = test::bot_target(row.other_slot, row.other, 0, 0.0f, row.alive);
        w.step();
        EXPECT_NEAR(w.bot.position.x, row.dx, 1e-6f);
        EXPECT_NEAR(w.bot.position.z, row.dz, 1e-6f);
        EXPECT_EQ(w.bot.position.y, 0.0f);
    }
}

// The entry is alive and on the bot's exact position, where another bot would push in full, so it
// has to be left out for being the objective.
TEST(BotWalkSeparation, TheObjectiveEntryDoesNotPush) {
    WalkScene w(nullptr, {0, 0, 0});
    w.scene.ctx.targets.push_back(test::bot_target(OBJECTIVE_ENTRY, {}, 0, 0.0f, true));
    w.step();
    EXPECT_EQ(w.bot.position, (Vec3{}));
}

// Strength scales the 0.105 m slide: 0.5 gives 0.0525, without the 0.6 floor that pushes get. The
// request is cleared even when the bot may not walk, so it cannot act on a later tick.
TEST(BotWalkWithoutGeometry, SlidesBySteeringAndLeavesTheBody) {
    struct Row {
        const char* name;
        bool flag;
        float strength;
        std::uint8_t no_walk;
        float dx;
    };
    const Row rows[] = {
        {"half strength", true, 0.5f, 0, 0.0525f},
        {"strength capped at 1", true, 3.0f, 0, 0.105f},
        {"no request", false, 0.5f, 0, 0.0f},
        {"may not walk", true, 0.5f, 1, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WalkScene w(nullptr);
        w.scene.ctx.no_walk = row.no_walk;
        w.steer(1.0f, 0.0f, row.strength);
        // Lowering the flag while direction and strength stay set shows that the flag is what
        // makes a request.
        w.bot.steer_flag = row.flag ? 1 : 0;
        const world::Body body = w.bot.body;
        w.step();
        EXPECT_NEAR(w.bot.position.x, row.dx, 1e-6f);
        EXPECT_EQ(w.bot.steer_flag, 0u);
        EXPECT_EQ(w.bot.body, body);
    }
}

// Steering is in world axes but the body moves relative to its heading, so the step has to
// convert. The heading runs opposite to yaw: yaw 0 along +x is heading pi/2, yaw pi/2 along +z is
// heading 0. A wrong sign sideways would not show in the row straight ahead, but would in the side
// and diagonal rows.
TEST(BotWalkBody, SteeringBecomesStickInputForTheBodysHeading) {
    struct Row {
        const char* name;
        float yaw, steer_x, steer_z;
        std::uint8_t no_walk;
    };
    const Row rows[] = {
        {"ahead", 0.0f, 1.0f, 0.0f, 0},
        {"to the side", 0.0f, 0.0f, 1.0f, 0},
        {"behind", 0.0f, -1.0f, 0.0f, 0},
        {"facing +z, to the side", HALF_PI, 1.0f, 0.0f, 0},
        {"diagonal", 1.0f, -0.6f, 0.8f, 0},
        {"may not walk", 0.0f, 1.0f, 0.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WalkScene w(&walk_arena());
        w.scene.ctx.no_walk = row.no_walk;
        w.bot.yaw = row.yaw;
        const Vec3 start = w.bot.position;
        for (int k = 0; k < 30; ++k) {
            w.steer(row.steer_x, row.steer_z, 1.0f);
            w.step();
        }
        EXPECT_EQ(w.bot.body.heading, HALF_PI - row.yaw);
        EXPECT_EQ(w.bot.position.y, w.bot.body.position.y + MpBot::EYE_RAISE);
        const float dx = w.bot.position.x - start.x, dz = w.bot.position.z - start.z;
        const float moved = std::sqrt(dx * dx + dz * dz);
        if (row.no_walk != 0) {
            EXPECT_LT(moved, 1e-4f);
            // moved is close to 0 here, and the direction check below divides by it.
            continue;
        }
        EXPECT_GT(moved, 0.5f);
        // The steering vectors have length 1, so this is the cosine of the angle between request
        // and movement; 0.95 allows about 18 degrees.
        EXPECT_GT((dx * row.steer_x + dz * row.steer_z) / moved, 0.95f) << dx << ", " << dz;
    }
}

// The check compares the position with stuck_point 45 ticks after the last check. Too little
// progress at strength 0.5 counts as stuck, at 0.3 it does not. In all three rows the next check
// then starts over from tick 1045 and the current position.
TEST(BotWalkStuck, SteeringThatGoesNowhereForFortyFiveTicksJumpsAndDropsTheRoute) {
    struct Row {
        const char* name;
        float z;  // where the bot starts, walking toward +z
        float strength;
        bool stuck;
    };
    // The wall stands at z = 10.
    const Row rows[] = {
        {"against the wall", 9.4f, 0.5f, true},
        {"open floor", 0.0f, 0.5f, false},
        {"weak steering against the wall", 9.4f, 0.3f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WalkScene w(&walk_arena(), {0, 1.8f, row.z});
        w.bot.yaw = HALF_PI;
        for (int k = 0; k < 44; ++k) {
            w.steer(0.0f, 1.0f, row.strength);
            w.step();
        }
        EXPECT_EQ(w.bot.stuck_jump, 0) << "44 ticks are not yet a check";
        w.steer(0.0f, 1.0f, row.strength);
        w.step();
        EXPECT_EQ(w.bot.stuck_count, row.stuck ? 1 : 0);
        EXPECT_EQ(w.bot.stuck_jump, row.stuck ? 1 : 0);
        EXPECT_EQ(w.bot.route_valid, row.stuck ? 0 : 1);
        EXPECT_EQ(w.bot.stuck_tick, 1045u);
        EXPECT_EQ(w.bot.stuck_point, w.bot.position);
        if (!row.stuck) continue;

        // The check sets stuck_jump after the walk, so it takes one more step for the body to
        // receive the jump and the flag to clear.
        w.steer(0.0f, 1.0f, row.strength);
        w.step();
        EXPECT_EQ(w.bot.stuck_jump, 0);
        EXPECT_EQ(w.bot.body.jump_state, 1) << "the next walk jumps";
    }
}

// A bot that asks for no movement must not be taken for stuck. The last check is 101 ticks back,
// yet the step clears the count and moves the tick and the point to the present.
TEST(BotWalkStuck, WithoutARequestTheCheckStartsOverEveryTick) {
    WalkScene w(&walk_arena());
    w.bot.stuck_count = 5;
    w.bot.stuck_tick = 900;
    w.bot.stuck_point = {50, 0, 50};
    w.step();
    EXPECT_EQ(w.bot.stuck_count, 0);
    EXPECT_EQ(w.bot.stuck_tick, 1001u);
    EXPECT_EQ(w.bot.stuck_point, w.bot.position);
}

// One more than 255 would wrap a byte to 0 and make a long-stuck bot look fresh. The count stays
// at its top, and the jump is still requested.
TEST(BotWalkStuck, CounterStopsAt255) {
    WalkScene w(&walk_arena(), {0, 1.8f, 9.4f});
    w.bot.yaw = HALF_PI;
    w.bot.stuck_count = 255;
    // Makes the check due on the first step, at tick 1001, with stuck_point still at the start by
    // the wall.
    w.bot.stuck_tick = 900;
    w.steer(0.0f, 1.0f, 1.0f);
    w.step();
    EXPECT_EQ(w.bot.stuck_count, 255);
    EXPECT_EQ(w.bot.stuck_jump, 1);
}

}  // namespace
}  // namespace gw::mp
