/*
 * Builds text records from disc data, menu state and a font, and keeps no state between calls. For
 * subtitles, a movie id picks a script id from a fixed table, the script is cut out of an archive
 * in the disc image, and its events are paired into cues. The hint box and the memory-card notice
 * take strings from the text table, break them to a set width and measure the lines with the same
 * font. The address test stands apart and looks only at its argument.
 */
#include "ui/menu_texts.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/core.h>

#include "core/console_math.hpp"
#include "formats/disc/filelist.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/nis.hpp"
#include "ui/menu_aids.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

// The movies with subtitles and their scripts' ids.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 14> SUBTITLE_SCRIPTS{{
    {0x07100001, 0x0600095A},
    {0x07300004, 0x0600095D},
    {0x07100005, 0x06000961},
    {0x07300008, 0x06000962},
    {0x07100009, 0x06000963},
    {0x0730000B, 0x06000964},
    {0x0710000C, 0x06000965},
    {0x0730000D, 0x06000966},
    {0x07100011, 0x06000967},
    {0x07300013, 0x06000968},
    {0x07100014, 0x06000969},
    {0x07300017, 0x0600097A},
    {0x07100018, 0x0600096B},
    {0x0730001B, 0x0600096C},
}};

// A cue opens with an opcode 30 (its text and span) and closes with the
// next opcode 6 (its mark); a second opcode 30 before that replaces the first.
SubtitleTrack subtitle_track(const NisScript& script) {
    SubtitleTrack track;
    track.length = script.end_time;
    if (script.streams.empty()) return track;
    std::optional<nis::Op30> pending;
    for (const NisEvent& event : script.streams.front().decode()) {
        if (const auto* open = event.get<nis::Op30>()) {
            pending = *open;
        } else if (const auto* close = event.get<nis::Op6>()) {
            // A mark with no open cue before it is ignored, and a cue still open when the stream
            // ends is dropped. The reset keeps a second opcode 6 from repeating the cue.
            if (pending) track.cues.push_back({close->value, pending->value, pending->extra});
            pending.reset();
        }
    }
    return track;
}

std::vector<MeasuredLine> measured(std::vector<std::string> lines, const HudFont& font) {
    std::vector<MeasuredLine> out;
    out.reserve(lines.size());
    for (std::string& line : lines) {
        // Measured before the move below, which may leave `line` empty.
        const float width = font.layout(line, 0.0f, 0.0f).width;
        out.push_back({std::move(line), width});
    }
    return out;
}

std::string table_text(const TextTable* texts, std::uint32_t id) {
    if (texts == nullptr) return {};
    return std::string(texts->get(id).value_or(std::string_view()));
}

// True for empty text as well, so the callers test for emptiness themselves.
bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::uint32_t> subtitle_script_id(std::uint32_t movie_id) {
    const auto found = std::ranges::find(SUBTITLE_SCRIPTS, movie_id, &std::pair<std::uint32_t, std::uint32_t>::first);
    if (found == SUBTITLE_SCRIPTS.end()) return std::nullopt;
    return found->second;
}

std::optional<SubtitleTrack> load_movie_subtitles(const std::filesystem::path& image, std::uint32_t movie_id) {
    const std::optional<std::uint32_t> script_id = subtitle_script_id(movie_id);
    // The table is asked first, so a movie without subtitles costs no disc read.
    if (!script_id) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> archive = read_files_bin_entry(image, SUBTITLE_ARCHIVE);
    if (!archive) return std::nullopt;
    const FormatResult<BinArchive> directory = BinArchive::parse(*archive);
    if (!directory) return std::nullopt;
    // Entry names are eight lower-case hex digits with leading zeros: script 0x0600095A is looked
    // up as "0600095a".
    const BinEntry* entry = directory->find_name(fmt::format("{:08x}", *script_id));
    if (entry == nullptr) return std::nullopt;
    const FormatResult<NisScript> script = NisScript::parse(*script_id, BinArchive::entry_bytes(*archive, *entry));
    if (!script) return std::nullopt;
    return subtitle_track(*script);
}

HintBox layout_hint_box(std::string_view body, std::string_view title, const HudFont& font) {
    HintBox box;
    box.body_lines = measured(break_text_to_width(body, font, HINT_BOX_WIDTH), font);
    box.title = std::string(title);
    box.title_width = font.layout(title, 0.0f, 0.0f).width;
    box.line_count = static_cast<std::uint32_t>(box.body_lines.size());
    // The console's products, rounded toward zero, so the step is not
    // always the line height itself.
    const float height = font.line_height();
    // 0.01f lies a little under a hundredth and both products are cut, so a line height of 20
    // comes out just under 20. Merging the two factors would lose that.
    box.body_line_step = rtz_mul(rtz_mul(height, 0.01f), 100.0f);
    box.title_line_step = rtz_mul(height, 1.1f);
    return box;
}

std::optional<HintBox> option_hint_box(const MenuState& menu, const HudFont& font, const TextTable* texts) {
    if (menu.pause_detail != 1) return std::nullopt;
    return layout_hint_box(table_text(texts, menu.pause_detail_text), table_text(texts, HINT_TITLE_TEXT), font);
}

std::optional<MemoryCardNotice> menu_memory_card_notice(const MenuState& menu, const HudFont& font,
                                                        const TextTable* texts) {
    if (menu.memory_card_step != 11 || menu.memory_card_step_flag != 0) return std::nullopt;
    std::string text = menu_page_text_or(texts, MEMORY_CARD_TEXT, MEMORY_CARD_FALLBACK);
    // Only the first placeholder is filled, by plain replacement, so a text without one passes
    // unchanged. This comes before wrapping, so the breaks and widths count the final text.
    if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, "1");
    MemoryCardNotice notice;
    notice.lines = measured(wrap_text_lines(text, font, MEMORY_CARD_WIDTH), font);
    // `story_pages` counts these ticks while the script's box is up; until the second one the
    // lines are laid out but none is due to show.
    notice.lines_to_show = menu.paris_shown_ticks >= 2 ? static_cast<std::uint32_t>(notice.lines.size()) : 0;
    notice.line_step = font.line_height() * 1.5f;
    return notice;
}

bool is_ipv4_port_text(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    // Cut at the first colon, so a second one falls into the port and fails the digit test.
    const std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
    if (host.empty() || port.empty() || !all_digits(port)) return false;
    std::size_t groups = 0;
    for (std::size_t start = 0;;) {
        const std::size_t dot = host.find('.', start);
        const std::string_view group = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // A leading, trailing or doubled dot gives an empty group and fails here. With three
        // digits at most the value stays under 1000, so the sum below cannot overflow.
        if (++groups > 4 || group.empty() || group.size() > 3 || !all_digits(group)) return false;
        std::uint32_t value = 0;
        for (const char c : group) value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 255) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Digits only, so a sign never reaches the number; every digit past the
    // range ends the test before the value could wrap.
    std::uint32_t value = 0;
    for (const char c : port) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return false;
    }
    // Only zero is left to refuse. Leading zeros are accepted: "00080" counts as 80.
    return value >= 1;
}

}  // namespace gw::ui
