/*
 * Checks the eye point and view direction that loose_kind7_item_info gives for a loose item of
 * kind 7. Small builders nest to make items, and each expected view comes either from a
 * hand-worked frame constant or from a second calculation in double precision. One test runs a
 * table of cases within a tolerance; the other compares exactly and ends with the empty result.
 */
#include "game/player/loose_item.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/tick/tick.hpp"

namespace gw::player {
namespace {

using ai::ItemFrame;
using ai::LevelItem;

LevelItem loose(Vec3 position, std::uint32_t attachment = 0) {
    LevelItem i;
    i.kind = 7;
    i.position = position;
    i.attachment = attachment;
    return i;
}
LevelItem facing(LevelItem i, float dir_x, float dir_z) {
    i.dir_x = dir_x;
    i.dir_z = dir_z;
    return i;
}
LevelItem angled(LevelItem i, float yaw, float pitch) {
    i.flags = ai::ITEM_OWN_ANGLES;
    i.yaw = yaw;
    i.pitch = pitch;
    return i;
}

// The item's own frame in double precision from the same yaw and pitch.
ItemView own_view(const LevelItem& i) {
    const bool own = (i.flags & ai::ITEM_OWN_ANGLES) != 0;
    // The angle runs from +z towards +x, hence x first: direction (1, 0) gives a yaw of about
    // 1.571, and (0, 1) gives 0.
    const double yaw = own ? i.yaw : gw::atan2(i.dir_x, i.dir_z);
    const double pitch = own ? i.pitch : 0.0;
    const double up[3] = {std::sin(pitch) * std::sin(yaw), std::cos(pitch), std::sin(pitch) * std::cos(yaw)};
    // Positive pitch tips the view down: yaw 0 and pitch 0.25 give about (0, -0.247, 0.969).
    const double fw[3] = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const double p[3] = {i.position.x, i.position.y, i.position.z};
    // The eye sits 0.15 along up and 0.4 back against forward, rounded to float only after the
    // whole sum.
    auto eye = [&](int k) { return static_cast<float>(p[k] + 0.15 * up[k] - 0.4 * fw[k]); };
    return {{eye(0), eye(1), eye(2)},
            {static_cast<float>(fw[0]), static_cast<float>(fw[1]), static_cast<float>(fw[2])}};
}

// A valid frame: up along +x, forward along +y, at (5, 6, 7).
ItemFrame frame(std::uint8_t state) {
    ItemFrame f;
    f.state = state;
    // Row 1 is up, row 2 forward and row 3 the position.
    f.matrix = {
        {{0.0f, 0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {5.0f, 6.0f, 7.0f, 1.0f}}};
    return f;
}
// The eye is (5, 6, 7) + 0.15 * (1, 0, 0) - 0.4 * (0, 1, 0) = (5.15, 5.6, 7).
constexpr ItemView FRAME_VIEW{{5.15f, 5.6f, 7.0f}, {0.0f, 1.0f, 0.0f}};

void expect_near(const ItemView& got, const ItemView& want) {
    constexpr float TOLERANCE = 2e-6f;  // the host's sine and cosine are within an ulp or two
    EXPECT_NEAR(got.eye.x, want.eye.x, TOLERANCE);
    EXPECT_NEAR(got.eye.y, want.eye.y, TOLERANCE);
    EXPECT_NEAR(got.eye.z, want.eye.z, TOLERANCE);
    EXPECT_NEAR(got.forward.x, want.forward.x, TOLERANCE);
    EXPECT_NEAR(got.forward.y, want.forward.y, TOLERANCE);
    EXPECT_NEAR(got.forward.z, want.forward.z, TOLERANCE);
}

TEST(LooseKind7ItemInfo, LooksFromTheAttachedFrameOrTheItemsOwnFacing) {
    const Vec3 at{1.0f, 2.0f, 3.0f};
    const LevelItem held = [&] {
        LevelItem i = loose({9.0f, 9.0f, 9.0f}, 1);
        i.holder = 0;
        return i;
    }();
    struct Row {
        const char* name;
        std::vector<LevelItem> items;
        std::vector<ItemFrame> frames;
        std::optional<ItemView> want;  // none: the item's own frame, from the double model
    };
    // Attachments count from 1, so 2 picks the second frame, and 3 is past a list of two. The held
    // item points at a valid frame, so failing to skip it would return FRAME_VIEW. The direction
    // with both parts negative needs the full quadrant: a plain arctangent of x / z would face the
    // opposite way.
    const Row rows[] = {
        {"a valid frame wins", {angled(loose(at, 2), 0.5f, 0.25f)}, {frame(3), frame(0)}, FRAME_VIEW},
        {"a held item is passed over", {held, angled(loose(at), 0.5f, 0.25f)}, {frame(0)}, std::nullopt},
        {"an index past the list", {angled(loose(at, 3), 0.5f, 0.25f)}, {frame(0), frame(0)}, std::nullopt},
        {"a frame whose state is not 0", {angled(loose(at, 1), 0.5f, 0.25f)}, {frame(1)}, std::nullopt},
        {"attachment 0 names no frame", {angled(loose(at, 0), 0.5f, 0.25f)}, {frame(0)}, std::nullopt},
        {"own angles over the direction", {facing(angled(loose(at), -2.0f, -0.6f), 1.0f, 0.0f)}, {}, std::nullopt},
        {"the direction gives the yaw, pitch 0", {facing(loose(at), 1.0f, 0.0f)}, {}, std::nullopt},
        {"a direction behind and to the left", {facing(loose(at), -0.3f, -0.8f)}, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ai::Drones d;
        d.items = row.items;
        d.item_frames = row.frames;
        const std::optional<ItemView> got = loose_kind7_item_info(d);
        ASSERT_TRUE(got);
        // The expected view is built from the last item, so a row with several items must put the
        // one that should win at the end.
        expect_near(*got, row.want ? *row.want : own_view(row.items.back()));
    }
}

TEST(LooseKind7ItemInfo, FacingPlusZTheEyeIsAboveAndBehindTheItem) {
    ai::Drones d;
    d.items = {facing(loose({1.0f, 2.0f, 3.0f}), 0.0f, 1.0f), angled(loose({1.0f, 2.0f, 3.0f}), 0.0f, 0.0f)};
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<ItemView> got = loose_kind7_item_info(d);
        ASSERT_TRUE(got);
        // Exact comparison works here because the sine and cosine of 0 are exactly 0 and 1.
        EXPECT_EQ(*got, (ItemView{{1.0f, 2.0f + 0.15f, 3.0f - 0.4f}, {0.0f, 0.0f, 1.0f}}));
        d.items[0].skip = 1;  // taken: the second item, facing +z by its own angles
    }
    // The first item is already skipped, so changing the second one's kind leaves no candidate.
    d.items[1].kind = 8;
    EXPECT_FALSE(loose_kind7_item_info(d));
}

}  // namespace
}  // namespace gw::player
