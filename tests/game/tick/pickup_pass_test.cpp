/*
 * Checks the life of a pick-up from record to removal: made from a placement or an item kind,
 * falling and spinning, tested for reach and line of sight, taken, and then back after a wait or
 * gone. The early tests call the Pickup methods and pickup_take_test directly; the later ones fill
 * a fixture's Drones and run take_pickups or the whole pickup_pass, which moves a pick-up before
 * it tests the take. In both layers pick_state tells the stage: 0 falling, 1 at rest, 2 taken and
 * waiting. Some tests compare floats bit for bit, since rounding and the order of sums are part of
 * the result.
 */
#include "game/tick/pickup_pass.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"
#include "game/tick/placed_at.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/world/world.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Gives a pick-up at rest, with the previous position equal to the present one. Its hold point
// lies 0.25 above p, and its radius of 0.4 plus the margin of 1.1 makes the reach of 1.5 that
// later tests work with.
Pickup pickup_at(Vec3 p, std::uint16_t kind = 1, std::uint16_t weapon = 22, std::int16_t rounds = 10) {
    Pickup out;
    out.matrix = placed_at(p);
    out.prev_position = p;
    out.hold_offset = {0.0f, 0.25f, 0.0f};
    out.hold_radius = 0.4f;
    out.kind = kind;
    out.weapon = weapon;
    out.rounds = rounds;
    out.pick_state = 1;
    return out;
}

// A flat floor and, across the line from (0, 1, -10) to the origin's hold
// point, a wall at z = wall_z facing both ways.
std::unique_ptr<world::World> walled_world(float wall_z) {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles t = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    const test::Triangles wall = test::quad({-5, -1, wall_z}, {-5, 5, wall_z}, {5, 5, wall_z}, {5, -1, wall_z});
    test::append(t, wall);
    test::append(t, test::flipped(wall));
    f.add_placed(0, f.add_object(0, test::MapObject{"FLOOR", 1, 0, t}), 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    // The gtest ASSERT macros need a function that returns void, so a failed build throws here;
    // gtest reports an exception that leaves a test body as a failure.
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

TEST(Pickups, ADroppedPickupRestsBackedOffByItsHoldOffsetAndStays) {
    const auto world = test::flat_world();
    Pickup p = pickup_at({1.0f, 3.0f, 2.0f});
    p.pick_state = 0;
    int ticks = 0;
    while (p.pick_state == 0 && ticks < 1000) {
        p.fall(*world);
        ++ticks;
    }
    ASSERT_EQ(p.pick_state, 1);
    EXPECT_GT(ticks, 30);  // about 47 ticks for 3 m at 9.8
    EXPECT_NEAR(p.hold_point().y, 0.25f, 1e-5f);
    EXPECT_NEAR(p.position().y, 0.0f, 1e-5f);
    EXPECT_EQ(p.position().x, 1.0f);
    EXPECT_EQ(p.fall_velocity, Vec3{});
    // Once landed, 100 more calls must leave the matrix equal, so neither gravity nor the back-off
    // by the hold offset may be applied a second time.
    const Mat4 rest = p.matrix;
    for (int i = 0; i < 100; ++i) p.fall(*world);
    EXPECT_EQ(p.matrix, rest);
    EXPECT_EQ(p.prev_position, p.position());

    // A placed pick-up ignores the fall step.
    Pickup placed = pickup_at({0.0f, 3.0f, 0.0f});
    // A previous position that matches nothing else shows that fall writes nothing in state 1; a
    // step that ran would have replaced it with the position.
    placed.prev_position = {7.0f, 7.0f, 7.0f};
    placed.fall(*world);
    EXPECT_EQ(placed.position(), (Vec3{0.0f, 3.0f, 0.0f}));
    EXPECT_EQ(placed.prev_position, (Vec3{7.0f, 7.0f, 7.0f}));
}

TEST(Pickups, SpinTurnsBySixtiethsOfARadianAndKeepsTheRowsUnit) {
    Pickup p = pickup_at({0.0f, 0.0f, 0.0f});
    p.spin();
    EXPECT_EQ(p.matrix, placed_at({})) << "not spinning: unchanged";
    p.spinning = 1;
    p.spin();
    EXPECT_NEAR(std::atan2(p.matrix[2][0], p.matrix[2][2]), 1.0 / 60.0, 1e-6);
    // Starts at 1 because one turn is already done. After 3600 turns the angle is 60 radians,
    // which std::remainder brings to 60 - 10 * 2 pi, about -2.83, inside the range that atan2
    // gives.
    for (int i = 1; i < 3600; ++i) p.spin();
    for (std::size_t r = 0; r < 3; ++r) {
        const float a = p.matrix[r][0], b = p.matrix[r][1], c = p.matrix[r][2];
        EXPECT_NEAR(std::sqrt(a * a + b * b + c * c), 1.0f, 1e-3f) << "row " << r;
    }
    EXPECT_EQ(p.matrix[1][1], 1.0f);
    // 60 radians after 3600 ticks.
    EXPECT_NEAR(std::atan2(p.matrix[2][0], p.matrix[2][2]), std::remainder(60.0, 2 * 3.14159265358979), 2e-2);
}

// The spin step is console products and sums: each row's pair must come out
// as rtz_mul and console_add give it, also for entries outside the range of
// the step's unchecked path (subnormal products, huge values, infinities, NaN)
// and on both sides of that range's bounds.
TEST(Pickups, SpinIsTheConsoleProductsAndSumsForEveryEntry) {
    // The second angle is pi/2 + 1/60, so c is the cosine of 1/60 taken through the sine routine.
    // The expected row is x' = s z + c x and z' = c z - s x, with the subtraction written as
    // adding the flipped product.
    const float s = console_sin(0.016666668f), c = console_sin(1.587463f);
    const auto f = [](std::uint32_t pattern) { return std::bit_cast<float>(pattern); };
    // Plain entries; 2^-60 and just below it; just below 2^61 and 2^61; entries
    // with subnormal products; the largest single, an infinity and a NaN.
    const float entries[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -0.75f,
                             0.3f,
                             f(0x21800000u),
                             f(0x217FFFFFu),
                             f(0x5DFFFFFFu),
                             f(0x5E000000u),
                             f(0x00800000u),
                             f(0x80000003u),
                             f(0x03A00001u),
                             f(0x7F7FFFFFu),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    // Comparing patterns instead of floats lets a NaN match itself and tells -0.0 from 0.0.
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (const float a : entries)
        for (const float b : entries) {
            // Which of two NaN a sum gives back is the compiler's choice of
            // operand order, in the step and in the reference alike.
            if (std::isnan(a) && std::isnan(b)) continue;
            Pickup p = pickup_at({0.0f, 0.0f, 0.0f});
            p.spinning = 1;
            // Row 0 takes the pair under test; rows 1 and 2 stay in range
            // unless the pair itself leaves it.
            p.matrix[0][0] = a;
            p.matrix[0][2] = b;
            p.matrix[2][0] = 0.25f;
            p.matrix[2][2] = -0.5f;
            p.spin();
            EXPECT_EQ(bits(p.matrix[0][0]), bits(console_add(rtz_mul(s, b), rtz_mul(c, a)))) << a << " " << b;
            EXPECT_EQ(bits(p.matrix[0][2]), bits(console_add(rtz_mul(c, b), flip_sign(rtz_mul(s, a)))))
                << a << " " << b;
            EXPECT_EQ(bits(p.matrix[2][0]), bits(console_add(rtz_mul(s, -0.5f), rtz_mul(c, 0.25f))));
            EXPECT_EQ(bits(p.matrix[2][2]), bits(console_add(rtz_mul(c, -0.5f), flip_sign(rtz_mul(s, 0.25f)))));
        }
}

// The hold point is each column's ((r0 x + r1 y) + r2 z) + r3 in singles, in
// that order, however it is computed, and the take test measures from it to
// the bit: with a reach of one unit of 1.1, a taker on the point reaches it
// and one a unit away along x does not. Turned rows and uneven offsets, so
// a regrouped sum would round differently somewhere.
TEST(Pickups, TheHoldPointKeepsEachColumnsSumOrderToTheBit) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const auto flat = test::flat_world();
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), far(50.0f, 90.0f);
    int regrouped_differs = 0;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        // The signs change with periods of two and three rounds, so the pick-ups are spread over
        // the four quarters around the origin. Taking 40 off the height leaves 10 to 50, well
        // above the floor, which keeps the sight line free.
        const float sx = i % 2 == 0 ? 1.0f : -1.0f, sz = i % 3 == 0 ? 1.0f : -1.0f;
        Pickup p = pickup_at({sx * far(gen), far(gen) - 40.0f, sz * far(gen)});
        for (std::size_t r = 0; r < 3; ++r)
            for (const std::size_t c : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) p.matrix[r][c] = unit(gen);
        p.spinning = 1;
        for (int k = 0; k < i % 4; ++k) p.spin();
        p.hold_offset = {unit(gen), unit(gen), unit(gen)};
        // One step above -1.1, so the radius plus the margin is about 1.2e-7, just enough for a
        // distance of zero to count as inside. At coordinates of around 50 to 90 the next float
        // along x is at least 3.8e-6 away, beyond that reach.
        p.hold_radius = std::nextafter(-PICKUP_REACH_MARGIN, 0.0f);
        const Mat4& m = p.matrix;
        const Vec3 o = p.hold_offset;
        float want[3], other[3];
        for (std::size_t c = 0; c < 3; ++c) {
            want[c] = ((m[0][c] * o.x + m[1][c] * o.y) + m[2][c] * o.z) + m[3][c];
            other[c] = m[0][c] * o.x + (m[1][c] * o.y + (m[2][c] * o.z + m[3][c]));
            regrouped_differs += bits(want[c]) != bits(other[c]) ? 1 : 0;
        }
        const Vec3 h = p.hold_point();
        EXPECT_EQ(bits(h.x), bits(want[0]));
        EXPECT_EQ(bits(h.y), bits(want[1]));
        EXPECT_EQ(bits(h.z), bits(want[2]));
        const Vec3 on{want[0], want[1], want[2]}, above{want[0], want[1] + 1.0f, want[2]};
        const Vec3 beside{std::nextafter(want[0], 1000.0f), want[1], want[2]};
        EXPECT_TRUE(pickup_take_test(p, *flat, 0, 0, on, above));
        EXPECT_FALSE(pickup_take_test(p, *flat, 0, 0, beside, above));
    }
    EXPECT_GT(regrouped_differs, 0) << "the cases tell the sum orders apart";
}

WeaponTable pickup_table() {
    test::WeaponTableBuilder b(100);
    b.weapon(6).model(0x05000006).slot(7);  // item kind 7 stands for weapon 7
    // Two model ids are in play: the one given to model() and the one written with u32. An
    // item-kind pick-up gets the second, 0x02000777 here, and its hold radius is looked up under
    // that id.
    b.weapon(7).model(0x05000007).slot(7).ammo_kind(1).clip_size(12).u32(0x80, 0x02000777);
    b.weapon(28).slot(28).u32(0x80, 0x02000028);  // its model is not in the map
    b.weapon(22).model(0x05000022).slot(22).ammo_kind(2).clip_size(4);
    b.weapon(82).model(0x05000082).slot(82).ammo_kind(3).clip_size(1);
    b.weapon(2).model(0x05000002).slot(2).ammo_kind(1).clip_size(7);
    b.weapon(1).slot(1);
    b.max_rounds(1, 200).max_rounds(2, 300).max_rounds(3, 10);
    return b.build();
}

TEST(Pickups, RecordsComeFromPlacementsAndItemKinds) {
    const WeaponTable t = pickup_table();
    const PickupModels models{{0x02000777, {{0.0f, 0.5f, 0.0f}, 0.3f}}};
    const Vec3 at{1.0f, 2.0f, 3.0f};
    auto place = [&](std::uint16_t kind, std::uint16_t weapon, std::uint16_t rounds, std::uint32_t model,
                     bool allow6 = true) {
        return Pickup::from_placement(at, {}, kind, weapon, rounds, 9, 0xFFFF, 2, 5, model, {0.0f, 0.1f, 0.0f}, 0.2f, t,
                                      models, allow6);
    };
    // Three ways to get no record: weapon 0xFFFF, kind 6 when the caller does not allow it, and
    // model 0 for a kind 0 placement. Kind 7 further down is made even with model 0.
    EXPECT_FALSE(place(0, 0xFFFF, 1, 0x1234));
    EXPECT_FALSE(place(6, 22, 1, 0x1234, false));
    EXPECT_FALSE(place(0, 22, 1, 0)) << "no model: no record even for a valid weapon";

    const auto plain = place(0, 22, 0, 0x1234);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->rounds, 4) << "kind 0 with no rounds takes the weapon's fill";
    EXPECT_EQ(plain->life_left, 300);
    EXPECT_EQ(plain->own_sound_on, 0u);
    EXPECT_EQ(plain->take_channel, 9);
    EXPECT_EQ(plain->respawn_units, 2);
    EXPECT_EQ(plain->pick_state, 1);
    EXPECT_EQ(plain->prev_position, at);
    EXPECT_EQ(plain->position(), at);
    const auto spinner = place(6, 22, 3, 0x1234);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->spinning, 1);
    EXPECT_EQ(spinner->rounds, 3);

    // Kind 7 ignores the placement's weapon 1, its single round and its respawn value of 2. The
    // record gets weapon 7 with 24 rounds, which is two clips of 12, comes back after 3 units and
    // is filed as kind 0, like a plain weapon.
    const auto item = place(7, 1, 1, 0);
    ASSERT_TRUE(item) << "kind 7 is made from the item-kind table";
    EXPECT_EQ(item->weapon, 7);
    EXPECT_EQ(item->rounds, 24);
    EXPECT_EQ(item->respawn_units, 3);
    EXPECT_EQ(item->own_sound, 245u);
    EXPECT_EQ(item->model_id, 0x02000777u);
    EXPECT_EQ(item->hold_radius, 0.3f);
    EXPECT_EQ(item->kind, 0);
    EXPECT_FALSE(Pickup::for_item_kind(at, {}, 8, t, models)) << "weapon 28's model is not loaded";
    EXPECT_FALSE(Pickup::for_item_kind(at, {}, 12, t, models));
    EXPECT_FALSE(Pickup::for_item_kind(at, {}, 6, t, models));
}

TEST(Pickups, TheTakeTestNeedsReachAndAClearEnoughLine) {
    const auto flat = test::flat_world();
    const Pickup p = pickup_at({0.0f, 0.75f, 0.0f});  // hold point (0, 1, 0), reach 1.5
    EXPECT_FALSE(pickup_take_test(p, *flat, 0, 0, {1.5f, 1.0f, 0.0f}, {0.0f, 1.0f, -10.0f})) << "exactly at reach";
    EXPECT_TRUE(pickup_take_test(p, *flat, 0, 0, {1.25f, 1.0f, 0.0f}, {0.0f, 1.0f, -10.0f}));
    // The taker's base decides the reach and the eye decides the line, so the wall does not change
    // the distance. As fractions of the line, a wall 1/16 before the end is hit at 0.99375 and
    // blocks while 0.9996 passes; the limit lies between the two. A wall at 5 is behind the hold
    // point.
    struct Row {
        float wall_z;
        bool clear;
    };
    // The line runs 10 units to the hold point: a wall 1/256 before it is hit
    // at 0.9996 and still counts as clear; one 1/16 before it blocks.
    for (const Row r : {Row{-0.00390625f, true}, Row{-0.0625f, false}, Row{-5.0f, false}, Row{5.0f, true}}) {
        SCOPED_TRACE(r.wall_z);
        const auto walled = walled_world(r.wall_z);
        EXPECT_EQ(pickup_take_test(p, *walled, 0, 0, {0.5f, 1.0f, 0.0f}, {0.0f, 1.0f, -10.0f}), r.clear);
    }
}

TEST(Pickups, LogLinesAndGiveWordsReadAsTheLogsWriteThem) {
    const Pickup p = pickup_at({}, 1, 0x52, 3);
    EXPECT_EQ(take_test_log_line(p, {1.0f, 2.0f, 3.0f}, {0.5f, 0.25f, -1.0f}, 1.23456f, 1.5f, true),
              "[take-test] weapon 0x52 kind 1 state 1: player (1.000, 2.000, 3.000) centre (0.500, 0.250, -1.000) "
              "dist 1.235 vs r 1.500 los true");
    // The low 16 bits are the tag, the next 16 the weapon or key id, and the rounds or label start
    // at bit 32. So 0x0000'001E'0005'0001 is tag 1, weapon 5 and 30 rounds, and the tag 0xFFFF
    // means that nothing was given.
    EXPECT_EQ(give_word_text(0x0000'001E'0005'0001), "Some(Ammo { weapon: 5, rounds: 30 })");
    EXPECT_EQ(give_word_text(3), "Some(Armour)");
    EXPECT_EQ(give_word_text(0x0052'0000), "Some(Weapon { weapon: 82 })");
    EXPECT_EQ(give_word_text(0x0011'0002), "Some(Key { id: 17 })");
    EXPECT_EQ(give_word_text(0x0000'0007'0000'0005), "Some(Label { label: 7 })");
    EXPECT_EQ(give_word_text(4), "Some(Bonus)");
    EXPECT_EQ(give_word_text(6), "Some(Message)");
    EXPECT_EQ(give_word_text(0xFFFF), "None");
}

// Holds what a take needs: level, weapon table, sounds, models and the Drones. The level refs
// point at the table, sounds and models inside the same object, so a TakeFixture must stay where
// it was built; moving it would leave those pointers at the old members.
struct TakeFixture {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable table = pickup_table();
    std::vector<SoundRow> sounds = std::vector<SoundRow>(400);
    PickupModels models{{0x05000006, {}}, {0x05000022, {}}, {0x05000082, {}}};
    Drones d;
    TakeFixture() {
        level->refs.weapons = &table;
        level->refs.sounds = &sounds;
        level->refs.pickup_models = &models;
        sounds[245] = {0, 3.0f, 6.0f, 1.0f, 0, 0};
        sounds[321] = {0, 3.0f, 6.0f, 1.0f, 1, 0};  // never heard
        d.inventory = objects::Inventory::empty(100, 4);
        d.player_health.armour = 10.0f;
        level->view.take_point = {0.0f, 1.5f, 0.0f};
    }
};

TEST(Pickups, TakePickupsFollowsTheGiveCode) {
    struct Row {
        const char* name;
        std::uint16_t kind;
        std::uint32_t own_sound_on;
        std::uint64_t word;
        std::size_t noises;  // heard sounds added
        bool played;
    };
    // The tag in the word is not the pick-up kind: kind 6 gives tag 4. Weapon, rounds and key
    // words carry 22 (0x16) from bit 16, the key id being read from the weapon field, and the
    // rounds word adds 10 from bit 32.
    const Row rows[] = {
        {"weapon", 0, 0, 0x0016'0000, 1, true},
        {"rounds", 1, 0, 0x0000'000A'0016'0001, 1, true},
        {"armour: played, never heard", 3, 0, 3, 0, true},
        {"key without an own sound: message only", 2, 0, 0x0016'0002, 0, false},
        {"key with an own sound", 2, 1, 0x0016'0002, 1, true},
        {"bonus", 6, 0, 4, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TakeFixture f;
        Pickup p = pickup_at({0.0f, 0.0f, 1.0f}, r.kind);
        p.own_sound_on = r.own_sound_on;
        p.own_sound = 245;
        p.take_channel = 12;
        p.respawn_units = 1;
        f.d.pickups.push_back(p);
        EXPECT_EQ(take_pickups(f.d, f.level->refs, 0, 77, false), r.word);
        EXPECT_EQ(f.d.noises.size(), r.noises);
        EXPECT_EQ(f.d.sound_events.commands.empty() && f.d.sound_events.voices.empty(), !r.played);
        ASSERT_EQ(f.d.pickup_takes.size(), 1u);
        EXPECT_EQ(f.d.pickup_takes[0].tick, 77u);
        EXPECT_EQ(f.d.pickup_takes[0].tag, r.word & 0xFF);
        EXPECT_EQ(f.d.hud_flash, 1.0f);
        EXPECT_EQ(f.d.channels.value(12), 1);
        EXPECT_EQ(f.d.pickups[0].pick_state, 2);
        // One respawn unit is 600 ticks, and the count starts one higher, at 601.
        EXPECT_EQ(f.d.pickups[0].respawn_left, 601u);
        EXPECT_EQ(f.d.code4_takes, r.kind == 6 ? 1u : 0u);
    }
}

TEST(Pickups, TakePickupsUsesUpSwitchesAndRefuses) {
    {
        // Weapon 82 while holding 0x53 asks for the switch even without auto switch.
        TakeFixture f;
        f.d.player_weapon = 0x53;
        f.d.pickups.push_back(pickup_at({}, 0, 82, 1));
        // The respawn settings end differently: this one marks the pick-up gone, PICKUP_STAYS
        // leaves it in state 1, and a unit count puts it in state 2 to wait.
        f.d.pickups[0].respawn_units = PICKUP_NO_RESPAWN;
        EXPECT_EQ(take_pickups(f.d, f.level->refs, 0, 1, false) & 0xFFFF, 0u);
        EXPECT_EQ(f.d.weapon_switch_request.flag, 1);
        EXPECT_EQ(f.d.weapon_switch_request.weapon, 82);
        EXPECT_EQ(f.d.pickups[0].gone, 1);
    }
    {
        // Auto switch to a preferred weapon; 6 stands for 2.
        TakeFixture f;
        f.d.auto_switch = 1;
        f.d.player_weapon = 1;
        f.d.pickups.push_back(pickup_at({}, 0, 6, 1));
        f.d.pickups[0].respawn_units = PICKUP_STAYS;
        take_pickups(f.d, f.level->refs, 0, 1, false);
        EXPECT_EQ(f.d.weapon_switch_request.weapon, 2);
        EXPECT_EQ(f.d.pickups[0].pick_state, 1) << "0xFFFF is never used up";
        EXPECT_EQ(f.d.pickups[0].gone, 0);
    }
    // The return value is 0xFFFF in both rounds, so a caller cannot tell from it whether the
    // pick-up was used up. Even when it is, the flash, the take record and the noises stay
    // untouched, because nothing was given.
    for (const bool consume : {false, true}) {
        // Refused (armour already full): nothing happens unless the caller consumes.
        TakeFixture f;
        f.d.player_health.armour = 60.0f;
        f.d.pickups.push_back(pickup_at({}, 3));
        f.d.pickups[0].respawn_units = 2;
        EXPECT_EQ(take_pickups(f.d, f.level->refs, 0, 5, consume), 0xFFFFu);
        EXPECT_EQ(f.d.pickups[0].pick_state, consume ? 2 : 1);
        EXPECT_EQ(f.d.hud_flash, 0.0f);
        EXPECT_TRUE(f.d.pickup_takes.empty());
        EXPECT_TRUE(f.d.noises.empty());
    }
}

TEST(Pickups, ASoundEntryWithFlagBitZeroPlaysButIsNotHeard) {
    TakeFixture f;
    f.d.pickups.push_back(pickup_at({}, 3));
    take_pickups(f.d, f.level->refs, 0, 1, false);
    EXPECT_FALSE(f.d.sound_events.commands.empty() && f.d.sound_events.voices.empty());
    EXPECT_TRUE(f.d.noises.empty());
}

// The log switch is read once in every pass, so setting it here takes effect with the next pass.
TEST(Pickups, TheLogShowsTakeTestsWithinReachAndTheTake) {
    TakeFixture f;
    f.d.pickups.push_back(pickup_at({0.0f, 0.0f, 0.5f}));
    f.d.pickups.push_back(pickup_at({9.0f, 0.0f, 0.5f}));
    const TickArgs a{f.level->refs, f.level->view, nullptr};
    const char* before = std::getenv("GW_PICKUPLOG");
    // Copied before setenv, which may invalidate the text that getenv points to. An unset variable
    // and an empty one are told apart later by whether before is null.
    const std::string kept = before ? before : "";
    setenv("GW_PICKUPLOG", "1", 1);
    testing::internal::CaptureStderr();
    f.d.frame = 12;
    pickup_pass(f.d, a);
    const std::string log = testing::internal::GetCapturedStderr();
    if (before) {
        setenv("GW_PICKUPLOG", kept.c_str(), 1);
    } else {
        unsetenv("GW_PICKUPLOG");
    }
    // The pick-up 9 m away writes no line. The distance runs from the taker's base to the hold
    // point: sqrt(0.25^2 + 0.5^2) = 0.559.
    EXPECT_EQ(log,
              "[take-test] weapon 0x16 kind 1 state 1: player (0.000, 0.000, 0.000) centre (0.000, 0.250, 0.500) dist "
              "0.559 vs r 1.500 los true\n"
              "[take] tick 12 weapon 0x16 kind 1 rounds 10 loaded true → Some(Ammo { weapon: 22, rounds: 10 })\n");
}

TEST(Pickups, TheSinglePlayerPassRespawnsAfterSixHundredAndOneTicks) {
    TakeFixture f;
    Pickup p = pickup_at({0.0f, 0.0f, 0.5f});
    p.respawn_units = 1;
    f.d.pickups.push_back(p);
    Pickup timed = pickup_at({50.0f, 0.0f, 0.0f});
    timed.life_left = 3;
    f.d.pickups.push_back(timed);
    const TickArgs a{f.level->refs, f.level->view, nullptr};
    f.d.frame = 100;
    pickup_pass(f.d, a);
    ASSERT_EQ(f.d.pickups[0].pick_state, 2);
    int back = 0;
    for (int t = 1; t <= 700 && back == 0; ++t) {
        // The take happened at the origin; with the player still there the pick-up could be taken
        // again in the pass that brings it back, and state 1 would not be seen afterwards.
        f.level->view.body_pos = {30.0f, 0.0f, 0.0f};  // out of reach
        f.d.frame = 100 + static_cast<std::uint32_t>(t);
        pickup_pass(f.d, a);
        if (f.d.pickups[0].pick_state == 1) back = t;
    }
    EXPECT_EQ(back, 601);
    EXPECT_EQ(f.d.pickups[0].hidden, 0);
    EXPECT_EQ(f.d.pickups[1].gone, 1) << "the untouched one timed out";
}

// The take test sees where this tick's spin or fall left the pick-up: with a
// reach of one unit of 1.1, only a taker on that very hold point takes it.
// The other pick-ups, before and after it in the list, lie out of reach.
TEST(Pickups, TheTakeTestSeesThisTicksSpinAndFall) {
    for (const bool falls : {false, true}) {
        SCOPED_TRACE(falls);
        TakeFixture f;
        Pickup p = pickup_at({0.5f, 3.0f, 0.25f});
        p.hold_offset = {0.75f, 0.25f, -0.5f};
        p.hold_radius = std::nextafter(-PICKUP_REACH_MARGIN, 0.0f);
        p.spinning = falls ? 0 : 1;
        p.pick_state = falls ? 0 : 1;
        Pickup moved = p;
        // Both steps can be called in either case: spin does nothing while spinning is 0, and fall
        // does nothing in state 1. So moved stands where one pass should leave the pick-up. The
        // falling case also shows that a pick-up can be taken in state 0.
        moved.spin();
        moved.fall(*f.level->refs.world);
        ASSERT_NE(moved.hold_point(), p.hold_point());
        f.d.pickups = {pickup_at({40.0f, 0.0f, 0.0f}), p, pickup_at({-40.0f, 0.0f, 0.0f})};
        f.level->view.body_pos = moved.hold_point();
        const TickArgs a{f.level->refs, f.level->view, nullptr};
        pickup_pass(f.d, a);
        ASSERT_EQ(f.d.pickup_takes.size(), 1u);
        EXPECT_EQ(f.d.pickups[1].matrix, moved.matrix);
    }
}

TEST(Pickups, WithThePlayerDeadPickupsFallAndTimeOutButAreNotTaken) {
    TakeFixture f;
    f.d.player_health.health = 0.0f;
    Pickup p = pickup_at({0.0f, 2.0f, 0.0f});
    p.pick_state = 0;
    p.life_left = 200;
    f.d.pickups.push_back(p);
    const TickArgs a{f.level->refs, f.level->view, nullptr};
    // The 2 m fall takes about 38 ticks, so after 100 passes it rests within reach of the player,
    // and still no take is recorded. The life of 200 runs while falling and resting alike: the
    // second 100 passes use it up.
    for (int t = 0; t < 100; ++t) pickup_pass(f.d, a);
    EXPECT_EQ(f.d.pickups[0].pick_state, 1);
    EXPECT_TRUE(f.d.pickup_takes.empty());
    for (int t = 0; t < 100; ++t) pickup_pass(f.d, a);
    EXPECT_EQ(f.d.pickups[0].gone, 1);
}

TEST(Pickups, TakerModeConsumesForTheFirstTakerAndComesBackAfterEighteenHundredTicks) {
    TakeFixture f;
    Pickup p = pickup_at({0.0f, 0.0f, 0.0f}, 1);
    p.respawn_units = 3;
    f.d.pickups.push_back(p);
    f.d.pickups.push_back(pickup_at({20.0f, 0.0f, 0.0f}, 3));  // armour
    PlayerPresence remote;
    remote.alive = 1;
    remote.slot = 4;
    remote.base = {0.5f, 0.0f, 0.0f};
    remote.eye = {0.5f, 1.5f, 0.0f};
    // This taker and the local one stand at the same armour, and this one comes first in the list.
    // The pass settles on the first taker in reach, even though the local player behind it could
    // use the armour.
    PlayerPresence full_armour = remote;
    full_armour.slot = 5;
    full_armour.armour = 50.0f;
    full_armour.base = {20.0f, 0.0f, 0.5f};
    full_armour.eye = {20.0f, 1.5f, 0.5f};
    PlayerPresence local = full_armour;
    local.slot = 6;
    local.is_local = 1;
    local.armour = 0.0f;
    f.d.player_presence = std::vector<PlayerPresence>{remote, full_armour, local};
    const TickArgs a{f.level->refs, f.level->view, nullptr};
    const std::uint32_t T = 40;
    f.d.frame = T;
    pickup_pass(f.d, a);
    ASSERT_EQ(f.d.net_takes.size(), 1u);
    EXPECT_EQ(f.d.net_takes[0].pickup, 0u);
    EXPECT_EQ(f.d.net_takes[0].taker_slot, 4u);
    EXPECT_TRUE(f.d.pickup_takes.empty()) << "a remote take leaves the local record alone";
    EXPECT_EQ(f.d.inventory.rounds[2], 0);
    EXPECT_EQ(f.d.pickups[1].pick_state, 1) << "the first taker found has full armour: left this tick";
    std::uint32_t back = 0;
    for (std::uint32_t t = T + 1; t <= T + 2000 && back == 0; ++t) {
        f.d.frame = t;
        // An empty list keeps taker mode on, with nobody there to take the pick-up as it returns.
        f.d.player_presence = std::vector<PlayerPresence>{};
        pickup_pass(f.d, a);
        if (f.d.pickups[0].pick_state == 1) back = t;
    }
    // 3 units of 600 ticks, without the extra tick that the single-player pass adds.
    EXPECT_EQ(back, T + 1800);
}

TEST(Pickups, FollowCarriersKeepsOnlyLiveMatchingCarriers) {
    std::vector<Pickup> pickups(4, pickup_at({}));
    pickups[3].gone = 1;
    std::vector<CarrierView> carriers(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        carriers[i].kind = 0xF0;
        carriers[i].id = 100 + i;
        carriers[i].generation = 2;
        carriers[i].matrix = placed_at({static_cast<float>(i), 5.0f, 0.0f});
    }
    carriers[1].state = 1;  // not live
    carriers[2].kind = 0xF1;
    struct Row {
        const char* name;
        CarryLink link;
        bool kept;
    };
    // A link holds pick-up index, object index, id and generation. Where a row fails, its other
    // fields fit, so one check is to blame: the second has the right id 101 and generation 2, but
    // its carrier's state is 1. An index past either list drops the link.
    const Row rows[] = {
        {"live carrier", {0, 0, 100, 2}, true},
        {"carrier not live", {1, 1, 101, 2}, false},
        {"wrong kind", {1, 2, 102, 2}, false},
        {"wrong id", {2, 0, 999, 2}, false},
        {"wrong generation", {2, 0, 100, 3}, false},
        {"pick-up gone", {3, 0, 100, 2}, false},
        {"pick-up past the list", {9, 0, 100, 2}, false},
        {"object past the list", {2, 7, 100, 2}, false},
        {"a second live link", {2, 0, 100, 2}, true},
    };
    std::vector<CarryLink> carried;
    for (const Row& r : rows) carried.push_back(r.link);
    follow_carriers(carried, pickups, carriers);
    // The list is trimmed in place and keeps its order. Two links may name one carrier, so
    // pick-ups 0 and 2 end with the same matrix, while pick-up 1, whose links were dropped, has
    // not moved.
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[0].pickup, 0u);
    EXPECT_EQ(carried[1].pickup, 2u);
    EXPECT_EQ(pickups[0].matrix, carriers[0].matrix);
    EXPECT_EQ(pickups[2].matrix, carriers[0].matrix);
    EXPECT_EQ(pickups[1].matrix, placed_at({}));
}

}  // namespace
}  // namespace gw::ai
