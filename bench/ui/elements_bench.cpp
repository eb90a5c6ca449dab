// The credits page at tick 1200 (its backdrop and 26 lines) against building
// as many elements with fixed texts, the yardstick of its own logic, and the
// keypad overlay drawn over the game every frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/credits.hpp"
#include "ui/menu_tick.hpp"
#include "ui/page_elements.hpp"

namespace gw::ui {
namespace {

MenuState credits_at(std::uint32_t ticks) {
    MenuState m = MenuState::reset(false);
    m.page = Page::Credits;
    for (std::uint32_t t = 0; t < ticks; ++t) credits_step(m);
    return m;
}

// Should stay within twice the fixed elements below.
void BM_PageCredits(benchmark::State& s) {
    const MenuState m = credits_at(1200);
    std::size_t count = 0;
    for (auto _ : s) {
        std::vector<PageElement> page = page_credits(m, nullptr);
        count = page.size();
        benchmark::DoNotOptimize(page);
    }
    s.counters["elements"] = static_cast<double>(count);
}
BENCHMARK(BM_PageCredits);

// The same 27 elements with their texts already made.
void BM_FixedCreditElements(benchmark::State& s) {
    const std::string text = "Credits line 59";
    for (auto _ : s) {
        std::vector<PageElement> page;
        page.reserve(54);
        page.push_back({PageElement::Sprite{0, 0, 511, 511, 0x3000129}, 0, 0, 512, 448, 0x1000023c, 0x000000ff});
        for (std::int32_t i = 0; i < 26; ++i)
            page.push_back({PageElement::Text{text, 0, 0, 1, 0, 2}, 16, 28 * i, 480, 14, 0x10000213, 0x645a49ff});
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_FixedCreditElements);

void BM_PageOverlayElements(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(page_overlay_elements("1234", 4, false));
}
BENCHMARK(BM_PageOverlayElements);

}  // namespace
}  // namespace gw::ui
