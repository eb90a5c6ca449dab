// The colour table and the draw bindings. Targets:
// - ColourTableFrame: the colour table (`colour_table`: the white fill,
//   `colour_mults` and the colour tail, as the skin palette makes it) for 20 characters,
//   200 pick-ups and 500 attachments in at most 0.3 ms ("us_colours") and at
//   most 4x a loop that writes as many colours ("ratio", same run;
//   "ratio_min" compares the quickest frame of each, the figure to read on a
//   loaded machine);
// - CollectBindings: the bindings of 100,000 draw records at most 2 ns per
//   record ("ns_per_record"; "ns_per_record_min" is the quickest run's, the
//   figure to read on a loaded machine).
// - MorphWeightsFrame: the facial morph weight table of 20 characters, each a
//   guard playing a body animation with two facial layers and a key; reported
//   ("us_table"), no target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/colour_mults.hpp"
#include "scene/draw_bindings.hpp"
#include "scene/morph_weights.hpp"
#include "game/anim/anim_set.hpp"
#include "game/objects/drone.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "support/scene/palette_kit.hpp"

namespace {

using ColourClock = std::chrono::steady_clock;

// Reads the steady clock, which never jumps back, so a stretch timed from an earlier reading
// cannot come out negative.
double colour_seconds_since(ColourClock::time_point start) {
    return std::chrono::duration<double>(ColourClock::now() - start).count();
}

// 20 lit characters in 10 rooms, 200 pick-ups of kinds 0 to 6 and 500
// attachments of every colour rule.
void fill_colour_scene(gw::scene::Scene& scene) {
    // The sim has to exist before anything below, since the lights, pick-ups and anchors are
    // stored in it through this reference.
    gw::sim::Sim& s = scene.sim.emplace();
    for (int z = 0; z < 10; ++z) {
        gw::world::CelZone room;
        // Rooms stand side by side along x, each 10 wide: room 3 spans 30 to 40. The red part
        // reaches 20 * 9 = 180 at most, which still fits a byte.
        room.box_min = {10.0f * static_cast<float>(z), 0.0f, 0.0f};
        room.box_max = {10.0f * static_cast<float>(z) + 10.0f, 10.0f, 10.0f};
        room.colour_a = {static_cast<std::uint8_t>(20 * z), 128, 200};
        scene.cels.push_back(room);
    }
    scene.skinned_models.resize(20);
    // One light for each of the 20 skinned models; the two counts must stay equal.
    s.character_lights.assign(20, {90, 120, 150});
    for (int i = 0; i < 200; ++i) {
        gw::ai::Pickup p;
        p.kind = static_cast<std::uint16_t>(i % 7);
        p.matrix = gw::scene::IDENTITY;
        // Half a unit apart, the 200 pick-ups run from x = 0 to 99.5 and so stay inside the ten
        // rooms, 20 to a room: number 45 sits at 22.5, in room 2.
        p.matrix[3] = {0.5f * static_cast<float>(i), 1.0f, 5.0f, 1.0f};
        s.drones.pickups.push_back(p);
    }
    s.pickup_pulse = 1;
    s.anchor_positions.assign(8, {15.0f, 2.0f, 2.0f});
    s.attachment_lights.assign(4, {0, {200.0f, 100.0f, 50.0f}, 128.0f});
    scene.instances.resize(500);
    for (std::size_t i = 0; i < scene.instances.size(); ++i) {
        gw::scene::SceneInstance& a = scene.instances[i];
        // Keeps the owner within the 20 skinned models.
        a.owner = static_cast<std::uint32_t>(i % 20);
        // The six cases take turns, so each rule gets 83 or 84 of the 500 attachments and
        // neighbours in the list never share a rule.
        switch (i % 6) {
            case 0: break;  // follows its owner
            case 1: a.pool_slot = gw::scene::PoolSlot{i % 256, 9, 0}; break;
            case 2: a.pool_slot = gw::scene::PoolSlot{0, 8, 0}; break;
            // The index stays within the four attachment lights set above.
            case 3: a.light_flag = 1, a.light_index = static_cast<std::uint32_t>(i % 4); break;
            case 4: a.detached = 1; break;
            default: a.flash = 1; break;
        }
    }
}

// Times the colour table and a plain fill of the same array back to back in every frame, so that
// both meet the same machine load. The benchmark's own time covers both loops; only the counters
// tell them apart.
void ColourTableFrame(benchmark::State& state) {
    gw::scene::Scene scene;
    fill_colour_scene(scene);
    // The pick-up count has to match the 200 that fill_colour_scene adds, because the layout
    // decides how many rows and colours are set aside.
    const gw::scene::PaletteLayout layout =
        gw::test::layout_for(scene, {.objects = 0, .world_objects = 0, .pickups = 200});
    const std::vector<gw::Mat4> pal(layout.row_count, gw::scene::IDENTITY);
    // One element more than the layout's colour count. The plain loop runs over the whole array,
    // that element included.
    std::vector<gw::scene::PaletteColour> cols(std::size_t{layout.col_count} + 1);
    const gw::scene::FrameState frame;
    // The minima start at one second, far above the expected frame, so the first ordinary frame
    // replaces them.
    double built = 0, plain = 0, built_min = 1.0, plain_min = 1.0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        ColourClock::time_point start = ColourClock::now();
        gw::scene::colour_table(scene, layout, frame, pal, cols);
        const double b = colour_seconds_since(start);
        benchmark::DoNotOptimize(cols.data());
        start = ColourClock::now();
        for (gw::scene::PaletteColour& c : cols) {
            c = {0.5f, 0.5f, 0.5f, 1.0f};
            // Applied to every element, this makes the compiler carry out each store on its own;
            // otherwise it could merge or drop them and the baseline would cost almost nothing.
            benchmark::DoNotOptimize(c);
        }
        const double p = colour_seconds_since(start);
        benchmark::ClobberMemory();
        built += b;
        plain += p;
        built_min = std::min(built_min, b);
        plain_min = std::min(plain_min, p);
        ++frames;
        // Moves the scene on by a frame after both clocks have been read, so the step is in
        // neither figure.
        ++scene.sim->drones.frame_counter;
    }
    // Without a frame there is nothing to divide by, and no counters are set.
    if (frames == 0) return;
    // Seconds per frame turned into microseconds: 0.4 s over 2000 frames gives 200.
    state.counters["us_colours"] = built / static_cast<double>(frames) * 1e6;
    state.counters["us_plain"] = plain / static_cast<double>(frames) * 1e6;
    state.counters["ratio"] = plain > 0 ? built / plain : 0.0;
    // The two minima may come from different frames.
    state.counters["ratio_min"] = plain_min > 0 ? built_min / plain_min : 0.0;
}
BENCHMARK(ColourTableFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void CollectBindings(benchmark::State& state) {
    gw::scene::Scene scene;
    scene.skinned_models.resize(4);
    for (gw::scene::SkinnedModel& c : scene.skinned_models) {
        c.skeleton_bones = 30;
        c.bone_slots.resize(30);
        // Each bone maps to the slot of the same number.
        for (std::size_t b = 0; b < 30; ++b) c.bone_slots[b] = static_cast<std::uint8_t>(b);
        c.morph_channels = 4;
        c.morph_targets = std::vector<float>(120, 0.0f);
    }
    scene.instances.resize(100);
    gw::scene::PaletteLayout layout = gw::test::layout_for(scene, {.objects = 50, .world_objects = 50, .pickups = 50});
    layout.morph_stride = 1;
    // Running offsets of the four models' target lists, 120 floats each; they must follow the size
    // of morph_targets above.
    layout.morph_target_bases = {0, 120, 240, 360};
    std::vector<gw::scene::VertexExtra> records(100000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        gw::scene::VertexExtra& r = records[i];
        // Of every five records one names an object, one an instance and three a character:
        // 20,000, 20,000 and 60,000 in all.
        switch (i % 5) {
            case 0: r.object_a_present = 1, r.object_a = static_cast<std::uint16_t>(i % 50); break;
            case 1: r.instance_present = 1, r.instance = static_cast<std::uint32_t>(i % 100); break;
            default:
                r.owner = static_cast<std::uint32_t>(i % 4);
                // Indices run from 0 to 30, one more value than there are bone slots. Record 92,
                // for example, gets owner 0, indices 30 and 13, and tag 2.
                r.indices = {static_cast<std::uint16_t>(i % 31), static_cast<std::uint16_t>((i / 7) % 31)};
                r.weight = 0.75f;
                r.tag = static_cast<std::int16_t>(i % 3 == 0 ? -1 : static_cast<int>(i % 10));
                break;
        }
    }
    // The list is kept from run to run, as the layout keeps its own.
    std::vector<gw::scene::BindingRecord> bindings;
    // An untimed call first, so that growing the list is not charged to the timed runs.
    gw::scene::collect_bindings(layout, scene, records, bindings);
    double total = 0, quickest = 1.0;
    std::uint64_t runs = 0;
    for (auto _ : state) {
        const ColourClock::time_point start = ColourClock::now();
        gw::scene::collect_bindings(layout, scene, records, bindings);
        benchmark::DoNotOptimize(bindings.data());
        const double t = colour_seconds_since(start);
        total += t;
        quickest = std::min(quickest, t);
        ++runs;
    }
    if (runs == 0) return;
    // Nanoseconds per record: a run of 200 us over the 100,000 records gives 2, the target itself.
    const auto per_record = [&](double seconds) { return seconds / static_cast<double>(records.size()) * 1e9; };
    state.counters["ns_per_record"] = per_record(total / static_cast<double>(runs));
    state.counters["ns_per_record_min"] = per_record(quickest);
}
BENCHMARK(CollectBindings)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A morph track of eight channels over 40 frames, each a quadratic.
gw::AnimChannelBlock morph_track(std::uint32_t number) {
    gw::AnimChannelBlock b;
    // The same id is the key under which MorphWeightsFrame stores the track.
    b.id = gw::anim::SEQUENCE_ID_BASE + number;
    b.frame_count = 40;
    b.looping = gw::scene::MORPH_TRACK_FLAG;
    for (std::uint32_t j = 0; j < 8; ++j) {
        gw::AnimSegment s;
        s.c = {0.1f * static_cast<float>(j + number), 0.01f, -0.0002f, 0, 0, 0};
        // A single segment reaches the last of the 40 frames, counted from 0.
        s.end_frame = 39;
        b.channels.push_back({s});
    }
    return b;
}

void MorphWeightsFrame(benchmark::State& state) {
    constexpr std::uint32_t BODY = 0x06000F10, FACE = 0x06000F11, KEY = 0x06000F12;
    gw::scene::Scene scene;
    gw::sim::Sim& s = scene.sim.emplace();
    for (std::uint32_t m = 0; m < 4; ++m) s.assets.seqs[gw::anim::SEQUENCE_ID_BASE + m] = morph_track(m);
    // The third numbers in the three scripts' records run from 0 to 3, as do the numbers of the
    // four tracks stored above.
    s.assets.scripts[BODY].records = {{{0, 20, 0}, 0}, {{10, 40, 1}, 0}, {{20, 40, 2}, 0}};
    s.assets.scripts[FACE].records = {{{0, 40, 2}, 0}};
    s.assets.scripts[KEY].records = {{{0, 40, 3}, 0}};
    scene.skinned_models.resize(20);
    s.drones.guards.resize(20);
    for (std::uint32_t d = 0; d < 20; ++d) {
        scene.skinned_models[d].morph_channels = 8;
        // Pairs model d with guard d, so this list must grow in step with the models.
        s.character_guards.emplace_back(d);
        gw::objects::Drone& g = s.drones.guards[d];
        g.anim_present = 1;
        g.anim_resource = BODY;
        // Spreads the guards over the body animation, from frame 0 to 28.5, so they are not all
        // posed alike.
        g.anim_frame = static_cast<float>(d) * 1.5f;
        g.facial_layers[0] = {1, FACE, d};
        g.facial_layers[1] = {1, FACE, 2 * d};
        // The third layer is left off: its first field is 0 where the two active ones have 1.
        g.facial_layers[2] = {0, 0, d};
        g.facial_key_on = 1;
        g.facial_key = KEY;
    }
    // Starts above the largest number given to a layer, 2 * 19 = 38.
    s.drones.frame_counter = 40;
    gw::scene::PaletteLayout layout;
    // Goes with the 8 channels of each model, as a stride of 1 goes with 4 in CollectBindings.
    layout.morph_stride = 2;
    const ColourClock::time_point start = ColourClock::now();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        // The table is a new vector each frame, so its allocation and release are part of the
        // figure.
        const std::vector<float> table = scene.morph_weights(layout);
        benchmark::DoNotOptimize(table.data());
        ++s.drones.frame_counter;
        ++frames;
    }
    if (frames == 0) return;
    state.counters["us_table"] = colour_seconds_since(start) / static_cast<double>(frames) * 1e6;
}
BENCHMARK(MorphWeightsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
