// What the frame render and the shot gather from a running level for the
// renderer: the live guards' attachment rows and their hiding for guards in
// cels the walk left unseen, and the shut doors the walk stops at.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <map>
#include <set>

#include "game/objects/door_flags.hpp"
#include "game/objects/doors.hpp"
#include "render/collect.hpp"
#include "render/offscreen_shot.hpp"
#include "render/renderer.hpp"
#include "scene/draw_bindings.hpp"
#include "scene/scene_codes.hpp"
#include "scene/skin_palette.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/lavapipe.hpp"
#include "support/scene/shot_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::render {
namespace {

// The cels that have a node of the walk, each with its first node.
std::map<std::uint32_t, std::size_t> cels_with_nodes(const scene::Scene& scene) {
    std::map<std::uint32_t, std::size_t> out;
    for (std::size_t j = 0; j < scene.guard_draw_entries.size(); ++j)
        if (scene.guard_draw_entries[j].present != 0)
            out.emplace(scene.guard_draw_entries[j].key, j);
    return out;
}

TEST(SceneGuardEntries, AreTheRenderersNodeCels) {
    test::ShotKit kit;
    auto log = std::make_shared<test::FakeGpuLog>();
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    auto renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
    const std::vector<scene::GuardDrawEntry>& entries = kit.scene.guard_draw_entries;
    ASSERT_EQ(entries.size(), renderer->node_cels.size());
    std::size_t with_cel = 0;
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const std::optional<std::uint32_t>& cel = renderer->node_cels[j];
        EXPECT_EQ(entries[j].present, cel ? 1 : 0) << j;
        if (cel) {
            EXPECT_EQ(entries[j].key, *cel) << j;
            ++with_cel;
        }
    }
    EXPECT_GE(cels_with_nodes(kit.scene).size(), 2u) << "the level's rooms have drawn walls";
    EXPECT_GT(with_cel, 0u);
}

// Places every guard: the first half in cel `a`, the rest in `b`.
void place_guards(scene::Scene& scene, std::uint64_t a, std::uint64_t b) {
    auto& guards = scene.sim->drones.guards;
    for (std::size_t g = 0; g < guards.size(); ++g) {
        guards[g].cell = g < guards.size() / 2 ? a : b;
        guards[g].in_play = 1;
        guards[g].dead = 0;
    }
}

// Every instance on a bone of a character that stands for a guard, scanned
// plainly: (its palette row, the guard) for guards in play, alive and in a cel.
std::vector<std::pair<std::uint32_t, std::uint64_t>> carried_rows(const scene::Scene& scene,
                                                                  const scene::PaletteLayout& layout) {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
    for (std::size_t i = 0; i < scene.instances.size(); ++i) {
        const scene::SceneInstance& in = scene.instances[i];
        if (in.kind != 0 || in.particle_slot || in.projectile_slot || in.pool_slot || in.script_bound != 0) continue;
        if (in.detached != 0 || in.owner >= scene.sim->character_guards.size()) continue;
        const std::optional<std::uint64_t> g = scene.sim->character_guards[in.owner];
        if (!g) continue;
        const objects::Drone& guard = scene.sim->drones.guards.at(*g);
        if (guard.in_play == 0 || guard.dead != 0 || !guard.cell) continue;
        out.emplace_back(layout.attach_row_base + static_cast<std::uint32_t>(i), *g);
    }
    return out;
}

// Hangs two attachments on a bone of each of the first four guards'
// characters (the level's guards carry none of their own).
void arm_guards(scene::Scene& scene) {
    std::set<std::uint64_t> armed;
    const auto& guards = scene.sim->character_guards;
    for (std::uint32_t c = 0; c < guards.size() && armed.size() < 4; ++c) {
        if (!guards[c] || !armed.insert(*guards[c]).second) continue;
        for (int k = 0; k < 2; ++k) {
            scene::SceneInstance on_bone;
            on_bone.owner = c;
            on_bone.bone = k;
            scene.instances.push_back(on_bone);
        }
    }
}

// The guards that carry attachments, in guard order, with every guard live.
std::vector<std::uint64_t> carriers(scene::Scene& scene, std::uint64_t cel) {
    arm_guards(scene);
    place_guards(scene, cel, cel);
    std::set<std::uint64_t> out;
    for (const auto& [row, guard] : carried_rows(scene, scene.palette_layout())) out.insert(guard);
    return {out.begin(), out.end()};
}

TEST(SceneGuardRows, LiveReferencesAreTheCarriedRowsOfLiveGuardsKeyedByTheirCel) {
    test::ShotKit kit;
    scene::Scene& scene = kit.scene;
    const auto cels = cels_with_nodes(scene);
    ASSERT_GE(cels.size(), 2u);
    const std::uint32_t a = cels.begin()->first, b = std::next(cels.begin())->first;
    const std::vector<std::uint64_t> carrying = carriers(scene, a);
    ASSERT_GE(carrying.size(), 3u) << "the level's guards carry attachments";
    place_guards(scene, a, b);
    auto& guards = scene.sim->drones.guards;
    guards[carrying[0]].dead = 1;      // out of action
    guards[carrying[1]].in_play = 0;   // not in the level
    guards[carrying[2]].cell.reset();  // nowhere the walk can see

    const scene::PaletteLayout layout = scene.palette_layout();
    const std::vector<scene::GuardRow> got = scene_live_guard_refs(scene, layout);
    const auto want = carried_rows(scene, layout);
    ASSERT_FALSE(want.empty()) << "the level's guards carry attachments";
    ASSERT_EQ(got.size(), want.size());
    std::set<std::uint64_t> seen;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].row, want[k].first);
        EXPECT_EQ(got[k].key, *guards[want[k].second].cell);
        seen.insert(want[k].second);
    }
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FALSE(seen.contains(carrying[k]));
    EXPECT_TRUE(scene_live_guard_refs(scene::Scene{}, scene::PaletteLayout{}).empty());
}

TEST(SceneGuardRows, TheVisibleListParksOnlyTheRowsOfGuardsInUnseenCels) {
    test::ShotKit kit;
    scene::Scene& scene = kit.scene;
    const auto cels = cels_with_nodes(scene);
    ASSERT_GE(cels.size(), 2u);
    const auto [a, a_node] = *cels.begin();
    const std::uint32_t b = std::next(cels.begin())->first;
    const std::vector<std::uint64_t> carrying = carriers(scene, a);
    ASSERT_GE(carrying.size(), 2u);
    // Every second carrier stands in the unseen cel a, the others in b.
    for (std::size_t k = 0; k < carrying.size(); ++k) scene.sim->drones.guards[carrying[k]].cell = k % 2 == 0 ? a : b;
    const scene::PaletteLayout layout = scene.palette_layout();
    const std::vector<scene::GuardRow> refs = scene_live_guard_refs(scene, layout);

    // Every node visible but those of cel `a`, as the walk's node table gives it.
    std::vector<std::uint8_t> visible(scene.guard_draw_entries.size(), 1);
    for (std::size_t j = 0; j < visible.size(); ++j)
        if (scene.guard_draw_entries[j].present != 0 && scene.guard_draw_entries[j].key == a) visible[j] = 0;
    const scene::SkinPalette palette =
        scene.palette_for_app(layout, 0, 0, 0.0f, {{1, 0, 0}, {0, 1, 0}});
    std::vector<Mat4> rows = palette.pal;
    const std::vector<std::uint32_t> parked = scene.hide_unseen_guard_attachments(rows, refs, visible);

    std::vector<std::uint32_t> want;
    for (const scene::GuardRow& r : refs)
        if (r.key == a) want.push_back(r.row);
    ASSERT_FALSE(want.empty());
    EXPECT_LT(want.size(), refs.size()) << "guards in cel b stay";
    EXPECT_EQ(parked, want);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool hid = std::find(want.begin(), want.end(), i) != want.end();
        EXPECT_EQ(rows[i], hid ? scene::PARKED_ROW : palette.pal[i]) << i;
    }
    // With the unseen cel seen again nothing is parked.
    visible.assign(visible.size(), 1);
    rows = palette.pal;
    EXPECT_TRUE(scene.hide_unseen_guard_attachments(rows, refs, visible).empty());
    (void)a_node;
}

// The shot walks with the doors' bytes. The walk widens its set by one
// portal hop whatever the doors, so a shut door shows in the room two hops
// away: from room a through the door into b, c (beyond b) drops out.
struct ShotDoors : testing::Test {
    void SetUp() override {
        if (auto missing = test::lavapipe_missing())
            GTEST_SKIP() << *missing;
    }
    test::TempDir dir;
    std::shared_ptr<test::GpuErrors> errors = std::make_shared<test::GpuErrors>();

    std::vector<std::uint8_t> visible(const scene::Scene& scene, const FallbackCamera& camera) {
        ShotRequest request;
        request.camera = camera;
        request.path = dir.path() / "shot.png";
        request.error_sink = test::error_sink(errors);
        CameraAxes axes{};
        auto picture = render_offscreen_pixels(scene, request, axes);
        EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
        return picture ? picture->visible : std::vector<std::uint8_t>{};
    }
};

TEST_F(ShotDoors, AShutDoorHidesTheRoomsBeyondTheNextOne) {
    test::ShotKit kit;
    scene::Scene& scene = kit.scene;
    const world::CelGraph& graph = scene.cel_graph;
    // A portal with a door from a into b, and a second portal from b on to c.
    struct Chain {
        std::uint64_t a, b, c;
        std::size_t door;
    };
    const std::map<std::uint32_t, std::size_t> drawn = cels_with_nodes(scene);
    std::optional<Chain> chain;
    for (std::size_t p = 0; p < graph.portals.size() && !chain; ++p) {
        if (p >= graph.portal_doors.size() || graph.portal_doors[p].present == 0) continue;
        for (const auto& [a, b] : {std::pair{graph.portals[p].cell_a, graph.portals[p].cell_b},
                                  std::pair{graph.portals[p].cell_b, graph.portals[p].cell_a}})
            for (std::size_t q = 0; q < graph.portals.size() && !chain; ++q) {
                if (q == p) continue;
                const world::CelGraphPortal& next = graph.portals[q];
                const std::optional<std::uint64_t> c = next.cell_a == b   ? std::optional(next.cell_b)
                                                       : next.cell_b == b ? std::optional(next.cell_a)
                                                                          : std::nullopt;
                if (c && *c != a && drawn.contains(static_cast<std::uint32_t>(*c)))
                    chain = Chain{a, b, *c, graph.portal_doors[p].door};
            }
    }
    ASSERT_TRUE(chain) << "the level has three rooms in a row with a door";
    auto centre = [&](std::uint64_t cel) {
        const world::CelZone& z = scene.cels.at(cel);
        return Vec3{(z.box_min.x + z.box_max.x) / 2, (z.box_min.y + z.box_max.y) / 2,
                    (z.box_min.z + z.box_max.z) / 2};
    };
    const Vec3 eye = centre(chain->a), target = centre(chain->c);
    const float yaw = std::atan2(target.x - eye.x, target.z - eye.z);
    const FallbackCamera camera{eye.x, eye.y, eye.z, yaw, 0.0f, 1.2f};
    std::vector<std::size_t> far_nodes;
    for (std::size_t j = 0; j < scene.guard_draw_entries.size(); ++j)
        if (scene.guard_draw_entries[j].present != 0 && scene.guard_draw_entries[j].key == chain->c)
            far_nodes.push_back(j);
    ASSERT_FALSE(far_nodes.empty());

    auto& doors = scene.sim->drones.doors.doors;
    for (objects::Door& d : doors) {
        d.kind = 0;
        d.grp = 0;
        d.state = objects::DOOR_OPEN;
    }
    const std::vector<std::uint8_t> open = visible(scene, camera);
    doors.at(chain->door).state = objects::DOOR_CLOSED;
    const std::vector<std::uint8_t> shut = visible(scene, camera);
    ASSERT_EQ(open.size(), scene.guard_draw_entries.size());
    ASSERT_EQ(shut.size(), open.size());
    for (const std::size_t j : far_nodes) {
        EXPECT_EQ(open[j], 1) << j;
        EXPECT_EQ(shut[j], 0) << j;
    }
    EXPECT_TRUE(errors->take().empty());
}

}  // namespace
}  // namespace gw::render

namespace gw::render {
namespace {

// The renderer sizes its palette by the scene's own layout and skins the
// dynamic vertices by its bindings, so every row a frame uploads reaches the
// GPU and a draw bound to an attachment reads that attachment's row.
TEST(RendererSkinLayout, IsTheScenesPaletteLayout) {
    test::ShotKit kit;
    const scene::Scene& scene = kit.scene;
    const scene::PaletteLayout layout = scene.palette_layout();
    const std::size_t rows = scene.palette_for_app(layout, 0, 0, 0.0f, {{1, 0, 0}, {0, 1, 0}}).pal.size();
    ASSERT_GT(rows, 1u);
    ASSERT_FALSE(layout.bindings.empty()) << "the level has skinned vertices";
    auto log = std::make_shared<test::FakeGpuLog>();
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    auto renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
    EXPECT_EQ(renderer->palette->size, 64 * rows);
    EXPECT_EQ(renderer->skin_layout.attachment_base, layout.attach_row_base);
    EXPECT_EQ(renderer->skin_layout.palette_bases, layout.char_rows);
    ASSERT_EQ(renderer->skin_layout.skin_records.size(), layout.bindings.size());
    for (std::size_t i = 0; i < layout.bindings.size(); ++i) {
        const SkinRecord& r = renderer->skin_layout.skin_records[i];
        const scene::BindingRecord& b = layout.bindings[i];
        ASSERT_EQ(r.a, b[scene::BIND_ROW_A]) << i;
        ASSERT_EQ(r.b, b[scene::BIND_ROW_B]) << i;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(r.weight), b[scene::BIND_WEIGHT]) << i;
        ASSERT_EQ(r.colour, b[scene::BIND_COLOUR_ROW]) << i;
    }
}

}  // namespace
}  // namespace gw::render
