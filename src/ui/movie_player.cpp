#include "ui/movie_player.hpp"

#include <cmath>
#include <limits>

#include "ui/menu_texts.hpp"

namespace gw::ui {

std::uint32_t MoviePlayer::duration_ticks(double seconds) {
    const double ticks = std::floor(seconds * 60.0);
    if (!(ticks > 0.0)) return 0;  // NaN and negative durations too
    if (ticks >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(ticks);
}

void MoviePlayer::advance(std::uint32_t n) {
    if (clock_start && !picture && warm_up < MOVIE_WARM_UP_TICKS) {
        const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - warm_up;
        warm_up += n < room ? n : room;
        return;
    }
    if (!timer_active || n == 0) return;
    if (n >= ticks_left) {
        ticks_left = 0;
        timer_active = false;
        finished = true;
    } else {
        ticks_left -= n;
    }
}

const MoviePicture* MoviePlayer::start() {
    if (!on_start || !on_start(*this) || !picture) return nullptr;
    return &*picture;
}

void MoviePlayer::stop() && {
    if (on_stop) {
        auto hook = std::move(on_stop);
        on_stop = nullptr;
        hook(*this);
    }
}

std::string_view MovieStartError::name() const {
    return kind == Kind::NotWhitelisted ? std::string_view("NotWhitelisted") : std::string_view("NoMovieData");
}

std::expected<MoviePlayer, MovieStartError> LeastMovieService::front_end_movie(const std::filesystem::path& /*image*/,
                                                                                std::uint32_t /*id*/,
                                                                                bool /*looping*/,
                                                                                std::int32_t /*volume*/) {
    return std::unexpected(MovieStartError{MovieStartError::Kind::NoMovieData, "movies are not built yet"});
}

std::optional<SubtitleTrack> LeastMovieService::movie_subtitle_track(const std::filesystem::path& image,
                                                                     std::uint32_t id) {
    if (!last_ || last_->id != id || last_->image != image) last_ = Lookup{image, id, load_movie_subtitles(image, id)};
    return last_->track;
}

}  // namespace gw::ui
