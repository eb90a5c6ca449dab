/*
 * Places humans, bots and pick-ups in a small arena match, runs mp_pickups and checks who takes
 * what and what the take leaves behind. Humans are asked before bots, and each kind of taker has
 * its own path: the local slot goes through the player's inventory, a remote slot gets its armour
 * value set, and a bot fills its own inventory and claims the item. The sim's parked replay stream
 * decides whether the per-slot vitals count, so tests drop it to get a match without them. The
 * item's respawn word then settles whether it vanishes, hides for a time or stays.
 */
#include "game/sim/mp_pickups.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/ai/tick_refs.hpp"
#include "game/sim/sim_test_kit.hpp"
#include "support/game/mp/bot_kit.hpp"
#include "support/game/mp/bots_match_kit.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::sim {
namespace {

using test::MatchStartBuilder;

constexpr Vec3 SPOT{5.0f, 0.5f, 5.0f};  // where the pick-up under test lies
// A marker unlike the 0 and 1 that a weapon take writes, so a review still at 7 proves that the
// take left it alone.
constexpr std::uint8_t UNTOUCHED_REVIEW = 7;

world::Body body_at(const world::World& world, float x, float z) {
    return world::Body::spawn(world, {x, 1.0f, z}, 0.0f);
}

// The local player's body lives in sim.local_slot and the others' in sim.slots. This reads sim.mp,
// so it needs a match to be present.
PlayerSlot& slot_of(Sim& sim, std::size_t s) { return s == sim.mp->local_slot ? sim.local_slot : sim.slots[s]; }

// A match of `humans` humans (slot 0 is this machine's) and `bots` live bots
// on the arena, with per-slot vitals; every taker stands well apart from
// the spot and from each other.
Sim match(std::uint32_t humans, std::size_t bots, MatchStartBuilder settings = {}) {
    Sim sim;
    sim.world = test::arena_world();
    sim.mp = settings.humans(humans).state();
    sim.mp->local_slot = 0;
    // An engaged parked stream is what gives the match per-slot vitals; tests call reset() on it
    // for the case without.
    sim.player.replay_stream.parked = Rng{};
    sim.drones.frame = FRAME;
    // Humans line up at x -60 and bots at x 60, ten units apart in z, so nobody reaches the spot
    // at (5, 5) until a test moves them there.
    for (std::size_t s = 0; s < humans; ++s)
        slot_of(sim, s).body = body_at(*sim.world, -60.0f, 10.0f * static_cast<float>(s));
    for (std::size_t i = 0; i < bots; ++i) {
        mp::MpBot bot;
        // Bot slots follow the human ones: with four humans, bot 0 sits on slot 4.
        bot.slot = humans + i;
        bot.list_position = static_cast<std::uint16_t>(i);
        bot.body = body_at(*sim.world, 60.0f, 10.0f * static_cast<float>(i));
        bot.position = {bot.body.position.x, bot.body.position.y + mp::MpBot::EYE_RAISE, bot.body.position.z};
        bot.health = 100.0f;
        bot.profile_health = 100;
        // All ones means that the bot claims no pick-up; 0 would be a real row.
        bot.pickup_claim = ~std::uint64_t{0};
        bot.weapon_review = UNTOUCHED_REVIEW;
        sim.mp->bots.push_back(bot);
    }
    // Bots need this summary to take anything, as the test that drops it shows.
    sim.bot_weapons = test::BotSummaryBuilder{}.info();
    return sim;
}

void human_to_spot(Sim& sim, std::size_t s) { slot_of(sim, s).body = body_at(*sim.world, SPOT.x, SPOT.z); }
// Only the body moves. The bot's eye position stays at its starting place until something else
// updates it.
void bot_to_spot(Sim& sim, std::size_t b) { sim.mp->bots[b].body = body_at(*sim.world, SPOT.x, SPOT.z); }

// With the default respawn word a taken item no longer counts as present, so tests can tell a take
// from a refusal.
ai::Pickup item(std::uint16_t kind, std::uint16_t weapon = 0, std::int16_t rounds = 0,
                std::uint16_t respawn = ai::PICKUP_NO_RESPAWN) {
    ai::Pickup p = test::bots_match::pickup(SPOT, kind, weapon, rounds);
    p.respawn_units = respawn;
    return p;
}

// State 2 is an item waiting to come back. State 1 alone doesn't rule an item out, since one that
// is never used up is taken and still lies there.
bool present(const ai::Pickup& p) { return p.gone == 0 && p.pick_state != 2; }

// The level's tables with a sound table in which only sound 245 has a row
// of its own (near 4, far 8); every other sound falls back to 10 and 20.
struct Tables {
    std::vector<ai::SoundRow> sounds = std::vector<ai::SoundRow>(246);
    // The refs point into this object's own sound table and at the sim's world. A copied or moved
    // Tables would still point at the old table, and the sim must outlive it.
    ai::TickRefs refs;
    explicit Tables(const Sim& sim) {
        // The table ends at 245, so the sounds 321, 332 and 0x300 used below lie beyond it and get
        // the fallback distances.
        sounds[245] = {245, 4.0f, 8.0f, 0.0f, 0, 0};
        refs.world = sim.world.get();
        refs.sounds = &sounds;
    }
};

TEST(MpPickups, TheFirstQualifiedTakerTakesIt) {
    // Remote takers show who took an armour pick-up by their armour; bots by theirs.
    struct Row {
        const char* what;
        std::vector<std::size_t> humans_on_spot, bots_on_spot;
        std::vector<std::size_t> dead_humans, dead_bots;
        bool vitals;
        std::optional<std::size_t> human, bot;
    };
    // Takers are listed out of order on purpose, such as humans 3 and 1 or bots 2 and 1: the
    // lowest slot or list position must win, not the one placed first.
    const Row rows[] = {
        {"a human beats a bot on the same tick", {2}, {0}, {}, {}, true, 2, std::nullopt},
        {"humans in slot order", {3, 1}, {}, {}, {}, true, 1, std::nullopt},
        {"bots in list order", {}, {2, 1}, {}, {}, true, std::nullopt, 1},
        {"a dead bot is passed over", {}, {0, 1}, {}, {0}, true, std::nullopt, 1},
        {"a dead human is passed over for a bot", {1}, {0}, {1}, {}, true, std::nullopt, 0},
        {"without vitals a remote human always qualifies", {1}, {0}, {1}, {}, false, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sim sim = match(4, 3);
        if (!row.vitals) sim.player.replay_stream.parked.reset();
        for (const std::size_t s : row.humans_on_spot) human_to_spot(sim, s);
        for (const std::size_t b : row.bots_on_spot) bot_to_spot(sim, b);
        // The death mark counts only while the match has vitals. In the last row slot 1 is marked
        // dead and still takes the item.
        for (const std::size_t s : row.dead_humans) sim.slot_dead[s] = 1;
        for (const std::size_t b : row.dead_bots) sim.mp->bots[b].dead = 1;
        sim.drones.pickups = {item(ai::PICKUP_ARMOUR, 0, 30)};
        mp_pickups(sim);
        // A remote human's armour is set to the full 50 whatever the item holds, while a bot adds
        // the item's own 30. An empty optional equals no index, so every other taker must still be
        // at 0.
        for (std::size_t s = 1; s < 4; ++s) EXPECT_EQ(sim.slot_values[s], row.human == s ? 50.0f : 0.0f) << s;
        for (std::size_t b = 0; b < 3; ++b) EXPECT_EQ(sim.mp->bots[b].inventory.armour, row.bot == b ? 30 : 0) << b;
        EXPECT_FALSE(present(sim.drones.pickups[0]));
        EXPECT_EQ(sim.drones.pickups_off, 1);
    }
}

TEST(MpPickups, HumansWithoutHealthAndKindsBotsLeaveStayOnTheGround) {
    struct Row {
        const char* what;
        std::uint16_t kind;
        bool vitals;
        float slot_health, local_health;
        std::optional<std::size_t> human;  // on the spot; else a bot is
    };
    // With vitals even the local slot is judged by slot_health, so 100 in the player's own health
    // doesn't help it. Without them the player's own health decides and the slot's 100 is ignored.
    // The last three rows are kinds that a bot walks over.
    const Row rows[] = {
        {"a remote slot at zero health with vitals", ai::PICKUP_ARMOUR, true, 0.0f, 100.0f, 1},
        {"the local slot at zero health with vitals", ai::PICKUP_ARMOUR, true, 0.0f, 100.0f, 0},
        {"the local player at zero health without vitals", ai::PICKUP_ARMOUR, false, 100.0f, 0.0f, 0},
        {"a key", ai::PICKUP_KEY, true, 100.0f, 100.0f, std::nullopt},
        {"a label", ai::PICKUP_LABEL, true, 100.0f, 100.0f, std::nullopt},
        {"a bonus item", ai::PICKUP_BONUS, true, 100.0f, 100.0f, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sim sim = match(2, 1);
        if (!row.vitals) sim.player.replay_stream.parked.reset();
        sim.slot_health.fill(row.slot_health);
        sim.drones.player_health.health = row.local_health;
        if (row.human)
            human_to_spot(sim, *row.human);
        else
            bot_to_spot(sim, 0);
        sim.drones.pickups = {item(row.kind, 0, 30)};
        mp_pickups(sim);
        EXPECT_TRUE(present(sim.drones.pickups[0]));
        EXPECT_EQ(sim.slot_values, decltype(sim.slot_values){});
        EXPECT_EQ(sim.drones.player_health.armour, 0.0f);
        // An item a bot leaves must not be noted as visited either.
        EXPECT_TRUE(sim.mp->bots[0].visited_items.empty());
    }
}

TEST(MpPickups, ABotWithoutAWeaponSummaryTakesNothing) {
    Sim sim = match(1, 1);
    bot_to_spot(sim, 0);
    // The bot stands on armour that it would otherwise take, so the missing summary alone keeps
    // the item on the ground.
    sim.bot_weapons.reset();
    sim.drones.pickups = {item(ai::PICKUP_ARMOUR, 0, 30)};
    mp_pickups(sim);
    EXPECT_TRUE(present(sim.drones.pickups[0]));
    EXPECT_EQ(sim.mp->bots[0].inventory.armour, 0);
}

TEST(MpPickups, TheLocalSlotTakesThroughItsOwnInventory) {
    // The weapon table is empty: rounds find no room in the local inventory.
    struct Row {
        const char* what;
        bool vitals;
        std::uint16_t kind;
        float slot_armour, local_armour;
        bool stays;
        float slot_after, local_after;
    };
    // With vitals the slot's armour is copied into the player's inventory before the take and back
    // afterwards. In the second row the player's 0 becomes 50 by that copy, and the armour is then
    // refused as full. Refused armour stays on the ground, but refused rounds are used up when
    // there are vitals. Without vitals the slot keeps its 7 while the player's 10 goes to 50.
    const Row rows[] = {
        {"armour: the slot's armour goes in and out", true, ai::PICKUP_ARMOUR, 20.0f, 0.0f, false, 50.0f, 50.0f},
        {"full armour refused, kept", true, ai::PICKUP_ARMOUR, 50.0f, 0.0f, true, 50.0f, 50.0f},
        {"refused rounds consumed with vitals", true, ai::PICKUP_ROUNDS, 0.0f, 0.0f, false, 0.0f, 0.0f},
        {"refused rounds kept without vitals", false, ai::PICKUP_ROUNDS, 0.0f, 0.0f, true, 0.0f, 0.0f},
        {"without vitals the slot's armour is not copied", false, ai::PICKUP_ARMOUR, 7.0f, 10.0f, false, 7.0f, 50.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sim sim = match(2, 1);
        if (!row.vitals) sim.player.replay_stream.parked.reset();
        human_to_spot(sim, 0);
        // A living bot shares the spot to show that the human's turn ends the matter: even an item
        // the human refuses isn't offered to the bot on that call.
        bot_to_spot(sim, 0);
        sim.slot_values[0] = row.slot_armour;
        sim.drones.player_health.armour = row.local_armour;
        sim.drones.pickups = {item(row.kind, 2, 30)};
        mp_pickups(sim);
        EXPECT_EQ(present(sim.drones.pickups[0]), row.stays);
        EXPECT_EQ(sim.slot_values[0], row.slot_after);
        EXPECT_EQ(sim.drones.player_health.armour, row.local_after);
        EXPECT_TRUE(sim.mp->bots[0].visited_items.empty());  // the human's, taken or not
    }
}

TEST(MpPickups, ARemoteSlotGetsArmourAndTheSound) {
    struct Row {
        const char* what;
        std::uint16_t kind;
        std::uint32_t own_sound_on;
        float armour;
        std::optional<std::uint32_t> sound;
        float near_distance, far_distance;
        bool stays;
    };
    // Weapons and rounds share sound 245, armour has 321 and the bonus item 332. A key is heard
    // only through its own sound, yet it is taken either way. Armour at 50 is refused, and a
    // refusal makes no sound even with the item's own sound on.
    const Row rows[] = {
        {"a weapon, with its own row", ai::PICKUP_WEAPON, 0, 0.0f, 245, 4.0f, 8.0f, false},
        {"rounds", ai::PICKUP_ROUNDS, 0, 0.0f, 245, 4.0f, 8.0f, false},
        {"armour, without a row", ai::PICKUP_ARMOUR, 0, 49.0f, 321, 10.0f, 20.0f, false},
        {"armour at full armour", ai::PICKUP_ARMOUR, 1, 50.0f, std::nullopt, 0.0f, 0.0f, true},
        {"a bonus item", ai::PICKUP_BONUS, 0, 0.0f, 332, 10.0f, 20.0f, false},
        {"a key with its own sound", ai::PICKUP_KEY, 1, 0.0f, 0x300, 10.0f, 20.0f, false},
        {"a key without", ai::PICKUP_KEY, 0, 0.0f, std::nullopt, 0.0f, 0.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sim sim = match(2, 0);
        human_to_spot(sim, 1);
        sim.slot_values[1] = row.armour;
        ai::Pickup p = item(row.kind, 2, 30);
        p.own_sound_on = row.own_sound_on;
        // The id is set in every row, so own_sound_on alone decides whether it is used.
        p.own_sound = 0x300;
        sim.drones.pickups = {p};
        Tables tables(sim);
        mp_pickups(sim, &tables.refs);
        EXPECT_EQ(present(sim.drones.pickups[0]), row.stays);
        // Armour ends at 50 whether it was raised from 49 or refused at 50; other kinds must leave
        // the value as it was.
        EXPECT_EQ(sim.slot_values[1], row.kind == ai::PICKUP_ARMOUR ? 50.0f : row.armour);
        ASSERT_EQ(sim.drones.noises.size(), row.sound ? 1u : 0u);
        if (!row.sound) continue;
        const ai::Noise& n = sim.drones.noises[0];
        EXPECT_EQ(n.sound, *row.sound);
        // The noise comes from where the item lies.
        EXPECT_EQ(n.position, SPOT);
        EXPECT_EQ(n.inner, row.near_distance);
        EXPECT_EQ(n.outer, row.far_distance);
    }
}

TEST(MpPickups, NoSoundWithoutASoundTable) {
    Sim sim = match(2, 1);
    human_to_spot(sim, 1);
    ai::Pickup p = item(ai::PICKUP_WEAPON, 4, 4);
    p.own_sound_on = 1;
    ai::Pickup at_bot = p;
    // Row 3 of the matrix holds the item's place. This puts the second item at x 60, z 0, where
    // bot 0 starts, so one call covers a human's take and a bot's.
    at_bot.matrix[3][0] = 60.0f;
    at_bot.matrix[3][2] = 0.0f;
    sim.drones.pickups = {p, at_bot};
    // Called without table refs, both takes must still go through; only the sound is left out.
    mp_pickups(sim);
    EXPECT_FALSE(present(sim.drones.pickups[0]));
    EXPECT_FALSE(present(sim.drones.pickups[1]));
    EXPECT_TRUE(sim.drones.noises.empty());
    EXPECT_TRUE(sim.drones.sound_events.voices.empty());
}

TEST(MpPickups, ABotTakesIntoItsInventoryAndClaimsTheRow) {
    // The bot's inventory already owns weapon 5; weapon 9 is not available
    // in this arena.
    struct Row {
        const char* what;
        std::uint16_t kind, weapon;
        std::int16_t rounds;
        std::uint8_t result;  // 0xFF: nothing taken
        std::uint8_t review;
    };
    const Row rows[] = {
        {"a new weapon it can fire", ai::PICKUP_WEAPON, 4, 4, 0, 0},
        {"more of a weapon it has", ai::PICKUP_WEAPON, 5, 4, 1, 1},
        {"armour", ai::PICKUP_ARMOUR, 0, 20, 2, UNTOUCHED_REVIEW},
        {"a weapon it may not have", ai::PICKUP_WEAPON, 9, 4, 0xFF, UNTOUCHED_REVIEW},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sim sim = match(1, 2);
        sim.bot_weapons->rows[9].available = 0;
        mp::MpBot& bot = sim.mp->bots[1];
        bot.inventory = test::inventory_with({5});
        // The bot's clock feeds the claim checked below: 600 ticks at 60 a second are 10 seconds.
        bot.think_ticks = 600;
        bot_to_spot(sim, 1);
        // A key before it has no row in the bots' table: the pick-up's row is 1.
        ai::Pickup key = item(ai::PICKUP_KEY);
        key.matrix[3][0] = -80.0f;
        sim.drones.pickups = {item(ai::PICKUP_ROUNDS), key, item(row.kind, row.weapon, row.rounds)};
        // The first two items are moved well away from the spot, so only the third can be taken.
        sim.drones.pickups[0].matrix[3][2] = -80.0f;
        // Three pick-ups need just two rows here, because the key is skipped: the rounds get row 0
        // and the tested item, at list index 2, gets row 1.
        sim.bot_pickups.assign(2, mp::BotPickupEntry{});

        testing::internal::CaptureStderr();
        mp_pickups(sim);
        const std::string logged = testing::internal::GetCapturedStderr();

        const bool taken = row.result != 0xFF;
        EXPECT_EQ(present(sim.drones.pickups[2]), !taken);
        EXPECT_EQ(bot.weapon_review, row.review);
        EXPECT_EQ(logged.empty(), !(taken && bot_log_on()));
        // Visits and claims hold the bots' table row, 1, and not the pick-up's list index, 2.
        EXPECT_EQ(bot.visited_items, taken ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{});
        EXPECT_EQ(bot.pickup_claim, taken ? 1u : ~std::uint64_t{0});
        // The claim is a time in seconds kept as the bits of a float: 10 + 45 = 55.0. It must be
        // compared bit for bit, not as the integer 55.
        const std::uint32_t claim = taken ? std::bit_cast<std::uint32_t>(600.0f / 60.0f + 45.0f) : 0u;
        // The first index is the table row and the second the bot's place in the list. The checks
        // after it make sure that the other row and the other bot stay untouched.
        EXPECT_EQ(sim.bot_pickups[1].per_bot[1], claim);
        EXPECT_EQ(sim.bot_pickups[0].per_bot, mp::BotPickupEntry{}.per_bot);
        EXPECT_EQ(sim.bot_pickups[1].per_bot[0], 0u);
    }
}

// GW_BOTLOG is read once per process: CTest runs this suite with the
// variable set and without it.
TEST(MpPickups, ABotTakeIsLoggedAndWritesItsHealthBack) {
    Sim sim = match(1, 2);
    mp::MpBot& bot = sim.mp->bots[1];
    bot.weapon = 2;
    bot.health = 90.0f;
    bot.profile_health = 150;
    bot.inventory.armour = 10;
    bot_to_spot(sim, 1);
    ai::Pickup p = item(ai::PICKUP_ARMOUR, 0, 25);
    p.own_sound_on = 1;
    p.own_sound = 0x99;
    sim.drones.pickups = {p};
    Tables tables(sim);

    testing::internal::CaptureStderr();
    mp_pickups(sim, &tables.refs);
    // The line shows the bot after the take: armour 10 + 25 = 35 and the health of 110 that is
    // checked next. The weapon in brackets is the item's, the one after the arrow is the bot's
    // own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              bot_log_on()
                  ? "[botlog] f1001 bot1 took pickup 0 (kind 3 weapon 0x0 rounds 25) → weapon 0x2 armour 35 hp 110\n"
                  : "");
    EXPECT_EQ(bot.health, 110.0f);
    ASSERT_EQ(sim.drones.noises.size(), 1u);
    EXPECT_EQ(sim.drones.noises[0].sound, 0x99u);  // the pick-up's own sound, not the armour sound
}

TEST(MpPickups, ATakenPickupGoesByItsRespawnWord) {
    struct Row {
        const char* what;
        std::uint16_t respawn;
        std::uint8_t gone, hidden, state;
        std::uint32_t timer;
    };
    // A word of 0 removes the item for good, 0xFFFF leaves it lying, and any other value here
    // hides it in state 2 with 600 ticks per unit: 7 gives 4200 + 1 = 4201.
    const Row rows[] = {
        {"gone for good", 0, 1, 0, 1, 0},
        {"never used up", 0xFFFF, 0, 0, 1, 0},
        {"back after seven units", 7, 0, 1, 2, 7 * 600 + 1},
    };
    for (const bool by_bot : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(by_bot ? "a bot" : "a remote human");
            Sim sim = match(2, 1);
            if (by_bot)
                bot_to_spot(sim, 0);
            else
                human_to_spot(sim, 1);
            sim.drones.pickups = {item(ai::PICKUP_ROUNDS, 4, 10, row.respawn)};
            mp_pickups(sim);
            // The second call must not count the timer down or take a hidden item, so the expected
            // timer is still the full 4201.
            mp_pickups(sim);  // taken again only when it stays
            const ai::Pickup& p = sim.drones.pickups[0];
            EXPECT_EQ(p.gone, row.gone);
            EXPECT_EQ(p.hidden, row.hidden);
            EXPECT_EQ(p.pick_state, row.state);
            EXPECT_EQ(p.respawn_left, row.timer);
            if (by_bot) {
                const std::size_t takes = row.respawn == 0xFFFF ? 2 : 1;
                // Each take adds its own visit, even for the same item: two calls on one that
                // stays leave two entries.
                EXPECT_EQ(sim.mp->bots[0].visited_items.size(), takes);
                const mp::BotInventory& inv = sim.mp->bots[0].inventory;
                // The sum over clip and reserve is checked, so the split between them is left
                // open. Weapon 4 draws on ammo entry 4 % 30 + 1 = 5, which gives 10 rounds after
                // one take and 20 after two.
                EXPECT_EQ(inv.clip[4] + inv.ammo[4 % 30 + 1], static_cast<int>(10 * takes));
            }
        }
    }
}

TEST(MpPickups, NothingHappensWithoutAMatch) {
    Sim sim = match(1, 0);
    human_to_spot(sim, 0);
    sim.drones.pickups = {item(ai::PICKUP_ARMOUR)};
    // The match goes last, because match() and human_to_spot both read sim.mp. The human is
    // already on the spot, so only the missing match can stop the take.
    sim.mp.reset();
    mp_pickups(sim);
    EXPECT_TRUE(present(sim.drones.pickups[0]));
    EXPECT_EQ(sim.drones.pickups_off, 0);
}

}  // namespace
}  // namespace gw::sim
