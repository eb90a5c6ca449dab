// The small lists of the update, each beside the plainest loop over the same
// input in the same run: the menu script's parse of a 2 KB script beside
// std::string_view::find over the same commas and colons (target: at most 3
// times), and the collision probe's labels over 500 boxes beside a loop of
// the six comparisons alone (target: at most 1.3 times).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/frame/menu_script.hpp"
#include "app/window/keyboard.hpp"

namespace {

using namespace gw;

// Entries of the kind automated runs write ("1500:down*3", " 0 : page=11 "),
// repeated to about 2 KB.
std::string two_kb_script() {
    std::string script;
    for (int i = 0; script.size() < 2048; ++i)
        script += fmt::format("{}{}:{}{},", i % 3 == 0 ? " " : "", i * 250,
                              i % 2 == 0 ? "down*3" : " page=11 ", i % 5 == 0 ? ":x" : "");
    return script;
}

void BM_ParseMenuScript(benchmark::State& state) {
    const std::string script = two_kb_script();
    for (auto _ : state) benchmark::DoNotOptimize(app::parse_menu_script(script));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_ParseMenuScript);

// Every comma and each piece's first colon found, and nothing else.
void BM_FindCommasAndColons(benchmark::State& state) {
    const std::string script = two_kb_script();
    for (auto _ : state) {
        std::string_view rest = script;
        std::size_t found = 0;
        while (true) {
            const std::size_t comma = rest.find(',');
            found += rest.substr(0, comma).find(':');
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_FindCommasAndColons);

// 500 boxes on a grid, the point inside a handful of them.
std::vector<scene::ColliderBox> grid_boxes() {
    std::vector<scene::ColliderBox> boxes;
    for (int i = 0; i < 500; ++i) {
        const float x = static_cast<float>(i % 25) * 3.0f, z = static_cast<float>(i / 25) * 3.0f;
        boxes.push_back({fmt::format("box{}", i), {x, 0.0f, z}, {x + 2.0f, 3.0f, z + 2.0f}});
    }
    return boxes;
}
constexpr Vec3 PROBE{30.4f, 1.0f, 30.4f};

void BM_LabelsTouching(benchmark::State& state) {
    const std::vector<scene::ColliderBox> boxes = grid_boxes();
    for (auto _ : state) benchmark::DoNotOptimize(app::labels_touching(boxes, PROBE));
}
BENCHMARK(BM_LabelsTouching);

// The six comparisons over the same boxes, counting the hits.
void BM_SixComparisonsAlone(benchmark::State& state) {
    const std::vector<scene::ColliderBox> boxes = grid_boxes();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const scene::ColliderBox& b : boxes)
            hits += PROBE.x >= b.min.x - 0.5f && PROBE.x <= b.max.x + 0.5f && PROBE.z >= b.min.z - 0.5f &&
                    PROBE.z <= b.max.z + 0.5f && PROBE.y >= b.min.y - 2.0f && PROBE.y <= b.max.y + 0.5f;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SixComparisonsAlone);

}  // namespace
