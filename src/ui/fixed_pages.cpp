#include "ui/fixed_pages.hpp"

#include <array>

#include "core/console_convert.hpp"
#include "ui/menu_aids.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

constexpr std::uint32_t PAGE_TEXT_COLOUR = 0x645a49ff;
constexpr std::uint32_t PAGE_PICTURE_COLOUR = 0x7f7f7fff;
constexpr std::uint32_t BLACK = 0x000000ff;
constexpr std::uint32_t BONUS_STAND_IN_PICTURE = 0x3000134;
constexpr std::uint32_t DIM_SELECTOR = 32;

// The id stays in the element beside the text it fetched, so the drawing can still tell which
// table text this is.
PageElement table_text_element(const TextTable* texts, std::uint32_t id, PageRect r, std::uint8_t centred, std::uint8_t font) {
    PageElement::Text text{menu_page_text_or(texts, id, ""), 1, id, centred, 1, font};
    return {std::move(text), r.x, r.y, r.w, r.h, PLAIN_ELEMENT, PAGE_TEXT_COLOUR};
}

PageElement page_sprite(std::uint32_t sprite_id, PageElement::Sprite source, PageRect r, std::uint32_t element_id,
                   std::uint32_t colour) {
    // The source is a copy, and whatever sprite id the caller put in it is overwritten here;
    // callers only need to fill in the rectangle.
    source.sprite_id = sprite_id;
    return {source, r.x, r.y, r.w, r.h, element_id, colour};
}

// The alignment picture's corner bars in the 640 × 480 layout space.
constexpr std::array<PageRect, 24> CORNER_BARS{{
    {83, 73, 4, 64},    {51, 41, 96, 4},    {50, 344, 4, 96},   {51, 436, 96, 4},   {115, 105, 4, 32},
    {116, 105, 31, 4},  {115, 344, 4, 32},  {51, 41, 4, 96},    {85, 73, 62, 4},    {83, 344, 4, 64},
    {85, 404, 62, 4},   {116, 372, 31, 4},  {494, 41, 96, 4},   {494, 73, 62, 4},   {494, 105, 31, 4},
    {586, 41, 4, 96},   {554, 73, 4, 64},   {522, 105, 4, 32},  {494, 436, 96, 4},  {586, 344, 4, 96},
    {554, 344, 4, 64},  {522, 344, 4, 32},  {494, 404, 62, 4},  {494, 372, 31, 4},
}};

}  // namespace

// With texts A, B and C, an earned first reward gives "A\n\nB\nC"; otherwise the result is
// "\nA\nB\nC", which opens with a line feed.
std::string bonus_text(const BonusState* state, const TextTable* texts) {
    if (state == nullptr || state->active == 0) return " ";
    std::string out;
    std::size_t next = 0;
    if (state->entries[0].earned != 0 && !state->text_ids.empty()) {
        out = menu_page_text_or(texts, state->text_ids[0], "");
        out += '\n';
        next = 1;
    }
    // The line feed goes before each text here, so after an earned first text, which already ended
    // its own line, it makes the empty line.
    for (; next < state->text_ids.size(); ++next) {
        out += '\n';
        out += menu_page_text_or(texts, state->text_ids[next], "");
    }
    return out;
}

std::vector<PageElement> page_bonus(const BonusState* state, const TextTable* texts) {
    const std::uint32_t picture =
        state != nullptr && state->has_picture == 1 ? state->picture : BONUS_STAND_IN_PICTURE;
    std::vector<PageElement> out;
    out.reserve(6);
    out.push_back(table_text_element(texts, BONUS_TITLE_TEXT, {40, 37, 300, 15}, 0, 1));
    out.push_back(page_sprite(picture, {0, 0, 172, 256, 0}, {71, 105, 136, 238}, 0x100001cf, PAGE_PICTURE_COLOUR));
    out.push_back({PageElement::Text{bonus_text(state, texts), 0, 0, 0, 1, 3}, 215, 88, 227, 272, 0x100001d0,
                   PAGE_TEXT_COLOUR});
    out.push_back(page_sprite(0x300014c, {1, 1, 255, 255, 0}, {340, 198, 255, 255}, 0x10000224, PAGE_PICTURE_COLOUR));
    out.push_back(page_sprite(0x300016d, {0, 0, 255, 127, 0}, {347, 35, 124, 40}, PLAIN_ELEMENT, PAGE_PICTURE_COLOUR));
    out.push_back(table_text_element(texts, BONUS_PROMPT_TEXT, {40, 391, 432, 19}, 1, 2));
    return out;
}

std::vector<PageElement> page_paris_enum(bool shown, const TextLines* lines) {
    std::vector<PageElement> out;
    out.push_back(page_sprite(BOX_TEXTURE, {8, 23, 2, 2, 0}, {0, 0, 512, 448}, PLAIN_ELEMENT, BLACK));
    // The black screen is already in the list, so a hidden box still leaves a dark page rather
    // than an empty one.
    if (!shown) return out;
    out.push_back(page_sprite(BOX_TEXTURE, {127, 55, 4, 4, 0}, {0, 391, 512, 56}, 0x100001f0, BLACK));
    if (lines == nullptr) return out;
    // The frame allows 31 units a line plus 30 of margin, whatever line_height says, and is
    // centred in 448: four lines give 154 and a top of 147.
    const std::int32_t height = 31 * lines->line_count + 30;
    const std::int32_t top = saturate_i32(static_cast<float>(448 - height) * 0.5f);
    append_elements(out, box_elements(0x100000fd, frame_large, 0x300019d, 16, {40, top, 432, height}, 0));
    const float lh = lines->line_height;
    // line_count sizes the frame, but the loop also stops at the stored lines, so a count larger
    // than the vector can't read past its end.
    const std::size_t count = std::min<std::size_t>(lines->line_count, lines->lines.size());
    for (std::size_t m = 0; m < count; ++m) {
        const MeasuredLine& line = lines->lines[m];
        // Centres the line in a 418-unit space that begins at 49: a width of 218 gives 100 + 49 =
        // 149.
        const std::int32_t x = saturate_i32((418.0f - line.width) * 0.5f) + 49;
        // The first line already sits one line height below top + 10. With top 147 and a height of
        // 20 the lines fall at 177, 197 and so on.
        const float y = static_cast<float>(m) * lh + static_cast<float>(top + 10) + lh;
        out.push_back({PageElement::Label{line.text, 1, 2}, x, saturate_i32(y), saturate_i32(line.width),
                       saturate_i32(lh), 0x100000fb, PAGE_PICTURE_COLOUR});
    }
    return out;
}

std::vector<PageElement> page_cheat_medal(std::int16_t highlight) {
    constexpr std::uint32_t ELEMENT = 0x1000021c;
    std::vector<PageElement> out =
        box_elements(ELEMENT, frame_thin, BOX_TEXTURE, DIM_SELECTOR, {166, 102, 164, 244}, highlight);
    // The arrows start at x 330, where the box of 166 + 164 ends, and share its element id, so the
    // two form one control.
    append_elements(out, box_elements(ELEMENT, arrows_vertical, BOX_TEXTURE, DIM_SELECTOR, {330, 102, 16, 244}, highlight));
    return out;
}

std::vector<PageElement> page_screen_adjust(std::uint16_t horizontal, std::uint16_t vertical,
                                            std::int16_t highlight, const TextTable* texts) {
    constexpr std::uint32_t ARROWS = 0x100001eb;
    std::vector<PageElement> out;
    out.reserve(1 + CORNER_BARS.size() + 1 + 4);
    out.push_back(page_sprite(0x3000074, {0, 0, 511, 511, 0}, {0, 0, 512, 448}, PLAIN_ELEMENT, PAGE_PICTURE_COLOUR));
    // The bars are stored in 640 × 480 units and must go through to_page_rect, as the rest of this
    // page is laid out in 512 × 448.
    for (const PageRect& bar : CORNER_BARS)
        out.push_back(page_sprite(BOX_TEXTURE, {38, 19, 1, 1, 0}, to_page_rect(bar), PLAIN_ELEMENT, PAGE_TEXT_COLOUR));
    out.push_back(table_text_element(texts, SCREEN_ADJUST_HELP_TEXT, {40, 391, 432, 19}, 0, 2));
    // A key state of 0 is passed on as the dim selector 32; other values go through unchanged and
    // pick the lit arrow.
    append_elements(out, box_elements(ARROWS, arrows_horizontal, BOX_TEXTURE, horizontal != 0 ? horizontal : DIM_SELECTOR,
                             {205, 210, 102, 29}, highlight));
    append_elements(out, box_elements(ARROWS, arrows_vertical, BOX_TEXTURE, vertical != 0 ? vertical : DIM_SELECTOR,
                             {244, 165, 25, 119}, highlight));
    return out;
}

}  // namespace gw::ui
