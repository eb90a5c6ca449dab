#include "ui/row_labels.hpp"

#include <string>
#include <vector>

#include "ui/menu_aids.hpp"

namespace gw::ui {
namespace {

constexpr float TITLE_X = 28.0f;
constexpr float TITLE_SCALE = 1.05f;
constexpr float LINE_STEP = 16.0f;

void write(render::DrawList2d& list, const HudFont& font, std::string_view text, float x, float y,
           render::Rgba colour) {
    if (!(colour.a > 0.0f)) return;
    render::draw_text(list, render::ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, text, x, y, false, colour,
                      std::nullopt, TITLE_SCALE);
}

}  // namespace

void draw_two_part_title(render::DrawList2d& list, const HudFont& font, std::string_view first,
                         std::string_view second, render::Rgba first_colour, render::Rgba second_colour, float& y) {
    std::string whole(first);
    whole += ' ';
    whole += second;
    const std::vector<std::string> lines = wrap_text_lines(whole, font, TWO_PART_TITLE_WIDTH);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const float line_y = (y + 6.0f) * 448.0f / 480.0f;
        if (i == 0 && line.starts_with(first)) {
            write(list, font, first, TITLE_X, line_y, first_colour);
            const float label = font.layout(std::string(first) + ' ', 0.0f, 0.0f).width;
            std::string_view rest = line.substr(first.size());
            if (rest.starts_with(' ')) rest.remove_prefix(1);  // the space is in the label's width
            write(list, font, rest, TITLE_X + TITLE_SCALE * label, line_y, second_colour);
        } else {
            write(list, font, line, TITLE_X, line_y, second_colour);
        }
        y += LINE_STEP;
    }
}

}  // namespace gw::ui
