// A bot's state as one value: what goes in and what the match's own bot
// figures carry instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {
namespace {

// Fills in values that the rows below can visibly change: an opponent to remove, a clip of 12 to
// lower to 11, a slot, health and maximum health to replace. The body's height and the bot's own
// differ, so the two positions stay distinct.
MpBot sample_bot() {
    MpBot b;
    b.opponent = 3;
    b.goals[1].kind = 2;
    b.goals[1].time_limit = 500.0f;
    b.inventory.owned[2] = 1;
    b.inventory.clip[2] = 12;
    b.body.position = {1.0f, 2.0f, 3.0f};
    b.position = {1.0f, 2.7f, 3.0f};
    b.slot = 5;
    b.health = 80.0f;
    b.max_health = 100.0f;
    return b;
}

struct Change {
    const char* name;
    std::function<void(MpBot&)> apply;
};

// Absent and zero must hash apart, which the previous_opponent row checks. The pitch row needs the
// float's bits to be hashed, because -0.0f compares equal to 0.0f. A field newly added to the hash
// needs its own row to be covered.
TEST(MpBotHash, EveryFieldOfTheStateCounts) {
    const Change rows[] = {
        {"opponent gone", [](MpBot& b) { b.opponent.reset(); }},
        {"opponent 0 is not none", [](MpBot& b) { b.previous_opponent = 0; }},
        {"goal 0's point", [](MpBot& b) { b.goals[0].point.x = 0.5f; }},
        {"goal 1's source", [](MpBot& b) { b.goals[1].source = 9; }},
        {"round figure", [](MpBot& b) { b.round_figure = 1.0f; }},
        {"copied ranges", [](MpBot& b) { b.ranges_copy.c = 2.0f; }},
        {"an inventory clip", [](MpBot& b) { b.inventory.clip[2] = 11; }},
        {"armour", [](MpBot& b) { b.inventory.armour = 1; }},
        {"signed clip", [](MpBot& b) { b.clip = -1; }},
        {"profile byte", [](MpBot& b) { b.profile_byte = 1; }},
        {"body's velocity", [](MpBot& b) { b.body.velocity.y = -1.0f; }},
        {"body's ground flag", [](MpBot& b) { b.body.grounded = !b.body.grounded; }},
        {"body's pitch -0", [](MpBot& b) { b.body.pitch = -0.0f; }},
        {"route cursor", [](MpBot& b) { b.route_cursor = 1; }},
        {"pick-up claim", [](MpBot& b) { b.pickup_claim = ~std::uint64_t{0}; }},
        {"eye point", [](MpBot& b) { b.position.y = 2.6f; }},
        {"stuck count", [](MpBot& b) { b.stuck_count = 1; }},
    };
    const std::uint64_t base = sample_bot().hash();
    for (const Change& row : rows) {
        // A new sample for each row keeps changes from piling up, so a mismatch points to one row.
        MpBot b = sample_bot();
        row.apply(b);
        EXPECT_NE(b.hash(), base) << row.name;
    }
}

// The opposite check: these fields may change freely without moving the hash, so feeding one of
// them into it breaks a row here. The last row alters three lists at once, and a failure there
// does not tell which one got in.
TEST(MpBotHash, ListsAndTheMatchsBotFiguresStayOut) {
    const Change rows[] = {
        {"slot", [](MpBot& b) { b.slot = 6; }},
        {"health", [](MpBot& b) { b.health = 1.0f; }},
        {"maximum health", [](MpBot& b) { b.max_health = 150.0f; }},
        {"counters", [](MpBot& b) { b.shots_fired = b.deaths = b.spawns = 4; }},
        {"respawn tick", [](MpBot& b) { b.respawn_tick = 900; }},
        {"team", [](MpBot& b) { b.team = 1; }},
        {"dead", [](MpBot& b) { b.dead = 1; }},
        {"shots", [](MpBot& b) { b.shots.push_back({}); }},
        {"route", [](MpBot& b) { b.route = {1, 2, 3}; }},
        {"visited and trace", [](MpBot& b) { b.visited_items = {4}, b.state_trace = {5}, b.weapon_shots = {6}; }},
    };
    const std::uint64_t base = sample_bot().hash();
    for (const Change& row : rows) {
        MpBot b = sample_bot();
        row.apply(b);
        EXPECT_EQ(b.hash(), base) << row.name;
    }
}

}  // namespace
}  // namespace gw::mp
