// The developer window's list within one run, on the kit's level with a
// weapons page of 91 rows: the frame of a 640 × 760 window built from the
// page's rows beside building those rows (target: at most 2 times), and one
// pointer-move event through the list beside the layout alone (target: at
// most 3 times).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/app.hpp"
#include "app/dev/dev_window.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/text/text_table_builder.hpp"

namespace {

using namespace gw;

// 91 named weapons held, listed unfiltered on page 1.
struct WeaponsPage {
    test::AppKit k;
    app::DevPanel& panel;
    WeaponsPage() : panel(*(k.app.dev_panel = std::make_unique<app::DevPanel>())) {
        k.app.phase_trace = nullptr;
        test::TextTableBuilder texts;
        test::WeaponTableBuilder t(114);
        for (std::size_t n = 0; n < 114; ++n)
            t.weapon(n).name_text(texts.add_string(fmt::format("weapon {}", n))).clip_size(8);
        texts.fixups({0});
        k.app.text_table = *TextTable::parse(texts.build().bytes);
        k.sim().weapons = t.build();
        k.sim().drones.inventory = objects::Inventory::empty(115, 34);
        panel.page = 1;
    }
};

// The window's list state, with the layout the fake window's event asks for.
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
