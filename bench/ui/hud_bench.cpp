// The single-player HUD of one frame in full (three message boxes, a notice,
// the bullet column, the icons) against submitting the same items from a
// list built beforehand: the HUD's own logic should stay within twice the
// sort and batching it hands its items to.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/exe/hud_builder.hpp"
#include "ui/hud_frame.hpp"

namespace gw::ui {
namespace {

namespace kit = test::hud_kit;

struct FullHud {
    HudTables tables = test::demo_hud_tables();
    WeaponTable weapons;
    HudInputs in;
    HudContext context{nullptr, 16.0f / 9.0f, 720.0f};

    FullHud() {
        weapons.weapons.resize(3);
        weapons.weapons[2][0x90] = 3;   // ammunition kind
        weapons.weapons[2][0x92] = 30;  // capacity
        in.simulation = true;
        in.tables = &tables;
        in.weapons = &weapons;
        in.sprites = {{kit::FONT_SHEET, 128, 64},   {kit::CROSSHAIR, 64, 32},    {kit::BOXES, 256, 128},
                      {kit::BULLETS, 16, 16},       {kit::PANEL, 4, 4},          {GADGET_ICONS + 1, 16, 16},
                      {TIMER_ICON, 12, 12},         {CARD_SPRITE, 40, 20}};
        in.weapon = 2;
        in.clip = 20;
        in.reserve = 90;
        in.armour = 60;
        in.health = 75;
        in.messages[LOWER_BOX] = HudMessage{"Picked up a clip of ammunition", 40, 0, 60, 0};
        in.messages[UPPER_BOX] = HudMessage{"Reach the control room before the guards raise the alarm", 200, 0,
                                            300, 0};
        in.messages[NOTICE_BOX] = HudMessage{"Objective updated: find the keycard", 100, 0, 300, 0};
        in.messages[BANNER_BOX] = HudMessage{"Mission complete", 50, 0, 120, 0};
        in.icon_timer = 20;
        in.card_timer = 150;
        in.gadget = 1;
    }
};

void BM_DrawHud(benchmark::State& s) {
    const FullHud hud;
    std::size_t vertices = 0;
    for (auto _ : s) {
        render::DrawFrame2d frame = draw_hud(hud.in, hud.context);
        vertices = frame.vertices.size();
        benchmark::DoNotOptimize(frame);
    }
    s.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_DrawHud);

// The yardstick: the same items, already built, copied and submitted.
void BM_SubmitPrebuiltHud(benchmark::State& s) {
    const FullHud hud;
    const render::DrawList2d built = hud_draw_list(hud.in, hud.context);
    for (auto _ : s) {
        render::DrawList2d list = built;
        benchmark::DoNotOptimize(render::submit_draw_list(std::move(list)));
    }
    s.counters["items"] = static_cast<double>(built.items.size());
}
BENCHMARK(BM_SubmitPrebuiltHud);

}  // namespace
}  // namespace gw::ui
