/*
 * Checks when an explosion throws out pieces, how many random draws that costs and what values the
 * pieces get. An explosion is first accepted or refused by type, source and age; an accepted one
 * draws a period, and only a frame that is a multiple of it, with level and channel allowing, goes
 * on to build three pieces. Because the generator is shared state, the draws are checked as
 * strictly as the pieces: one too many would change everything drawn later. Expected values come
 * from copies of the generator stepped in the same order.
 */
#include "game/objects/explosions.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/objects/explosion_kit.hpp"

namespace gw::objects {
namespace {

// Type 11 emits here when its channel is on; type 8 on 0x7000009 draws its period and gives
// nothing.
constexpr std::uint32_t DEBRIS_LEVEL = 0x7000008;

// The period the next draw of `rng` would give.
std::uint32_t next_period(Rng rng) {
    // The generator came by value, so looking ahead leaves the caller's untouched. The low 16 bits
    // scale to 0 to 4, giving periods of 10 to 14: 0x8000 x 5 >> 16 = 2, so 12.
    rng.step();
    return (((rng.b & 0xFFFFu) * 5u) >> 16) + 10u;
}

// A frame on which an explosion emits with this generator.
std::uint32_t emitting_frame(const Rng& rng) { return next_period(rng) * 7; }

// No draws means refused before the period was drawn, 1 that only the period was drawn, and 31
// that three pieces of 10 draws each followed. Age 10 still passes and 11 does not.
TEST(Explosions, DrawLedgerByTypeSourceAgeAndLevel) {
    struct Row {
        const char* name;
        std::uint16_t type;
        std::uint32_t source;
        std::uint32_t age;
        std::uint32_t level;
        bool channel;
        std::uint64_t draws;
        std::size_t pieces;
    };
    const Row rows[] = {
        {"type 0", 0, 0, 0, DEBRIS_LEVEL, true, 0, 0},
        {"other source", 5, 0x6000053, 0, 1, false, 0, 0},
        {"too old", 5, 0, 11, 1, false, 0, 0},
        {"type 5 at the age limit", 5, 0, 10, 1, false, 31, 3},
        {"type 6 from the emitting source", 6, 0x6000052, 0, 1, false, 31, 3},
        {"type 8 on another level", 8, 0, 0, 0x7000009, true, 1, 0},
        {"type 10 without the channel", 10, 0, 0, DEBRIS_LEVEL, false, 1, 0},
        {"type 11 with level and channel", 11, 0, 0, DEBRIS_LEVEL, true, 31, 3},
        {"type 7", 7, 0, 0, DEBRIS_LEVEL, true, 1, 0},
        {"type 12", 12, 0, 0, DEBRIS_LEVEL, true, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rng rng = Rng::from_seed(77);
        Explosion e = test::explosion_record(row.type, row.age);
        e.source = row.source;
        // The frame is seven times the coming period, so timing never explains a row without
        // pieces.
        const auto pieces = explosion_puffs(e, rng, emitting_frame(rng), row.level, row.channel);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(pieces.size(), row.pieces);
    }
}

TEST(Explosions, EmitsOnlyOnFramesThatAreMultiplesOfTheDrawnPeriod) {
    Rng rng = Rng::from_seed(5);
    int emitted = 0;
    for (std::uint32_t frame = 0; frame < 200; ++frame) {
        const std::uint32_t period = next_period(rng);
        const std::uint64_t before = rng.draws;
        const auto pieces = explosion_puffs(test::explosion_record(5, 3), rng, frame, 1, false);
        EXPECT_EQ(pieces.size(), frame % period == 0 ? 3u : 0u) << frame;
        EXPECT_EQ(rng.draws - before, frame % period == 0 ? 31u : 1u);
        emitted += pieces.empty() ? 0 : 1;
    }
    // Periods near 12 give about 17 emissions in 200 frames, so more than 5 leaves a wide margin
    // while ruling out a run that hardly emits.
    EXPECT_GT(emitted, 5);
}

// Frame 0 is a multiple of every period, so each of the 300 rounds emits and each type yields 900
// pieces, enough for every model that can be picked to turn up.
TEST(Explosions, PiecesStayInTheirRangesAndNeverUseTheLastModel) {
    for (std::uint16_t type : test::EXPLOSION_TYPES) {
        Rng rng = Rng::from_seed(type);
        std::vector<std::uint32_t> models;
        for (int k = 0; k < 300; ++k) {
            const auto pieces = explosion_puffs(test::explosion_record(type), rng, 0, DEBRIS_LEVEL, true);
            ASSERT_EQ(pieces.size(), 3u);
            for (const ExplosionPiece& p : pieces) {
                models.push_back(p.model);
                EXPECT_GE(p.life, 90);
                EXPECT_LT(p.life, 180);
                EXPECT_GE(p.scale, 0.4f);
                EXPECT_LT(p.scale, 0.5f);
                EXPECT_EQ(p.flag, 16);
                for (float s : {p.spin.x, p.spin.y, p.spin.z}) EXPECT_LE(std::abs(s), 0.11780974f);
            }
        }
        std::sort(models.begin(), models.end());
        models.erase(std::unique(models.begin(), models.end()), models.end());
        const std::vector<std::uint32_t> want = type <= 6 ? std::vector<std::uint32_t>{0x2000414, 0x2000415, 0x2000416}
                                                          : std::vector<std::uint32_t>{0x2000664, 0x2000665, 0x2000666};
        EXPECT_EQ(models, want) << type;
    }
}

// The ten draws are scale, life, speed, three for the scatter, three for the spin and one for the
// model.
TEST(Explosions, OnePieceWorkedDrawByDraw) {
    const Vec3 a{0, 1, 0}, b{1, 0.25f, -0.5f};
    const std::uint32_t kinds[] = {11, 22, 33};
    Rng rng = Rng::from_seed(3);
    Rng copy = rng;
    const auto pieces = explosion_pieces(rng, 3.0f, a, b, 180, 1, kinds);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(rng.draws, 10u);

    const float scale = copy.below(0.1f) + 0.4f;
    copy.step();
    // Half of the 180 passed in is fixed and the other half random: low bits of 0x8000 give 90 +
    // 45 = 135, and the highest life is 179.
    const std::uint32_t life = 90 + (((copy.b & 0xFFFFu) * 90) >> 16);
    const float speed = (copy.below(1.5f) + 0.1f) * 3.0f * 0.5f;
    const float cx = copy.centered(3.0f), cy = copy.centered(3.0f), cz = copy.centered(3.0f);
    // Braced initialisers run left to right, so x, y and z take their draws in that order.
    const Vec3 spin{copy.centered(0.23561947f), copy.centered(0.23561947f), copy.centered(0.23561947f)};
    copy.step();
    // Scaled by one less than the number of kinds: low bits under 0x8000 pick 11, the rest 22, and
    // 33 is never picked.
    const std::uint32_t model = kinds[((copy.b & 0xFFFFu) * 2) >> 16];
    const ExplosionPiece& p = pieces[0];
    EXPECT_EQ(p.scale, scale);
    EXPECT_EQ(p.life, life);
    // The first vector is scaled by the speed, the second by a separate random factor on each
    // axis.
    EXPECT_EQ(p.velocity, (Vec3{(1.0f * cx + 0.0f * speed) / 60.0f, (0.25f * cy + 1.0f * speed) / 60.0f,
                                (-0.5f * cz + 0.0f * speed) / 60.0f}));
    EXPECT_EQ(p.spin, spin);
    EXPECT_EQ(p.model, model);
    // Equal generators prove that the replay made the same number of draws.
    EXPECT_EQ(copy, rng);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(EXPLOSION_SPIN_SPREAD), 0x3E71463Bu);

    const ExplosionDebris entry = explosion_debris({1, 2, 3}, p);
    EXPECT_EQ(entry.slot, 0xFFFF);
    EXPECT_EQ(entry.alpha, 255);
    EXPECT_EQ(entry.position, (Vec3{1, 2, 3}));
}

// Both cases must return before the first draw. A single kind is still used, although the last of
// several never is.
TEST(Explosions, NoPiecesAndNoDrawForACountOfZeroOrNoKinds) {
    Rng rng;
    const std::uint32_t kinds[] = {1};
    EXPECT_TRUE(explosion_pieces(rng, 1, {}, {}, 180, 0, kinds).empty());
    EXPECT_TRUE(explosion_pieces(rng, 1, {}, {}, 180, 3, {}).empty());
    EXPECT_EQ(rng.draws, 0u);
    // One kind: the index is always 0.
    EXPECT_EQ(explosion_pieces(rng, 1, {}, {}, 180, 4, kinds).size(), 4u);
}

}  // namespace
}  // namespace gw::objects
