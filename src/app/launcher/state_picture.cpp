/*
 * Turns command-line arguments into one launcher page, drawn off screen and saved as a PNG.
 * write_state_picture reads the options, builds a page state for the chosen name, paints a
 * backdrop canvas, draws the page over it and encodes the result. Fonts, state name, disc and
 * picture size are checked in that order before a canvas is created, so those failures leave no
 * file behind. No state is kept between calls.
 */
#include "app/launcher/state_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "app/entry/config_dir.hpp"
#include "app/launcher/canvas.hpp"
#include "app/launcher/disc_check.hpp"
#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/page.hpp"
#include "app/launcher/text.hpp"
#include "core/diag.hpp"
#include "core/number_text.hpp"
#include "core/png.hpp"
#include "platform/file.hpp"

namespace gw::app {
namespace {

// The error text in state_option spells the same names out by hand, so a new state needs an entry
// here, a larger count and a longer message there.
constexpr std::array<std::pair<std::string_view, PictureState>, 8> STATES{{
    {"first", PictureState::First},
    {"drop", PictureState::Drop},
    {"error", PictureState::Error},
    {"ready", PictureState::Ready},
    {"hover", PictureState::Hover},
    {"starting", PictureState::Starting},
    {"updating", PictureState::Updating},
    {"crash", PictureState::Crash},
}};

// A side beyond this, or a picture of more pixels than this, is refused: its
// canvases would not fit in memory.
constexpr std::uint32_t MAX_PICTURE_SIDE = 16384;
// This is 67108864 pixels and is reached before the side limit: scale 11 gives 10560 x 6160 =
// 65049600 and passes, scale 12 gives 11520 x 6720 = 77414400 and is refused.
constexpr std::uint64_t MAX_PICTURE_PIXELS = std::uint64_t{1} << 26;

// An absent option and a value that parse_f32 rejects both give the fallback, so a mistyped number
// draws a default picture and reports no error.
float number_option(std::span<const std::string> args, std::string_view option, float fallback) {
    const std::optional<std::string> text = option_value(args, option);
    if (!text) return fallback;
    return parse_f32(*text).value_or(fallback);
}

// The state's disc, message and flags on a fresh page state.
std::expected<LauncherState, Error> picture_state(PictureState kind, const std::optional<std::string>& disc_path) {
    LauncherState state;
    switch (kind) {
        case PictureState::First: return state;
        case PictureState::Drop: state.drop = true; return state;
        case PictureState::Error: {
            // The message comes from a real check, made on the name "missing.iso" when no disc is
            // known. If the check succeeds, a fixed sentence takes its place, so this state has a
            // message either way.
            const std::expected<CheckedDisc, std::string> checked = check_disc(disc_path.value_or("missing.iso"));
            state.message =
                checked ? std::string("That disc image is \"SOMETHING_ELSE\", not X-9: Glasswing.") : checked.error();
            return state;
        }
        default: break;
    }
    // First, Drop and Error have returned by now. The remaining states show the disc card, whose
    // detail line requires a disc in the state.
    if (!disc_path)
        return std::unexpected(Error(fmt::format("--state {} needs --iso <path> (or a remembered disc)",
                                                 kind == PictureState::Crash ? "crash" : "ready")));
    std::expected<CheckedDisc, std::string> checked = check_disc(*disc_path);
    if (!checked) return std::unexpected(Error(fmt::format("{}: {}", *disc_path, checked.error())));
    state.disc = std::move(*checked);
    if (kind == PictureState::Hover) state.hover = LauncherButton::Play;
    if (kind == PictureState::Starting) state.starting = true;
    if (kind == PictureState::Updating) {
        state.updating = true;
        state.status = "Downloading update v0.1.8\u2026";
    }
    if (kind == PictureState::Crash) {
        state.message = std::string(CRASHED_LAST_TIME);
        // The report name is fixed, so the picture does not depend on which crash reports this
        // machine holds.
        state.crash = PendingCrashReport{"GlasswingPort-report-x.zip", ""};
    }
    return state;
}

}  // namespace

std::expected<PictureState, Error> state_option(std::string_view name) {
    for (const auto& [text, kind] : STATES)
        if (text == name) return kind;
    return std::unexpected(
        Error(fmt::format("unknown --state {} (first|ready|error|drop|starting|hover|updating|crash)", name)));
}

std::optional<std::string> option_value(std::span<const std::string> args, std::string_view option) {
    const auto at = std::ranges::find(args, option);
    // The following argument is taken whatever it looks like: in "--state --dev-on" the value of
    // --state is "--dev-on".
    if (at == args.end() || at + 1 == args.end()) return std::nullopt;
    return *(at + 1);
}

std::uint32_t picture_side(float logical, float scale) {
    const double side = std::round(static_cast<double>(logical) * static_cast<double>(scale));
    // Written as a negation so that not-a-number, which fails every comparison, is caught together
    // with zero and negatives. Both bounds must come before the cast, because converting an
    // out-of-range double to an integer is undefined.
    if (!(side > 0)) return 0;
    if (side >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(side);
}

std::expected<void, Error> write_state_picture(std::span<const std::string> args, const std::filesystem::path& path,
                                               std::span<const std::filesystem::path> font_roots) {
    const std::optional<FontSet> fonts = find_system_fonts(font_roots);
    if (!fonts) return std::unexpected(Error(fmt::format("no usable system font ({})", FONT_FAMILY)));
    const float scale = number_option(args, "--scale", 1.0f);
    const std::string name = option_value(args, "--state").value_or("ready");
    const float t = number_option(args, "--t", 1.0f);
    const bool dev = std::ranges::find(args, std::string_view("--dev-on")) != args.end();
    // An explicit --iso wins; the remembered disc is looked up only without one.
    std::optional<std::string> disc_path = option_value(args, "--iso");
    if (!disc_path)
        if (const std::optional<std::filesystem::path> folder = config_dir())
            disc_path = load_launcher_settings(*folder / "launcher.toml").iso;

    const std::expected<PictureState, Error> kind = state_option(name);
    if (!kind) return std::unexpected(kind.error());
    std::expected<LauncherState, Error> state = picture_state(*kind, disc_path);
    if (!state) return std::unexpected(state.error());
    // Set after picture_state, which starts from a fresh state, so both options apply to every
    // kind of picture.
    state->t = t;
    state->dev = dev;

    const std::uint32_t width = picture_side(PAGE_WIDTH, scale), height = picture_side(PAGE_HEIGHT, scale);
    // The side tests run first, so a side saturated by a huge scale is refused before the product
    // matters.
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE || std::uint64_t{width} * height > MAX_PICTURE_PIXELS)
        return std::unexpected(Error(fmt::format("a picture of {}x{} is too large", width, height)));
    Canvas backdrop = Canvas::create(width, height);
    backdrop.paint_backdrop(scale);
    Canvas page = Canvas::create(width, height);
    draw_launcher_page(page, backdrop, *fonts, *state, scale);
    std::vector<std::uint8_t> rgba;
    page.to_rgba8(rgba);
    const std::vector<std::uint8_t> png = write_png(width, height, rgba);
    if (const std::expected<void, IoError> written = platform::write_whole_file(path, png); !written)
        return std::unexpected(Error(fmt::format("write {}", path.string())).with_cause(written.error().text));
    // Printed only once the write has succeeded. The state is the name as given, or "ready" by
    // default.
    diag_line(fmt::format("wrote {} ({}x{}, state {})", path.string(), width, height, name));
    return {};
}

}  // namespace gw::app
