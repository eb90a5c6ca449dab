// The single-player HUD of one frame in full (three message boxes, a notice,
// the bullet column, the icons) against submitting the same items from a
// list built beforehand: the HUD's own logic should stay within twice the
// sort and batching it hands its items to. A match's HUD with sixteen name
// tags and a forty-entry ranked list against the same texts drawn and the
// same sight lines asked alone, submitted alike: within 2.5 times. The
// guided camera's view over 200 guards is reported.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/world/world.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/ui/hud_kit.hpp"
#include "ui/hud_frame.hpp"
#include "ui/hud_views.hpp"
#include "ui/mp_hud_draw.hpp"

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

// Sixteen slots in a row 20 units ahead, a wall behind them that every sight
// line is asked about, and forty score entries.
struct MatchFrame {
    HudTables tables = test::demo_hud_tables();
    std::unique_ptr<world::World> wall = test::one_wall_world(50.0f);
    HudInputs in;
    HudContext context{nullptr, 16.0f / 9.0f, 720.0f};

    MatchFrame() {
        in.simulation = in.multiplayer = true;
        in.tables = &tables;
        in.world = wall.get();
        in.sprites = {{kit::FONT_SHEET, 128, 64}, {CLOCK_SHEET, 128, 64},  {RADAR_BACKGROUND_SPRITE, 64, 64},
                      {MP_HEALTH_FRAME, 128, 16}, {MP_HEALTH_FILL, 128, 16}, {MP_ARMOUR_FILL, 128, 16}};
        auto m = std::make_shared<MatchHud>();
        m->board.player_overlay = 1;
        for (std::uint64_t s = 0; s < 40; ++s)
            m->board.rows.push_back({s, 0, static_cast<float>(s * 7 % 40), static_cast<std::int32_t>(s), 0, 0});
        m->names.humans = 16;
        for (std::size_t k = 0; k < 16; ++k) {
            m->names.names[k] = "Player" + std::to_string(k);
            m->tag_points[k] = Vec3{static_cast<float>(k) - 7.5f, 0.0f, 20.0f};
        }
        in.match = std::move(m);
    }
};

void BM_DrawMatchHud(benchmark::State& s) {
    const MatchFrame f;
    std::size_t vertices = 0;
    for (auto _ : s) {
        render::DrawFrame2d frame = draw_hud(f.in, f.context);
        vertices = frame.vertices.size();
        benchmark::DoNotOptimize(frame);
    }
    s.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_DrawMatchHud);

// The yardstick: the name tags' and the list's texts drawn and the tags'
// sight lines asked, with nothing decided, then submitted.
void BM_MatchHudTextsAlone(benchmark::State& s) {
    const MatchFrame f;
    const HudFont& font = f.tables.fonts[0];
    const RankedLayout layout = ranked_layout(f.context.window_height, font.line_height());
    const std::uint64_t rows = ranked_rows_requested(layout, 40);
    for (auto _ : s) {
        render::DrawList2d list(f.in.sprites, f.context.aspect);
        for (std::size_t k = 1; k < 16; ++k) {
            benchmark::DoNotOptimize(f.wall->first_hit({}, *f.in.match->tag_points[k]));
            render::draw_text(list, render::ScreenAnchor::Centre, font, 30, render::HUD_TEXT_SHEET,
                              *f.in.match->names.names[k], 100, 100, false, {1, 1, 1, 1}, render::Rgba{0, 0, 0, 1},
                              1.0f);
        }
        for (std::uint64_t r = 0; r <= rows; ++r)
            for (const char* t : {"12", "Player12", "34"})
                render::draw_text(list, render::ScreenAnchor::Left, font, 20, render::HUD_TEXT_SHEET, t, 20, 100,
                                  false, {1, 1, 1, 1}, render::Rgba{0, 0, 0, 1}, layout.scale);
        benchmark::DoNotOptimize(render::submit_draw_list(std::move(list)));
    }
}
BENCHMARK(BM_MatchHudTextsAlone);

// Reported: the guided camera's view marking 200 guards.
void BM_GuidedView200Guards(benchmark::State& s) {
    HudTables tables = test::demo_hud_tables();
    tables.redeemer.assign(11, tables.ammo.front());
    HudInputs in;
    in.simulation = true;
    in.tables = &tables;
    in.redeemer = 0;
    in.sprites = {{kit::BULLETS, 16, 16}};
    for (std::uint16_t g = 0; g < 200; ++g)
        in.guided.guards.push_back({static_cast<std::uint16_t>(g % 4), 1, {static_cast<float>(g % 20) - 10.0f,
                                                                          static_cast<float>(g / 20), 30.0f}});
    in.guided.cel_visible = {1, 1, 0, 1};
    const HudFlags flags = hud_flags(in);
    for (auto _ : s) {
        render::DrawList2d list(in.sprites, 16.0f / 9.0f);
        hud_guided_camera(list, in, flags);
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_GuidedView200Guards);

}  // namespace
}  // namespace gw::ui
