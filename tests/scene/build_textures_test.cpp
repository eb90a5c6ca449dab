// Phase b7 of the scene build: the draws' textures, the effects' texture ids,
// the named textures, the HUD copy and the line about untextured draws.
#include "scene/build_textures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scene/build.hpp"
#include "scene/scene.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::scene {
namespace {

// A part whose texture k has name id ids[k] and colour base + k.
LevelPart part_with(std::vector<std::uint32_t> ids, std::uint8_t base) {
    LevelPart part;
    // The colour tells part and index apart in the checks: with bases 10 and 20, red 11 is part 0
    // texture 1 and red 22 is part 1 texture 2. The sum is narrowed to one byte, so base + k has
    // to stay at or below 255 to remain distinct.
    for (std::size_t k = 0; k < ids.size(); ++k)
        part.textures.textures.push_back(test::one_texel_texture(ids[k], k, static_cast<std::uint8_t>(base + k)));
    return part;
}

// Appends one effect definition per id and sets only its draw word, which is the field the id map
// is built from. Order and repeats are kept, so a test can name the same id twice.
void name_effect_textures(LevelPart& part, const std::vector<std::uint32_t>& ids) {
    for (const std::uint32_t id : ids) part.effect_defs.emplace_back().draw_word = id;
}

// A decoded texture that says only where it came from.
DecodedTexture decoded_from(std::uint64_t archive, std::uint32_t index) {
    DecodedTexture t;
    t.archive = archive;
    t.index = index;
    return t;
}

// Reads the first byte with at(), so a texture without pixels fails the test by throwing instead
// of reading out of range.
std::uint8_t red(const DecodedTexture& t) { return t.pixels.at(0); }

TEST(DecodeUsedTextures, OneTexturePerKeyInKeyOrderAfterWhatTheListHolds) {
    Level level;
    level.parts = {part_with({0x11, 0x12}, 10), part_with({0x21, 0x22, 0x23}, 20)};
    // The list already holds an entry, and its archive 9 matches neither part, so slot 0 shows
    // whether the call appends or overwrites.
    std::vector<DecodedTexture> out = {decoded_from(9, 0)};
    const std::vector<TextureKey> keys = {{0, 1}, {1, 0}, {1, 2}};
    decode_used_textures(keys, level, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].archive, 9u);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE(k);
        // The k + 1 skips the entry that was there before. Key {1, 2} is the third key, so it
        // lands in out[3] with red 20 + 2 = 22.
        EXPECT_EQ(out[k + 1], decode_texture(keys[k].part, level.parts[keys[k].part].textures.textures[keys[k].index]));
    }
    EXPECT_EQ(red(out[1]), 11);
    EXPECT_EQ(red(out[3]), 22);
}

TEST(BuildTextureIdMap, ReusesTheDrawsDecodeFirstPartWinsEachIdResolvedOnce) {
    Level level;
    // Id 0x22 is carried by both parts; a texture with name id 0 exists but
    // an effect naming 0 names nothing.
    level.parts = {part_with({0x11, 0x22, 0}, 10), part_with({0x22, 0x33}, 20)};
    // 0x33 is named in part 0 but carried only by part 1, so the lookup must cross parts. No part
    // carries 0x99, and it must leave no entry in the map.
    name_effect_textures(level.parts[0], {0x33, 0, 0x99});
    // 0x22 comes twice here and 0x33 was already named by part 0; neither repeat may add another
    // decode.
    name_effect_textures(level.parts[1], {0x11, 0x22, 0x33, 0x22});

    std::vector<DecodedTexture> textures;
    // The draws' decodes fill slot 0 with part 0 index 0, which is id 0x11, and slot 1 with part 1
    // index 1, which is id 0x33.
    const std::vector<TextureKey> used = {{0, 0}, {1, 1}};
    decode_used_textures(used, level, textures);
    const std::map<std::uint32_t, std::uint64_t> map = build_texture_id_map(level, textures);

    // 0x33 and 0x11 point at the draws' decodes; 0x22 needs one more, from the first part.
    const std::map<std::uint32_t, std::uint64_t> expected = {{0x11, 0}, {0x22, 2}, {0x33, 1}};
    EXPECT_EQ(map, expected);
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[2].archive, 0u);
    EXPECT_EQ(textures[2].index, 1u);
    // Red 11 is the copy of 0x22 in part 0; the copy in part 1 would give 20.
    EXPECT_EQ(red(textures[2]), 11);
}

TEST(BuildTextureIdMap, ReusesOnlyADecodeOfTheSamePartAndIndex) {
    Level level;
    level.parts = {part_with({0x11, 0x22}, 10), part_with({0x44}, 20)};
    // The effect belongs to part 1, yet its id is found in part 0 at index 1. Neither decode in
    // the list below matches both numbers, so a third one is appended and the map points at slot
    // 2.
    name_effect_textures(level.parts[1], {0x22});
    // Index 1 decoded from another part, and part 0 decoded at another index.
    std::vector<DecodedTexture> textures = {decoded_from(1, 1), decoded_from(0, 0)};
    const std::map<std::uint32_t, std::uint64_t> map = build_texture_id_map(level, textures);
    EXPECT_EQ(map, (std::map<std::uint32_t, std::uint64_t>{{0x22, 2}}));
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(red(textures[2]), 11);

    // With no parts there are no effects to resolve, so the map is empty even though the texture
    // list is not.
    EXPECT_TRUE(build_texture_id_map(Level{}, textures).empty());
}

TEST(FindNamedTextures, FirstPartWinsMissingIdsSkippedRepeatedIdsDecodedAgain) {
    Level level;
    level.parts = {part_with({0x3000001, 0x3000002}, 10), part_with({0x3000003, 0x3000001}, 20)};
    // The result follows this order and not the order of the parts. 0x3000009 is in neither part
    // and leaves no gap, so four ids give three entries.
    const std::vector<std::uint32_t> ids = {0x3000003, 0x3000009, 0x3000001, 0x3000003};
    const auto named = find_named_textures(ids, level);
    ASSERT_EQ(named.size(), 3u);
    // Pairs each id with its red value to show which copy was taken: 0x3000001 gives 10 from part
    // 0, not 21 from part 1.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> seen = {
        {named[0].first, red(named[0].second)},
        {named[1].first, red(named[1].second)},
        {named[2].first, red(named[2].second)},
    };
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0x3000003, 20}, {0x3000001, 10}, {0x3000003, 20}}));
    EXPECT_EQ(named[0].second.archive, 1u);
}

TEST(SceneModelIds, HoldTheHundredAndTenIdsOfTheSourceList) {
    // Written apart from the table, as the low three hex digits under 0x0300.
    const char* const low =
        "086 08B 099 09A 09B 09C 09D 09E 09F 0A0 0A1 0A2 0A3 0A4 0B5 0B7 0B8 0B9 0BA 0DF 0E0 0E1 0E2 0E6 0F3 0FA "
        "102 107 108 109 10A 10B 10C 10D 10E 10F 110 111 112 113 114 115 116 117 118 119 11A 11B 11C 11D 11E "
        "129 12A 12B 12C 12D 12E 12F 130 131 132 133 134 136 137 138 139 13A 147 148 14B 152 153 154 155 156 "
        "157 158 159 15A 15B 15C 15D 15E 160 161 162 163 164 165 166 167 168 169 16A 16B 16C 194 195 196 197 "
        "198 199 19D 19E 19F 1A0 1A1 1A2 1A3";
    std::vector<std::uint32_t> expected;
    // Three digits and a space make a step of 4. After the last group p[3] is the terminator, so
    // the step is 3 and p lands on it, which ends the loop.
    for (const char* p = low; *p != 0; p += p[3] == 0 ? 3 : 4)
        expected.push_back(0x03000000u | static_cast<std::uint32_t>(std::stoul(std::string(p, 3), nullptr, 16)));
    ASSERT_EQ(expected.size(), 110u);
    EXPECT_EQ(std::vector<std::uint32_t>(SCENE_MODEL_IDS.begin(), SCENE_MODEL_IDS.end()), expected);
    EXPECT_EQ(texture_name_ids(), expected);
}

TEST(NamedTextureIds, TwoTablesThenTheAscendingFurtherIdsThenTheLockTexture) {
    const std::vector<std::uint32_t>& further = texture_name_ids();
    // Equal addresses mean that both calls return the same list, so a reference to it can be kept.
    EXPECT_EQ(&further, &texture_name_ids());
    ASSERT_EQ(further.size(), 110u);
    EXPECT_TRUE(std::ranges::is_sorted(further));
    // Sorted and without equal neighbours means strictly ascending. The binary searches at the end
    // of the test depend on the sorting.
    EXPECT_EQ(std::ranges::adjacent_find(further), further.end());
    EXPECT_EQ(further.front(), 0x3000086u);
    EXPECT_EQ(further.back(), 0x30001A3u);

    const std::vector<std::uint32_t> ids = named_texture_ids();
    // The sum gives 201 ids: the first table at 0 to 47, the second at 48 to 89, the further ids
    // at 90 to 199 and the last id at 200.
    ASSERT_EQ(ids.size(), 48u + 42u + 110u + 1u);
    EXPECT_EQ(ids[0], 0x300005Bu);
    EXPECT_EQ(ids[47], 0x3000082u);
    EXPECT_EQ(ids[48], 0x3000042u);
    EXPECT_EQ(ids[89], 0x30000D8u);
    EXPECT_TRUE(std::equal(further.begin(), further.end(), ids.begin() + 90));
    EXPECT_EQ(ids.back(), 0x300017Cu);
    // The further ids leave out every id of the second table.
    for (std::size_t k = 48; k < 90; ++k) EXPECT_FALSE(std::ranges::binary_search(further, ids[k])) << k;
}

TEST(MissingTextureLine, CountsTheUntexturedDrawsOnlyWhenThereAreAny) {
    std::vector<DrawRecord> draws(40);
    for (DrawRecord& d : draws) d.texture_present = 1;
    EXPECT_EQ(missing_texture_line(draws), std::nullopt);
    EXPECT_EQ(missing_texture_line({}), std::nullopt);
    // The first, a middle and the last draw lose their texture, so a count that stops early or
    // skips an end would not reach 3.
    draws[0].texture_present = draws[17].texture_present = draws[39].texture_present = 0;
    EXPECT_EQ(missing_texture_line(draws), "render: 3 of 40 materials have no texture (white fallback)");
}

class DecodePhase : public testing::Test {
protected:
    // Runs a whole scene build with empty skeletons and animation banks. What the build writes to
    // standard error is kept in stderr_, replacing the text of an earlier build.
    Scene build(const Level& level, const sim::SceneBuildTables* tables) {
        static const std::map<std::uint8_t, Skeleton> skeletons;
        static const sim::AnimBanks banks;
        LoadTimeline timeline;
        testing::internal::CaptureStderr();
        Scene scene = Scene::build(level, true, skeletons, banks, tables, 1, nullptr, timeline, system_build_clock());
        stderr_ = testing::internal::GetCapturedStderr();
        return scene;
    }
    std::string stderr_;
};

TEST_F(DecodePhase, FillsTheSceneFromEffectsAndNamesAndCopiesTheHudSet) {
    Level level;
    // 0x3000042 and 0x300017C are both in the named list, the first at position 48 and the second
    // at the end. 0x77 is reached only through the effect.
    level.parts = {part_with({0x3000042, 0x77}, 10), part_with({0x300017C}, 20)};
    level.parts[0].kind = 1;
    name_effect_textures(level.parts[1], {0x77});

    sim::SceneBuildTables tables;
    tables.hud_sprites = HudTables{};
    // One digit that is not zero tells a real copy from a freshly made set.
    tables.hud_sprites->pda_digits[3] = 7;
    const Scene scene = build(level, &tables);

    EXPECT_EQ(stderr_, "");  // no draws, so none without a texture
    // Only the effect's texture is here, with red 10 + 1 = 11; the named textures go to a list of
    // their own.
    ASSERT_EQ(scene.decoded_textures.size(), 1u);
    EXPECT_EQ(red(scene.decoded_textures[0]), 11);
    EXPECT_EQ(scene.effect_texture_index, (std::map<std::uint32_t, std::uint64_t>{{0x77, 0}}));
    ASSERT_EQ(scene.named_textures.size(), 2u);
    EXPECT_EQ(scene.named_textures[0].first, 0x3000042u);
    EXPECT_EQ(scene.named_textures[1].first, 0x300017Cu);
    EXPECT_EQ(red(scene.named_textures[1].second), 20);
    EXPECT_EQ(scene.hud_sprites, tables.hud_sprites);
    EXPECT_EQ(scene.static_vertex_count, 0u);
}

TEST_F(DecodePhase, NoTablesOrNoHudSetLeavesTheHudSpritesAbsent) {
    Level level;
    level.parts.emplace_back().kind = 1;
    EXPECT_FALSE(build(level, nullptr).hud_sprites.has_value());
    // Here the tables exist but carry no HUD set, which is a separate case from the null pointer
    // above.
    const sim::SceneBuildTables tables;
    EXPECT_FALSE(build(level, &tables).hud_sprites.has_value());
}

}  // namespace
}  // namespace gw::scene
