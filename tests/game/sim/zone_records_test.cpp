// The zone records the local player's body touches: the body's segment by
// mode, the channels that switch a record on and finish it, the cels it is
// tested in, the timed message of kind 6 and the held item's spheres.
#include "game/sim/zone_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "game/world/body.hpp"

namespace gw::sim {
namespace {

constexpr float H = world::STANDING_EYE_HEIGHT;

world::Body body_at(Vec3 p, std::uint8_t mode = world::body_mode::WALK, bool crouched = false) {
    world::Body b;
    b.position = p;
    b.mode = mode;
    b.crouched = crouched;
    return b;
}

// The segment's ends and radius by mode, and a sphere just inside and just
// outside its reach above the segment's top.
TEST(ZoneRecords, TheBodysSegmentFollowsItsMode) {
    struct Row {
        const char* name;
        std::uint8_t mode;
        bool crouched;
        float from, to, radius;  // relative to the eye height y = 2
    };
    const Row rows[] = {
        {"standing", world::body_mode::WALK, false, 0.275f, 0.55f - H, 0.55f},
        {"crouching", world::body_mode::WALK, true, 0.1f - (H - 0.55f), 0.45f - H, 0.55f},
        {"on a ladder", world::body_mode::LADDER, false, 0.55f, 0.275f - H, 0.275f},
        {"on a ladder, crouched", world::body_mode::LADDER, true, 0.55f, 0.275f - H, 0.275f},
        {"on a guide line", world::body_mode::GUIDE_LINE, false, 0.55f, 0.275f - H, 0.275f},
        {"swimming", world::body_mode::WATER, false, 0.275f, 0.55f - H, 0.55f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ZoneSegment s = zone_segment(2.0f, H, row.mode, row.crouched);
        EXPECT_FLOAT_EQ(s.from, 2.0f + row.from);
        EXPECT_FLOAT_EQ(s.to, 2.0f + row.to);
        EXPECT_EQ(s.radius, row.radius);
        // A sphere of radius 0.2 level with the top end, beside the body:
        // reached within radius + 0.3.
        const float top = std::max(s.from, s.to);
        const float reach = row.radius + 0.3f;
        EXPECT_TRUE(zone_touched(s, 0, 0, {reach - 0.01f, top, 0}, 0.2f));
        EXPECT_FALSE(zone_touched(s, 0, 0, {reach + 0.01f, top, 0}, 0.2f));
        // Above the top the nearest point is the top end.
        EXPECT_TRUE(zone_touched(s, 0, 0, {0, top + reach - 0.01f, 0}, 0.2f));
        EXPECT_FALSE(zone_touched(s, 0, 0, {0, top + reach + 0.01f, 0}, 0.2f));
    }
}

TEST(ZoneRecords, ASegmentWithoutLengthIsItsFromEnd) {
    const ZoneSegment s{1.0f, 1.0f + 5e-7f, 0.5f};
    EXPECT_TRUE(zone_touched(s, 0, 0, {0, 1.49f, 0}, 0.0f));
    EXPECT_FALSE(zone_touched(s, 0, 0, {0, 1.51f, 0}, 0.0f));
    EXPECT_FALSE(zone_touched(s, 0, 0, {0, 0.49f, 0}, 0.0f));
}

// The touch decision against the same distance worked in double precision:
// the two may differ only where the squared distance lies within rounding of
// the reach.
TEST(ZoneRecords, TheTouchAgreesWithADoublePrecisionReference) {
    Rng rng = Rng::from_seed(77);
    const auto uniform = [&rng](float lo, float hi) { return lo + (hi - lo) * rng.next_unit(); };
    int touched = 0, tested = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::uint8_t mode = static_cast<std::uint8_t>(i % 3 == 0 ? world::body_mode::LADDER : 0);
        const bool crouched = i % 3 == 1;
        const float y = uniform(-50, 50), h = uniform(0.5f, 1.2f);
        const float x = uniform(-50, 50), z = uniform(-50, 50);
        const Vec3 c{x + uniform(-3, 3), y + uniform(-3, 3), z + uniform(-3, 3)};
        const float radius = uniform(0, 1.5f);
        const ZoneSegment s = zone_segment(y, h, mode, crouched);

        const double from = s.from, to = s.to, length = to - from;
        double py = from;
        if (std::fabs(length) >= 1e-6) py = from + std::clamp((c.y - from) / length, 0.0, 1.0) * length;
        const double dx = double(c.x) - x, dy = double(c.y) - py, dz = double(c.z) - z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        const double reach = double(s.radius) + 1.5 * double(radius);
        const double r2 = reach * reach;
        const bool got = zone_touched(s, x, z, c, radius);
        touched += got ? 1 : 0;
        if (std::fabs(d2 - r2) <= 1e-4 * std::max(1.0, r2)) continue;
        ++tested;
        ASSERT_EQ(got, d2 < r2) << "case " << i << " d2 " << d2 << " reach2 " << r2;
    }
    EXPECT_GT(touched, 1000);  // both answers are well represented
    EXPECT_GT(tested, 19000);
}

struct Zones {
    ZoneRecords zones;
    Channels channels;
};

// One record at (0, 2, 0) reaching the standing body at the origin's eye height 2.
Zones one_record(std::uint8_t kind, std::uint16_t activate, std::uint16_t finish) {
    Zones z;
    z.zones.records = {{{0.3f, 2.0f, 0}, 0.5f, activate, finish, kind, false, false}};
    z.zones.cels = {{3, 7}};
    z.zones.states = {0};
    return z;
}

TEST(ZoneRecords, ChannelsSwitchARecordOnAndFinishItAndItsCelsGateTheTest) {
    struct Row {
        const char* name;
        std::uint16_t activate, finish;
        std::vector<std::uint8_t> set;  // channels set before the tick
        std::optional<std::uint64_t> cel;
        bool active, done, touched;
    };
    const Row rows[] = {
        {"switched on, in a listed cel", 5, 9, {5}, 7, true, false, true},
        {"not switched on", 5, 9, {}, 7, false, false, false},
        {"no activating channel", 0, 9, {0}, 7, false, false, false},
        {"activating channel past the table", 300, 9, {}, 7, false, false, false},
        {"in a cel it does not list", 5, 9, {5}, 4, true, false, false},
        {"no cel found", 5, 9, {5}, std::nullopt, true, false, false},
        {"switched on and finished at once: still tested this tick", 5, 9, {5, 9}, 7, true, true, true},
        {"finished before it was switched on", 5, 9, {9}, 7, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Zones z = one_record(2, row.activate, row.finish);
        for (const std::uint8_t c : row.set) z.channels.values[c] = 1;
        (void)step_zone_records(z.zones, z.channels, body_at({0, 2, 0}), row.cel, {100, 0, 0});
        EXPECT_EQ(z.zones.records[0].active, row.active);
        EXPECT_EQ(z.zones.records[0].done, row.done);
        EXPECT_EQ(z.zones.current_kind, row.touched ? 2 : 0);
        EXPECT_EQ(z.zones.states[0], row.touched ? ZONE_TOUCHED : 0);
        EXPECT_TRUE(z.zones.timed_messages.empty());
    }
}

TEST(ZoneRecords, AKindSixTouchQueuesItsMessageOnceAndNotOnAGuideLine) {
    for (const std::uint8_t mode : {world::body_mode::WALK, world::body_mode::GUIDE_LINE}) {
        SCOPED_TRACE(int(mode));
        Zones z = one_record(MESSAGE_ZONE_KIND, 5, 9);
        z.channels.values[5] = 1;
        for (int t = 0; t < 3; ++t) (void)step_zone_records(z.zones, z.channels, body_at({0, 2, 0}, mode), 3, {});
        const std::vector<TimedMessage> once{{ZONE_MESSAGE_CODE, ZONE_MESSAGE_TIME}};
        EXPECT_EQ(z.zones.timed_messages, mode == world::body_mode::WALK ? once : std::vector<TimedMessage>{});
        EXPECT_EQ(z.zones.states[0], ZONE_TOUCHED);
        EXPECT_EQ(z.zones.current_kind, MESSAGE_ZONE_KIND);
        // A finished record is passed over: the kind stays as the last touch left it.
        z.zones.current_kind = 0;
        z.channels.values[9] = 1;
        (void)step_zone_records(z.zones, z.channels, body_at({0, 2, 0}, mode), 3, {});
        (void)step_zone_records(z.zones, z.channels, body_at({0, 2, 0}, mode), 3, {});
        EXPECT_TRUE(z.zones.records[0].done);
    }
}

TEST(ZoneRecords, TheHeldItemMarksEachOfItsSpheresOnceWithItsSound) {
    ZoneRecords zones;
    zones.item_zones = {{{1, 1, 1}, 0.5f, 0x0A000001, 0x77},
                        {{1, 1, 1.4f}, 0.5f, 0x0A000002, 0},
                        {{5, 5, 5}, 0.5f, 0x0A000003, 0x78}};
    const Channels channels;
    ZoneTouches t = step_zone_records(zones, channels, body_at({0, 0, 0}), std::nullopt, {1, 1, 1.2f});
    EXPECT_EQ(t.sounds, std::vector<std::uint32_t>{0x77});
    EXPECT_EQ(zones.item_hits, (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_EQ(zones.timed_messages,
              (std::vector<TimedMessage>{{0x0A000001, ZONE_MESSAGE_TIME}, {0x0A000002, ZONE_MESSAGE_TIME}}));
    t = step_zone_records(zones, channels, body_at({0, 0, 0}), std::nullopt, {1, 1, 1.2f});
    EXPECT_TRUE(t.sounds.empty());
    EXPECT_EQ(zones.timed_messages.size(), 2u);
}

}  // namespace
}  // namespace gw::sim
