// The front end's full-screen movie player as the game window drives it: the
// movie it plays, its clock, its warm-up before the first picture and the end
// timer that runs on the front end's movie ticks; and the service that starts
// players and reads a movie's subtitle track from the disc.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/menu_state.hpp"

namespace gw::ui {

// A decoded picture of a movie, RGBA8.
struct MoviePicture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const MoviePicture&) const = default;
};

// The movie ticks a started player spends at most waiting for its first picture.
inline constexpr std::uint32_t MOVIE_WARM_UP_TICKS = 30;

struct MoviePlayer {
    std::uint32_t movie_id = 0;
    bool looping = false;  // started as a page's looping backdrop
    bool finished = false;
    std::optional<std::chrono::steady_clock::time_point> clock_start;
    std::optional<MoviePicture> picture;  // the current picture
    std::uint32_t warm_up = 0;
    bool timer_active = false;
    std::uint32_t ticks_left = 0;
    // Releases the decoder and writes its timing figures; run once by `stop`.
    std::function<void(const MoviePlayer&)> on_stop;
    // 1: shown over the game without a front end asking for it.
    std::uint8_t show_always = 0;
    // The decoder's side of `start`: brings `picture` up to the movie's
    // clock (starting its sound the first time) and says whether there is a
    // picture to show now. Players no decoder made have none.
    std::function<bool(MoviePlayer&)> on_start;

    // The picture to show now, or none; called on every frame while the
    // movie plays.
    const MoviePicture* start();

    // A player started not looping for a known duration runs its end timer
    // from that many movie ticks (clamped to the u32 range).
    static std::uint32_t duration_ticks(double seconds);

    // `n` movie ticks pass. While the clock runs without a picture yet, the
    // warm-up takes them (up to 30 ticks) and the end timer waits; else the
    // timer counts down and the movie is finished when it reaches 0.
    void advance(std::uint32_t n);
    // Stops playback; the player is used up.
    void stop() &&;
};

// Why a movie did not start.
struct MovieStartError {
    enum class Kind : std::uint8_t { NoMovieData, NotWhitelisted };
    Kind kind = Kind::NoMovieData;
    std::string cause;  // what was missing, for NoMovieData
    // "NoMovieData" or "NotWhitelisted".
    std::string_view name() const;
};

class MovieService {
public:
    virtual ~MovieService() = default;
    // A player for the movie of the disc image at `image`.
    virtual std::expected<MoviePlayer, MovieStartError> front_end_movie(const std::filesystem::path& image,
                                                                         std::uint32_t id, bool looping,
                                                                         std::int32_t volume) = 0;
    // The subtitle track that belongs to the movie; none when it has none.
    virtual std::optional<SubtitleTrack> movie_subtitle_track(const std::filesystem::path& image,
                                                              std::uint32_t id) = 0;
};

// Movies are not decoded yet: every start answers NoMovieData, so the front
// end runs its movie states on their countdown; subtitle tracks are read from
// the disc image.
class LeastMovieService final : public MovieService {
public:
    std::expected<MoviePlayer, MovieStartError> front_end_movie(const std::filesystem::path& image, std::uint32_t id,
                                                                 bool looping, std::int32_t volume) override;
    // The last movie's answer is kept: the movie state asks again on every
    // frame while a movie has no track, and each reading opens the image.
    std::optional<SubtitleTrack> movie_subtitle_track(const std::filesystem::path& image, std::uint32_t id) override;

private:
    struct Lookup {
        std::filesystem::path image;
        std::uint32_t id = 0;
        std::optional<SubtitleTrack> track;
    };
    std::optional<Lookup> last_;
};

}  // namespace gw::ui
