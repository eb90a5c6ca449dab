// A movie service whose movies the test describes: a duration, the tick from
// which a picture shows, or a start error; it records every start, subtitle
// lookup and stop.
//
//   test::ScriptedMovieService movies;
//   movies.movies[0x07100001] = {.seconds = 2.0};
//   movies.errors[0x07200001] = ui::MovieStartError{ui::MovieStartError::Kind::NotWhitelisted, ""};
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/movie_player.hpp"

namespace gw::test {

class ScriptedMovieService final : public ui::MovieService {
public:
    struct Movie {
        double seconds = 1.0;
        bool clock_started = true;
        bool has_picture = true;
    };
    struct Start {
        std::uint32_t id = 0;
        bool looping = false;
        std::int32_t volume = 0;
        bool operator==(const Start&) const = default;
    };

    std::map<std::uint32_t, Movie> movies;
    std::map<std::uint32_t, ui::MovieStartError> errors;  // every other id: NoMovieData
    std::map<std::uint32_t, ui::SubtitleTrack> subtitles;
    std::chrono::steady_clock::time_point clock{std::chrono::seconds(500)};

    std::vector<Start> starts;
    std::vector<std::uint32_t> subtitle_lookups;
    std::shared_ptr<std::vector<std::uint32_t>> stopped = std::make_shared<std::vector<std::uint32_t>>();

    std::expected<ui::MoviePlayer, ui::MovieStartError> front_end_movie(const std::filesystem::path&, std::uint32_t id,
                                                                         bool looping, std::int32_t volume) override {
        starts.push_back({id, looping, volume});
        if (auto e = errors.find(id); e != errors.end()) return std::unexpected(e->second);
        auto m = movies.find(id);
        if (m == movies.end())
            return std::unexpected(ui::MovieStartError{ui::MovieStartError::Kind::NoMovieData, "not on the disc"});
        return player(id, looping, m->second);
    }
    std::optional<ui::SubtitleTrack> movie_subtitle_track(const std::filesystem::path&, std::uint32_t id) override {
        subtitle_lookups.push_back(id);
        if (auto s = subtitles.find(id); s != subtitles.end()) return s->second;
        return std::nullopt;
    }

    // A player as this service starts it, for a test that fills the slot itself.
    ui::MoviePlayer player(std::uint32_t id, bool looping, const Movie& movie) const {
        ui::MoviePlayer p;
        p.movie_id = id;
        p.looping = looping;
        if (movie.clock_started) p.clock_start = clock;
        if (movie.has_picture) p.picture = ui::MoviePicture{1, 1, {0, 0, 0, 255}};
        if (!looping) {
            p.timer_active = true;
            p.ticks_left = ui::MoviePlayer::duration_ticks(movie.seconds);
        }
        p.on_stop = [log = stopped](const ui::MoviePlayer& s) { log->push_back(s.movie_id); };
        return p;
    }
};

}  // namespace gw::test
