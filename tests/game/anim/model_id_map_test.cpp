#include "game/anim/model_id_map.hpp"

#include <gtest/gtest.h>

#include "support/level/level_archive.hpp"

namespace gw::anim {
namespace {

using test::EntitySpec;
using test::LevelArchiveBuilder;
using test::LevelChainBuilder;
using test::solid;

constexpr std::uint32_t NAN_PAYLOAD = 0x7FA00001u;  // a signalling NaN with a payload

Level parsed(const LevelArchiveBuilder& archive) {
    auto level = Level::parse(archive.build().bytes);
    EXPECT_TRUE(level.has_value());
    return level ? std::move(*level) : Level{};
}

TEST(ModelIdMap, FirstRecordOfAnIdWinsAcrossPartsAndKeepsBits) {
    LevelArchiveBuilder archive;
    archive.chain("props", 0,
                  LevelChainBuilder()
                      .model(EntitySpec{.id = 7, .bounds_centre = {1, 2, 3}, .bounds_radius = 4}, solid())
                      .model(EntitySpec{.id = 9, .bounds_centre = {float_from_bits(NAN_PAYLOAD), -0.0f, 0},
                                        .bounds_radius = 0.5f}, solid()));
    archive.chain("main", 1,
                  LevelChainBuilder()
                      .model(EntitySpec{.id = 7, .bounds_centre = {10, 20, 30}, .bounds_radius = 40}, solid())
                      .model(EntitySpec{.id = -1, .bounds_centre = {5, 5, 5}, .bounds_radius = 5}, solid())
                      .model(EntitySpec{.id = -1, .bounds_centre = {6, 6, 6}, .bounds_radius = 6}, solid()));
    const ModelIdMap map = build_model_id_map(parsed(archive));

    ASSERT_EQ(map.size(), 3u);
    // The earlier part holds id 7; the later record of the same id is ignored.
    EXPECT_EQ(map.find(7), (std::array<std::uint32_t, 4>{float_bits(1), float_bits(2), float_bits(3), float_bits(4)}));
    // The words are bit patterns: a NaN keeps its payload, −0 its sign.
    EXPECT_EQ(map.find(9),
              (std::array<std::uint32_t, 4>{NAN_PAYLOAD, 0x80000000u, 0u, float_bits(0.5f)}));
    // Records without an id share the key −1; the first one is kept like any other.
    EXPECT_EQ(map.find(-1), (std::array<std::uint32_t, 4>{float_bits(5), float_bits(5), float_bits(5), float_bits(5)}));
    EXPECT_EQ(map.find(8), std::nullopt);
}

TEST(ModelIdMap, LevelWithoutPartsGivesAnEmptyMap) {
    EXPECT_EQ(build_model_id_map(Level{}).size(), 0u);
}

}  // namespace
}  // namespace gw::anim
