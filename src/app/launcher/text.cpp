/*
 * Finds a font family on disk and lays text out with it, one code point at a time.
 * find_system_fonts goes through the roots in order and stops at the first folder that yields all
 * three faces. draw_text_run and measure_text_run move the pen by the same arithmetic, and
 * ellipsize_middle and wrap_words rely on the measured width to predict the drawn one, so a change
 * to one loop must be made in the other.
 */
#include "app/launcher/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/switches.hpp"
#include "core/text.hpp"
#include "platform/file.hpp"

namespace gw::app {
namespace {

constexpr std::string_view REGULAR_FILE = "DejaVuSans.ttf";
constexpr std::string_view BOLD_FILE = "DejaVuSans-Bold.ttf";
// A font file is a few megabytes; the cap keeps something else from being
// read whole.
constexpr std::uint64_t MAX_FONT_BYTES = 64u << 20;
// A glyph box beyond this side is not rasterised: no text the page draws
// comes near it, and a broken size must not allocate without bound.
constexpr std::int64_t MAX_GLYPH_SIDE = 8192;

// A glyph box edge as a whole number, held far beyond any canvas so that a
// broken size gives a box that is refused rather than an overflow.
std::int64_t whole_pixel(float v) {
    // Converting infinity or not-a-number to an integer is undefined, so those become 0. The clamp
    // leaves enough room in 64 bits to subtract two edges without overflow.
    return std::isfinite(v) ? static_cast<std::int64_t>(std::fmax(std::fmin(v, 1e9f), -1e9f)) : 0;
}

// The loop ends only because each decoded character moves it on, so the decoder's length must
// never be zero.
std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = utf8_decode(text, at);
        out.push_back(c.code);
        at += c.length;
    }
    return out;
}

std::string utf8_of(std::span<const char32_t> codes) {
    std::string out;
    for (const char32_t c : codes) utf8_append(out, c);
    return out;
}

std::optional<FontFace> parse_face(std::vector<std::uint8_t> bytes) {
    std::unique_ptr<platform::FontFace> face = platform::FontFace::parse(std::move(bytes));
    if (!face) return std::nullopt;
    return FontFace{std::move(face)};
}

// A missing file, a failed read and a file over the cap all look the same to the caller, which
// then goes on to the next folder or face.
std::optional<std::vector<std::uint8_t>> read_font(const std::filesystem::path& path) {
    std::expected<std::vector<std::uint8_t>, IoError> bytes = platform::read_whole_file(path, MAX_FONT_BYTES);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The three faces from the folder holding the regular file, or none.
std::optional<FontSet> load_family(const std::filesystem::path& folder) {
    std::optional<std::vector<std::uint8_t>> regular = read_font(folder / REGULAR_FILE);
    if (!regular) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bold = read_font(folder / BOLD_FILE);
    // The regular bytes are copied, not moved, because they are needed again below and each parsed
    // face owns its own.
    std::optional<FontFace> body = parse_face(*regular);
    // The regular file stands in only when the bold one cannot be read. A bold file that reads but
    // does not parse leaves this empty, and the whole folder is refused.
    std::optional<FontFace> strong = parse_face(bold ? std::move(*bold) : *regular);
    std::optional<FontFace> display = parse_face(*regular);
    if (!body || !strong || !display) return std::nullopt;
    // Not a variable family: the large title is the bold file parsed once
    // more, when it can be read again.
    if (std::optional<std::vector<std::uint8_t>> again = read_font(folder / BOLD_FILE))
        if (std::optional<FontFace> face = parse_face(std::move(*again))) display = std::move(face);
    return FontSet{std::move(*body), std::move(*strong), std::move(*display)};
}

// The folders of a root that may hold the family, in the order tried.
std::vector<std::filesystem::path> family_folders(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> out{root, root / "truetype" / "dejavu"};
    std::error_code failed;
    std::vector<std::filesystem::path> below;
    // A root that cannot be opened sets `failed` and skips the loop, leaving the two fixed
    // candidates. A successful increment clears `failed`, so an entry whose type cannot be read is
    // passed over without ending the scan.
    for (std::filesystem::directory_iterator it(root, failed), end; !failed && it != end; it.increment(failed))
        if (it->is_directory(failed)) below.push_back(it->path());
    // Directory order is unspecified; sorting makes the chosen folder the same on every run.
    std::ranges::sort(below);
    out.insert(out.end(), below.begin(), below.end());
    return out;
}

}  // namespace

// With an ascender of 1900 and a descender of -500, size 24 gives 24 / 2400 = 0.01 pixels per
// unit.
float FontFace::scale(float size) const { return size / static_cast<float>(face->ascender() - face->descender()); }

std::vector<std::filesystem::path> system_font_roots() {
    std::vector<std::filesystem::path> roots;
    // An empty variable is skipped because joining it with "fonts" would give a relative path,
    // searched for in the working directory.
    if (const std::optional<std::string> data = switch_text("XDG_DATA_HOME"); data && !data->empty())
        roots.push_back(std::filesystem::path(*data) / "fonts");
    if (const std::optional<std::string> home = switch_text("HOME"); home && !home->empty())
        roots.push_back(std::filesystem::path(*home) / ".local" / "share" / "fonts");
    roots.emplace_back("/usr/local/share/fonts");
    roots.emplace_back("/usr/share/fonts");
    return roots;
}

std::optional<FontSet> find_system_fonts(std::span<const std::filesystem::path> roots) {
    for (const std::filesystem::path& root : roots)
        for (const std::filesystem::path& folder : family_folders(root))
            if (std::optional<FontSet> set = load_family(folder)) return set;
    return std::nullopt;
}

float Canvas::draw_text_run(const FontFace& face, float size, float pen_x, float baseline_y, std::string_view text,
                            const Rgb& colour, float alpha, float spacing) {
    const platform::FontFace& f = *face.face;
    const float s = face.scale(size);
    float pen = pen_x;
    // Whole and fractional parts are kept apart so that rounding works on small numbers. For a
    // baseline of 100.25 and a glyph rising 9.5 pixels, the top is floor(0.25 - 9.5) + 100 = 90.
    // Font heights grow upwards and canvas rows downwards, so y_max gives the top edge.
    const float yi = std::trunc(baseline_y), yf = baseline_y - yi;
    std::optional<std::uint32_t> previous;
    for (const char32_t code : scalars(text)) {
        const std::uint32_t g = f.glyph(code);
        // Kerning belongs to a pair, so it is added before the second glyph is placed and never
        // before the first.
        if (previous) pen += static_cast<float>(f.kerning(*previous, g)) * s;
        previous = g;
        // A glyph without an outline box draws nothing, but the pen still advances below.
        if (const std::optional<platform::GlyphBox> box = f.outline_box(g)) {
            const float xi = std::trunc(pen), xf = pen - xi;
            const std::int64_t left = whole_pixel(std::floor(xf + static_cast<float>(box->x_min) * s) + xi);
            const std::int64_t right = whole_pixel(std::ceil(xf + static_cast<float>(box->x_max) * s) + xi);
            const std::int64_t top = whole_pixel(std::floor(yf - static_cast<float>(box->y_max) * s) + yi);
            const std::int64_t bottom = whole_pixel(std::ceil(yf - static_cast<float>(box->y_min) * s) + yi);
            const std::int64_t bw = right - left, bh = bottom - top;
            // The position is narrowed to 32 bits when blended, so corners outside that range are
            // dropped along with empty and oversized boxes.
            if (bw > 0 && bh > 0 && bw <= MAX_GLYPH_SIDE && bh <= MAX_GLYPH_SIDE && left >= INT32_MIN &&
                top >= INT32_MIN && left <= INT32_MAX && top <= INT32_MAX) {
                const auto w = static_cast<std::uint32_t>(bw), h = static_cast<std::uint32_t>(bh);
                // The pen is passed relative to the box, which keeps its fraction: a pen at 10.6
                // in a box starting at 10 is drawn at 0.6.
                const std::vector<float> coverage =
                    f.rasterise(g, s, pen - static_cast<float>(left), baseline_y - static_cast<float>(top), w, h);
                blend_coverage(coverage, w, h, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), colour,
                               alpha, Coverage::Finished);
            }
        }
        pen += static_cast<float>(f.advance(g).value_or(0)) * s + spacing;
    }
    // Spacing was added after the last glyph too and is taken off here: three glyphs with spacing
    // 2 have 4 between them, not 6.
    return pen - pen_x - spacing;
}

float measure_text_run(const FontFace& face, float size, std::string_view text, float spacing) {
    // Without this, an empty run would measure as minus one spacing.
    if (text.empty()) return 0.0f;
    const platform::FontFace& f = *face.face;
    const float s = face.scale(size);
    float width = 0.0f;
    std::optional<std::uint32_t> previous;
    for (const char32_t code : scalars(text)) {
        const std::uint32_t g = f.glyph(code);
        if (previous) width += static_cast<float>(f.kerning(*previous, g)) * s;
        previous = g;
        width += static_cast<float>(f.advance(g).value_or(0)) * s + spacing;
    }
    return width - spacing;
}

std::string ellipsize_middle(const FontFace& face, float size, std::string_view text, float max_width) {
    if (measure_text_run(face, size, text, 0.0f) <= max_width) return std::string(text);
    static constexpr std::string_view ELLIPSIS = "\u2026";
    const std::vector<char32_t> codes = scalars(text);
    const std::size_t n = codes.size();
    // k counts the characters kept, from all but one down to four, and the tail gets the odd one:
    // "abcdefgh" with k = 5 becomes "ab…fgh". Testing n first also covers an empty text, where n -
    // 1 wraps round.
    for (std::size_t k = n - 1; n > 4 && k >= 4; --k) {
        const std::size_t head = k / 2;
        std::string candidate = utf8_of(std::span(codes).first(head));
        candidate += ELLIPSIS;
        candidate += utf8_of(std::span(codes).last(k - head));
        if (measure_text_run(face, size, candidate, 0.0f) <= max_width) return candidate;
    }
    return std::string(ELLIPSIS);
}

std::vector<std::string> wrap_words(const FontFace& face, float size, std::string_view text, float max_width) {
    std::vector<std::string> lines;
    std::string line;
    std::string word;
    const auto take_word = [&] {
        if (word.empty()) return;
        std::string candidate = line.empty() ? word : line + " " + word;
        // The first word of a line is accepted unmeasured; otherwise a word wider than the limit
        // would never find a place.
        if (line.empty() || measure_text_run(face, size, candidate, 0.0f) <= max_width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
        word.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = utf8_decode(text, at);
        // White space only ends a word and is not stored. In a run of blanks the later ones find
        // the word empty and do nothing.
        if (is_white_space(c.code))
            take_word();
        else
            word.append(text.substr(at, c.length));
        at += c.length;
    }
    // The last word has no blank after it to trigger this, and the line being built has not been
    // stored yet.
    take_word();
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace gw::app
