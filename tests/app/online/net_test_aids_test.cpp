// The scripted input, the body shake and the capture requests of online test
// runs, on a hand-made simulation: each aid at the ticks its switch names.
#include "app/online/net_test_aids.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/shots/mounted_guns.hpp"
#include "game/sim/sim.hpp"
#include "app/draw/frame_requests.hpp"
#include "app/frame/tick_loop.hpp"
#include "support/app/app_kit.hpp"
#include "support/game/mp/combat_scenario_kit.hpp"
#include "support/scoped_variable.hpp"

namespace gw::app {
namespace net_test_aids_test {

// The position goes into the fourth row of the matrix, with 1 in the last place. The other fields
// keep their defaults, and the walking test relies on such a pickup counting as a target.
ai::Pickup pickup_at(Vec3 at) {
    ai::Pickup p;
    p.matrix[3] = {at.x, at.y, at.z, 1.0f};
    return p;
}

// The heading stays at its default, which faces +z with +x to the right. The expected turns below
// rest on that: a target at +x gives a positive yaw, one at +z gives none.
sim::Sim body_at_origin() {
    sim::Sim s;
    world::Body body;
    body.position = {0.0f, 1.0f, 0.0f};
    s.local_slot.body = body;
    return s;
}

// Each call starts from an empty record, so the result holds only what the aids wrote in that one
// tick. Counters are fresh too unless the caller passes its own, which a test needs when progress
// such as the current waypoint must carry from one tick to the next. The false is the held fire
// button.
ReplayRecord run(const NetAidSwitches& sw, std::uint32_t tick, sim::Sim* sim, std::uint8_t slot = 0,
                 std::string* lines = nullptr, NetAidCounters* counters = nullptr) {
    ReplayRecord rec;
    std::string own;
    NetAidCounters fresh;
    apply_input_aids(sw, counters ? *counters : fresh, {tick, slot, false}, sim, rec, lines ? *lines : own);
    return rec;
}

TEST(NetTestAids, TickRangesAreTwoUnsignedDecimalsAndAnythingElseIsOff) {
    struct Row {
        const char* text;
        std::optional<TickRange> range;
    };
    // 4294967295 is the largest 32-bit tick and still parses, while 4294967296 no longer fits and
    // turns the range off. A plus sign is accepted, but a leading blank is not.
    const std::vector<Row> rows = {
        {"100-111", TickRange{100, 111}}, {"+5-+9", TickRange{5, 9}},   {"0-4294967295", TickRange{0, 4294967295u}},
        {"5", std::nullopt},              {"5-", std::nullopt},          {"-5-9", std::nullopt},
        {"a-b", std::nullopt},            {"1-4294967296", std::nullopt}, {" 1-2", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(parse_tick_range(row.text), row.range) << row.text;
}

TEST(NetTestAids, AutofireAlternatesSixTicksFromTheRangeStartAndYieldsToTheHeldButton) {
    NetAidSwitches sw;
    sw.autofire = "100-111";
    for (std::uint32_t tick = 98; tick <= 113; ++tick) {
        // The range 100-111 holds one whole period: six ticks on, 100 to 105, then six off, 106 to
        // 111. Ticks 112 and 113 would begin a new burst if the range did not end at 111.
        const bool expected = tick >= 100 && tick <= 105;
        EXPECT_EQ(run(sw, tick, nullptr).input.button_bytes[sim::TickInput::FIRE] != 0, expected) << tick;
    }
    ReplayRecord rec;
    std::string lines;
    NetAidCounters c;
    // Tick 100 would fire by the pattern, but the third value says that the button is held, so the
    // aid leaves the FIRE byte at zero.
    apply_input_aids(sw, c, {100, 0, true}, nullptr, rec, lines);
    EXPECT_EQ(rec.input.button_bytes[sim::TickInput::FIRE], 0);
}

TEST(NetTestAids, AutomoveShiftsThePatternBy97TicksPerSlot) {
    NetAidSwitches sw;
    sw.automove = "0-100000";
    struct Row {
        std::uint32_t tick;
        std::uint8_t slot;
        std::array<float, 4> analog;
        bool space, crouch;
    };
    // The pattern position m is the tick plus 97 times the slot, so tick 114 in slot 2 gives 114 +
    // 194 = 308. The crouch button differs between 307 and 308, so a shift that is one tick short
    // shows up.
    const std::vector<Row> rows = {
        {0, 0, {1.0f, 0.8f, 0.03f, 0.01f}, true, true},       // m = 0
        {0, 1, {1.0f, 0.0f, 0.0f, 0.0f}, false, false},       // m = 97
        {35, 0, {1.0f, -0.8f, 0.03f, -0.01f}, false, false},  // m = 35
        {70, 0, {1.0f, 0.0f, -0.02f, 0.0f}, false, false},    // m = 70
        {211, 0, {-0.5f, 0.0f, 0.03f, 0.0f}, true, false},    // m = 211
        {114, 2, {1.0f, 0.8f, 0.0f, 0.0f}, false, false},     // m = 308
        {307, 0, {1.0f, 0.8f, 0.0f, 0.0f}, false, true},      // m = 307
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tick * 100 + row.slot);
        const ReplayRecord rec = run(sw, row.tick, nullptr, row.slot);
        EXPECT_EQ(rec.input.analog, row.analog);
        EXPECT_EQ(rec.input.button_bytes[sim::TickInput::SPACE] != 0, row.space);
        EXPECT_EQ(rec.input.button_bytes[sim::TickInput::CROUCH] != 0, row.crouch);
    }
    // A range that ends before it starts holds no tick, not even its own first one, and the input
    // stays at its default.
    sw.automove = "5-4";
    EXPECT_EQ(run(sw, 5, nullptr).input, sim::TickInput{});
}

// The target's place in the list of the three nearest is the tick divided by 600, plus the slot,
// modulo 3. Tick 600 in slot 0 and tick 1 in slot 1 both give place 1, the pickup at distance 6 on
// the left; tick 1800 wraps round to place 0.
TEST(NetTestAids, AutopickWalksToTheThreeNearestPickUpsInTurnEvery600Ticks) {
    sim::Sim s = body_at_origin();
    // The nearest lies to the right (+x), the second to the left, the third
    // straight ahead; two more lie further out.
    s.drones.pickups = {pickup_at({0, 1, 9}), pickup_at({20, 1, 20}), pickup_at({3, 1, 0}),
                        pickup_at({-6, 1, 0}), pickup_at({0, 1, -30})};
    // At distance 1 this pickup would be the nearest of all. If taken ones counted, it would push
    // each expected target back by one place.
    ai::Pickup taken = pickup_at({1, 1, 0});
    taken.gone = 1;
    s.drones.pickups.push_back(taken);
    NetAidSwitches sw;
    sw.autopick = "0-5000";
    struct Row {
        std::uint32_t tick;
        std::uint8_t slot;
        float yaw, forward;
    };
    const std::vector<Row> rows = {
        {1, 0, 0.08f, 0.2f},    {599, 0, 0.08f, 0.2f}, {600, 0, -0.08f, 0.2f}, {1200, 0, 0.0f, 1.0f},
        {1800, 0, 0.08f, 0.2f}, {1, 1, -0.08f, 0.2f},  {1, 2, 0.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tick * 100 + row.slot);
        const ReplayRecord rec = run(sw, row.tick, &s, row.slot);
        EXPECT_FLOAT_EQ(rec.input.analog[2], row.yaw);
        EXPECT_FLOAT_EQ(rec.input.analog[0], row.forward);
    }
    s.drones.pickups.clear();
    EXPECT_EQ(run(sw, 1, &s).input, sim::TickInput{});
}

TEST(NetTestAids, AutopickTargetsLeaveOutOnlyTakenAndReturningPickUps) {
    struct Row {
        std::uint8_t gone, hidden, pick_state;
        bool target;
    };
    const Row rows[] = {
        {0, 0, 1, true},   // present
        {0, 0, 0, true},   // falling
        {0, 1, 1, true},   // hidden
        {1, 0, 1, false},  // taken for good
        {0, 0, 2, false},  // waiting to come back
        {1, 1, 2, false},
    };
    std::vector<ai::Pickup> pickups;
    std::vector<Vec3> want;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The row index serves as x, so each position is unique and the comparison shows which
        // rows were kept and in what order.
        ai::Pickup p = pickup_at({static_cast<float>(i), 2, 3});
        p.gone = rows[i].gone;
        p.hidden = rows[i].hidden;
        p.pick_state = rows[i].pick_state;
        pickups.push_back(p);
        if (rows[i].target) want.push_back(p.position());
    }
    EXPECT_EQ(autopick_targets(pickups), want);
    // The last two rows are both left out. A capacity of zero shows that an empty result does not
    // even reserve storage.
    EXPECT_EQ(autopick_targets(std::span(pickups).last(2)).capacity(), 0u);
}

TEST(NetTestAids, WeaponSwitchesGiveAndRequestEveryEntryOfTheTick) {
    sim::Sim s = body_at_origin();
    s.weapons = test::combat_scenario::weapons();
    s.drones.inventory = objects::Inventory::with_defaults(s.weapons->weapons.size(), s.weapons->ammo_records.size());
    NetAidSwitches sw;
    // Of these entries only the first takes effect at tick 10. Blanks around the parts and a
    // hexadecimal id are accepted, the entry with x is skipped, and the last one belongs to tick
    // 11. The entry for 114 neither replaces the request for 3 nor adds a line, as the second half
    // shows by running it alone.
    sw.weapon_switch = " 10 : 0x03 , 10:114, x:4, 11:2";
    std::string lines;
    const ReplayRecord rec = run(sw, 10, &s, 0, &lines);
    EXPECT_EQ(rec.input.button_bytes[sim::TickInput::WEAPON_REQUEST], 1);
    EXPECT_EQ(rec.input.button_bytes[sim::TickInput::WEAPON_ID], 3);
    EXPECT_EQ(lines, "[net] test switch to 0x03 at tick 10\n");

    sw.weapon_switch = "10:114";
    lines.clear();
    EXPECT_EQ(run(sw, 10, &s, 0, &lines).input, sim::TickInput{});
    EXPECT_EQ(lines, "");
}

// The seat is derived from these values: it lies 1.3 times the reach from the pivot along the
// heading, so a pivot at z = 10 with reach 2 has its seat at z = 12.6.
ai::MountedGun gun_at(Vec3 pivot, float heading, float reach, std::uint8_t manned = 0) {
    ai::MountedGun g;
    g.pivot = pivot;
    g.base_yaw = heading;
    g.seat_radius = reach;
    g.in_use = manned;
    return g;
}

TEST(NetTestAids, TheSeatPointIsBeforeTheNearestGunAndTiesKeepTheEarlier) {
    const std::vector<ai::MountedGun> guns = {gun_at({0, 0, 10}, 0.0f, 2.0f), gun_at({0, 0, -10}, 0.0f, 2.0f),
                                              gun_at({0, 0, 5}, 0.0f, 1.0f)};
    std::optional<MountPick> best;
    // The search is a fold: each step gets the best pick so far and returns either that one or the
    // new gun, so the order of the calls decides ties.
    for (std::size_t i = 0; i < guns.size(); ++i) best = nearest_mount_point_step(best, i, guns[i], {0, 0, 0}, false);
    ASSERT_TRUE(best);
    // Seats at z = 12.6, -7.4 and 6.3: the third is nearest.
    EXPECT_EQ(best->gun, 2u);
    EXPECT_NEAR(best->seat.z, 6.3f, 1e-5f);

    best.reset();
    for (std::size_t i = 0; i < 2; ++i) best = nearest_mount_point_step(best, i, guns[i], {0, 0, 0}, true);
    ASSERT_TRUE(best);
    EXPECT_NEAR(best->seat.z, -4.0f, 1e-5f);  // 4 plus the reach ahead: z = 16 and z = -4, the second nearer
    EXPECT_EQ(best->gun, 1u);

    const std::vector<ai::MountedGun> twins = {gun_at({5, 0, 0}, 0.0f, 1.0f), gun_at({-5, 0, 0}, 0.0f, 1.0f)};
    best.reset();
    // Both seats are equally far from the origin, so only a strictly nearer gun may replace the
    // pick; otherwise index 1 would win.
    for (std::size_t i = 0; i < 2; ++i) best = nearest_mount_point_step(best, i, twins[i], {0, 0, 0}, false);
    EXPECT_EQ(best->gun, 0u);
}

TEST(NetTestAids, AutomountSteersToTheNearestFreeGunThroughTheWaypointsAndPressesUseAtTheSeat) {
    sim::Sim s = body_at_origin();
    // The nearer gun is manned; the free one faces +z from z = 10, its seat at z = 10 + 1.3 × 2.
    s.drones.mounted_guns = {gun_at({0, 0, 2}, 0.0f, 1.0f, 1), gun_at({0, 0, 10}, 0.0f, 2.0f)};
    NetAidSwitches sw;
    sw.automount = "0-1000";
    std::string lines;
    // The same counters go into every call below, because the index of the next waypoint lives
    // there and must survive from tick to tick.
    NetAidCounters counters;
    ReplayRecord rec = run(sw, 60, &s, 0, &lines, &counters);
    EXPECT_FLOAT_EQ(rec.input.analog[0], 1.0f);
    EXPECT_NEAR(rec.input.analog[2], 0.0f, 1e-5f);
    EXPECT_EQ(rec.e_press, 0);
    EXPECT_NE(lines.find("[net] automount tick 60 pos (0.00,1.00,0.00) seat (0.00,0.00,12.60) gun (0.00,0.00,10.00) "
                         "dist 12.60 press 0\n"),
              std::string::npos)
        << lines;

    // A waypoint off to the right comes first; once within 1.5 of it the seat is next.
    sw.automount_via = "5;0";
    lines.clear();
    rec = run(sw, 61, &s, 0, &lines, &counters);
    EXPECT_FLOAT_EQ(rec.input.analog[2], 0.08f);
    EXPECT_FLOAT_EQ(rec.input.analog[0], 0.1f);
    // The body is now 0.5 from the waypoint at x = 5, inside the limit of 1.5. The same call moves
    // on to the seat, which lies to the left, hence the negative yaw.
    s.local_slot.body->position = {4.5f, 1.0f, 0.0f};
    rec = run(sw, 62, &s, 0, &lines, &counters);
    EXPECT_EQ(counters.waypoint, 1u);
    EXPECT_LT(rec.input.analog[2], 0.0f);

    // At the seat, facing the gun: use on a tick divisible by 20.
    s.local_slot.body->position = {0.0f, 1.0f, 12.5f};
    // The body stands at z = 12.5 and the gun at z = 10, so it has to face -z. Tick 60 was
    // divisible by 20 as well but gave no press, since the seat was still 12.6 away.
    s.local_slot.body->heading = std::numbers::pi_v<float>;
    lines.clear();
    rec = run(sw, 80, &s, 0, &lines, &counters);
    EXPECT_EQ(rec.e_press, 1);
    EXPECT_FLOAT_EQ(rec.input.analog[0], 0.0f);
    EXPECT_NE(lines.find("press 1\n"), std::string::npos) << lines;
    EXPECT_EQ(run(sw, 81, &s, 0, nullptr, &counters).e_press, 0);
}

TEST(NetTestAids, UsePressesPerturbationAndCapturesActAtTheirTicks) {
    NetAidSwitches sw;
    sw.use_at = "3, x, 7";
    for (std::uint32_t tick : {3u, 7u}) EXPECT_EQ(run(sw, tick, nullptr).e_press, 1);
    EXPECT_EQ(run(sw, 4, nullptr).e_press, 0);

    sim::Sim s = body_at_origin();
    sw.perturb_at = "12";
    std::string lines;
    // Tick 11 must leave no trace in the log either: the same string is compared in full after
    // tick 12.
    apply_perturb_aid(sw, 11, s, lines);
    EXPECT_EQ(s.local_slot.body->position.x, 0.0f);
    apply_perturb_aid(sw, 12, s, lines);
    EXPECT_FLOAT_EQ(s.local_slot.body->position.x, 0.01f);
    EXPECT_EQ(lines, "[net] test aid: perturbed this machine's body at net tick 12\n");

    // Single ticks and closed ranges mix in one list. The open range 20- and the empty entry count
    // as nothing, and the entries after them still work.
    sw.shot = "5, 10-12, x, 20-, ,30";
    NetAidCounters counters;
    for (std::uint32_t tick = 0; tick <= 31; ++tick) {
        const bool expected = tick == 5 || (tick >= 10 && tick <= 12) || tick == 30;
        EXPECT_EQ(capture_aids(sw, counters, tick, s, lines), expected) << tick;
    }
}

TEST(NetTestAids, EffectCapturesFollowShotsUpToTheirCount) {
    sim::Sim s = body_at_origin();
    NetAidSwitches sw;
    sw.shot_fx = "2";
    NetAidCounters counters;
    std::string lines;
    EXPECT_FALSE(capture_aids(sw, counters, 1, s, lines));
    // The shot stays in the list, so ticks 2 and 3 each request a capture until the count of 2 is
    // used up. The frame in the log comes from the simulation, not from the tick passed in.
    s.combat.shots.push_back({});
    s.drones.frame = 40;
    EXPECT_TRUE(capture_aids(sw, counters, 2, s, lines));
    EXPECT_TRUE(capture_aids(sw, counters, 3, s, lines));
    EXPECT_FALSE(capture_aids(sw, counters, 4, s, lines));
    EXPECT_EQ(counters.fx_captures, 2u);
    EXPECT_EQ(lines, "[mpfx] capture at frame 40 (a remote slot fired)\n[mpfx] capture at frame 40 (a remote slot fired)\n");
}

TEST(NetTestAids, WithoutAMatchTheSwitchesChangeNothing) {
    test::AppKit k;
    ASSERT_FALSE(k.app.match_session);
    // Each value covers tick 0, and the variables are set for real, so what holds the aids back
    // here is the absence of a match session.
    const test::ScopedVariable fire("GW_NET_AUTOFIRE", "0-100000"), move("GW_NET_AUTOMOVE", "0-100000"),
        pick("GW_NET_AUTOPICK", "0-100000"), weapon("GW_NET_SWITCH", "0:3"), use("GW_NET_USE_AT", "0"),
        perturb("GW_NET_PERTURB_AT", "0"), shot("GW_NET_SHOT", "0-100000");
    const ReplayRecord rec = assemble_tick_input(k.app);
    EXPECT_EQ(rec, ReplayRecord{});
    const Vec3 before = k.sim().local_slot.body->position;
    // The flag is shared by the whole process, so it is cleared first; the last check then reads
    // only what the two calls below did.
    CAPTURE_REQUEST.store(false);
    k.app.net_aids_after_step();
    k.app.net_aids_after_advance();
    EXPECT_EQ(k.sim().local_slot.body->position, before);
    EXPECT_FALSE(CAPTURE_REQUEST.load());
}

}  // namespace net_test_aids_test
}  // namespace gw::app
