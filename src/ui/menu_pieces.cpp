#include "ui/menu_pieces.hpp"

#include <algorithm>
#include <optional>

namespace gw::ui {

std::array<render::Vertex2d, 6> centre_corners(float aspect, float x0, float y0, float x1, float y1, float uv) {
    const float r = (1.0f / 192.0f) / std::max(aspect, 0.001f);
    const float left = (x0 - 256.0f) * r, right = (x1 - 256.0f) * r;
    const float top = 1.0f - y0 / 224.0f, bottom = 1.0f - y1 / 224.0f;
    const auto at = [&](float x, float y) { return render::Vertex2d{x, y, uv, uv, 1, 1, 1, 1}; };
    return {at(left, top), at(right, top), at(right, bottom), at(left, top), at(right, bottom), at(left, bottom)};
}

void push_plain_quad(render::DrawList2d& list, std::int32_t layer, float x0, float y0, float x1, float y1,
                     render::Rgba colour) {
    render::DrawItem2d item{centre_corners(list.aspect, x0, y0, x1, y1, 0.0f), 0, layer, render::BlendMode2d::Normal};
    for (render::Vertex2d& v : item.vertices) {
        v.r = colour.r;
        v.g = colour.g;
        v.b = colour.b;
        v.a = colour.a;
    }
    list.items.push_back(item);
}

void menu_draw_centred_text_sheet(render::DrawList2d& list, const HudFont& font, std::uint32_t sheet_id,
                                  std::string_view text, float x, float y, render::Rgba colour, bool shadow) {
    const LaidOutText laid = font.layout(text, 0.0f, 0.0f);
    float centre = 0.0f;
    if (!laid.placements.empty()) {
        const GlyphPlacement& first = laid.placements.front();
        const GlyphPlacement& last = laid.placements.back();
        centre = (first.x + last.x + static_cast<float>(font.glyphs()[last.glyph].width)) / 2.0f;
    }
    if (!(colour.a > 0.0f)) return;
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, sheet_id, text, x - centre, y, false, colour,
                      shadow ? std::optional<render::Rgba>(render::black_shadow(colour)) : std::nullopt, 1.0f);
}

}  // namespace gw::ui
