// The developer window's list within one run, on the kit's level with its
// weapons page: the frame of a 640 × 760 window built from the
// page's rows beside building those rows (target: at most 2 times), and one
// pointer-move event through the list beside the layout alone (target: at
// most 3 times).
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/dev/dev_window.hpp"
#include "panel_level.hpp"
#include "support/render/draw_list_kit.hpp"

namespace {

using namespace gw;

// The panel's weapons page unfiltered (the list's 91 weapons less its
// gadgets, 72 rows: the longest page a level gives), drawn with a HUD font
// of letters and digits on its texture page.
struct WeaponsPage : bench::PanelLevel {
    WeaponsPage() {
        panel.filter.text.clear();
        scene::Scene& scene = k.app.scene->scene;
        scene.hud_sprites.emplace();
        scene.hud_sprites->fonts[0] = test::kit_font(FONT_CHARS);
        const render::HudSprite sheet = test::kit_font_sheet(0x03000003, FONT_CHARS);
        scene::DecodedTexture page;
        page.width = sheet.width;
        page.height = sheet.height;
        scene.named_textures.push_back({sheet.id, page});
    }
    static constexpr std::string_view FONT_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()/:.-";
};

// A window of the list state alone: the list's events need no window.
struct ListWindow final : app::DevWindow {
    platform::Window& window() override { std::abort(); }
    void render(app::GpuState&, app::App&, app::DevPanel&) override {}
    void resize(app::GpuState&, std::uint32_t, std::uint32_t) override {}
    double scale_factor() const override { return 1.0; }
};

void BM_DevWindowFrame(benchmark::State& state) {
    WeaponsPage p;
    const std::vector<app::DevEntry> rows = p.panel.build_pages(&p.k.app);
    const app::DevListState list;
    for (auto _ : state)
        benchmark::DoNotOptimize(app::DevWindow::build_frame(p.k.app, p.panel, list, rows, 640, 760, 1.0));
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["vertices"] = static_cast<double>(
        app::DevWindow::build_frame(p.k.app, p.panel, list, rows, 640, 760, 1.0).vertices.size());
}
BENCHMARK(BM_DevWindowFrame);

void BM_DevWindowPageRows(benchmark::State& state) {
    WeaponsPage p;
    for (auto _ : state) benchmark::DoNotOptimize(p.panel.build_pages(&p.k.app));
}
BENCHMARK(BM_DevWindowPageRows);

// Back and forth between two rows, so every event changes the hover.
void BM_DevWindowPointerMove(benchmark::State& state) {
    WeaponsPage p;
    const std::vector<app::DevEntry> rows = p.panel.build_pages(&p.k.app);
    ListWindow w;
    float y = 80.0f;
    for (auto _ : state) {
        y = y == 80.0f ? 104.0f : 80.0f;
        benchmark::DoNotOptimize(w.layout_list(platform::WindowPointerMoved{300.0, y}, p.panel, rows, 640, 760, 1.0));
    }
}
BENCHMARK(BM_DevWindowPointerMove);

void BM_DevWindowLayoutAlone(benchmark::State& state) {
    WeaponsPage p;
    const std::vector<app::DevEntry> rows = p.panel.build_pages(&p.k.app);
    for (auto _ : state) benchmark::DoNotOptimize(app::DevWindow::layout(640, 760, 1.0, rows.size(), 0));
}
BENCHMARK(BM_DevWindowLayoutAlone);

}  // namespace
