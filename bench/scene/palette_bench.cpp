// The palette item pass: 2,000 items over the key table's rows, and the
// trigger-keyed items, whose lookup the pass indexes once per call, at 100 and
// 500 triggers with as many items (a walk per item grows with the square of
// the count, 25-fold; the indexed pass a little over 5-fold), beside that walk
// per item for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace {

using namespace gw;
using namespace gw::scene;

Mat4 translated(Vec3 p) {
    Mat4 m = IDENTITY;
    m[3] = {p.x, p.y, p.z, 1.0f};
    return m;
}

SceneInstance keyed(std::uint64_t key) {
    SceneInstance item;
    item.kind = 1;
    item.object_id = key;
    return item;
}

struct Bench {
    Scene scene;
    std::vector<CharPose> characters;
    std::vector<GlowEntry> glow;
    std::vector<Beam> beams;
    std::vector<EffectDrawEntry> effects;
    AttachmentClasses classes;
    std::vector<Mat4> palette;

    Bench() {
        scene.sim.emplace();
        scene.sim->player.vision_mode = 2;
    }
    sim::Sim& level() { return *scene.sim; }
    void add(SceneInstance item) {
        classes.plain.push_back(static_cast<std::uint32_t>(scene.instances.size()));
        scene.instances.push_back(item);
        palette.push_back(hiding_matrix());
    }
    ItemContext context() const {
        ItemContext c;
        c.frame.scene = &scene;
        c.frame.view.camera_right = {1.0f, 0.0f, 0.0f};
        c.frame.view.camera_up = {0.0f, 1.0f, 0.0f};
        c.glow = glow;
        c.characters = characters;
        c.eye = {0.0f, 1.5f, -20.0f};
        c.beams = beams;
        c.effects = &effects;
        c.classes = &classes;
        return c;
    }
};

// Eight glowing guards of 60 bones, four beams, 64 match effects, the laser
// and its dot, point pairs and trigger markers: 2,000 items in all.
void BM_PaletteItemsMixed(benchmark::State& state) {
    Bench b;
    sim::Sim& s = b.level();
    for (std::uint64_t g = 0; g < 8; ++g) {
        CharPose pose;
        pose.skin = std::vector<Mat4>(60, IDENTITY);
        for (int i = 0; i < 60; ++i) {
            const float f = static_cast<float>(i);
            pose.bones.push_back(translated({0.01f * f, 0.03f * f, 0.0f}));
        }
        pose.root = translated({static_cast<float>(g), 0.0f, 5.0f});
        b.characters.push_back(std::move(pose));
        SkinnedModel model;
        model.skin.bone_map.assign(60, 0x80);
        b.scene.skinned_models.push_back(std::move(model));
        b.glow.push_back({g, 1.0f, 100, 1});
    }
    for (int i = 0; i < 4; ++i) b.beams.push_back({{0.0f, 1.0f, static_cast<float>(i)}, {3.0f, 0.0f, 9.0f}});
    for (int i = 0; i < 64; ++i) {
        ai::PointEffect e;
        e.point = {static_cast<float>(i), 0.0f, 0.0f};
        e.forward = {0.0f, 0.3f, 1.0f};
        e.a = 2.0f;
        e.b = 1.0f;
        s.drones.point_effects.push_back(e);
    }
    s.player.laser = {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 30.0f}, 1, {0.0f, 1.0f, 29.99f}, {0.0f, 0.0f, -1.0f}};
    s.player.weapon_view_on = 1;
    s.drones.use_segments = {{Vec3{0.0f, 0.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f}}, {Vec3{}, Vec3{0.0f, 2.0f, 0.0f}}};
    for (std::uint32_t i = 0; i < 100; ++i) {
        script::Trigger t;
        t.id = i;
        t.mover.emplace().placement = translated({static_cast<float>(i), 0.0f, 0.0f});
        s.drones.triggers.push_back(std::move(t));
    }
    const std::uint64_t keys[] = {4096, 4097, 4100, 4111, 4115, 6144, 6145, 6146, 48, 60, 100, 37, 38, 35, 36, 8192};
    for (std::uint64_t i = 0; b.scene.instances.size() < 2000; ++i) {
        std::uint64_t key = keys[i % std::size(keys)];
        if (key >= 4096 && key < 4224) key += 16 * ((i / std::size(keys)) % 8);
        if (key == 8192) key += (i / std::size(keys)) % 100;
        b.add(keyed(key));
    }
    const ItemContext c = b.context();
    for (auto _ : state) {
        pose_palette_items(c, b.palette);
        benchmark::DoNotOptimize(b.palette.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2000);
}
BENCHMARK(BM_PaletteItemsMixed);

// n triggers, each with a breakable of a higher id, and n items keyed to
// triggers spread over the list.
Bench trigger_scene(std::uint32_t n) {
    Bench b;
    sim::Sim& s = b.level();
    for (std::uint32_t i = 0; i < n; ++i) {
        script::Trigger t;
        t.id = i;
        if (i % 2 == 0) t.mover.emplace().placement = translated({static_cast<float>(i), 0.0f, 0.0f});
        s.drones.triggers.push_back(std::move(t));
        objects::Breakable br;
        br.object_id = i;
        br.transform = translated({0.0f, static_cast<float>(i), 0.0f});
        s.drones.breakables.items.push_back(std::move(br));
    }
    for (std::uint32_t i = 0; i < n; ++i) b.add(keyed(8192 + (i * 7919u) % n));
    return b;
}

void BM_TriggerKeyedItems(benchmark::State& state) {
    Bench b = trigger_scene(static_cast<std::uint32_t>(state.range(0)));
    const ItemContext c = b.context();
    for (auto _ : state) {
        pose_palette_items(c, b.palette);
        benchmark::DoNotOptimize(b.palette.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TriggerKeyedItems)->Arg(100)->Arg(500);

// The same items, each posed alone: a walk of the lists per item.
void BM_TriggerKeyedItemsWalkPerItem(benchmark::State& state) {
    Bench b = trigger_scene(static_cast<std::uint32_t>(state.range(0)));
    const ItemContext c = b.context();
    for (auto _ : state) {
        for (std::size_t i = 0; i < b.scene.instances.size(); ++i)
            b.palette[i] = pose_palette_item(c, i, b.scene.instances[i]);
        benchmark::DoNotOptimize(b.palette.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TriggerKeyedItemsWalkPerItem)->Arg(100)->Arg(500);

}  // namespace
