// The launcher's text runs on the system's DejaVu Sans and on a stand-in face
// whose every character is one unit wide.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/launcher/text.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace text_test {

// Every character one font unit wide but the ellipsis, which takes no room;
// no kerning, no outlines. At size 1 a text's width is its number of
// characters other than the ellipsis.
class UnitFace final : public platform::FontFace {
public:
    bool set_variation(std::uint32_t, float) override { return false; }
    std::int32_t ascender() const override { return 1; }
    std::int32_t descender() const override { return 0; }
    std::uint32_t glyph(char32_t code) const override { return static_cast<std::uint32_t>(code); }
    std::optional<std::int32_t> advance(std::uint32_t g) const override { return g == 0x2026 ? 0 : 1; }
    std::int32_t kerning(std::uint32_t, std::uint32_t) const override { return 0; }
    std::optional<platform::GlyphBox> outline_box(std::uint32_t) const override { return std::nullopt; }
    std::vector<float> rasterise(std::uint32_t, float, float, float, std::uint32_t w, std::uint32_t h) const override {
        return std::vector<float>(static_cast<std::size_t>(w) * h, 0.0f);
    }
};

FontFace unit_face() { return FontFace{std::make_shared<UnitFace>()}; }

std::optional<FontSet> system_fonts() { return find_system_fonts(); }

TEST(LauncherText, MeasuresAsDrawnWithSpacingBetweenCharacters) {
    const FontFace unit = unit_face();
    EXPECT_FLOAT_EQ(measure_text_run(unit, 1, "", 2), 0);
    EXPECT_FLOAT_EQ(measure_text_run(unit, 1, "a", 2), 1);                // no spacing after one character
    EXPECT_FLOAT_EQ(measure_text_run(unit, 2, "abc\u2026", 0.5f), 7.5f);  // 3 x 2 + 3 x 0.5

    const std::optional<FontSet> fonts = system_fonts();
    if (!fonts) GTEST_SKIP() << "DejaVu Sans is not installed (Debian's fonts-dejavu-core)";
    Canvas c = Canvas::create(200, 40);
    for (const float spacing : {0.0f, 2.4f}) {
        const float drawn = c.draw_text_run(fonts->strong, 18, 0, 28, "GLASSWING AV", Rgb{1, 1, 1}, 1, spacing);
        EXPECT_FLOAT_EQ(measure_text_run(fonts->strong, 18, "GLASSWING AV", spacing), drawn);
    }
    // The run left ink on the canvas, within its box.
    float ink = 0;
    for (const Rgb& p : c.pixels) ink += p.r;
    EXPECT_GT(ink, 50.0f);
}

TEST(LauncherText, KernPairsComeCloserThanTheirAdvances) {
    const std::optional<FontSet> fonts = system_fonts();
    if (!fonts) GTEST_SKIP() << "DejaVu Sans is not installed (Debian's fonts-dejavu-core)";
    for (const FontFace* face : {&fonts->body, &fonts->strong}) {
        const float pair = measure_text_run(*face, 40, "AV", 0);
        EXPECT_LT(pair, measure_text_run(*face, 40, "A", 0) + measure_text_run(*face, 40, "V", 0));
    }
    // The strong face is the bold file: wider than the regular one.
    EXPECT_GT(measure_text_run(fonts->strong, 20, "GLASSWING", 0), measure_text_run(fonts->body, 20, "GLASSWING", 0));
    EXPECT_FLOAT_EQ(measure_text_run(fonts->display, 20, "GLASSWING", 0),
                    measure_text_run(fonts->strong, 20, "GLASSWING", 0));
}

TEST(LauncherText, RunsAtAFractionalPenAreNotSnapped) {
    const std::optional<FontSet> fonts = system_fonts();
    if (!fonts) GTEST_SKIP() << "DejaVu Sans is not installed (Debian's fonts-dejavu-core)";
    Canvas whole = Canvas::create(60, 30), half = Canvas::create(60, 30);
    whole.draw_text_run(fonts->body, 20, 10, 22, "I", Rgb{1, 1, 1}, 1, 0);
    half.draw_text_run(fonts->body, 20, 10.5f, 22, "I", Rgb{1, 1, 1}, 1, 0);
    // The half-pixel shift moves ink across a column edge: same total, other columns.
    float total_whole = 0, total_half = 0;
    bool differ = false;
    for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
        total_whole += whole.pixels[i].r;
        total_half += half.pixels[i].r;
        differ = differ || whole.pixels[i].r != half.pixels[i].r;
    }
    EXPECT_TRUE(differ);
    EXPECT_NEAR(total_whole, total_half, 0.05f * total_whole);
}

TEST(LauncherText, EllipsizesInTheMiddleLongestFirst) {
    const FontFace unit = unit_face();
    // At size 1 a candidate of k characters is k wide, so the widest that
    // fits shows the order: k = 9 (4 and 5 characters), 8 (4 and 4), 7, 6, 5, 4.
    const std::pair<float, std::string> cases[] = {
        {10, "abcdefghij"},     {9.5f, "abcd\u2026fghij"}, {8, "abcd\u2026ghij"}, {7, "abc\u2026ghij"},
        {6.9f, "abc\u2026hij"}, {5, "ab\u2026hij"},        {4, "ab\u2026ij"},     {3.9f, "\u2026"},
    };
    for (const auto& [width, want] : cases) EXPECT_EQ(ellipsize_middle(unit, 1, "abcdefghij", width), want) << width;
    EXPECT_EQ(ellipsize_middle(unit, 1, "abcd", 3), "\u2026");  // four characters or fewer
    EXPECT_EQ(ellipsize_middle(unit, 1, "\u00e9t\u00e9 \u00e0 Paris", 6),
              "\u00e9t\u00e9\u2026ris");  // characters, not bytes
}

TEST(LauncherText, WrapsAtRunsOfWhiteSpace) {
    const FontFace unit = unit_face();
    const struct {
        std::string text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {}},
        {" \t\n\u3000 ", 10, {}},
        {"  one   two\tthree\u00a0four  ", 100, {"one two three four"}},
        {"one two three four", 7, {"one two", "three", "four"}},
        {"one two three four", 13, {"one two three", "four"}},
        {"a unbreakableword b", 5, {"a", "unbreakableword", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_words(unit, 1, c.text, c.width), c.lines) << c.text;
}

TEST(LauncherText, FindsTheFamilyOrNothing) {
    const test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "empty");
    const std::filesystem::path empty[] = {dir.path() / "empty", dir.path() / "missing"};
    EXPECT_FALSE(find_system_fonts(empty).has_value());
    // A file of the family's name that is no font is passed over.
    dir.write_text("broken/DejaVuSans.ttf", "not a font");
    const std::filesystem::path broken[] = {dir.path() / "broken"};
    EXPECT_FALSE(find_system_fonts(broken).has_value());

    {
        const test::ScopedVariable data("XDG_DATA_HOME", "");
        const test::ScopedVariable home("HOME", "/nowhere");
        const std::vector<std::filesystem::path> roots = system_font_roots();
        EXPECT_EQ(roots, (std::vector<std::filesystem::path>{"/nowhere/.local/share/fonts", "/usr/local/share/fonts",
                                                             "/usr/share/fonts"}));
    }
    const std::optional<FontSet> fonts = system_fonts();
    if (!fonts) GTEST_SKIP() << "DejaVu Sans is not installed (Debian's fonts-dejavu-core)";
    // The regular file alone, one family folder down: all three faces are regular.
    std::filesystem::path regular;
    for (const auto& root : system_font_roots())
        for (const auto& f : {root / "truetype" / "dejavu" / "DejaVuSans.ttf", root / "dejavu" / "DejaVuSans.ttf"})
            if (regular.empty() && std::filesystem::exists(f)) regular = f;
    if (regular.empty()) GTEST_SKIP() << "DejaVu Sans lies elsewhere than the usual folders";
    std::filesystem::create_directories(dir.path() / "only" / "family");
    std::filesystem::copy_file(regular, dir.path() / "only" / "family" / "DejaVuSans.ttf");
    const std::filesystem::path only[] = {dir.path() / "only"};
    const std::optional<FontSet> one = find_system_fonts(only);
    ASSERT_TRUE(one.has_value());
    const float body = measure_text_run(one->body, 20, "GLASSWING", 0);
    EXPECT_FLOAT_EQ(measure_text_run(one->strong, 20, "GLASSWING", 0), body);
    EXPECT_FLOAT_EQ(measure_text_run(one->display, 20, "GLASSWING", 0), body);
    EXPECT_FLOAT_EQ(measure_text_run(fonts->body, 20, "GLASSWING", 0), body);
}

}  // namespace text_test
}  // namespace gw::app
