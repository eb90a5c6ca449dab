// The renderer's visibility walk over the cull kit's rooms, and the frame's
// filter fed by it, on the recording fake.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include <gtest/gtest.h>

#include "render/collect.hpp"
#include "render/renderer.hpp"
#include "render/vis_walk.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/cull_kit.hpp"

namespace gw::render {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Yaw 0 looks along +z, so a yaw of PI turns a camera round to face smaller z.
constexpr float PI = std::numbers::pi_v<float>;

// One renderer on the fake device, with the views a frame draws into. Members are destroyed in
// reverse order, so the renderer goes before the device it was created from, and the log shared
// with that device outlives both.
struct Walker {
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    std::unique_ptr<gpu::Device> device;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<gpu::TextureView> target, depth;

    explicit Walker(const scene::Scene& scene) {
        device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
        renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
        target = device->create_view(device->create_texture(
            {"target", 64, 32, gpu::TextureFormat::Rgba8Unorm, gpu::texture_usage::RENDER_ATTACHMENT}));
        depth = device->create_view(device->create_texture(
            {"depth", 64, 32, gpu::TextureFormat::Depth32Float, gpu::texture_usage::RENDER_ATTACHMENT}));
    }
    // The first indices of the world draws the frame recorded, in order.
    std::vector<std::uint32_t> encode(const std::array<float, 3>& eye, const Matrix& view_proj) {
        FrameInputs f;
        // The size repeats the 64 by 32 given to both textures in the constructor; change them
        // together.
        f.target = {target, 64, 32};
        f.depth_view = depth;
        f.view_proj = view_proj;
        f.sky_view_proj = view_proj;
        f.eye = eye;
        // The log is shared by all calls on this Walker. Without the clear, a second encode would
        // return the first frame's draws as well.
        log->commands.clear();
        auto encoder = renderer->encode_frame(*device, device->queue(), f);
        device->queue().submit(encoder->finish());
        std::vector<std::uint32_t> out;
        for (const std::string& line : log->commands) {
            unsigned first = 0, end = 0;
            // sscanf returns 2 only when the line starts with this text and both numbers parse, so
            // other recorded commands are skipped. "draw indexed 36..72" would add 36.
            if (std::sscanf(line.c_str(), "draw indexed %u..%u", &first, &end) == 2)
                out.push_back(first);
        }
        return out;
    }
};

// Builds an expected set with one byte per cel: cels_of({0, 1, 4}) is 1, 1, 0, 0, 1, 0, 0. The
// default of 7 matches the kit's cel count. The indexing is unchecked, so a listed cel must be
// below n.
Bytes cels_of(std::initializer_list<int> seen, std::size_t n = 7) {
    Bytes out(n, 0);
    for (int c : seen)
        out[static_cast<std::size_t>(c)] = 1;
    return out;
}

TEST(VisWalk, FindsTheRoomsThePortalsShowFromATableOfCameras) {
    const test::CullKit kit;
    struct Case {
        const char* name;
        std::array<float, 3> eye;
        float yaw;
        std::uint64_t eye_cel;
        Bytes walk_cels;
    } cases[] = {
        // Rooms 0-3 through the portals, 4 one hop from room 0; 5 is two hops off.
        {"room 0 down the row", test::CullKit::EYE, 0, 0, cels_of({0, 1, 2, 3, 4})},
        // Facing back from room 0: the walk keeps to room 0, widened by one hop.
        {"room 0 facing back", {0, 0, 5}, PI, 0, cels_of({0, 1, 4})},
        {"room 2 facing back", {0, 0, 25}, PI, 2, cels_of({0, 1, 2, 3, 4})},
        // Through room 4's opening the eye sees the small portal into room 0.
        {"room 5 facing its portal", {10, 0, 30}, PI, 5, cels_of({0, 1, 4, 5})},
    };
    for (const Case& c : cases) {
        // A new Walker for each camera, so no eye cel, set or cache from the row before can stand
        // in for this row's result.
        Walker w(kit.scene);
        // The returned table is per draw and is ignored here; the per-cel results are what the
        // walk leaves in the renderer's members.
        w.renderer->vis_walk(c.eye, test::CullKit::view_projection(c.eye, c.yaw));
        EXPECT_EQ(w.renderer->eye_cel, std::optional<std::uint64_t>(c.eye_cel)) << c.name;
        // This has to be an ASSERT: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(w.renderer->walk_cels.has_value()) << c.name;
        EXPECT_EQ(*w.renderer->walk_cels, c.walk_cels) << c.name;
    }
}

TEST(VisWalk, GivesANodeItsCelsStrictByteAndKeepsACopy) {
    const test::CullKit kit;
    Walker w(kit.scene);
    const Bytes table = w.renderer->vis_walk(test::CullKit::EYE, test::CullKit::view_projection(test::CullKit::EYE, 0));
    // The table is indexed by draw, not by cel. The checks below index it with the kit's draw
    // numbers, so a wrong size must stop the test first.
    ASSERT_EQ(table.size(), kit.scene.draws.size());
    ASSERT_EQ(w.renderer->vis_cache, std::optional<Bytes>(table));
    for (std::size_t room = 0; room < 4; ++room)
        EXPECT_EQ(table[kit.room_draws[room]], 1) << room;
    // The strict walk is widened too: room 4 is one hop from room 0, room 5 two.
    EXPECT_EQ(table[kit.unreached_draw], 0);
    EXPECT_EQ(table[kit.isolated_draw], 0) << "the strict set has no isolated cels";
    // Draws without a cel are always visible.
    EXPECT_EQ(table[kit.parked_draw], 1);
}

TEST(VisWalk, WithoutPortalsFallsBackToTheBoxesAgainstTheFrustum) {
    test::CullKit kit;
    // The portals go before the Walker is built, so the renderer is created from a scene that has
    // none.
    kit.scene.cel_graph.portals.clear();
    Walker w(kit.scene);
    const Matrix vp = test::CullKit::view_projection(test::CullKit::EYE, 0);
    const Bytes table = w.renderer->vis_walk(test::CullKit::EYE, vp);
    EXPECT_FALSE(w.renderer->walk_cels.has_value());
    EXPECT_FALSE(w.renderer->eye_cel.has_value()) << "no portal: the eye's cel is not looked for";
    const Frustum f = frustum_planes(vp);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const RenderDraw& d = w.renderer->draws[i];
        // The box is the cube around the draw's bounding sphere: a centre x of 10 with a radius of
        // 2 spans 8 to 12.
        const NodeBox box{{d.centre[0] - d.radius, d.centre[1] - d.radius, d.centre[2] - d.radius},
                          {d.centre[0] + d.radius, d.centre[1] + d.radius, d.centre[2] + d.radius}};
        EXPECT_EQ(table[i], box_in_frustum_step(box, f) ? 1 : 0) << i;
    }
    EXPECT_EQ(table[kit.behind_draw], 0);
    // The walk from this same eye gives this draw 0 when there are portals. The box test knows
    // nothing of rooms, so being inside the frustum is enough.
    EXPECT_EQ(table[kit.unreached_draw], 1);
}

TEST(VisWalk, RescuesNearObjectCelsTheWalkMissedAndRekeysItsCache) {
    test::CullKit kit;
    // An object cel 4 units beside the eye, in view, that no portal leads to.
    kit.scene.cel_graph.cells[6] = test::box_cell({-4, -1, 6}, {-2, 1, 8}, 0x8018);
    Walker w(kit.scene);
    const Matrix vp = test::CullKit::view_projection(test::CullKit::EYE, 0);
    int lines = 0;
    CelMembership open;
    open.identity = &lines;
    open.length = 1;
    // The comma counts the call, then returns false for a clear line. The counter is captured by
    // reference, so copies of this object still count into the same variable.
    open.blocked = [&](const Vec3&, const Vec3&) { return ++lines, false; };
    w.renderer->vis_walk(test::CullKit::EYE, vp, &open);
    ASSERT_TRUE(w.renderer->walk_cels);
    EXPECT_EQ((*w.renderer->walk_cels)[6], 1);
    EXPECT_EQ(lines, 1);
    // A still eye tests no line again; a new membership object starts afresh.
    w.renderer->vis_walk(test::CullKit::EYE, vp, &open);
    EXPECT_EQ(lines, 1);
    // Only the length differs from the first object, identity and callback being the same. That
    // alone must make the walk test the line again, taking the count from 1 to 2.
    CelMembership other = open;
    other.length = 2;
    w.renderer->vis_walk(test::CullKit::EYE, vp, &other);
    EXPECT_EQ(lines, 2);
    // Geometry in the way leaves the cel out; without a membership object there is no rescue.
    CelMembership blocked = open;
    // A new identity with the length back at 1. If the walk went by length alone, the clear result
    // found for the first object could be reused and cel 6 would wrongly stay in.
    blocked.identity = &other;
    blocked.blocked = [](const Vec3&, const Vec3&) { return true; };
    w.renderer->vis_walk(test::CullKit::EYE, vp, &blocked);
    EXPECT_EQ((*w.renderer->walk_cels)[6], 0);
    w.renderer->vis_walk(test::CullKit::EYE, vp);
    EXPECT_EQ((*w.renderer->walk_cels)[6], 0);
}

TEST(RescueLine, SaysHowManyNearCelsTheWalkRestored) {
    // GW_PORTAL_DEBUG is read once per process; CTest runs this suite once with it.
    const bool on = std::getenv("GW_PORTAL_DEBUG") != nullptr;
    test::CullKit kit;
    kit.scene.cel_graph.cells[6] = test::box_cell({-4, -1, 6}, {-2, 1, 8}, 0x8018);
    Walker w(kit.scene);
    const Matrix vp = test::CullKit::view_projection(test::CullKit::EYE, 0);
    CelMembership open;
    open.identity = &kit;
    open.blocked = [](const Vec3&, const Vec3&) { return false; };
    // The capture starts after the renderer is built, so only what the walk prints is examined.
    testing::internal::CaptureStderr();
    w.renderer->vis_walk(test::CullKit::EYE, vp, &open);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "[rescue] eye cell 0: 1 near cels restored\n";
    // Comparing with the flag checks both modes: the line must be there when the variable is set
    // and absent when it is not.
    EXPECT_EQ(said.find(line) != std::string::npos, on) << said;
    // Nothing restored, nothing said.
    kit.scene.cel_graph.cells[6] = test::box_cell({-40, -1, 60}, {-38, 1, 62}, 0x8018);
    Walker far(kit.scene);
    testing::internal::CaptureStderr();
    far.renderer->vis_walk(test::CullKit::EYE, vp, &open);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[rescue]"), std::string::npos);
}

TEST(WidenOneHop, ReadsTheSetAsItWasBeforeThePass) {
    const world::CelGraph chain = test::cell_chain(5);
    struct Case {
        Bytes before, after;
    } cases[] = {
        {{0, 0, 1, 0, 0}, {0, 1, 1, 1, 0}},
        {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},  // one hop only, not a flood
        {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 1}},
        {{0, 0, 0}, {0, 0, 0}},  // portals beyond the set's range are passed over
        {{0, 1, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The scratch buffer starts empty; the result comes back in set. In the first row cel 2
        // marks 1 and 3. If the pass read its own new marks, cel 3 could go on to mark 4 as well.
        Bytes set = c.before, scratch;
        widen_one_hop(chain, set, scratch);
        EXPECT_EQ(set, c.after);
    }
}

TEST(WalkPlanes, AddAFarPlaneTwoHundredAheadOfTheEye) {
    const std::array<float, 3> eye = {3, 4, 5};
    const Frustum f = frustum_planes(test::CullKit::view_projection(eye, 0));
    const auto planes = walk_planes(f, eye);
    // The plane equation at a point: positive on the inner side, 0 on the plane, negative beyond
    // it.
    auto value = [&](const world::Plane& p, std::array<float, 3> at) {
        return p[0] * at[0] + p[1] * at[1] + p[2] * at[2] + p[3];
    };
    // The eye is at z 5 and looks along +z, so the far plane lies at z 205. At 204.9 the value is
    // 0.1, a true distance, which needs a plane normal of unit length.
    EXPECT_NEAR(value(planes[4], {3, 4, 204.9f}), 0.1f, 1e-3f);
    EXPECT_LT(value(planes[4], {3, 4, 205.1f}), 0.0f);
    // The first four planes are compared exactly, since they must be the frustum's own values and
    // not recomputed ones.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(planes[static_cast<std::size_t>(k)], f[static_cast<std::size_t>(k)]);
}

TEST(CollectNodes, FlagsByCelOrByBox) {
    const std::vector<std::optional<std::uint32_t>> cels = {std::nullopt, 0u, 2u};
    // A node without a cel is flagged 1 whatever the set holds; cel 0 reads the set's 1 and cel 2
    // its 0.
    EXPECT_EQ(collect_node_cel_flags(cels, Bytes{1, 1, 0}), (Bytes{1, 1, 0}));
    EXPECT_TRUE(collect_node_cel_flags({}, Bytes{1}).empty());
    // A box touching a plane (value exactly 0) is inside.
    const std::vector<std::array<float, 4>> planes = {{1, 0, 0, 0}};
    const std::vector<NodeBox> boxes = {{{-2, 0, 0}, {0, 1, 1}}, {{-2, 0, 0}, {-0.5f, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}};
    EXPECT_EQ(collect_node_box_flags(boxes, planes), (Bytes{1, 0, 1}));
}

TEST(CollectNodesDeathTest, ACelOutsideTheSetStops) {
    const std::vector<std::optional<std::uint32_t>> cels = {3u};
    EXPECT_DEATH(collect_node_cel_flags(cels, Bytes{1, 1}), "index 3 beyond the cel set table of 2 entries");
}

TEST(CollectRange, YieldsEveryValueFromStartToEnd) {
    // Both ends belong to the range, so 5 to 5 yields one value. When the third argument is true
    // nothing is yielded, even for 1 to 3.
    EXPECT_EQ(collect_range(5, 5, false), (std::vector<std::uint64_t>{5}));
    EXPECT_TRUE(collect_range(5, 4, false).empty());
    EXPECT_TRUE(collect_range(1, 3, true).empty());
    // The end is the largest 64-bit value. A loop that only tested i <= end would wrap to 0 and
    // never finish.
    EXPECT_EQ(collect_range(~0ull - 1, ~0ull, false), (std::vector<std::uint64_t>{~0ull - 1, ~0ull}));
}

// The draws a frame of the kit records, by their first index.
std::vector<std::uint32_t> firsts(const scene::Scene& scene, std::initializer_list<std::size_t> draws) {
    std::vector<std::uint32_t> out;
    for (std::size_t d : draws)
        out.push_back(scene.draws[d].first_index);
    // Callers sort what was recorded too, so the comparison does not depend on draw order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CullKitFrame, RecordsOnlyTheDrawsTheWalkAndTheFilterKeep) {
    const test::CullKit kit;
    Walker w(kit.scene);
    kit.set_frame(*w.renderer);
    w.renderer->upload_palette(w.device->queue(), test::CullKit::palette(), {});
    std::vector<std::uint32_t> drawn = w.encode(test::CullKit::EYE, test::CullKit::view_projection(test::CullKit::EYE, 0));
    std::sort(drawn.begin(), drawn.end());
    // This list is not simply the walk's table: the isolated draw is recorded although its strict
    // byte is 0, and the parked draw is missing although its byte is 1.
    EXPECT_EQ(drawn, firsts(kit.scene, {kit.room_draws[0], kit.room_draws[1], kit.room_draws[2], kit.room_draws[3],
                                        kit.isolated_draw, kit.kept_draw}));
    EXPECT_EQ(drawn.size(), kit.submitted());
}

TEST(CullKitFrame, UsesTheWalkThatRanBeforeTheFrame) {
    const test::CullKit kit;
    Walker w(kit.scene);
    kit.set_frame(*w.renderer);
    // The walk from room 5 sees room 5 (and its neighbour), so its draw stays
    // although the frame's own camera would cel-cull it.
    const std::array<float, 3> in_five = {10, 0, 30};
    // The result stays in the renderer's cache, and the next encode uses it instead of walking
    // from its own eye.
    w.renderer->vis_walk(in_five, test::CullKit::view_projection(in_five, PI));
    const std::uint32_t unreached = kit.scene.draws[kit.unreached_draw].first_index;
    const Matrix vp = test::CullKit::view_projection(test::CullKit::EYE, 0);
    const std::vector<std::uint32_t> drawn = w.encode(test::CullKit::EYE, vp);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), unreached), drawn.end());
    // The next frame without a walk of its own walks from its own camera.
    EXPECT_FALSE(w.renderer->vis_cache.has_value());
    const std::vector<std::uint32_t> next = w.encode(test::CullKit::EYE, vp);
    EXPECT_EQ(std::find(next.begin(), next.end(), unreached), next.end());
}

TEST(EncodeFrameDeathTest, AHandBrokenRendererStopsNamingTheIndexAndTheTable) {
    const test::CullKit kit;
    const std::array<float, 3> eye = test::CullKit::EYE;
    const Matrix vp = test::CullKit::view_projection(eye, 0);
    {
        Walker w(kit.scene);
        // A draw's node is its index into the walk's cel set, which has 7 entries, so 40 must stop
        // the frame before anything is read there.
        w.renderer->draws[kit.room_draws[1]].node = 40;
        EXPECT_DEATH(w.encode(eye, vp), "index 40 beyond the walk cels table of 7 entries");
    }
    {
        Walker w(kit.scene);
        // A second Walker, so that the bad pipeline index is the only thing broken and the node
        // check cannot stop the frame first.
        w.renderer->draws[kit.room_draws[1]].pipeline = 9;
        EXPECT_DEATH(w.encode(eye, vp), "index 9 beyond the world pipelines table of 1 entries");
    }
}

TEST(DrawsLine, CountsTheCullKitsFrustumAndCelCulledDraws) {
    // GW_DRAWS is read once per process; CTest runs this suite once with it.
    const bool on = std::getenv("GW_DRAWS") != nullptr;
    const test::CullKit kit;
    Walker w(kit.scene);
    kit.set_frame(*w.renderer);
    w.renderer->upload_palette(w.device->queue(), test::CullKit::palette(), {});
    testing::internal::CaptureStderr();
    w.encode(test::CullKit::EYE, test::CullKit::view_projection(test::CullKit::EYE, 0));
    const std::string said = testing::internal::GetCapturedStderr();
    // Without the variable the frame must print nothing at all, not merely leave out this line.
    if (!on) {
        EXPECT_EQ(said, "");
        return;
    }
    unsigned pipes = 0, textures = 0;
    // These are unsigned long long because %llu requires exactly that type; std::uint64_t is a
    // different type on some platforms.
    unsigned long long submitted = 0, frustum = 0, cel = 0, total = 0;
    double skipped = 0;
    ASSERT_EQ(std::sscanf(said.c_str(),
                          "render: pipe switches %u tex switches %u; %llu draws submitted, %llu frustum-culled, %llu "
                          "cel-culled (%llu total, %lf%% skipped)",
                          &pipes, &textures, &submitted, &frustum, &cel, &total, &skipped),
              7)
        << said;
    EXPECT_EQ(submitted, kit.submitted());
    EXPECT_EQ(frustum, test::CullKit::FRUSTUM_CULLED);
    EXPECT_EQ(cel, test::CullKit::CEL_CULLED);
    EXPECT_EQ(total, submitted + frustum + cel);
    // The tolerance of 0.05 allows for a percentage rounded to one decimal.
    EXPECT_NEAR(skipped, 100.0 * static_cast<double>(frustum + cel) / static_cast<double>(total), 0.05);
}

}  // namespace
}  // namespace gw::render
