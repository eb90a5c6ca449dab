// The menu texts: a movie's subtitle track read from its script on a disc
// the test builds, the hint box and the memory-card notice laid out in a
// known font, and the join box's address test (against the system's own
// address parser for the four-group form).
#include "ui/menu_texts.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/disc/files_bin_builder.hpp"
#include "support/level/subtitle_archive.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/temp_dir.hpp"
#include "support/text/text_table_builder.hpp"
#include "ui/menu_aids.hpp"
#include "ui/movie_player.hpp"

namespace gw::ui {
namespace menu_texts_test {

using test::cue_close;
using test::cue_open;
using test::operator+;
using test::subtitle_disc;
using test::wait_frame;
using Code = test::ByteCode;

std::vector<std::uint8_t> script(std::vector<Code> streams, std::uint16_t length) {
    return test::subtitle_script(std::move(streams), length);
}

// A close ends the cue opened last. 0x222 replaces 0x111 before any close, so cue_close(100)
// yields {100, 0x222, 7}; cue_close(200) finds nothing open and yields nothing; 0x333 then ends at
// 300. The second stream's 0x444 must not appear.
TEST(MovieSubtitles, ReadsTheCuesOfTheScriptsFirstStream) {
    test::TempDir dir;
    const Code first = cue_open(0x111, 5) + cue_open(0x222, 7) + wait_frame(3) + cue_close(100) + cue_close(200) +
                       cue_open(0x333, 9) + cue_close(300);
    const Code second = cue_open(0x444, 1) + cue_close(400);
    // The two scripts belong to different movies: 0x07300004 reads 0600095d and 0x07100001 reads
    // 0600095a. Their lengths, 1234 and 50, also tell the tracks apart.
    const auto image = subtitle_disc(dir, {{"0600095d", script({first, second}, 1234)},
                                           {"0600095a", script({cue_open(0x555, 2) + cue_close(10)}, 50)}});
    const SubtitleTrack want{{{100, 0x222, 7}, {300, 0x333, 9}}, 1234};

    // Capturing starts before the first load and is read after the last, so one check covers both
    // the function and the service for stray output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_movie_subtitles(image, 0x07300004), want);
    // The front end's service reads the same track.
    DiscMovieService movies(MovieSystem{});
    EXPECT_EQ(movies.movie_subtitle_track(image, 0x07300004), want);
    EXPECT_EQ(load_movie_subtitles(image, 0x07100001), (SubtitleTrack{{{10, 0x555, 2}}, 50}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The service keeps the last movie's answer instead of opening the image
    // again, and reads anew for another movie.
    std::filesystem::remove(image);
    EXPECT_EQ(movies.movie_subtitle_track(image, 0x07300004), want);
    // The earlier load of this movie went through the free function, so the service holds no
    // answer for it. It has to open the image, which is gone by now, and gives none.
    EXPECT_EQ(movies.movie_subtitle_track(image, 0x07100001), std::nullopt);
}

TEST(MovieSubtitles, GivesNoneSilentlyForEveryFailure) {
    // A fresh script comes from each call, so the damaged copy below does not affect the rows that
    // need a sound one.
    const auto good = [] { return script({cue_open(1, 1) + cue_close(2)}, 9); };
    auto bad_magic = good();
    bad_magic[0] = 0x1D;
    // The defaults describe a failing lookup of movie 0x07300004 in the usual archive, so a row
    // spells out just what it varies. The first row sets found and proves that this setup can
    // succeed, without which the failures would show little.
    struct Row {
        const char* name;
        std::map<std::string, std::vector<std::uint8_t>> scripts;
        std::string archive = "07000500.bin";
        std::uint32_t movie = 0x07300004;
        bool found = false;
    };
    const Row rows[] = {
        {"the list's name is matched without case", {{"0600095d", good()}}, "07000500.BIN", 0x07300004, true},
        {"a movie without subtitles", {{"0600095d", good()}}, "07000500.bin", 0x07100002},
        {"no subtitle archive", {{"0600095d", good()}}, "07000501.bin"},
        {"entry names are compared byte for byte", {{"0600095D", good()}}},
        {"another movie's script only", {{"0600095a", good()}}},
        {"a damaged script", {{"0600095d", bad_magic}}},
        {"a script cut short", {{"0600095d", {0x1C, 0, 1}}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row builds its disc in its own directory, so no image from an earlier row can
        // answer for a later one.
        test::TempDir dir;
        const auto image = subtitle_disc(dir, r.scripts, r.archive);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_movie_subtitles(image, r.movie).has_value(), r.found);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    test::TempDir dir;
    // From here on the failures lie further out than the script: no image file at all, then a file
    // that is not a disc image, then a proper image whose subtitle archive is four meaningless
    // bytes.
    EXPECT_EQ(load_movie_subtitles(dir.path() / "missing.iso", 0x07300004), std::nullopt);
    const auto not_an_archive = dir.write("junk.iso", std::vector<std::uint8_t>(5000, 0x5A));
    EXPECT_EQ(load_movie_subtitles(not_an_archive, 0x07300004), std::nullopt);
    // An archive that is no archive.
    test::IsoBuilder iso;
    test::FilesBinBuilder{}.add("07000500.bin", {1, 2, 3, 4}).add_to(iso);
    EXPECT_EQ(load_movie_subtitles(dir.write("short.iso", iso.build().bytes), 0x07300004), std::nullopt);
}

// A close with nothing open makes no cue, yet the script was read, so the result is a track of
// length 77 with an empty list and not nullopt.
TEST(MovieSubtitles, AScriptWithoutCuesGivesAnEmptyTrack) {
    test::TempDir dir;
    const auto image = subtitle_disc(dir, {{"0600097a", script({cue_close(5) + wait_frame(1)}, 77)}});
    EXPECT_EQ(load_movie_subtitles(image, 0x07300017), (SubtitleTrack{{}, 77}));
    // Script ids do not follow the order of the movie ids: movie 0x07300017 reads 0600097a, while
    // the later 0x0730001B reads 0600096c. One cannot be computed from the other by a fixed
    // offset. A movie without a script gives nullopt.
    EXPECT_EQ(subtitle_script_id(0x0730001B), 0x0600096Cu);
    EXPECT_EQ(subtitle_script_id(0x07300001), std::nullopt);
}

// Texts by id, in bank 0.
TextTable table_of(const std::map<std::uint32_t, std::string>& texts) {
    test::TextTableBuilder b;
    // The map is ordered, so its ends are the lowest and highest id. It must not be empty, because
    // both ends are dereferenced.
    const std::uint32_t low = texts.begin()->first, high = texts.rbegin()->first;
    std::uint32_t first = 0;
    // Ids between the given ones get empty strings, which keeps the run unbroken: for 614 and 700
    // the builder receives 87 strings. One offset can then serve the whole bank.
    for (std::uint32_t id = low; id <= high; ++id) {
        const auto text = texts.find(id);
        const std::uint32_t n = b.add_string(text == texts.end() ? "" : text->second);
        if (id == low) first = n;
    }
    // The offset is the string number of the lowest id minus that id. It is unsigned, so when the
    // id is the larger one the difference wraps, and adding the id back wraps it to the string
    // number again.
    b.fixups({first - low});
    auto table = TextTable::parse(b.build().bytes);
    EXPECT_TRUE(table.has_value());
    return std::move(*table);
}

// The single-precision product rounded toward zero, worked out apart from
// the console maths: the exact product in double, then one step back when
// rounding went up in magnitude.
float toward_zero_product(float a, float b) {
    // Two 24-bit significands multiply to at most 48 bits, which a double's 53 can hold, so this
    // product carries no rounding of its own for values of ordinary size.
    const double exact = static_cast<double>(a) * static_cast<double>(b);
    float f = static_cast<float>(exact);
    // Magnitudes are compared, and the step goes towards zero, so negative products are cut the
    // same way as positive ones.
    if (std::fabs(static_cast<double>(f)) > std::fabs(exact)) f = std::nextafter(f, 0.0f);
    return f;
}

// The kit font with its letters declared as the font's range, so the width
// breaker measures them; line height 10 + 2 + 1 = 13.
HudFont ranged_kit_font() {
    const HudFont kit = test::kit_font();
    return HudFont(kit.glyphs(), kit.line_gap(), kit.space_width(), 'A', 'z');
}

TEST(HintBox, BreaksTheHintAndStepsByTheConsolesProducts) {
    const HudFont font = ranged_kit_font();
    const std::string body = "Find the keycard in the north office and bring it back to the lift before the "
                             "guards change shifts at dawn";
    const TextTable texts = table_of({{614, "HINT"}, {700, body}});
    MenuState menu;
    // The box appears for detail 1. Both neighbours, 0 and 2, give none even though a valid text
    // id is set.
    menu.pause_detail = 0;
    menu.pause_detail_text = 700;
    EXPECT_EQ(option_hint_box(menu, font, &texts), std::nullopt);
    menu.pause_detail = 2;
    EXPECT_EQ(option_hint_box(menu, font, &texts), std::nullopt);

    menu.pause_detail = 1;
    const auto box = option_hint_box(menu, font, &texts);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, layout_hint_box(body, "HINT", font));
    const auto lines = break_text_to_width(body, font, 368);
    // The body has to break into several lines, otherwise the loop below would prove nothing about
    // the breaking.
    ASSERT_GT(lines.size(), 1u);
    ASSERT_EQ(box->body_lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(box->body_lines[i].text, lines[i]);
        EXPECT_EQ(box->body_lines[i].width, font.layout(lines[i], 0, 0).width);
    }
    EXPECT_EQ(box->line_count, lines.size());
    EXPECT_EQ(box->title, "HINT");
    // Four letters of the kit font at 7 units each make 28.
    EXPECT_EQ(box->title_width, 4 * 7.0f);
    const float h = font.line_height();
    // The steps below are worked out from this height, so it is pinned first.
    ASSERT_EQ(h, 13.0f);
    // The order of the two products matters. 0.01f is slightly less than one hundredth and each
    // product is cut towards zero, so 13 comes back a little under 13. The comparison is exact,
    // and a plain rounding multiplication could miss it.
    const float step = toward_zero_product(toward_zero_product(h, 0.01f), 100.0f);
    EXPECT_EQ(box->body_line_step, step);
    EXPECT_LT(step, h);  // rounded down twice: not the line height itself
    EXPECT_EQ(box->title_line_step, toward_zero_product(h, 1.1f));

    // Without texts the box is still laid out, with empty texts.
    const auto bare = option_hint_box(menu, font, nullptr);
    ASSERT_TRUE(bare.has_value());
    EXPECT_TRUE(bare->body_lines.empty());
    EXPECT_EQ(bare->title, "");
    EXPECT_EQ(bare->body_line_step, step);
    // The table ends at id 700, so 701 lies just past it. The title still has its text in this
    // case, and the body alone is empty.
    menu.pause_detail_text = 701;  // no such text
    EXPECT_TRUE(option_hint_box(menu, font, &texts)->body_lines.empty());
}

// The tick count does not decide whether the notice exists, only how much of it shows: at one tick
// it is laid out with lines_to_show 0, at two all its lines show.
TEST(MemoryCardNotice, ShowsWhileTheStepIsElevenAfterTwoTicks) {
    const HudFont font = test::kit_font();
    MenuState menu;
    menu.memory_card_step = 11;
    menu.paris_shown_ticks = 1;

    const auto early = menu_memory_card_notice(menu, font, nullptr);
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(early->lines, (std::vector<MeasuredLine>{
                                {"Checking memory card (PS2) in slot 1",
                                 font.layout("Checking memory card (PS2) in slot 1", 0, 0).width}}));
    EXPECT_EQ(early->lines_to_show, 0u);
    // One and a half times the kit font's line height of 13.
    EXPECT_EQ(early->line_step, 19.5f);

    menu.paris_shown_ticks = 2;
    // The text holds two placeholders to show that the first alone is replaced, by the slot number
    // 1. The second stays in the notice as a literal %s, as the expected text below spells out.
    const std::string long_text = "Checking %s and %s again for a good long while so that the notice wraps";
    const TextTable texts = table_of({{631, long_text}});
    const auto notice = menu_memory_card_notice(menu, font, &texts);
    ASSERT_TRUE(notice.has_value());
    const auto lines = wrap_text_lines("Checking 1 and %s again for a good long while so that the notice wraps", font, 402);
    // More than one line is needed here so that the wrapping at 402 is really exercised.
    ASSERT_GT(lines.size(), 1u);
    ASSERT_EQ(notice->lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(notice->lines[i].text, lines[i]);
    EXPECT_EQ(notice->lines_to_show, lines.size());

    // An empty text falls back to the English one.
    const TextTable empty = table_of({{631, ""}});
    EXPECT_EQ(menu_memory_card_notice(menu, font, &empty)->lines.front().text, "Checking memory card (PS2) in slot 1");

    // Ticks and texts still hold the values that gave a notice above, so each pair shows one cause
    // by itself: a step either side of 11, or step 11 with its flag set.
    for (const auto& [step, flag] : {std::pair{10, 0}, std::pair{12, 0}, std::pair{11, 1}}) {
        menu.memory_card_step = static_cast<std::uint8_t>(step);
        menu.memory_card_step_flag = static_cast<std::uint8_t>(flag);
        EXPECT_EQ(menu_memory_card_notice(menu, font, &texts), std::nullopt) << step << " " << flag;
    }
}

// One to four groups are accepted, each of at most three digits and at most 255, so 10:80 passes
// while 0001.2:80 does not. The port is digits alone with a value from 1 to 65535, and leading
// zeros are allowed, as in 00080. The twenty-digit port is larger than a 64-bit integer can hold
// and must not wrap into range.
TEST(JoinAddress, TellsAnAddressWithAPortFromOtherTargets) {
    const std::pair<const char*, bool> rows[] = {
        {"192.168.0.1:27420", true},
        {"1.2.3.4:65535", true},
        {"1.2.3.4:1", true},
        {"10.1:80", true},
        {"10:80", true},
        {"1.2.3.4:00080", true},
        {"1.2.3.4:0", false},
        {"1.2.3.4:65536", false},
        {"1.2.3.4:99999999999999999999", false},
        {"256.1.1.1:80", false},
        {"1.2.3.4.5:80", false},
        {":80", false},
        {"1.2.3.4:", false},
        {"1.2.3.4", false},
        {"1.2.3.4:+80", false},
        {"1.2.3.4:-80", false},
        {"1.2.3.4: 80", false},
        {"1..2:80", false},
        {".1:80", false},
        {"0001.2:80", false},
        {"a.b:80", false},
        {"1.2.3.4:80:90", false},
        {"host.example:80", false},
    };
    for (const auto& [text, want] : rows) EXPECT_EQ(is_ipv4_port_text(text), want) << text;
}

// Four groups written without leading zeros (which the system's parser
// refuses) and a port of any digits: the system's parser and strtoul agree.
TEST(JoinAddress, AgreesWithTheSystemsParserOnFourGroups) {
    // The fixed seed gives the same sequence on each run with the same library, so a failing round
    // can be repeated.
    std::mt19937 rng(4180);
    for (int round = 0; round < 20000; ++round) {
        std::string host;
        for (int g = 0; g < 4; ++g) {
            if (g > 0) host += '.';
            // Four-digit groups are drawn on purpose: they exceed 255 and have to be refused by
            // both sides.
            const int digits = std::uniform_int_distribution(1, 4)(rng);
            // The lower bound is the smallest number with that many digits, so three digits draw
            // from 100 to 999. One digit starts at 0, since a lone zero is a valid group.
            const int low = digits == 1 ? 0 : static_cast<int>(std::pow(10, digits - 1));
            host += std::to_string(std::uniform_int_distribution(low, static_cast<int>(std::pow(10, digits)) - 1)(rng));
        }
        std::string port;
        const int port_digits = std::uniform_int_distribution(1, 7)(rng);
        // Port digits are drawn one by one, so leading zeros and an all-zero port occur too. Seven
        // digits reach at most 9999999, which strtoul converts without overflow.
        for (int k = 0; k < port_digits; ++k) port += static_cast<char>('0' + std::uniform_int_distribution(0, 9)(rng));
        in_addr address{};
        const unsigned long value = std::strtoul(port.c_str(), nullptr, 10);
        // inet_pton returns 1 for a valid address and 0 for text it refuses, so the result is
        // compared with 1. The port range is added here because strtoul does not limit it.
        const bool want = inet_pton(AF_INET, host.c_str(), &address) == 1 && value >= 1 && value <= 65535;
        ASSERT_EQ(is_ipv4_port_text(host + ":" + port), want) << host << ":" << port;
    }
}

}  // namespace menu_texts_test
}  // namespace gw::ui
