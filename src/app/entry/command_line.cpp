/*
 * Turns the process arguments into a GameOptions value and chooses the disc image and level to
 * start with. GameArgs keeps the arguments in order and finds them by option name, and
 * read_game_options asks it for one option after another. Some options end the reading with an
 * error when their value is missing or malformed, others ignore a bad value and keep the default.
 * Checks run in the order of the code, not of the command line, so of two bad options the one read
 * first here is reported. Arguments that no lookup asks for go unnoticed.
 */
#include "app/entry/command_line.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "core/console_convert.hpp"
#include "core/short_list.hpp"
#include "core/text.hpp"

namespace gw::app {
namespace {

namespace text = option_text;

// Carries the parser's message over into the application's error type, so a bad number reads the
// same whichever option it came from.
Error number_error(const NumberError& e) { return Error(e.message()); }

// A float to an unsigned 64-bit count: negative and NaN give 0, too large saturates.
std::uint64_t saturating_count(float value) {
    // NaN fails the comparison and leaves here with the negatives.
    if (!(value > 0.0f)) return 0;
    // The bound is 2 to the 64th, which a float holds exactly; the largest 64-bit integer would
    // round up to it, and casting such a value is undefined.
    if (value >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// A comma list of unsigned 32-bit decimals, each piece as it stands.
NumberResult<std::vector<std::uint32_t>> tick_list(std::string_view value) {
    std::vector<std::uint32_t> out;
    TextPieces pieces(value, ',');
    while (const std::optional<NumberResult<std::uint32_t>> n = next_integer(pieces)) {
        // The first bad piece fails the whole list; the numbers read before it are dropped.
        if (!*n) return std::unexpected(n->error());
        out.push_back(**n);
    }
    return out;
}

// The float list of an option whose value must hold `least` to `most` numbers;
// a bad number is the parser's error, a wrong count the option's own text.
std::expected<std::vector<float>, Error> float_values(std::string_view value, std::size_t least, std::size_t most,
                                                      std::string_view needs) {
    NumberResult<std::vector<float>> list = parse_float_list(value);
    if (!list) return std::unexpected(number_error(list.error()));
    // The count is checked after parsing, so a list that is both too short and malformed reports
    // the bad number.
    if (list->size() < least || list->size() > most) return std::unexpected(Error(std::string(needs)));
    return std::move(*list);
}

// An index past the end gives none, which is how trailing numbers of a list stay optional.
std::optional<float> nth(const std::vector<float>& values, std::size_t i) {
    return i < values.size() ? std::optional(values[i]) : std::nullopt;
}

// The value of an option whose missing value is an error.
std::expected<std::optional<std::string_view>, Error> required(const GameArgs& args, std::string_view option,
                                                              std::string_view needs) {
    // There are three outcomes: an absent option is a success holding no value, a present one
    // holds its value, and one without a value is the error. Callers therefore test twice, first
    // the result and then the optional inside it.
    if (!args.has(option)) return std::optional<std::string_view>();
    const std::optional<std::string_view> value = args.value(option);
    if (!value) return std::unexpected(Error(std::string(needs)));
    return value;
}

// The views point into the strings of GameArgs; copying lets the options outlive the argument
// list.
std::optional<std::string> owned(std::optional<std::string_view> value) {
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

}  // namespace

GameArgs::GameArgs(std::span<const std::string> process_args) {
    // Index 0 is the program's name. "--game" is dropped wherever it stands, so the positions used
    // by after() and leading_positionals count as if it had not been given.
    for (std::size_t i = 1; i < process_args.size(); ++i)
        if (process_args[i] != "--game") args_.push_back(process_args[i]);
}

std::optional<std::size_t> GameArgs::find(std::string_view option) const {
    // The whole argument must match, so "--fps=60" does not count as "--fps". When an option is
    // repeated, the first one wins.
    const auto it = std::ranges::find(args_, option);
    if (it == args_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - args_.begin());
}

std::optional<std::string_view> GameArgs::after(std::string_view option, std::size_t distance) const {
    const std::optional<std::size_t> at = find(option);
    // find() returns an index below the size, so the subtraction cannot wrap. With three arguments
    // and the option at index 1, distance 1 gives the last argument and distance 2 gives none. The
    // argument found is returned as it stands, even if it looks like an option.
    if (!at || args_.size() - *at <= distance) return std::nullopt;
    return args_[*at + distance];
}

std::vector<std::string_view> leading_positionals(std::span<const std::string> args) {
    std::vector<std::string_view> out;
    for (const std::string& a : args) {
        // Positionals must come before the first option, since values that follow options could
        // not be told from them. A single dash does not end the run.
        if (a.starts_with("--")) break;
        short_list_push(out, a);
    }
    return out;
}

std::expected<PositionalChoice, Error> resolve_positional(const GameArgs& args, std::optional<std::string> gw_iso,
                                                          const std::function<bool(const std::string&)>& is_file) {
    const std::vector<std::string_view> given = leading_positionals(args.list());
    if (given.size() > 2) return std::unexpected(Error(std::string(USAGE_TEXT)));
    if (given.size() == 2) return PositionalChoice{std::string(given[0]), std::string(given[1]), false};
    // A lone argument can mean either thing: an existing file is the image and gets the default
    // level, anything else is a level for the image in gw_iso. The file test comes first, so a
    // given image wins over gw_iso. The last field is true where the level is the default.
    if (given.size() == 1 && is_file(std::string(given[0])))
        return PositionalChoice{std::string(given[0]), std::string(text::DEFAULT_LEVEL), true};
    if (!gw_iso) return std::unexpected(Error(std::string(NO_IMAGE_TEXT) + std::string(USAGE_TEXT)));
    if (given.size() == 1) return PositionalChoice{std::move(*gw_iso), std::string(given[0]), false};
    return PositionalChoice{std::move(*gw_iso), std::string(text::DEFAULT_LEVEL), true};
}

std::string level_archive_name(std::string_view level) {
    // Lower case serves the test alone: "A.BIN" comes back unchanged, while "a" becomes "a.bin".
    if (ascii_lowercase(level).ends_with(".bin")) return std::string(level);
    return std::string(level) + ".bin";
}

NumberResult<std::uint64_t> parse_weapon_id(std::string_view text) {
    // Only a lower-case prefix selects hexadecimal: "0x1F" gives 31, while "1F" goes to the
    // decimal parser.
    if (text.starts_with("0x")) return parse_u64_radix(text.substr(2), 16);
    return parse_u64_radix(text, 10);
}

std::expected<GameOptions, Error> read_game_options(const GameArgs& args) {
    GameOptions o;
    o.dev = args.has("--dev");
    o.all = args.has("--all");
    o.rapid_fire = args.has("--rapid-fire");
    // A value that does not parse is passed over and the default rate stays.
    if (const auto v = args.value("--fps"))
        if (const NumberResult<float> fps = parse_f32(*v)) o.fps = *fps;
    o.scenario = owned(args.value("--scenario"));
    o.record = owned(args.value("--record"));
    o.replay = owned(args.value("--replay"));
    if (args.has("--give")) {
        // The list is created even when no value follows, so an option given with nothing differs
        // from one not given.
        o.give.emplace();
        TextPieces pieces(args.value("--give").value_or(""), ',');
        while (const std::optional<std::string_view> item = next_text_piece(pieces)) o.give->emplace_back(*item);
    }

    const auto mp_match = required(args, "--mp-match", text::MP_MATCH_NEEDS);
    if (!mp_match) return std::unexpected(mp_match.error());
    if (*mp_match) {
        MatchValue match;
        // An empty value skips the parsing and keeps the defaults of MatchValue.
        if (!(*mp_match)->empty()) {
            const NumberResult<std::vector<std::uint32_t>> numbers = tick_list(**mp_match);
            if (!numbers) return std::unexpected(number_error(numbers.error()));
            // "0,2,7,9" gives 1 human, as the count is raised to at least one, then 2 bots and the
            // characters 7 and 9. The bot count is not clamped here.
            match.humans = std::clamp((*numbers)[0], std::uint32_t{1}, text::MAX_MATCH_HUMANS);
            match.bots = numbers->size() > 1 ? (*numbers)[1] : 0;
            if (numbers->size() > 2) match.characters.assign(numbers->begin() + 2, numbers->end());
        }
        o.mp_match = std::move(match);
    }
    o.mp = args.has("--mp");

    const auto difficulty = required(args, "--difficulty", text::DIFFICULTY_NEEDS);
    if (!difficulty) return std::unexpected(difficulty.error());
    if (*difficulty) {
        const NumberResult<std::uint32_t> n = parse_u32(**difficulty);
        if (!n) return std::unexpected(number_error(n.error()));
        o.difficulty = *n;
    }

    if (args.has("--cam")) {
        float values[5];
        for (std::size_t i = 0; i < 5; ++i) {
            // The five numbers are separate arguments here, unlike the comma list of --shot-cam,
            // and stopping at the first gap keeps a half-filled camera out of the options.
            const std::optional<std::string_view> v = args.after("--cam", i + 1);
            if (!v) return std::unexpected(Error(std::string(text::MISSING_VALUE)));
            const NumberResult<float> f = parse_f32(*v);
            if (!f) return std::unexpected(number_error(f.error()));
            values[i] = *f;
        }
        o.cam = CameraValue{values[0], values[1], values[2], values[3], values[4]};
    }

    if (args.has("--seq")) {
        const std::optional<std::string_view> v = args.value("--seq");
        if (!v) return std::unexpected(Error(std::string(text::MISSING_VALUE)));
        const NumberResult<float> f = parse_f32(*v);
        if (!f) return std::unexpected(number_error(f.error()));
        // The value is read as a float and cut to a whole count: "2.7" gives 2 and "-1" gives 0.
        // Above 16777216 a float can no longer hold each whole number.
        o.seq = saturating_count(*f);
    }

    // The presence of --movie decides how --frame is read. With it, a missing or bad frame is no
    // error; without it, the frame is a float and both cases end the reading.
    if (args.has("--movie")) {
        // A movie's frame is a whole frame number; a bad one starts at frame 0.
        if (const auto v = args.value("--frame")) o.movie_frame = parse_u32(*v).value_or(0);
    } else if (args.has("--frame")) {
        const std::optional<std::string_view> v = args.value("--frame");
        if (!v) return std::unexpected(Error(std::string(text::MISSING_VALUE)));
        const NumberResult<float> f = parse_f32(*v);
        if (!f) return std::unexpected(number_error(f.error()));
        o.frame = static_cast<double>(*f);
    }

    o.no_tex = args.has("--no-tex");
    o.no_fog = args.has("--no-fog");
    o.reinforcements = args.has("--reinforcements");
    o.fire = args.has("--fire");
    o.hold_npcs = args.has("--hold-npcs");
    if (const auto v = args.value("--set-channel"))
        if (const NumberResult<std::uint8_t> channel = parse_u8_str(*v)) o.set_channel = *channel;
    o.panel = args.has("--panel");
    o.arena = args.has("--arena");
    o.locked = args.has("--locked");
    o.no_intro = args.has("--no-intro");

    const auto player_at = required(args, "--player-at", text::PLAYER_AT_NEEDS);
    if (!player_at) return std::unexpected(player_at.error());
    if (*player_at) {
        const auto values = float_values(**player_at, 3, 5, text::PLAYER_AT_NEEDS);
        if (!values) return std::unexpected(values.error());
        // "1,2,3,0.5" fills the fourth field and leaves the fifth empty, so a number left out
        // stays distinct from a zero.
        o.player_at = PlayerAtValue{(*values)[0], (*values)[1], (*values)[2], nth(*values, 3), nth(*values, 4)};
    }

    if (args.has("--net-host")) {
        // The port comes first: a level id right after the option is read as
        // the port, fails and leaves the default port.
        NetHostValue host;
        if (const auto v = args.after("--net-host", 1))
            if (const NumberResult<std::uint16_t> port = parse_u16(*v)) host.port = *port;
        // The level is taken by position, the second argument after the option, whether or not the
        // first one parsed as a port.
        if (const auto v = args.after("--net-host", 2))
            if (const NumberResult<std::uint32_t> level = parse_level_id(*v)) host.level_id = *level;
        o.net_host = host;
    }
    if (args.has("--net-join")) o.net_join = std::string(args.value("--net-join").value_or(default_join_address()));

    // These options differ only in name, error text and target, so one loop serves them. Each
    // pointer leads into `o`, and an absent option stores none.
    for (const auto& [option, needs, field] :
         {std::tuple{"--movie", text::MOVIE_NEEDS, &o.movie}, std::tuple{"--bug-replay", text::BUG_REPLAY_NEEDS, &o.bug_replay},
          std::tuple{"--shot", text::SHOT_NEEDS, &o.shot}, std::tuple{"--dev-page", text::DEV_PAGE_NEEDS, &o.dev_page},
          std::tuple{"--mp-drive", text::MP_DRIVE_NEEDS, &o.mp_drive}}) {
        const auto v = required(args, option, needs);
        if (!v) return std::unexpected(v.error());
        *field = owned(*v);
    }

    const auto shot_cam = required(args, "--shot-cam", text::SHOT_CAM_NEEDS);
    if (!shot_cam) return std::unexpected(shot_cam.error());
    if (*shot_cam) {
        const auto values = float_values(**shot_cam, 5, 5, text::SHOT_CAM_NEEDS);
        if (!values) return std::unexpected(values.error());
        o.shot_cam = CameraValue{(*values)[0], (*values)[1], (*values)[2], (*values)[3], (*values)[4]};
    }

    // Here the target is written only when the option has a value, and one malformed number ends
    // the whole reading.
    for (const auto& [option, needs, field] :
         {std::tuple{"--pull", text::PULL_NEEDS, &o.pull}, std::tuple{"--mode", text::MODE_NEEDS, &o.mode}}) {
        const auto v = required(args, option, needs);
        if (!v) return std::unexpected(v.error());
        if (*v) {
            NumberResult<std::vector<std::uint32_t>> ticks = tick_list(**v);
            if (!ticks) return std::unexpected(number_error(ticks.error()));
            *field = std::move(*ticks);
        }
    }

    // Only a missing value is an error; an id that does not parse leaves the field as it was.
    const auto draw = required(args, "--draw", text::DRAW_NEEDS);
    if (!draw) return std::unexpected(draw.error());
    if (*draw)
        if (const NumberResult<std::uint64_t> id = parse_weapon_id(**draw)) o.draw = *id;

    const auto armour = required(args, "--armour", text::ARMOUR_NEEDS);
    if (!armour) return std::unexpected(armour.error());
    if (*armour) {
        const NumberResult<float> f = parse_f32(**armour);
        if (!f) return std::unexpected(number_error(f.error()));
        // Written as a negated range test so that NaN is refused too; 0 and the maximum themselves
        // are allowed.
        if (!(*f >= 0.0f && *f <= text::MAX_ARMOUR)) return std::unexpected(Error(std::string(text::ARMOUR_NEEDS)));
        o.armour = *f;
    }

    if (const auto v = args.value("--goggles"))
        if (const NumberResult<std::uint16_t> n = parse_u16(*v)) o.goggles = *n;
    if (const auto v = args.value("--settle"))
        if (const NumberResult<std::uint32_t> n = parse_u32(*v)) o.settle = *n;

    const auto keypad = required(args, "--keypad", text::KEYPAD_NEEDS);
    if (!keypad) return std::unexpected(keypad.error());
    if (*keypad) {
        // A lock number that does not parse is said where the digits are pressed.
        const std::string_view value = **keypad;
        // "12:0451" gives lock 12 and the digits "0451", kept as text so that the leading zero
        // survives. Without a colon, substr up to npos takes the whole value as the lock and the
        // digits stay empty.
        const std::size_t colon = value.find(':');
        const NumberResult<std::uint32_t> lock = parse_u32(value.substr(0, colon));
        o.keypad = KeypadValue{lock ? std::optional(*lock) : std::nullopt,
                               colon == std::string_view::npos ? "" : std::string(value.substr(colon + 1))};
    }

    const auto mp_look = required(args, "--mp-look", text::MP_LOOK_NEEDS);
    if (!mp_look) return std::unexpected(mp_look.error());
    if (*mp_look) {
        // Up to four floats; the slot is the first made a slot number
        // (toward zero, saturating, a negative one or NaN giving 0).
        TextPieces pieces(**mp_look, ',');
        std::vector<float> values;
        while (const std::optional<NumberResult<float>> f = next_float(pieces)) {
            if (!*f) return std::unexpected(number_error(f->error()));
            values.push_back(**f);
        }
        // The empty list has to be refused before values[0] is read below.
        if (values.empty() || values.size() > 4) return std::unexpected(Error(std::string(text::MP_LOOK_NEEDS)));
        o.mp_look = MpLookValue{saturate_u32(values[0]), nth(values, 1), nth(values, 2), nth(values, 3)};
    }

    // Takes effect with exactly three numbers; a bad number or another count is ignored without an
    // error.
    if (const auto v = args.value("--debris-probe"))
        if (const NumberResult<std::vector<float>> p = parse_float_list(*v); p && p->size() == 3)
            o.debris_probe = std::array{(*p)[0], (*p)[1], (*p)[2]};
    o.channels = args.has("--channels");
    o.zoom_hold = args.has("--zoom-hold");
    o.strafe_hold = args.has("--strafe-hold");
    o.skip_cutscenes = args.has("--skip-cutscenes");
    o.loading = args.has("--loading");
    return o;
}

}  // namespace gw::app
