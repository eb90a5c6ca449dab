/*
 * Steps a casing ring frame by frame and checks what becomes of a casing in flight, at rest or
 * still held on a gun. The tests write records straight into the ring, call step with the gun
 * frames on offer, and read back the record, the random draw count and the voices that were
 * started. A waiting casing counts down its delay, is thrown or freed, and then flies until its
 * age runs out. State stays in the ring between calls, so results depend on the number of steps.
 */
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/casings.hpp"
#include "game/objects/sound_events.hpp"

namespace gw::objects {
namespace {

// The vertical speed starts at 0. Passing a ground equal to y makes the casing land in its first
// step, and a lower one makes it fall first.
Casing flying(float y, float ground, std::uint16_t material = 5) {
    Casing c;
    c.state = CASING_FLYING;
    c.position = {1.0f, y, 2.0f};
    c.velocity = {0.01f, 0.0f, -0.02f};
    c.spin = {0.1f, 0.2f, 0.3f};
    c.landing_height = ground;
    c.material = material;
    return c;
}

// Empty voices are skipped, so an empty result means that no sound was started.
std::vector<std::uint32_t> played(const SoundEvents& sounds) {
    std::vector<std::uint32_t> ids;
    for (const auto& v : sounds.voices)
        if (v) ids.push_back(v->id);
    return ids;
}

TEST(CasingsStep, ACasingLandsOnceWithItsSoundKeepsFallingAndIsFreedAtAge241) {
    Casings ring;
    ring.items[0] = flying(1.0f, 0.9f);
    Rng rng = Rng::for_level(1);
    SoundEvents sounds;
    int landed_at = -1;
    for (int k = 1; k <= 241; ++k) {
        // No player gun and no guard guns are passed. A casing already in flight needs neither,
        // and it takes no random draws.
        ring.step(std::nullopt, 0.0f, {}, rng, sounds);
        if (landed_at < 0 && ring.items[0].landed != 0) landed_at = k;
        if (k == 240) {
            // Age grows by one per step, and 240 steps are still within the limit. The 241st frees
            // the record.
            EXPECT_EQ(ring.items[0].state, CASING_FLYING);
        }
    }
    EXPECT_GT(landed_at, 1);
    // One entry after 241 steps shows that the landed mark keeps the sound from starting again
    // while the casing falls on below its ground.
    EXPECT_EQ(played(sounds), std::vector<std::uint32_t>{516});
    const Casing& c = ring.items[0];
    EXPECT_EQ(c.state, CASING_FREE);
    // Freeing resets age and landing height to these values but leaves the position, which is why
    // the next check can still read it.
    EXPECT_EQ(c.age, 32767.0f);
    EXPECT_EQ(c.landing_height, -1000000.0f);
    EXPECT_LT(c.position.y, 0.9f);  // fell on past its ground
    EXPECT_EQ(rng.draws, 0u);
}

TEST(CasingsStep, MovesXYThenZAndTurnsBySpinSum) {
    Casings ring;
    ring.items[0] = flying(5.0f, -10.0f);
    Rng rng = Rng::for_level(1);
    SoundEvents sounds;
    ring.step(std::nullopt, 0.0f, {}, rng, sounds);
    const Casing& c = ring.items[0];
    // The height is unchanged after one step because the old vertical speed of 0 is applied before
    // gravity is added to it.
    EXPECT_EQ(c.position, (Vec3{1.0f + 0.01f, 5.0f, 2.0f - 0.02f}));
    EXPECT_EQ(c.velocity.y, -0.0027222226f);
    // The grouping copies the order of the float additions. Another order could round differently
    // and fail the exact comparison.
    EXPECT_EQ(c.turn, (0.1f + 0.2f) + 0.3f);
    EXPECT_EQ(c.age, 1.0f);
}

TEST(CasingsStep, RestsOnTheGroundWhenTheRingSaysSo) {
    Casings ring;
    ring.zero = 1;
    ring.items[0] = flying(1.0f, 1.0f);  // lands at once
    Rng rng = Rng::for_level(1);
    SoundEvents sounds;
    // The run is longer than the 240-step limit, so a casing still present at the end was kept by
    // the ring's setting and not by its age.
    for (int k = 0; k < 300; ++k) ring.step(std::nullopt, 0.0f, {}, rng, sounds);
    const Casing& c = ring.items[0];
    EXPECT_EQ(c.state, CASING_FLYING);
    EXPECT_EQ(c.zero, 1);
    EXPECT_EQ(c.position.y, 1.0f);
    EXPECT_EQ(c.velocity, Vec3{});
    EXPECT_EQ(played(sounds).size(), 1u);
    // Once the ring lets resting casings go, they leave after their age.
    ring.zero = 0;
    // One step is enough, because the casing has been in the ring for longer than the age limit.
    ring.step(std::nullopt, 0.0f, {}, rng, sounds);
    EXPECT_EQ(ring.items[0].state, CASING_FREE);
}

TEST(CasingsStep, AHeldCasingIsThrownFromItsGunOrFreedWithoutOne) {
    Mat4 gun{};
    gun[0] = {1, 0, 0, 0};
    gun[1] = {0, 1, 0, 0};
    gun[2] = {0, 0, 1, 0};
    gun[3] = {3, 4, 5, 1};
    struct Row {
        const char* name;
        std::optional<std::uint64_t> attach;
        std::uint8_t held;
        bool player_gun;
        std::uint8_t state;
        std::uint64_t draws;
    };
    // The player's gun is no fallback for a missing guard: attach 8 finds no entry in the list and
    // the casing is freed even though a player gun is given.
    const Row rows[] = {
        {"not held: flies from where it is", 7, 0, true, CASING_FLYING, 0},
        {"its guard's gun", 7, 1, false, CASING_FLYING, 7},
        {"its guard is gone", 8, 1, true, CASING_FREE, 0},
        {"the player's gun", std::nullopt, 1, true, CASING_FLYING, 7},
        {"no player gun", std::nullopt, 1, false, CASING_FREE, 0},
    };
    const std::vector<GuardEject> guns = {{gun, 7, 2.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Casings ring;
        Casing& c = ring.items[0];
        c.state = CASING_WAITING;
        c.delay = 2.0f;
        c.attach = row.attach;
        c.held = row.held;
        Rng rng = Rng::for_level(1);
        SoundEvents sounds;
        const std::optional<Mat4> player = row.player_gun ? std::optional<Mat4>(gun) : std::nullopt;
        ring.step(player, 2.0f, guns, rng, sounds);
        // The delay of 2 takes two steps. The second one throws the casing and does not move it
        // yet, so its position is exactly the gun's.
        EXPECT_EQ(c.state, CASING_WAITING);  // one frame still to wait
        ring.step(player, 2.0f, guns, rng, sounds);
        EXPECT_EQ(c.state, row.state);
        EXPECT_EQ(rng.draws, row.draws);
        // The hold is cleared in the freed rows too, so a reused record does not start out held.
        EXPECT_EQ(c.held, 0);
        if (row.draws != 0) {
            EXPECT_EQ(c.position, (Vec3{3, 4, 5}));
            // The drop below the muzzle is 1 plus half a unit draw. From a height of 2 the ground
            // is therefore at 1.0 or lower.
            EXPECT_LE(c.landing_height, 1.0f);
        }
    }
}

TEST(CasingsStep, PicksTheLandingSoundByMaterialAndModel) {
    struct Row {
        std::uint16_t w;
        std::uint32_t model;
        std::vector<std::uint32_t> sound;
    };
    // Material 2 sounds with model 0x2000548 and is silent with model 0, so the choice needs both
    // values. Materials 2 and 19 with model 0 have no sound but still mark the casing as landed.
    const Row rows[] = {
        {2, 0x2000548, {509}}, {13, 0x2000548, {514}}, {14, 0x2000548, {514}}, {1, 0, {511}}, {20, 0, {511}},
        {3, 0, {515}},         {4, 0, {515}},          {5, 0, {516}},          {6, 0, {512}}, {10, 0, {510}},
        {21, 0, {510}},        {15, 0, {513}},         {18, 0, {513}},         {2, 0, {}},    {19, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.w);
        Casings ring;
        ring.items[0] = flying(0.0f, 0.0f, row.w);
        ring.items[0].model = row.model;
        Rng rng = Rng::for_level(1);
        SoundEvents sounds;
        ring.step(std::nullopt, 0.0f, {}, rng, sounds);
        EXPECT_EQ(played(sounds), row.sound);
        EXPECT_EQ(ring.items[0].landed, 1);
    }
}

}  // namespace
}  // namespace gw::objects
