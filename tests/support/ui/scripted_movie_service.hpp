// A movie service whose movies the test describes: a duration, the tick from
// which a picture shows, or a start error; it records every start, subtitle
// lookup and which players have stopped.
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
#include <utility>
#include <vector>

#include "platform/channel.hpp"
#include "ui/movie_player.hpp"
#include "ui/movie_pool.hpp"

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
    // The movies whose players have ended, in the order they were started.
    std::vector<std::uint32_t> stopped() {
        std::vector<std::uint32_t> ids;
        for (auto& [id, feed] : feeds_) {
            // A chunk end on a one-queue source changes nothing it shows; it
            // comes back when the player has let the queue go.
            if (feed.send(ui::FrameMessage::chunk_end())) ids.push_back(id);
        }
        return ids;
    }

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
    // Its pictures come from a queue the service holds, with no decode threads.
    ui::MoviePlayer player(std::uint32_t id, bool looping, const Movie& movie) {
        ui::MoviePlayer p;
        p.movie_id = id;
        p.looping = looping;
        if (movie.clock_started) p.clock_start = clock;
        if (movie.has_picture) p.picture = ui::MoviePicture{1, 1, {0, 0, 0, 255}};
        if (!looping) {
            p.timer_active = true;
            p.ticks_left = ui::MoviePlayer::duration_ticks(movie.seconds);
        }
        auto [feed, queue] = platform::make_channel<ui::FrameMessage>();
        std::vector<platform::Receiver<ui::FrameMessage>> queues;
        queues.push_back(std::move(queue));
        p.frames.emplace(ui::FrameSource::over_queues(std::move(queues), looping));
        feeds_.emplace_back(id, std::move(feed));
        return p;
    }

private:
    std::vector<std::pair<std::uint32_t, platform::Sender<ui::FrameMessage>>> feeds_;
};

}  // namespace gw::test
