/*
 * Turns the page builders' element lists into draw calls. `draw_story_page` chooses by
 * `menu.page`: the credits, story and medal pages pass their whole list to `draw_page_elements`,
 * while `draw_bonus` walks its list one element at a time so that the prompt, the title and the
 * side picture can go to the front end's shared helpers. `menu` is only read.
 */
#include "ui/pages_story.hpp"

#include <optional>
#include <vector>

#include "ui/credits.hpp"
#include "ui/fixed_pages.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/menu_texts.hpp"
#include "ui/page_elements.hpp"
#include "ui/page_elements_draw.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

constexpr std::uint32_t BONUS_TITLE = 709, SIDE_PICTURE_ELEMENT = 0x10000224;

void draw_bonus(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text) {
    const std::vector<PageElement> elements = page_bonus(menu.bonus ? &*menu.bonus : nullptr, text);
    for (const PageElement& e : elements) {
        // `text_id` counts only while `from_table` is set, so a text that is not from the table
        // takes the ordinary path below even when its number matches.
        const auto* t = std::get_if<PageElement::Text>(&e.kind);
        if (t != nullptr && t->from_table != 0 && t->text_id == BONUS_PROMPT_TEXT) {
            menu_hint_line(list, fonts.body, menu_page_text_or(text, BONUS_PROMPT_TEXT, "~A Continue"), 50.0f, 423.5f,
                           menu_colour::TEXT, std::nullopt, true);
        } else if (t != nullptr && t->from_table != 0 && t->text_id == BONUS_TITLE) {
            draw_page_title(list, fonts.title, t->text, 40);
        } else if (e.element_id == SIDE_PICTURE_ELEMENT) {
            menu_draw_side_picture(list);
        } else {
            draw_page_elements(list, std::span(&e, 1), fonts);
        }
    }
}

}  // namespace

void draw_story_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts, const TextTable* text) {
    switch (menu.page) {
        case Page::Credits: draw_page_elements(list, page_credits(menu, text), fonts); return;
        case Page::ParisEnum: {
            const std::optional<MemoryCardNotice> notice = menu_memory_card_notice(menu, fonts.body, text);
            std::optional<TextLines> lines;
            // The count is capped before the cast to eight bits, since 256 would wrap to 0.
            // `lines` lives outside the `if` because the builder below takes its address, or null
            // without a notice.
            if (notice)
                lines = TextLines{notice->lines, static_cast<std::uint8_t>(std::min<std::uint32_t>(notice->lines_to_show, 255)),
                                  notice->line_step};
            draw_page_elements(list, page_paris_enum(menu.paris_shown != 0, lines ? &*lines : nullptr), fonts);
            return;
        }
        case Page::GwBonus: draw_bonus(list, menu, fonts, text); return;
        case Page::CheatMedal: draw_page_elements(list, page_cheat_medal(menu.cursor_wobble), fonts); return;
        default: return;
    }
}

}  // namespace gw::ui
