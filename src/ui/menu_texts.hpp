// Texts the front end makes without drawing them: a front-end movie's
// subtitle track read from its cut-scene script on the disc, the Pause page's
// hint box and the story page's memory-card notice as laid-out records, and
// the join box's test for a typed IPv4 address with a port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The subtitle archive inside FILES.BIN, whose entries are the movies'
// cut-scene scripts named by their ids.
inline constexpr std::string_view SUBTITLE_ARCHIVE = "07000500.bin";

// The script that carries a movie's subtitles; none for a movie without.
std::optional<std::uint32_t> subtitle_script_id(std::uint32_t movie_id);

// The movie's subtitle track from the disc image at `image`: the cues of its
// script's first byte-code stream and the script's length. None, silently,
// when the movie has no script or anything on the way is missing or damaged.
std::optional<SubtitleTrack> load_movie_subtitles(const std::filesystem::path& image, std::uint32_t movie_id);

// A line of text with its advance width in font units at scale 1.
struct MeasuredLine {
    std::string text;
    float width = 0.0f;
    bool operator==(const MeasuredLine&) const = default;
};

// The hint box over the Pause page.
struct HintBox {
    std::vector<MeasuredLine> body_lines;
    std::string title;
    float title_width = 0.0f;
    std::uint32_t line_count = 0;
    float body_line_step = 0.0f;   // the font's line height, through the console's two steps
    float title_line_step = 0.0f;  // 1.1 line heights
    bool operator==(const HintBox&) const = default;
};

inline constexpr float HINT_BOX_WIDTH = 368.0f;
inline constexpr std::uint32_t HINT_TITLE_TEXT = 614;

// The body broken to the box's width and the title, each measured with `font`.
HintBox layout_hint_box(std::string_view body, std::string_view title, const HudFont& font);
// The box of the hint that is open on the Pause page; none while no hint is
// open. Missing texts give empty ones; the box is laid out all the same.
std::optional<HintBox> option_hint_box(const MenuState& menu, const HudFont& font, const TextTable* texts);

// The story page's notice that the memory card is being checked.
struct MemoryCardNotice {
    std::vector<MeasuredLine> lines;
    std::uint32_t lines_to_show = 0;  // all of them once the notice has been up two ticks, else 0
    float line_step = 0.0f;           // 1.5 line heights
    bool operator==(const MemoryCardNotice&) const = default;
};

inline constexpr std::uint32_t MEMORY_CARD_TEXT = 631;
inline constexpr std::string_view MEMORY_CARD_FALLBACK = "Checking memory card (PS2) in slot %s";
inline constexpr float MEMORY_CARD_WIDTH = 402.0f;

// The notice while the memory-card step is 11 and its flag byte 0; none otherwise.
std::optional<MemoryCardNotice> menu_memory_card_notice(const MenuState& menu, const HudFont& font,
                                                        const TextTable* texts);

// Whether a typed join target is one to four dot-separated decimal groups of
// at most 255 each (1 to 3 digits), a colon and a port of 1 to 65535 in
// digits only: "10.1:80" passes, "1.2.3.4:+80" does not. The join box's
// first test (its `looks_like_address`), before the other forms of a target.
bool is_ipv4_port_text(std::string_view text);

}  // namespace gw::ui
