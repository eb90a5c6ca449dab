// The frame's draw filter, its sort keys and the cull diff line.
#include "render/draw_filter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "render/offscreen_shot.hpp"

namespace gw::render {
namespace {

// RenderDraw holds its layer as a byte, so the enum values are cast once here.
constexpr auto WORLD = static_cast<std::uint8_t>(DrawLayer::World);
constexpr auto CHARACTER = static_cast<std::uint8_t>(DrawLayer::Character);
constexpr auto EFFECT = static_cast<std::uint8_t>(DrawLayer::Effect);
constexpr auto SKY = static_cast<std::uint8_t>(DrawLayer::SkyCamera);

// A camera at the origin looking down +z, 16:9, 60° tall.
Matrix forward_camera() {
    // The angle passed to the projection is pi / 6, half of the 60° height.
    const CameraAxes axes = camera_axes(0, 0);
    return shot_view_projection({0, 0, 0}, axes, 0, 0, 0.5235988f, 16.0f / 9.0f, true);
}

// Plane 4 is the near plane and plane 5 the far one. Clip depth is 0 at 0.1 ahead, but the plane
// is taken where depth equals -w, as for a range of -1 to 1. That is the sum of the two rows, (0,
// 0, 2.000025, -0.100002505), which puts the plane at 0.100002505 / 2.000025, or about 0.05.
TEST(FrustumPlanes, KeepTheNearPlaneOfTheMinusOneToOneDepthRange) {
    const Frustum f = frustum_planes(forward_camera());
    // The projection's third and fourth rows are (0, 0, 1.000025, -0.100002505)
    // and (0, 0, 1, 0) for a camera looking down +z: their sum, normalised.
    const float near_d = -0.100002505f / 2.000025f;
    EXPECT_NEAR(f[4][0], 0.0f, 1e-6f);
    EXPECT_NEAR(f[4][1], 0.0f, 1e-6f);
    EXPECT_NEAR(f[4][2], 1.0f, 1e-6f);
    EXPECT_NEAR(f[4][3], near_d, 1e-6f);
    EXPECT_LT(f[4][3], -0.049f);  // about 0.05 ahead, not 0.1
    EXPECT_GT(f[4][3], -0.051f);
    // The far plane faces back from 4000 ahead; each plane is of unit length.
    EXPECT_NEAR(f[5][2], -1.0f, 1e-5f);
    for (const FrustumPlane& p : f)
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-5f);
}

// An all-zero matrix gives planes of length zero. Without a lower bound on the divisor each value
// would be 0 / 0, a NaN, and would fail the comparison with 0.
TEST(FrustumPlanes, ADegeneratePlaneIsDividedByTheSmallestLength) {
    const Frustum f = frustum_planes(Matrix{});
    for (const FrustumPlane& p : f)
        for (float v : p)
            EXPECT_EQ(v, 0.0f);
}

TEST(FrustumTest, SpheresAgainstTheForwardCamera) {
    const Frustum f = frustum_planes(forward_camera());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::array<float, 3> centre;
        float radius;
        bool outside;
    } cases[] = {
        {{0, 0, 10}, 0, false},     // straight ahead
        {{0, 0, -10}, 1, true},     // behind
        {{0, 0, -10}, 10.1f, false},  // behind, but reaching past the eye
        {{100, 0, 10}, 1, true},    // far to the side
        {{0, 0, 5000}, 10, true},   // beyond the far plane
        {{nan, 0, 10}, 0, false},   // a NaN distance is never outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum_test(f, c.centre, c.radius), c.outside) << c.centre[0] << " " << c.centre[2];
}

// A frame context over owned tables that each case edits.
struct Context {
    // The tables that the frame refers to. They are owned here so that a case can edit them freely
    // before get() hands them over.
    std::vector<std::uint8_t> hidden_bytes, walk, isolated, node_vis, switched_flags;
    std::vector<std::array<float, 3>> positions, hidden_sorted, switched, shown;
    std::vector<std::uint32_t> bases;
    std::vector<std::uint64_t> skip;
    std::vector<PortalOrder> order;
    bool has_walk = false, has_order = false;
    FilterFrame frame;
    std::string diff;

    Context() {
        frame.planes = frustum_planes(forward_camera());
        frame.switches.count = true;
    }
    // Points the frame at the tables as they stand now. Call it again after any edit that can
    // resize a table, and keep the Context alive while the frame is in use.
    const FilterFrame& get() {
        frame.switches.skip = skip;
        frame.draw_hidden = hidden_bytes;
        // A null pointer means that there was no walk, which is not the same as an empty table:
        // without a walk the node visibility decides instead.
        frame.walk_cels = has_walk ? &walk : nullptr;
        frame.isolated_cels = isolated;
        frame.portal_order = has_order ? &order : nullptr;
        frame.node_visibility = node_vis;
        frame.palette_positions = positions;
        frame.palette_bases = bases;
        frame.hidden_sorted = hidden_sorted;
        frame.switched_centres = switched;
        frame.switched_flags = switched_flags;
        frame.shown_centres = shown;
        frame.diff_out = &diff;
        return frame;
    }
};

// A draw that passes every rule in an untouched Context, so a case needs to change only what its
// own rule looks at.
RenderDraw world_draw(std::array<float, 3> centre = {0, 0, 10}) {
    RenderDraw d;
    d.layer = WORLD;
    d.centre = centre;
    d.radius = 1;
    d.pass = 1;
    return d;
}

// Every case is tested as draw number 7. That is why the hidden bytes and switched flags that
// matter are eight long, and why the skip list {1, 7} matches.
TEST(KeepDraw, DecidesByTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        std::function<void(Context&, RenderDraw&)> set;
        bool kept;
        std::uint64_t frustum_culled = 0, cel_culled = 0;
    };
    // A draw rejected by an earlier rule reaches no later one, and only the frustum and cel rules
    // add to a counter; parked entries count as frustum-culled. The park limit includes -9000.0
    // itself: with bases = {1}, slot 0 reads positions[1]. Group bits from 32 up lie outside the
    // 32-bit mask and count as clear, so bit 40 drops a draw of mode 1 and keeps one of mode 0.
    const std::vector<Case> cases = {
        {"plain world draw in view", [](Context&, RenderDraw&) {}, true},
        {"skipped by number", [](Context& c, RenderDraw&) { c.skip = {1, 7}; }, false},
        {"hidden by the frame", [](Context& c, RenderDraw&) { c.hidden_bytes = {0, 0, 0, 0, 0, 0, 0, 1}; }, false},
        {"hidden byte past the table", [](Context& c, RenderDraw&) { c.hidden_bytes = {1}; }, true},
        {"group bit 3 clear, drawn while set",
         [](Context&, RenderDraw& d) { d.group_bit = 3, d.group_mode = 1; }, false},
        {"group bit 3 set, drawn while set",
         [](Context& c, RenderDraw& d) { d.group_bit = 3, d.group_mode = 1, c.frame.group_mask = 8; }, true},
        {"group bit 31 set, drawn while clear",
         [](Context& c, RenderDraw& d) { d.group_bit = 31, d.group_mode = 0, c.frame.group_mask = 1u << 31; }, false},
        {"group bit 40 is never set: mode 1 drops",
         [](Context& c, RenderDraw& d) { d.group_bit = 40, d.group_mode = 1, c.frame.group_mask = ~0u; }, false},
        {"group bit 40 is never set: mode 0 keeps",
         [](Context& c, RenderDraw& d) { d.group_bit = 40, d.group_mode = 0, c.frame.group_mask = ~0u; }, true},
        {"hidden centre", [](Context& c, RenderDraw&) { c.hidden_sorted = {{0, 0, 10}}; }, false},
        {"hidden centre of a character",
         [](Context& c, RenderDraw& d) { c.hidden_sorted = {{0, 0, 10}}, d.layer = CHARACTER; }, true},
        {"hidden centre -0.0 is not 0.0",
         [](Context& c, RenderDraw&) { c.hidden_sorted = {{-0.0f, 0, 10}}; }, true},
        {"switched, nothing shown",
         [](Context& c, RenderDraw&) { c.switched = {{0, 0, 10}}, c.switched_flags.assign(8, 1); }, false},
        {"switched and shown",
         [](Context& c, RenderDraw&) {
             // The match stands second in the shown list, so looking at its first entry alone
             // would fail this case.
             c.switched = {{0, 0, 10}}, c.switched_flags.assign(8, 1), c.shown = {{5, 5, 5}, {0, 0, 10}};
         },
         true},
        {"parked at -9000.0",
         [](Context& c, RenderDraw& d) { d.binding = 0, d.slot = 0, c.bases = {1}, c.positions = {{}, {0, -9000.0f, 0}}; },
         false, 1},
        {"at -8999.9",
         [](Context& c, RenderDraw& d) { d.binding = 0, d.slot = 0, c.bases = {1}, c.positions = {{}, {0, -8999.9f, 0}}; },
         true},
        {"slot without a character has no entry",
         [](Context& c, RenderDraw& d) { d.binding = 0, d.slot = 1, c.bases = {1}, c.positions = {{}, {0, -9000.0f, 0}}; },
         true},
        {"attachment entry parked",
         [](Context& c, RenderDraw& d) {
             // The entry is attachment_base + attach_offset = 1 + 1 = 2, and its height of -9500
             // is below the park limit.
             d.binding = 1, d.attach_offset = 1, c.frame.attachment_base = 1, c.positions = {{}, {}, {0, -9500.0f, 0}};
         },
         false, 1},
        {"effect behind the eye", [](Context&, RenderDraw& d) { d.layer = EFFECT, d.centre = {0, 0, -50}; }, true},
        {"world behind the eye", [](Context&, RenderDraw& d) { d.centre = {0, 0, -50}; }, false, 1},
        {"character behind the eye", [](Context&, RenderDraw& d) { d.layer = CHARACTER, d.centre = {0, 0, -50}; }, true},
        {"character behind the eye with GW_CULL",
         [](Context& c, RenderDraw& d) { d.layer = CHARACTER, d.centre = {0, 0, -50}, c.frame.switches.cull_all_layers = true; },
         false, 1},
        {"sky of pass 4 behind the eye with GW_CULL",
         [](Context& c, RenderDraw& d) { d.layer = SKY, d.pass = 4, d.centre = {0, 0, -50}, c.frame.switches.cull_all_layers = true; },
         true},
        {"world of pass 4 behind the eye", [](Context&, RenderDraw& d) { d.pass = 4, d.centre = {0, 0, -50}; }, true},
        {"walked cel unseen",
         [](Context& c, RenderDraw& d) { d.node = 2, c.has_walk = true, c.walk = {1, 0, 0}; }, false, 0, 1},
        {"walked cel seen", [](Context& c, RenderDraw& d) { d.node = 0, c.has_walk = true, c.walk = {1, 0, 0}; }, true},
        {"walked cel unseen but isolated",
         [](Context& c, RenderDraw& d) { d.node = 2, c.has_walk = true, c.walk = {1, 0, 0}, c.isolated = {0, 0, 1}; }, true},
        {"walk unseen, cel culling off",
         [](Context& c, RenderDraw& d) { d.node = 2, c.has_walk = true, c.walk = {1, 0, 0}, c.frame.switches.cel_cull = false; },
         true},
        {"character in an unseen cel",
         [](Context& c, RenderDraw& d) { d.node = 2, d.layer = CHARACTER, c.has_walk = true, c.walk = {1, 0, 0}; }, true},
        {"no walk: node hidden", [](Context& c, RenderDraw& d) { d.cel = 1, c.node_vis = {1, 0}; }, false, 0, 1},
        {"no walk: node shown", [](Context& c, RenderDraw& d) { d.cel = 0, c.node_vis = {1, 0}; }, true},
        {"no walk: no node entry", [](Context& c, RenderDraw&) { c.node_vis = {0, 0}; }, true},
        {"drawn at the eye", [](Context& c, RenderDraw& d) { d.node = NODE_AT_EYE, c.has_walk = true, c.walk = {0}; }, true},
    };
    for (const Case& c : cases) {
        // A fresh Context and draw for each case, so no edit leaks into the next.
        Context context;
        RenderDraw d = world_draw();
        c.set(context, d);
        DrawStats stats;
        EXPECT_EQ(keep_draw(context.get(), 7, d, stats), c.kept) << c.name;
        EXPECT_EQ(stats.frustum_culled, c.frustum_culled) << c.name;
        EXPECT_EQ(stats.cel_culled, c.cel_culled) << c.name;
    }
}

// The switch governs only the counters: the draw behind the eye is still dropped.
TEST(KeepDraw, CountsNothingWithoutGwDraws) {
    Context context;
    context.frame.switches.count = false;
    RenderDraw d = world_draw({0, 0, -50});
    DrawStats stats;
    EXPECT_FALSE(keep_draw(context.get(), 0, d, stats));
    EXPECT_EQ(stats.frustum_culled, 0u);
}

// A draw is near when its squared distance to the eye is less than 400 plus its squared radius. At
// 21 ahead that is 441, too far for radius 0 but within 400 + 49 = 449 for radius 7. Whole
// coordinates keep one decimal, the radius is rounded to two, and a missing cel prints as None.
TEST(CullDiff, NamesNearDrawsTheCelTestHidByteForByte) {
    struct Case {
        std::array<float, 3> centre;
        float radius;
        std::optional<std::uint16_t> cel;
        std::string line;
    } cases[] = {
        {{0, 0, 10}, 0, std::nullopt, "[culldiff] draw 3 node 1 cel None chain 4294967295 centre [0.0, 0.0, 10.0] r 0.00\n"},
        {{0.5f, -1.25f, 12}, 2.346f, std::uint16_t{9},
         "[culldiff] draw 3 node 1 cel Some(9) chain 4294967295 centre [0.5, -1.25, 12.0] r 2.35\n"},
        {{0, 0, 21}, 0, std::nullopt, ""},          // 441 > 400
        {{0, 0, 21}, 7.0f, std::nullopt,
         "[culldiff] draw 3 node 1 cel None chain 4294967295 centre [0.0, 0.0, 21.0] r 7.00\n"},  // 441 < 449
        {{0, 0, -10}, 0, std::nullopt, ""},        // near, but behind the eye: frustum-culled first
    };
    for (const Case& c : cases) {
        Context context;
        context.frame.switches.cull_diff = true;
        context.has_walk = true;
        // Node 1 is unseen, so each draw in view gets as far as the cel test and is dropped there.
        context.walk = {1, 0};
        RenderDraw d = world_draw(c.centre);
        d.radius = c.radius;
        d.node = 1;
        d.cel = c.cel;
        DrawStats stats;
        EXPECT_FALSE(keep_draw(context.get(), 3, d, stats));
        EXPECT_EQ(context.diff, c.line);
    }
}

// The same hidden draw as in a reported case, with cull_diff left at its default.
TEST(CullDiff, WritesNothingWhenSwitchedOff) {
    Context context;
    context.has_walk = true;
    context.walk = {1, 0};
    RenderDraw d = world_draw();
    d.node = 1;
    DrawStats stats;
    EXPECT_FALSE(keep_draw(context.get(), 3, d, stats));
    EXPECT_EQ(context.diff, "");
}

// A node or cel index past its table ends the process with a message that names the table, unlike
// a hidden byte past the table, which just counts as not hidden.
TEST(KeepDrawDeathTest, AWalkTooShortForANodeStopsNamingTheTable) {
    Context context;
    context.has_walk = true;
    context.walk = {1, 0};
    RenderDraw d = world_draw();
    d.node = 5;
    DrawStats stats;
    EXPECT_DEATH(keep_draw(context.get(), 0, d, stats), "index 5 beyond the walk cels table of 2 entries");
    // Without a node the draw is judged by its cel, so the second death comes from the empty node
    // visibility table.
    d.node = NO_NODE;
    d.cel = 4;
    context.has_walk = false;
    EXPECT_DEATH(keep_draw(context.get(), 0, d, stats), "index 4 beyond the node visibility table of 0 entries");
}

// The eleven rules as plainly as they read: linear searches, no shortcuts.
bool plain_keep(const Context& c, std::uint64_t i, const RenderDraw& d, bool& frustum, bool& cel) {
    // Both flags are cleared first, so at most one is set on return, and only when that rule
    // dropped the draw.
    frustum = cel = false;
    const FilterFrame& f = c.frame;
    // Centres are compared by their bytes: -0.0 differs from 0.0, and a NaN matches itself when
    // the bits agree.
    auto same = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return std::memcmp(a.data(), b.data(), sizeof a) == 0;
    };
    auto in = [&](const std::vector<std::array<float, 3>>& list) {
        for (const auto& e : list)
            if (same(e, d.centre))
                return true;
        return false;
    };
    // The order of the rules from here on matters: it settles which counter, if any, a draw that
    // fails several of them adds to.
    for (std::uint64_t s : c.skip)
        if (s == i)
            return false;
    if (i < c.hidden_bytes.size() && c.hidden_bytes[i])
        return false;
    // Mode 2 has no group condition, mode 1 needs the bit set and mode 0 needs it clear.
    if (d.group_mode != 2) {
        // The range test must come first, since shifting a 32-bit value by 32 or more is
        // undefined.
        const bool set = d.group_bit < 32 && (f.group_mask & (1u << d.group_bit));
        if (set != (d.group_mode % 2 == 1))
            return false;
    }
    if (!c.hidden_sorted.empty() && d.layer == WORLD && in(c.hidden_sorted))
        return false;
    // The flags are read only when there are switched centres, and must then reach up to draw i.
    if (!c.switched.empty() && c.switched_flags[i] == 1 && !in(c.shown))
        return false;
    // Binding 0 finds its palette entry through the slot's base, binding 2 has none, and the
    // others count on from the attachment base. A slot without a base leaves the entry empty.
    std::optional<std::uint64_t> entry;
    if (d.binding == 0 && d.slot < c.bases.size())
        entry = c.bases[d.slot];
    else if (d.binding != 0 && d.binding != 2)
        entry = f.attachment_base + d.attach_offset;
    // An entry past the end of the positions is not parked. The return both sets the flag and
    // yields false, as the later drops do.
    if (entry && *entry < c.positions.size() && c.positions[*entry][1] <= -9000.0f)
        return !(frustum = true);
    // Effects leave here, before the frustum and cel tests, so neither can drop them.
    if (d.layer == EFFECT)
        return true;
    if (d.layer == WORLD || f.switches.cull_all_layers)
        if (d.pass != 4) {
            for (const auto& p : f.planes)
                if (p[0] * d.centre[0] + p[1] * d.centre[1] + p[2] * d.centre[2] + p[3] < -d.radius)
                    return !(frustum = true);
        }
    if (d.layer != WORLD || !f.switches.cel_cull)
        return true;
    bool seen;
    // The walk decides only for a draw with a node. NODE_AT_EYE is tested before the table is
    // indexed because it is a marker and not a position in it. The isolated table may be shorter
    // than the walk, so its length is checked.
    if (c.has_walk && d.node != NO_NODE)
        seen = d.node == NODE_AT_EYE || c.walk[d.node] || (d.node < c.isolated.size() && c.isolated[d.node]);
    else
        seen = !d.cel || c.node_vis[*d.cel];
    if (seen)
        return true;
    return !(cel = true);
}

// Runs keep_draw against plain_keep on ten thousand random setups and compares both the verdict
// and the counters. The seed is fixed, so a failing round comes back when the same build is run
// again.
TEST(KeepDraw, AgreesWithThePlainRulesOverRandomDrawsAndSwitches) {
    std::mt19937 rng(1425);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // A small ledger of centres, so that hidden, switched and shown sets meet the draws.
    const std::vector<std::array<float, 3>> ledger = {{0, 0, 10}, {3, 1, 20}, {-4, 2, 8},   {0, 0, -30},
                                                      {50, 0, 5}, {1, -1, 3}, {-0.0f, 0, 6}, {0, 0, 6}};
    for (int round = 0; round < 10000; ++round) {
        Context c;
        c.frame.switches.cull_all_layers = pick(4) == 0;
        c.frame.switches.cel_cull = pick(4) != 0;
        c.frame.group_mask = static_cast<std::uint32_t>(rng());
        c.frame.attachment_base = static_cast<std::uint32_t>(pick(3));
        // Stays below 8, the length of the switched flags, which are indexed without a range
        // check.
        const std::uint64_t index = static_cast<std::uint64_t>(pick(8));
        if (pick(3) == 0)
            c.skip = {static_cast<std::uint64_t>(pick(8)), static_cast<std::uint64_t>(pick(8))};
        // Between 0 and 8 bytes, so the index falls past the end in some rounds.
        c.hidden_bytes.resize(static_cast<std::size_t>(pick(9)));
        for (auto& b : c.hidden_bytes)
            b = pick(4) == 0;
        for (int k = pick(3); k > 0; --k)
            c.hidden_sorted.push_back(ledger[static_cast<std::size_t>(pick(8))]);
        // Puts the list in the order that FilterCaches leaves it in for a real frame. The plain
        // version searches linearly and does not depend on it.
        std::sort(c.hidden_sorted.begin(), c.hidden_sorted.end(), centre_bits_less);
        // The product is 0 when either factor is, so about two rounds in three have no switched
        // centres and leave that rule out.
        for (int k = pick(2) * pick(3); k > 0; --k)
            c.switched.push_back(ledger[static_cast<std::size_t>(pick(8))]);
        for (int k = pick(3); k > 0; --k)
            c.shown.push_back(ledger[static_cast<std::size_t>(pick(8))]);
        c.switched_flags.resize(8);
        for (auto& b : c.switched_flags)
            b = static_cast<std::uint8_t>(pick(2));
        // Two bases against slots 0 to 2, and at most four positions against entries up to 4, so
        // missing bases and entries past the end both occur.
        c.bases = {0, 2};
        c.positions.resize(static_cast<std::size_t>(pick(5)));
        for (auto& p : c.positions)
            p = {0, pick(2) ? -9000.0f : -8999.9f, 0};
        c.has_walk = pick(2);
        // Three entries cover the nodes 0 to 2 drawn below, and eight node visibility bytes cover
        // the cels 0 to 7. Shorter tables would stop the process instead of giving a verdict. The
        // isolated table has two entries, so node 2 lies past it.
        c.walk = {static_cast<std::uint8_t>(pick(2)), static_cast<std::uint8_t>(pick(2)), static_cast<std::uint8_t>(pick(2))};
        c.isolated = {0, static_cast<std::uint8_t>(pick(2))};
        c.node_vis.resize(8);
        for (auto& b : c.node_vis)
            b = static_cast<std::uint8_t>(pick(2));

        RenderDraw d;
        d.centre = ledger[static_cast<std::size_t>(pick(8))];
        d.radius = static_cast<float>(pick(3));
        d.layer = static_cast<std::uint8_t>(pick(5));
        d.pass = static_cast<std::uint8_t>(pick(5));
        d.group_mode = static_cast<std::uint8_t>(pick(3));
        // A quarter of the draws get a bit from 32 to 41, outside the mask.
        d.group_bit = static_cast<std::uint8_t>(pick(4) == 0 ? 32 + pick(10) : pick(32));
        d.binding = static_cast<std::uint32_t>(pick(4));
        d.slot = static_cast<std::uint32_t>(pick(3));
        d.attach_offset = static_cast<std::uint32_t>(pick(3));
        const int node = pick(5);
        // Picks 0 to 2 are real nodes, 3 stands for no node and 4 for the marker at the eye.
        d.node = node < 3 ? static_cast<std::uint32_t>(node) : node == 3 ? NO_NODE : NODE_AT_EYE;
        if (pick(2))
            d.cel = static_cast<std::uint16_t>(pick(8));

        bool frustum = false, cel = false;
        const bool want = plain_keep(c, index, d, frustum, cel);
        DrawStats stats;
        ASSERT_EQ(keep_draw(c.get(), index, d, stats), want) << "round " << round;
        ASSERT_EQ(stats.frustum_culled, frustum ? 1u : 0u) << "round " << round;
        ASSERT_EQ(stats.cel_culled, cel ? 1u : 0u) << "round " << round;
    }
}

// A flag is 1 for a world draw whose centre is among the switched ones. The character at the same
// centre as the first draw stays 0.
TEST(FilterCaches, RebuildTheSwitchedFlagsOnlyWhenTheirInputsChange) {
    std::vector<RenderDraw> draws = {world_draw({1, 2, 3}), world_draw({4, 5, 6}), world_draw({1, 2, 3})};
    draws[2].layer = CHARACTER;
    FilterCaches caches;
    const std::vector<std::array<float, 3>> switched = {{1, 2, 3}};
    caches.prepare(draws, switched, {});
    EXPECT_EQ(caches.switched_flags, (std::vector<std::uint8_t>{1, 0, 0}));
    // Unchanged inputs keep the flags as they are, even edited by hand.
    caches.switched_flags[1] = 7;
    caches.prepare(draws, switched, {});
    EXPECT_EQ(caches.switched_flags[1], 7);
    // A centre that differs only in its bits (-0.0) counts as a change.
    const std::vector<std::array<float, 3>> signed_zero = {{1, 2, 3}, {-0.0f, 0, 0}};
    // The rebuilt flags no longer hold the 7 written by hand, which shows that the added centre
    // caused the work.
    caches.prepare(draws, signed_zero, {});
    EXPECT_EQ(caches.switched_flags, (std::vector<std::uint8_t>{1, 0, 0}));
    // One more draw is a change of input as well, and the flags grow with the list.
    draws.push_back(world_draw({1, 2, 3}));
    caches.prepare(draws, signed_zero, {});
    EXPECT_EQ(caches.switched_flags, (std::vector<std::uint8_t>{1, 0, 0, 1}));
    // With no switched centres there is still one flag for each draw, all zero.
    caches.prepare(draws, {}, {});
    EXPECT_EQ(caches.switched_flags, (std::vector<std::uint8_t>(4, 0)));
}

// The first coordinate runs from -3 to 3, so centres of both signs go through the bit order, which
// sorted_centres_hold is then asked to search.
TEST(FilterCaches, SortTheHiddenCentresByTheirBitsEveryFrame) {
    FilterCaches caches;
    std::vector<std::array<float, 3>> hidden;
    for (int i = 0; i < 40; ++i)
        hidden.push_back({static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 3), static_cast<float>(i)});
    caches.prepare({}, {}, hidden);
    ASSERT_EQ(caches.hidden_sorted.size(), hidden.size());
    EXPECT_TRUE(std::is_sorted(caches.hidden_sorted.begin(), caches.hidden_sorted.end(), centre_bits_less));
    for (const auto& c : hidden)
        EXPECT_TRUE(sorted_centres_hold(caches.hidden_sorted, c));
    EXPECT_FALSE(sorted_centres_hold(caches.hidden_sorted, {0.5f, 0, 0}));
    // A shorter list replaces the old one whole; nothing of the earlier frame remains.
    caches.prepare({}, {}, std::span(hidden).first(2));
    EXPECT_EQ(caches.hidden_sorted.size(), 2u);
}

// Each draw is 10 ahead, so distance keys are 100, or -100 in pass 3, where the farthest comes
// first. A chain or portal position n gives 10 * n - 90000: chain 7 gives -89930 and position 5
// gives -89950. Both are far below these distance keys, so such draws sort ahead of the others in
// their class.
TEST(CollectVisibleDraws, GiveEachPassItsClassAndKey) {
    Context c;
    c.order.assign(4, {});
    c.order[2] = {1, 5};
    c.has_order = true;
    c.frame.eye = {0, 0, 0};
    std::vector<RenderDraw> draws(7, world_draw({0, 0, 10}));
    draws[0].pass = 3;                                // far first: minus the squared distance
    draws[1].pass = 1;                                // no chain: the squared distance
    draws[2].pass = 1, draws[2].chain = 7;            // a chain, its cel unlisted
    draws[3].pass = 1, draws[3].chain = 7, draws[3].node = 2;  // the portal order replaces the chain
    draws[4].pass = 4, draws[4].layer = SKY;          // class 3
    draws[5].pass = 2;                                // class 4, key 0
    draws[6].centre = {0, 0, -40};                    // dropped
    std::vector<SortRecord> out;
    DrawStats stats;
    collect_visible_draws(c.get(), draws, out, stats);
    struct Want {
        std::uint64_t draw;
        std::uint8_t cls;
        float key;
    } want[] = {{0, 6, -100.0f}, {1, 2, 100.0f}, {2, 2, 70.0f - 90000.0f}, {3, 2, 50.0f - 90000.0f},
                {4, 3, 0.0f},    {5, 4, 0.0f}};
    // Six records for seven draws: the one behind the eye gets none. The size is asserted first
    // because the loop indexes out by the wanted rows.
    ASSERT_EQ(out.size(), std::size(want));
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].draw, want[i].draw);
        EXPECT_EQ(out[i].cls, want[i].cls) << i;
        EXPECT_EQ(out[i].key, want[i].key) << i;
    }
}

// Keys may be zeros of both signs, infinities, NaNs or a subnormal, for which a plain < gives no
// full order. The wanted result comes from a stable sort on the class, the key's bits in total
// order and then the draw number.
TEST(SortVisibleRecords, MatchesAStableSortOnClassTotalOrderKeyAndIndex) {
    std::mt19937 rng(206);
    const float keys[] = {0.0f, -0.0f, 1.0f, -1.0f, 5.5f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::bit_cast<float>(0x7FC00001u),
                          std::bit_cast<float>(0xFFC00000u), 1e-40f};
    // Maps a float's bits to an unsigned number that sorts the same way. Negative values are
    // inverted and the others get the top bit: -1.0 becomes 0x407FFFFF, -0.0 0x7FFFFFFF, 0.0
    // 0x80000000 and 1.0 0xBF800000. NaNs land at the two ends according to their sign.
    auto total = [](float f) {
        const auto b = std::bit_cast<std::uint32_t>(f);
        return (b & 0x80000000u) != 0 ? ~b : b | 0x80000000u;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<SortRecord> records;
        // From 0 to 59 records, so an empty list is tried as well.
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i)
            records.push_back({keys[rng() % std::size(keys)], static_cast<std::uint8_t>(rng() % 4),
                               static_cast<std::uint64_t>(i)});
        std::shuffle(records.begin(), records.end(), rng);
        std::vector<SortRecord> want = records;
        std::stable_sort(want.begin(), want.end(), [&](const SortRecord& a, const SortRecord& b) {
            return std::tuple(a.cls, total(a.key), a.draw) < std::tuple(b.cls, total(b.key), b.draw);
        });
        sort_visible_records(records);
        // Draw numbers are unique within a round, so comparing them alone proves that the whole
        // order is the same.
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(records[i].draw, want[i].draw) << "round " << round << " at " << i;
    }
}

}  // namespace
}  // namespace gw::render
