/*
 * Steps the front end's movie, choosing by the flow's top state between playing the movie of state
 * 6 and decoding a briefing ahead of it. Both paths fill the same player and subtitle slot, so
 * what the briefing prepared is found ready when state 6 begins. `movie_hold` records whether a
 * movie is in play, and the subtitle length stands in for one that cannot start.
 */
#include "app/frame/front_end_movie_state.hpp"

#include <cstdio>
#include <string_view>
#include <utility>

#include <fmt/core.h>

namespace gw::app {
namespace {

void print_err(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The player must hold a movie, since it is dereferenced unchecked; both callers test that first.
void stop_backdrop(std::optional<ui::MoviePlayer>& player, std::string_view why) {
    ui::MoviePlayer stopped = std::move(*player);
    player.reset();
    const std::uint32_t id = stopped.movie_id;
    std::move(stopped).stop();
    print_err(fmt::format("movie: stopped {:08x} ({})\n", id, why));
}

void load_subtitles(ui::MenuState& menu, ui::MovieService& movies, const std::filesystem::path& image,
                    std::uint32_t id, bool report) {
    if (menu.flow.subtitles) return;
    menu.flow.subtitles = movies.movie_subtitle_track(image, id);
    if (menu.flow.subtitles && report)
        print_err(fmt::format("movie: subtitle track {:08x} → {} entries, length {}\n", id, menu.flow.subtitles->cues.size(),
                              menu.flow.subtitles->length));
}

void report_not_started(std::uint32_t id, const ui::MovieStartError& error) {
    print_err(fmt::format("movie: {:08x} not started: {} — the headless countdown stands in\n", id, error.name()));
}

bool step_movie(ui::MenuState& menu, std::optional<ui::MoviePlayer>& player, ui::MovieService& movies,
                const std::filesystem::path& image) {
    // A looping player is a page backdrop. A movie decoded ahead does not loop, so it survives
    // this test and plays on.
    if (player && player->looping) stop_backdrop(player, "state 6 replaces the backdrop");
    if (!player) {
        if (menu.flow.movie_level == 0) {
            menu.flow.movie_hold = 0;
            return true;
        }
        load_subtitles(menu, movies, image, menu.flow.movie_level, true);
        // A start that failed is not tried again; the time set at the failure counts instead.
        if (menu.movie_tried) {
            menu.flow.movie_hold = 0;
            return true;
        }
        std::expected<ui::MoviePlayer, ui::MovieStartError> started =
            movies.front_end_movie(image, menu.flow.movie_level, false, menu_var_clamped(menu));
        if (!started) {
            report_not_started(menu.flow.movie_level, started.error());
            menu.flow.movie_hold = 0;
            if (menu.flow.subtitles) menu.flow.movie_left = menu.flow.subtitles->length;
            menu.movie_tried = true;
            return true;
        }
        print_err(fmt::format("movie: playing {:08x} (state 6)\n", menu.flow.movie_level));
        menu.flow.movie_hold = 1;
        player = std::move(*started);
        return true;
    }
    // `movie_age` is a running total, so only its growth is played: an age of 50 with 48 seen
    // advances by 2.
    player->advance(menu.flow.movie_age - menu.movie_ticks_seen);
    menu.movie_ticks_seen = menu.flow.movie_age;
    menu.flow.movie_hold = player->finished ? 0 : 1;
    return true;
}

bool step_briefing(ui::MenuState& menu, std::optional<ui::MoviePlayer>& player, ui::MovieService& movies,
                   const std::filesystem::path& image) {
    // This is the one exit that returns false and so leaves the player to the page backdrops.
    if (!menu.briefing_ahead) return false;
    if (player && player->looping) stop_backdrop(player, "a briefing is pending");
    // From here on the frame counts as handled even if nothing is decoded, so no backdrop starts
    // while a briefing is pending.
    if (player) return true;
    // Only a movie's briefing is decoded ahead.
    if (!movie_level(menu.briefing_id)) return true;
    load_subtitles(menu, movies, image, menu.briefing_id, false);
    std::expected<ui::MoviePlayer, ui::MovieStartError> started =
        movies.front_end_movie(image, menu.briefing_id, false, menu_var_clamped(menu));
    if (!started) {
        report_not_started(menu.briefing_id, started.error());
        return true;
    }
    player = std::move(*started);
    menu.flow.movie_hold = 1;
    print_err(fmt::format("movie: decoding {:08x} ahead of state 6\n", menu.briefing_id));
    return true;
}

}  // namespace

// 0x07100012 shifted right by 20 is 0x071, so its group is 0x71 and it names a movie. The mask
// drops the top four bits, which therefore do not matter.
bool movie_level(std::uint32_t id) {
    const std::uint32_t group = (id >> 20) & 0xFF;
    return group == 0x71 || group == 0x73;
}

bool step_movie_state(ui::MenuState& menu, std::optional<ui::MoviePlayer>& player, ui::MovieService& movies,
                      const std::filesystem::path& image) {
    if (menu.flow.top() == ui::MOVIE_STATE) return step_movie(menu, player, movies, image);
    return step_briefing(menu, player, movies, image);
}

std::int32_t menu_var_clamped(const ui::MenuState& menu) {
    const std::optional<std::int32_t> volume = menu.options.get(ui::EFFECTS_VOLUME_OPTION);
    if (!volume) return 100;
    return *volume > 0 ? *volume : 0;
}

}  // namespace gw::app
