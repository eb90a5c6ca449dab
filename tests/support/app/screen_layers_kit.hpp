// Stand-ins for the owners of the layers drawn over the picture (HUD, page,
// screen overlay, developer and fps overlays, HUD items), a front end with
// its page, stack and flags, and a movie. Every layer draws one batch whose
// vertices carry its mark in `x`, so a test reads the stacking order off the
// final list.
//
//   app.screen_layers = test::marked_layers();
//   EXPECT_EQ(test::marks_of(list), (std::vector<int>{test::MARK_HUD, test::MARK_FPS}));
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/draw/screen_cover.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"
#include "ui/movie_player.hpp"

namespace gw::test {

enum LayerMark : int {
    MARK_SCREEN_OVERLAY = 1,
    MARK_HUD = 2,
    MARK_PAGE = 3,
    MARK_DEV = 4,
    MARK_FPS = 5,
    MARK_HUD_ITEMS = 6,
};

// One batch of `count` vertices marked `mark`.
inline render::DrawFrame2d marked_list(int mark, std::uint32_t count = 3) {
    render::DrawFrame2d list;
    for (std::uint32_t i = 0; i < count; ++i) {
        render::Vertex2d v;
        v.x = static_cast<float>(mark);
        v.y = static_cast<float>(i);
        list.vertices.push_back(v);
    }
    list.batches.push_back({static_cast<std::uint64_t>(mark), 0, render::BlendMode2d::Normal, count});
    return list;
}

// The mark of each batch in drawing order, read from the vertices the batch
// draws; -1 for a batch whose vertices disagree or lie past the list.
inline std::vector<int> marks_of(const render::DrawFrame2d& list) {
    std::vector<int> marks;
    for (const render::DrawBatch2d& b : list.batches) {
        int mark = -1;
        if (b.count > 0 && b.first + b.count <= list.vertices.size()) {
            mark = static_cast<int>(list.vertices[b.first].x);
            for (std::uint32_t i = 0; i < b.count; ++i)
                if (static_cast<int>(list.vertices[b.first + i].x) != mark ||
                    list.vertices[b.first + i].y != static_cast<float>(i))
                    mark = -1;
        }
        marks.push_back(mark);
    }
    return marks;
}

// Every layer present, each drawing its mark; the page is drawn over the HUD
// by the front end's frame.
inline app::ScreenLayers marked_layers() {
    app::ScreenLayers layers;
    layers.draw_hud = [](const app::App&, float) { return marked_list(MARK_HUD); };
    layers.draw_screen_overlay = [](const app::App&, const sim::Sim&, float) {
        return marked_list(MARK_SCREEN_OVERLAY, 6);
    };
    layers.hud_items = [](const app::App&, float) { return marked_list(MARK_HUD_ITEMS, 4); };
    layers.draw_menu = [](const ui::MenuState&, const app::LoadingPicture*, float) { return marked_list(MARK_PAGE, 5); };
    layers.front_end_frame = [](render::DrawFrame2d hud, render::DrawFrame2d page) {
        hud.join(page);
        return hud;
    };
    layers.net_panel_hook = [](const sim::Sim&) { return std::vector<std::string>{"panel"}; };
    layers.dev_overlay = [](app::App&, float, const render::Matrix&) { return marked_list(MARK_DEV, 2); };
    layers.draw_fps = [](app::App&, float, float) { return marked_list(MARK_FPS, 1); };
    return layers;
}

inline ui::MenuState front_end_on(ui::Page page, std::vector<std::uint8_t> stack = {2}) {
    ui::MenuState fe;
    fe.page = page;
    fe.flow.states = std::move(stack);
    return fe;
}

// A playing movie showing a 2 × 2 picture; its statistics count the frames
// that asked for it.
inline ui::MoviePlayer playing_movie(std::uint8_t show_always) {
    ui::MoviePlayer movie;
    movie.show_always = show_always;
    movie.picture = ui::MoviePicture{2, 2, std::vector<std::uint8_t>(16, 0x80)};
    return movie;
}

}  // namespace gw::test
