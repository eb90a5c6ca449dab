/*
 * Exercises the game's command line in two stages: resolve_positional picks the disc image, level
 * and front end from the leading words, and read_game_options parses the options that follow. Both
 * work on a GameArgs, whose look-ups by word are tested on their own first. Errors are compared as
 * complete texts, so a changed message fails here. Some options report a bad value and others drop
 * it quietly, and separate tests pin which does which.
 */
#include "app/entry/command_line.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace gw::app {
namespace command_line_test {

// The process's arguments: a program path, then the given ones.
GameArgs game_args(std::vector<std::string> given) {
    // The path has to come first because GameArgs leaves it out of its positions: find returns 0
    // for the first given argument, as the comparison with a plain walk shows.
    given.insert(given.begin(), "/opt/gw/glasswingport");
    return GameArgs(given);
}

std::string usage() { return std::string(USAGE_TEXT); }

TEST(GameCommandLine, UsageTextIsItsFiveLinesByteForByte) {
    // The text is five lines joined by four newlines with none at the end. Callers that print it
    // or put it after another message must add their own line break.
    EXPECT_EQ(USAGE_TEXT.size(), 701u);
    EXPECT_EQ(usage(),
              "usage: gw-view [<iso>] <level> [--all] [--seq K] [--frame F] [--fire] [--reinforcements] [--dev "
              "[--panel]] [--scenario <name>] [--record <file>] [--replay <file>] [--no-fog] [--no-tex] [--shot "
              "out.png [--cam x y z yaw pitch] [--dev-page <name>]]\n<level> is a FILES.BIN name such as 07000005 "
              "(\".bin\" optional); without <iso> the image path comes from GW_ISO\n--dev --scenario <name>: place "
              "the player for a feature test (weapon-switch, sg5-pickup, wire-music, autoaim)\n--record <file>: "
              "record every logic tick's input to <file>. --replay <file>: replay a recording.\n--no-fog: skip the "
              "fog screen pass (isolate vertex colour/texture). --no-tex: ignore texture samples (solid white, "
              "isolate lighting/fog).");
}

TEST(GameCommandLine, PositionalArgumentsChooseImageLevelAndFrontEnd) {
    struct Row {
        std::vector<std::string> args;
        std::optional<std::string> gw_iso;
        std::string image, level_file;
        bool front_end = false;
        std::string error;  // empty: resolves
    };
    const std::string no_image = "GW_ISO is not set and no <iso> was given\n" + usage();
    // With one word, the file check decides: a known file is the image and starts the front end on
    // the default level, anything else is a level and needs GW_ISO. With two words the first is
    // the image without any check, which is why /d/missing.iso is accepted. Three words give the
    // usage text, even when GW_ISO is set.
    const Row rows[] = {
        {{}, "/d/env.iso", "/d/env.iso", "07000048.bin", true, ""},
        {{}, std::nullopt, "", "", false, no_image},
        {{"/d/disc.iso"}, std::nullopt, "/d/disc.iso", "07000048.bin", true, ""},
        {{"07000005"}, "/d/env.iso", "/d/env.iso", "07000005.bin", false, ""},
        {{"07000005"}, std::nullopt, "", "", false, no_image},
        {{"/d/disc.iso", "07000005.BIN"}, std::nullopt, "/d/disc.iso", "07000005.BIN", false, ""},
        {{"/d/missing.iso", "07000005"}, std::nullopt, "/d/missing.iso", "07000005.bin", false, ""},
        {{"/d/disc.iso", "07000005", "--dev", "x"}, std::nullopt, "/d/disc.iso", "07000005.bin", false, ""},
        // --game is no argument of the game: wherever it stands, the run is the same.
        {{"--game", "/d/disc.iso", "07000005"}, std::nullopt, "/d/disc.iso", "07000005.bin", false, ""},
        {{"/d/disc.iso", "07000005", "--game"}, std::nullopt, "/d/disc.iso", "07000005.bin", false, ""},
        {{"/d/disc.iso", "--game", "07000005"}, std::nullopt, "/d/disc.iso", "07000005.bin", false, ""},
        {{"/d/disc.iso", "07000005", "07000006"}, "/d/env.iso", "", "", false, usage()},
        {{"/d/disc.iso", "07000005", "07000006", "--game"}, std::nullopt, "", "", false, usage()},
        // An option word ends the positional run, even one the game does not know.
        {{"--Game", "/d/disc.iso"}, "/d/env.iso", "/d/env.iso", "07000048.bin", true, ""},
        {{"-x", "07000005"}, std::nullopt, "-x", "07000005.bin", false, ""},
    };
    const std::set<std::string> files = {"/d/disc.iso", "/d/env.iso"};
    for (const Row& row : rows) {
        std::string trace;
        for (const std::string& a : row.args) trace += a + " ";
        SCOPED_TRACE(trace);
        // The file check is passed in as a function, so the rows depend on this small set and not
        // on the disk of the machine that runs the test.
        const auto got = resolve_positional(game_args(row.args), row.gw_iso,
                                            [&](const std::string& p) { return files.contains(p); });
        if (!row.error.empty()) {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(error_chain_text(got.error()), row.error);
            continue;
        }
        ASSERT_TRUE(got.has_value()) << error_chain_text(got.error());
        EXPECT_EQ(got->image, row.image);
        // The level may come back without its extension, so it is compared after
        // level_archive_name has completed it: 07000005 becomes 07000005.bin, while 07000005.BIN
        // keeps its spelling.
        EXPECT_EQ(level_archive_name(got->level), row.level_file);
        EXPECT_EQ(got->front_end, row.front_end);
    }
}

TEST(GameCommandLine, LeadingPositionalsEndAtTheFirstDoubleDash) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string_view> want;
    };
    // Two dashes at the start of a word end the run, even when nothing follows them. A single dash
    // does not, so "-" and "-y" count as positionals, and words after the stop are not picked up
    // again.
    const Row rows[] = {
        {{"a", "b", "--x", "c"}, {"a", "b"}},
        {{"--x", "a"}, {}},
        {{"a", "-", "-y"}, {"a", "-", "-y"}},
        {{"a", "--"}, {"a"}},
        {{}, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(leading_positionals(r.args), r.want) << testing::PrintToString(r.args);
    const std::vector<std::string> args{"a"};
    const std::vector<std::string_view> got = leading_positionals(args);
    EXPECT_EQ(got[0].data(), args[0].data());  // a view of the argument, not a copy
    // Room for four views is set aside at the first positional, and the next check shows that a
    // list opening with an option allocates nothing. Both pin the allocation pattern, so another
    // way of growing the vector fails here although the contents stay right.
    EXPECT_EQ(got.capacity(), 4u);
    EXPECT_EQ(leading_positionals(std::vector<std::string>{"--x"}).capacity(), 0u);
}

TEST(GameCommandLine, LevelArchiveNameAppendsBinUnlessPresentInAnyCase) {
    // Only the end of the name counts, and the dot belongs to it: "x.bin.iso" and "bin" both gain
    // the suffix, while ".BIN" is already complete. An empty name is not rejected and becomes
    // ".bin".
    const std::pair<std::string, std::string> rows[] = {
        {"07000005", "07000005.bin"}, {"07000005.bin", "07000005.bin"}, {"07000005.Bin", "07000005.Bin"},
        {"x.bin.iso", "x.bin.iso.bin"}, {"", ".bin"}, {"bin", "bin.bin"}, {".BIN", ".BIN"},
    };
    for (const auto& [level, file] : rows) EXPECT_EQ(level_archive_name(level), file) << level;
}

TEST(GameCommandLine, OptionsAreWholeCaseSensitiveWordsAndTheFirstCounts) {
    // The last argument of after is a distance from the option's first occurrence. Here --record
    // stands at position 2, so a distance of 3 reaches position 5, the second "b", and a distance
    // of 5 points to position 7, past the end.
    const GameArgs args = game_args({"--dev=1", "--DEV", "--record", "a", "--record", "b", "--scenario"});
    EXPECT_FALSE(args.has("--dev"));
    EXPECT_EQ(args.value("--record"), "a");
    EXPECT_EQ(args.value("--scenario"), std::nullopt);  // last: no value
    EXPECT_EQ(args.value("--absent"), std::nullopt);
    EXPECT_EQ(args.after("--record", 3), "b");
    EXPECT_EQ(args.after("--record", 5), std::nullopt);
    // The value is the next argument whatever it is.
    EXPECT_EQ(game_args({"--replay", "--dev"}).value("--replay"), "--dev");
}

// The option look-up is an index built with the list; a plain walk of the
// list is the reference it must agree with, over repeats, options standing as
// values, near-misses of one length and words that are not options.
TEST(GameCommandLine, LookUpsAgreeWithAWalkOfTheList) {
    // Each list strains the index in its own way: repeats must give the first position, an option
    // may stand where another's value is expected, and words such as --shot, --shoT and --shou
    // differ in one character. In the fifth list "--a" is at 1 and again at 8, so its value is
    // "--b".
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"disc.iso", "07000005"},
        {"--dev", "--dev", "--all", "--dev"},
        {"x", "--record", "--replay", "--replay", "a", "--record", "b"},
        {"--", "--a", "--b", "--ab", "--ba", "-", "", "--", "--a"},
        {"--shot", "--shoT", "--shou", "--shos", "--shot", "--sho", "--shots", "disc.iso"},
    };
    const std::string queries[] = {"--dev", "--all", "--record", "--replay", "--", "--a", "--b", "--ab", "--ba",
                                   "--shot", "--shoT", "--sho", "--shots", "--shou", "--absent", "-", "", "x",
                                   "a", "b", "disc.iso", "07000005", "--game"};
    for (const std::vector<std::string>& given : lists) {
        const GameArgs made = game_args(given);
        // A copy answers from its own strings once the original is gone.
        const GameArgs args = [&] {
            // The original is destroyed when the lambda returns. An index that kept views into the
            // original's strings would dangle in the copy, so the copy must refer to strings it
            // owns.
            const GameArgs original = game_args(given);
            return GameArgs(original);
        }();
        for (const std::string& query : queries) {
            const auto walk = std::ranges::find(given, query);
            const std::optional<std::size_t> at =
                walk == given.end() ? std::nullopt : std::optional<std::size_t>(walk - given.begin());
            // A word in the last position is found but has no value, so find and value can
            // disagree about presence. For {"disc.iso", "07000005"} the word 07000005 is at 1 and
            // its value is nullopt.
            const std::optional<std::string_view> value =
                at && *at + 1 < given.size() ? std::optional<std::string_view>(given[*at + 1]) : std::nullopt;
            SCOPED_TRACE(testing::Message() << given.size() << " arguments, " << query);
            EXPECT_EQ(made.find(query), at);
            EXPECT_EQ(args.find(query), at);
            EXPECT_EQ(args.value(query), value);
        }
    }
}

TEST(GameCommandLine, MissingAndBadValuesGiveTheTableTexts) {
    struct Row {
        std::vector<std::string> args;
        std::string error;
    };
    // The wording depends on the option: --seq, --frame and --cam say only "missing value", the
    // others name what they need. 4294967296 is one more than 32 bits hold. --cam takes five
    // separate words, --shot-cam one comma list. For --armour, "nan" parses as a float and is then
    // refused by the range check, so it gets the range message and not the parse error.
    const Row rows[] = {
        {{"--difficulty"}, "--difficulty needs N"},
        {{"--difficulty", "-1"}, "invalid digit found in string"},
        {{"--difficulty", "4294967296"}, "number too large to fit in target type"},
        {{"--mp-match"}, "--mp-match needs H,B[,chars]"},
        {{"--mp-match", "2,x"}, "invalid digit found in string"},
        {{"--seq"}, "missing value"},
        {{"--seq", "abc"}, "invalid float literal"},
        {{"--frame"}, "missing value"},
        {{"--frame", "1,5"}, "invalid float literal"},
        {{"--cam", "1", "2", "3", "4"}, "missing value"},
        {{"--cam", "1", "2", "x", "4", "5"}, "invalid float literal"},
        {{"--player-at"}, "--player-at needs x,y,z"},
        {{"--player-at", "1,2"}, "--player-at needs x,y,z"},
        {{"--player-at", "1,2,z"}, "invalid float literal"},
        {{"--movie"}, "--movie needs a movie name or hashcode (e.g. 07100001)"},
        {{"--bug-replay"}, "--bug-replay needs <report.zip>"},
        {{"--shot"}, "--shot needs a file name"},
        {{"--shot-cam"}, "--shot-cam needs x,y,z,yaw,pitch"},
        {{"--shot-cam", "1,2,3,4"}, "--shot-cam needs x,y,z,yaw,pitch"},
        {{"--dev-page"}, "--dev-page needs a page name"},
        {{"--pull"}, "--pull needs ticks"},
        {{"--pull", "1,,2"}, "cannot parse integer from empty string"},
        {{"--mode"}, "--mode needs ticks"},
        {{"--draw"}, "--draw needs a weapon id"},
        {{"--armour"}, "--armour needs a value (0..=50)"},
        {{"--armour", "50.5"}, "--armour needs a value (0..=50)"},
        {{"--armour", "nan"}, "--armour needs a value (0..=50)"},
        {{"--armour", "lots"}, "invalid float literal"},
        {{"--keypad"}, "--keypad needs <n>[:<digits>]"},
        {{"--mp-look"}, "--mp-look needs slot[,dist,height,angle]"},
        {{"--mp-look", "+"}, "invalid float literal"},
        {{"--mp-look", "1,2,3,4,5"}, "--mp-look needs slot[,dist,height,angle]"},
        {{"--mp-drive"}, "--mp-drive needs a script"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front() + (row.args.size() > 1 ? " " + row.args[1] : ""));
        // The complete option set is read for each row, and one bad value makes the whole result
        // an error; no partly filled options come back.
        const auto got = read_game_options(game_args(row.args));
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(error_chain_text(got.error()), row.error);
    }
}

TEST(GameCommandLine, ValuesDefaultsAndQuietlyIgnoredOptions) {
    const auto none = read_game_options(game_args({}));
    ASSERT_TRUE(none.has_value());
    // Difficulty has a default of 1, while the optional fields stay empty. That lets later code
    // tell an option that was not given from one given with a default value.
    EXPECT_EQ(none->difficulty, 1u);
    EXPECT_FALSE(none->give || none->mp_match || none->net_host || none->net_join || none->seq || none->cam);

    const auto o = read_game_options(game_args(
        {"--dev", "--all", "--rapid-fire", "--fps", "+59.5", "--scenario", "autoaim", "--difficulty", "+3", "--seq",
         "1e30", "--frame", "2.5", "--cam", "1", "-2", "3", "0.5", "-0.25", "--set-channel", "255", "--player-at",
         "1,2,3,4", "--shot-cam", "1,2,3,4,5", "--pull", "10,+20", "--draw", "0x1f", "--armour", "50", "--goggles",
         "65535", "--settle", "7", "--keypad", "3:1234", "--mp-look", "2,1.5,2,90", "--debris-probe", "1,2,3",
         "--mp-match", "0,3,7,8", "--no-tex", "--no-fog", "--locked", "--zoom-hold"}));
    // All the options are given at once, so an option that took too many or too few words would
    // spoil a neighbour. Negative numbers after --cam are read as values although they start with
    // a dash.
    ASSERT_TRUE(o.has_value()) << error_chain_text(o.error());
    EXPECT_TRUE(o->dev && o->all && o->rapid_fire && o->no_tex && o->no_fog && o->locked && o->zoom_hold);
    EXPECT_FALSE(o->mp || o->panel || o->channels);
    EXPECT_EQ(o->fps, 59.5f);
    EXPECT_EQ(o->scenario, "autoaim");
    EXPECT_EQ(o->difficulty, 3u);
    EXPECT_EQ(o->seq, 18446744073709551615ull);  // saturates
    EXPECT_EQ(o->frame, 2.5);
    EXPECT_EQ(o->cam, (CameraValue{1, -2, 3, 0.5f, -0.25f}));
    EXPECT_EQ(o->set_channel, 255);
    // Three numbers are the minimum; the fourth and fifth are optional. Here the fourth is given
    // and the fifth stays nullopt.
    EXPECT_EQ(o->player_at, (PlayerAtValue{1, 2, 3, 4.0f, std::nullopt}));
    EXPECT_EQ(o->shot_cam, (CameraValue{1, 2, 3, 4, 5}));
    EXPECT_EQ(o->pull, (std::vector<std::uint32_t>{10, 20}));
    EXPECT_EQ(o->draw, 0x1fu);
    EXPECT_EQ(o->armour, 50.0f);
    EXPECT_EQ(o->goggles, 65535);
    EXPECT_EQ(o->settle, 7u);
    EXPECT_EQ(o->keypad, (KeypadValue{3, "1234"}));
    EXPECT_EQ(o->mp_look, (MpLookValue{2, 1.5f, 2.0f, 90.0f}));
    // The slot is a float like the rest, made a slot number toward zero and saturating.
    const std::pair<const char*, std::uint32_t> slots[] = {
        {"2,4", 2}, {"1.9", 1}, {"-3,2", 0}, {"nan", 0}, {"1e12", 4294967295u}};
    for (const auto& [text, slot] : slots) {
        const auto look = read_game_options(game_args({"--mp-look", text}));
        ASSERT_TRUE(look.has_value()) << text;
        EXPECT_EQ(look->mp_look->slot, slot) << text;
    }
    EXPECT_EQ(read_game_options(game_args({"--mp-look", "2,4"}))->mp_look, (MpLookValue{2, 4.0f, std::nullopt, std::nullopt}));
    EXPECT_EQ(o->debris_probe, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(o->mp_match, (MatchValue{1, 3, {7, 8}}));  // 0 humans become 1

    // Values of the quiet options that do not parse leave them absent.
    const auto quiet = read_game_options(game_args({"--fps", "fast", "--set-channel", "256", "--goggles", "-1",
                                                    "--settle", "x", "--draw", "0xzz", "--keypad", "a:1",
                                                    "--debris-probe", "1,2", "--seq", "-5", "--mp-match", ""}));
    ASSERT_TRUE(quiet.has_value()) << error_chain_text(quiet.error());
    // Each of these values just misses: 256 is one above the highest channel, -1 is below zero,
    // and "1,2" has two of the three numbers. The fields stay empty and the read still succeeds,
    // unlike a bad --difficulty.
    EXPECT_FALSE(quiet->fps || quiet->set_channel || quiet->goggles || quiet->settle || quiet->draw ||
                 quiet->debris_probe);
    EXPECT_EQ(quiet->keypad, (KeypadValue{std::nullopt, "1"}));  // said where the digits are pressed
    // The value is read as a float and clamped to the unsigned range, so -5 becomes 0 just as 1e30
    // became the largest 64-bit number.
    EXPECT_EQ(quiet->seq, 0u);
    EXPECT_EQ(quiet->mp_match, (MatchValue{2, 0, {}}));  // an empty list: two humans, no bots
    // The number of humans is clamped to 1 through 16: 99 gives 16 here, and 0 gave 1 above. A
    // missing second number means no bots.
    EXPECT_EQ(read_game_options(game_args({"--mp-match", "99"}))->mp_match, (MatchValue{16, 0, {}}));
}

TEST(GameCommandLine, MovieFrameIsAWholeNumberAndFloatErrorsStayQuiet) {
    // With --movie present, --frame is read as a whole number, and a missing or fractional value
    // quietly gives 0. Without --movie the same missing value is an error.
    const std::pair<std::vector<std::string>, std::uint32_t> rows[] = {
        {{"--movie", "07100001", "--frame", "+12"}, 12}, {{"--movie", "m", "--frame", "1.5"}, 0},
        {{"--movie", "m", "--frame"}, 0},                {{"--movie", "m"}, 0},
    };
    for (const auto& [args, frame] : rows) {
        const auto o = read_game_options(game_args(args));
        ASSERT_TRUE(o.has_value()) << error_chain_text(o.error());
        EXPECT_EQ(o->movie_frame, frame);
        // The ordinary frame keeps its default even when the movie frame parses, so "+12" ends up
        // in one field only.
        EXPECT_EQ(o->frame, 0.0);
    }
}

TEST(GameCommandLine, NetworkOptionsTakeTheirDefaultsAndPositions) {
    struct Row {
        std::vector<std::string> args;
        std::optional<NetHostValue> host;
        std::optional<std::string> join;
    };
    // The words after --net-host go by position: first the port, then the level in hex with or
    // without 0x. Each falls back on its own, so a failed port does not stop the level from being
    // read. In the last --net-host row the single word fails as a port and there is no second
    // word, so both defaults apply.
    const Row rows[] = {
        {{"--net-host"}, NetHostValue{27420, 0x07000023}, std::nullopt},
        {{"--net-host", "9000", "0x07000005"}, NetHostValue{9000, 0x07000005}, std::nullopt},
        // A level id right after the option is read as the port and fails; the level comes after it.
        {{"--net-host", "07000005", "07000006"}, NetHostValue{27420, 0x07000006}, std::nullopt},
        {{"--net-host", "07000005"}, NetHostValue{27420, 0x07000023}, std::nullopt},
        {{"--net-join"}, std::nullopt, "127.0.0.1:27420"},
        {{"--net-join", "10.0.0.2:9"}, std::nullopt, "10.0.0.2:9"},
    };
    for (const Row& row : rows) {
        const auto o = read_game_options(game_args(row.args));
        ASSERT_TRUE(o.has_value());
        EXPECT_EQ(o->net_host, row.host) << row.args.size();
        EXPECT_EQ(o->net_join, row.join);
    }
}

TEST(GameCommandLine, GiveTakesAnyWordAsItsListAndWeaponIdsAreDecimalOrHex) {
    const auto followed = read_game_options(game_args({"--give", "--dev"}));
    ASSERT_TRUE(followed.has_value());
    EXPECT_TRUE(followed->dev);
    // The word after --give is taken as its list without a look at what it is, and the same word
    // still counts as an option. One "--dev" therefore sets two fields, and the rejection is left
    // to parse_weapon_id.
    EXPECT_EQ(followed->give, std::vector<std::string>{"--dev"});
    EXPECT_FALSE(parse_weapon_id("--dev").has_value());

    const auto list = read_game_options(game_args({"--give", "5, 0x1f,,x,0x"}));
    // The list is cut at commas, spaces around a piece are dropped and empty pieces vanish. "x"
    // and "0x" stay, because the pieces are kept as text and not parsed here.
    EXPECT_EQ(list->give, (std::vector<std::string>{"5", "0x1f", "x", "0x"}));
    // --give with nothing after it gives an empty list, not an absent one, so the two cases stay
    // distinct: without the option the field is empty altogether.
    EXPECT_EQ(read_game_options(game_args({"--give"}))->give, std::vector<std::string>{});
    EXPECT_EQ(parse_weapon_id("5"), 5u);
    EXPECT_EQ(parse_weapon_id("0x1f"), 0x1fu);
    // The hex prefix is recognised in lower case only. "0X1f" is read as decimal and fails at the
    // X, "0x" has no digits left once the prefix is removed, and "1f" without a prefix fails at
    // the f.
    EXPECT_EQ(parse_weapon_id("0X1f").error().kind, NumberError::Kind::InvalidDigit);
    EXPECT_EQ(parse_weapon_id("0x").error().kind, NumberError::Kind::Empty);
    EXPECT_EQ(parse_weapon_id("1f").error().kind, NumberError::Kind::InvalidDigit);
}

}  // namespace command_line_test
}  // namespace gw::app
