/*
 * Builds one finished scene in the constructor and gives the tests the camera, palette and frame
 * settings that make its cull counts come out as declared. The draws go in through a local
 * `RenderKit`, whose scene is then moved into this object, and the cel graph is added afterwards.
 * Draws and portals name cels by number, so those numbers must match the order in which the cells
 * are pushed. The counts hold only when `view_projection` at `EYE`, `palette` and `set_frame` are
 * used together.
 */
#include "support/render/cull_kit.hpp"

#include <cmath>

#include "game/world/cel_queries.hpp"
#include "render/offscreen_shot.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/render/render_kit.hpp"

namespace gw::test {

namespace {

world::CelGraphCell room(Vec3 min, Vec3 max) {
    world::CelGraphCell c = box_cell(min, max, 0xC023);
    c.flags |= world::CEL_ROOM_FLAG;
    return c;
}

}  // namespace

CullKit::CullKit() {
    RenderKit kit;
    auto world_quad = [&](float x, float y, float z, float half, std::array<std::uint8_t, 4> colour, int cel) {
        const std::size_t i = kit.add_quad({.rect = {x - half, y - half, x + half, y + half}, .z = z, .colour = colour});
        if (cel >= 0) {
            kit.scene.draws[i].cel_found = 1;
            kit.scene.draws[i].cel_index = static_cast<std::int16_t>(cel);
        }
        return i;
    };
    // The quads stand at z 9, 19, 29 and 39, one unit in front of each room's far wall, and their
    // red runs 40, 100, 160, 220, which still fits a byte.
    for (int k = 0; k < 4; ++k)
        room_draws[static_cast<std::size_t>(k)] =
            world_quad(0, 0, static_cast<float>(10 * k + 9), 0.25f, {static_cast<std::uint8_t>(60 * k + 40), 128, 64, 128}, k);
    unreached_draw = world_quad(10, 0, 30, 2, {250, 250, 20, 128}, 5);
    isolated_draw = world_quad(-10, 0, 30, 2, {20, 250, 250, 128}, 6);
    behind_draw = world_quad(0, 0, -5, 1, {250, 20, 20, 128}, 0);
    aside_draw = world_quad(-60, 0, 10, 1, {250, 20, 20, 128}, 0);
    hidden_centre = {2, 3, 8};
    switched_centre = {-2, 3, 8};
    hidden_draw = world_quad(hidden_centre[0], hidden_centre[1], hidden_centre[2], 0.5f, {250, 20, 20, 128}, 0);
    switched_draw = world_quad(switched_centre[0], switched_centre[1], switched_centre[2], 0.5f, {250, 20, 20, 128}, 0);
    // `object_index` is the palette entry, so 0 and 1 here must match the order of `palette()`.
    auto character = [&](float x, std::uint32_t entry) {
        const std::size_t i = kit.add_quad({.rect = {x - 0.5f, -3.5f, x + 0.5f, -2.5f}, .z = 8, .layer = 3});
        kit.scene.draws[i].object_tag = 0;
        kit.scene.draws[i].object_index = entry;
        return i;
    };
    parked_draw = character(-2, 0);
    kept_draw = character(2, 1);
    auto switched = [&](float x, std::uint8_t bit) {
        const std::size_t i = world_quad(x, -1, 8, 0.25f, {128, 128, 128, 128}, 0);
        kit.scene.draws[i].switch_channel = bit;
        kit.scene.draws[i].switch_state = 1;
        return i;
    };
    bit3_draw = switched(-1, 3);
    bit31_draw = switched(0, 31);
    bit40_draw = switched(1, 40);
    // The stored draw numbers stay valid because the move keeps the order of the draws; `kit` must
    // not be added to after this.
    scene = std::move(kit.scene);

    world::CelGraph& g = scene.cel_graph;
    // These four become cels 0 to 3, and the three pushes after them 4, 5 and 6, the numbers used
    // by the draws above and the portals below.
    for (int k = 0; k < 4; ++k)
        g.cells.push_back(room({-5, -5, static_cast<float>(10 * k)}, {5, 5, static_cast<float>(10 * k + 10)}));
    g.cells.push_back(room({5, -5, 0}, {15, 5, 10}));
    g.cells.push_back(room({5, -5, 10}, {15, 5, 40}));
    g.cells.push_back(box_cell({-12, -2, 28}, {-8, 2, 32}, 0x8018));
    for (std::uint64_t k = 0; k < 3; ++k)
        g.portals.push_back(facing_portal({0, 0, static_cast<float>(10 * k + 10)}, {0, 0, -1}, {0, 1, 0}, 2, 2, k, k + 1));
    // Beside and behind the eye: outside the view, so the walk never passes it.
    g.portals.push_back(facing_portal({5, 0, 0.5f}, {-1, 0, 0}, {0, 1, 0}, 0.5f, 2, 0, 4));
    g.portals.push_back(facing_portal({10, 0, 10}, {0, 0, -1}, {0, 1, 0}, 4, 2, 4, 5));
}

render::Matrix CullKit::view_projection(const std::array<float, 3>& eye, float yaw) {
    const render::CameraAxes axes = render::camera_axes(yaw, 0);
    return render::shot_view_projection(eye, axes, yaw, 0, 0.5f, 16.0f / 9.0f, true);
}

std::vector<render::Matrix> CullKit::palette() {
    render::Matrix parked{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -9000.0f, 0, 1};
    render::Matrix kept = parked;
    // Elements 12 to 14 hold the translation, so 13 is y.
    kept[13] = -8999.9f;
    return {parked, kept};
}

void CullKit::set_frame(render::Renderer& renderer) const {
    renderer.hidden_centres = {hidden_centre};
    renderer.centre_list = {switched_centre};
    renderer.shown_centres.clear();
    // Bit 5 belongs to no draw of the kit, so the draws on 3, 31 and 40 all stay off.
    renderer.group_mask = 1u << 5;
}

std::uint64_t CullKit::submitted() const {
    // Everything but the frustum- and cel-culled, the hidden, the switched
    // and the three group draws.
    return scene.draws.size() - FRUSTUM_CULLED - CEL_CULLED - 2 - 3;
}

}  // namespace gw::test
