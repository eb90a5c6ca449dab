// The HTTP panel's status document and the in-game panel's drawing, timed
// within one run. `dev_status_json` over 91 listed weapons and 10 NPC skins
// beside the same rows' strings made with fmt::format alone (target: at
// most 1.5 times; about 1 ms or less absolute), and `DevPanel::handle_key`
// with the panel open on the weapons page in a level of 20 guards beside
// `build_pages` of that page alone (target: at most 3 times); the same with
// the AI overlay over the 20 guards is timed beside them, for the record.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/dev/dev.hpp"
#include "app/dev/dev_requests.hpp"
#include "game/sim/sim.hpp"
#include "render/draw_list_2d.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/render/draw_list_kit.hpp"

namespace {

using namespace gw;

constexpr std::size_t SKINS = 10;

// A weapon table of 114 named records, 91 of them listed.
void name_every_weapon(WeaponTable& t) {
    t.weapons.resize(114);
    for (std::size_t id = 1; id < t.weapons.size(); ++id) {
        test::WeaponRecordBuilder b;
        b.bytes = t.weapons[id];
        b.name_text(static_cast<std::uint32_t>(0x100 + id));
        t.weapons[id] = b.bytes;
    }
}

// The kit level with those weapons and an NPC pool of 10 skins, two entries each.
struct StatusKit {
    test::AppKit k;
    StatusKit() {
        name_every_weapon(*k.sim().weapons);
        app::DevNpcRecords& npcs = k.app.dev_npcs;
        npcs.slots.assign(2 * SKINS, app::GuardSlot{});
        for (std::uint16_t i = 0; i < 2 * SKINS; ++i) npcs.pool.push_back({0x05000030u + i / 2u, {}, {i}});
    }
};

void BM_StatusDocument(benchmark::State& state) {
    StatusKit kit;
    if (app::weapon_list(kit.k.app).size() != 91) state.SkipWithError("the kit lists another number of weapons");
    for (auto _ : state) benchmark::DoNotOptimize(app::dev_status_json(kit.k.app));
}
BENCHMARK(BM_StatusDocument);

// The rows' values alone, which the document gathers before it writes them.
void BM_StatusWeaponList(benchmark::State& state) {
    StatusKit kit;
    for (auto _ : state) benchmark::DoNotOptimize(app::weapon_list(kit.k.app));
}
BENCHMARK(BM_StatusWeaponList);

// The same rows, each made by one fmt::format of its values and joined.
void BM_StatusRowsFormatted(benchmark::State& state) {
    StatusKit kit;
    const std::vector<app::WeaponListEntry> weapons = app::weapon_list(kit.k.app);
    for (auto _ : state) {
        std::string out =
            fmt::format(R"({{"level":"{:08x}","stamp":{},"current":{{}},"weapons":[)", kit.k.app.level_id, 20);
        for (const app::WeaponListEntry& w : weapons)
            out +=
                fmt::format(R"({{"id":{},"name":"{}","label":{},"clip":{},"ammo":"{}","fp":{},"gadget":{},)"
                            R"("sel":{},"held":{},"tp":{},"proj":{},"cls":{}}},)",
                            w.id, w.name, w.label, w.clip, w.ammo, w.fp, w.gadget, w.sel, w.held, w.tp, w.proj, w.cls);
        out += "],\"npcs\":[";
        for (std::size_t s = 0; s < SKINS; ++s)
            out += fmt::format(R"({{"skin":"{:08x}","free":{},"total":{}}},)", 0x05000030 + s, 2, 2);
        out += "]}";
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_StatusRowsFormatted);

// The kit level with 20 guards around the player, the 91 weapons (the
// weapons page lists 70 of them) and the HUD font.
struct PanelKit {
    test::AppKit k{test::patrol_mission_level(20)};
    app::DevPanel panel;
    std::array<float, 16> view{};
    PanelKit() {
        const std::string chars = [] {
            std::string s;
            for (char c = '!'; c <= '~'; ++c) s += c;
            return s;
        }();
        const render::HudSprite sheet = test::kit_font_sheet(render::HUD_TEXT_SHEET, chars);
        scene::Scene& scene = k.app.scene->scene;
        scene.named_textures.push_back({sheet.id, {}});
        scene.named_textures.back().second.width = sheet.width;
        scene.named_textures.back().second.height = sheet.height;
        scene.hud_sprites.emplace().fonts[0] = test::kit_font(chars);
        sim::Sim& sim = k.sim();
        name_every_weapon(*sim.weapons);
        const Vec3 eye = sim.local_slot.body ? sim.local_slot.body->eye_point() : Vec3{};
        for (std::size_t i = 0; i < sim.drones.guards.size(); ++i) {
            objects::Drone& g = sim.drones.guards[i];
            g.in_play = 1;
            g.dying = 0;
            g.pos = {eye.x + static_cast<float>(i), eye.y, eye.z + 2.0f};
        }
        panel.open = true;
        panel.ai_overlay = true;
        panel.page = 1;
        view[0] = view[5] = view[10] = 0.01f;
        view[15] = 1.0f;
    }
};

void BM_PanelDrawn(benchmark::State& state) {
    PanelKit kit;
    kit.panel.ai_overlay = false;
    for (auto _ : state) benchmark::DoNotOptimize(kit.panel.handle_key(kit.k.app, 16.0f / 9.0f, kit.view));
}
BENCHMARK(BM_PanelDrawn);

// With the AI overlay's 20 text blocks (about 2,000 glyphs with their shadows) and lines too.
void BM_PanelAndOverlayDrawn(benchmark::State& state) {
    PanelKit kit;
    if (kit.k.sim().drones.guards.size() != 20) state.SkipWithError("the kit has another number of guards");
    for (auto _ : state) benchmark::DoNotOptimize(kit.panel.handle_key(kit.k.app, 16.0f / 9.0f, kit.view));
}
BENCHMARK(BM_PanelAndOverlayDrawn);

void BM_PanelPageBuilt(benchmark::State& state) {
    PanelKit kit;
    for (auto _ : state) benchmark::DoNotOptimize(kit.panel.build_pages(&kit.k.app));
}
BENCHMARK(BM_PanelPageBuilt);

}  // namespace
