/*
 * Starts disc movies and shows their pictures in step with their sound. DiscMovieService decodes
 * the sound and hands back a MoviePlayer with its end timer set; each drawn frame then calls
 * next_frame, which takes pictures from the frame source and opens the sound stream at the first
 * one. The audio thread runs the callback on its own MovieAudio and shares with the player just
 * the constant samples and one atomic cell holding the play position. While that position moves,
 * it decides which picture is due; otherwise the wall clock does. A movie finishes when its
 * pictures run out or when advance has counted its timer down, and end writes the timing figures
 * once.
 */
#include "ui/movie_player.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "audio/audio_output.hpp"
#include "core/diag.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/movie/mpeg2.hpp"
#include "ui/menu_texts.hpp"
#include "ui/movie_source.hpp"

namespace gw::ui {
namespace {

using Clock = std::chrono::steady_clock;
constexpr double U32_MAX_AS_DOUBLE = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
constexpr double LONG_GAP_MS = 50.0;

// A picture count due at `seconds` of play: cut to a whole number within the u32 range.
std::uint64_t pictures_due(double seconds) {
    // The negated test also turns NaN into 0, which a plain `due <= 0.0` would let through to the
    // cast.
    const double due = seconds * MOVIE_PICTURES_PER_SECOND;
    if (!(due > 0.0)) return 0;
    return static_cast<std::uint64_t>(std::min(due, U32_MAX_AS_DOUBLE));
}

// The inverse of pictures_due: taking this span from the present gives the clock origin at which
// that many pictures would just have played.
Clock::duration pictures_time(std::uint64_t pictures) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(pictures) / MOVIE_PICTURES_PER_SECOND));
}

std::uint32_t to_u32(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// Runs on the audio thread. `samples` and `published` must be set, and `frames` must not exceed
// half the sample count, since the reads below are not bounds checked.
void movie_audio_callback(MovieAudio& audio, std::span<float> out) noexcept {
    const std::size_t channels = std::max<std::uint32_t>(audio.channels, 1);
    const std::vector<std::int16_t>& s = *audio.samples;
    // Interpolation reads frame i and frame i + 1, so the last usable position lies below frames -
    // 1. With no frames this is -1 and the buffer is filled with silence at once.
    const double last = static_cast<double>(audio.frames) - 1.0;
    const float gain = audio.gain;
    constexpr float SCALE = 1.0f / 32768.0f;
    const auto term = [gain](std::int16_t v, float w) { return static_cast<float>(v) * SCALE * gain * 0.25f * w; };
    std::size_t k = 0;
    while (k < out.size()) {
        if (audio.position >= last) {
            // A movie of one frame has no pair to interpolate, so it stays silent even when
            // looping. Without a loop the position stays at or past the end, which next_frame
            // reads as the sound being over.
            if (!audio.loop || !(last > 0.0)) {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(k), out.end(), 0.0f);
                break;
            }
            audio.position = 0.0;
        }
        // At position 10.25, i is 10 and f is 0.25: left is three quarters of s[20] plus one
        // quarter of s[22], right the same from s[21] and s[23].
        const auto i = static_cast<std::size_t>(audio.position);
        const auto f = static_cast<float>(audio.position - static_cast<double>(i));
        const float left = term(s[2 * i], 1.0f - f) + term(s[2 * i + 2], f);
        const float right = term(s[2 * i + 1], 1.0f - f) + term(s[2 * i + 3], f);
        for (std::size_t c = 0; c < channels && k < out.size(); ++c) out[k++] = c % 2 == 0 ? left : right;
        audio.position += audio.step;
    }
    // Published once per buffer, as the bits of the double, so the drawing side reads a whole
    // value without a lock. The release pairs with the acquire load in next_frame.
    audio.published->store(std::bit_cast<std::uint64_t>(audio.position), std::memory_order_release);
}

void movie_audio_error(std::string_view text) noexcept { diag_line(fmt::format("movie audio: {}", text)); }

std::uint32_t MoviePlayer::duration_ticks(double seconds) {
    const double ticks = std::round(seconds * 60.0);
    if (!(ticks > 0.0)) return 0;  // NaN and negative durations too
    if (ticks >= U32_MAX_AS_DOUBLE) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(ticks);
}

// The warm-up swallows a whole call even when it oversteps the limit: at 29, five ticks make 34
// and the timer loses none. A movie that never gets a picture therefore still ends, once the
// warm-up is used up. Before the first next_frame call there is no clock_start, and ticks go
// straight to the timer.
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

Clock::time_point MoviePlayer::now() const { return system && system->clock ? system->clock() : Clock::now(); }

bool MoviePlayer::take() {
    if (!frames) return false;
    // No picture now is not the end by itself; the source may just have none ready, so ended() is
    // asked too.
    if (!frames->next()) {
        if (frames->ended() && !looping) finished = true;
        return false;
    }
    ++taken;
    return true;
}

void MoviePlayer::show() {
    // Needs a current picture, so it is called only after take() has returned true.
    const VideoFrame& frame = *frames->current();
    ++stats.converted;
    picture = MoviePicture{static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height),
                           mpeg2_frame_to_rgba(frame)};
}

const MoviePicture* MoviePlayer::next_frame() {
    const Clock::time_point t = now();
    if (!clock_start) clock_start = t;
    if (last_call) {
        const double gap = std::chrono::duration<double, std::milli>(t - *last_call).count();
        stats.worst_gap_ms = std::max(stats.worst_gap_ms, gap);
        if (gap > LONG_GAP_MS) ++stats.long_gaps;
    }
    last_call = t;
    ++stats.calls;

    const double position =
        output_.stream ? std::bit_cast<double>(output_.position->load(std::memory_order_acquire)) : 0.0;
    // A looping movie keeps to the wall clock, because its sound position jumps back to 0 at each
    // wrap. Once the sound has run out, the wall clock takes over for the remaining pictures.
    if (output_.stream && !looping && position < static_cast<double>(output_.frames) - 1.0) {
        stats.audio_clock = true;
        // The first picture is due at time 0, hence the + 1. At position 48000 and rate 48000, 30
        // + 1 = 31 pictures are due; with 28 taken the lag is 31 - 29 = 2, and the loop takes
        // three and drops two.
        const std::uint64_t target = pictures_due(position / sample_rate) + 1;
        const std::uint64_t lag = target >= std::uint64_t{taken} + 1 ? target - (std::uint64_t{taken} + 1) : 0;
        stats.worst_lag = std::max(stats.worst_lag, to_u32(lag));
        std::uint32_t took = 0;
        while (taken < target && take()) {
            if (++took > 1) ++stats.dropped;  // only the last one is shown
        }
        if (took > 0) show();
        // Keeps the wall clock's origin in line with the pictures taken, so the switch at the end
        // of the sound neither jumps nor stalls.
        clock_start = t - pictures_time(taken);
    } else {
        std::uint64_t target = pictures_due(std::chrono::duration<double>(t - *clock_start).count()) + 1;
        // With 10 taken and 13 due, the origin moves so that picture 11 is due now. One picture
        // late is still caught up, at one picture per call.
        if (target > std::uint64_t{taken} + 2 && picture) {
            // Fallen behind: go on from here, one picture due and none skipped.
            clock_start = t - pictures_time(taken);
            target = std::uint64_t{taken} + 1;
        }
        if ((taken < target || !picture) && take()) {
            // Must come before show(), which sets `picture`. That makes this a single attempt per
            // movie: a sound that fails to start is not tried again.
            if (!picture && !output_.stream) start_audio();
            show();
        }
    }
    return picture ? &*picture : nullptr;
}

void MoviePlayer::start_audio() {
    // Each early return leaves output_.stream empty, which keeps next_frame on the wall clock.
    // Four samples are two stereo frames, the fewest that can be interpolated.
    if (audio::silent_requested() || !samples || samples->size() < 4) return;
    platform::AudioHost* host = system ? system->host : nullptr;
    if (!host || !host->default_device()) {
        diag_line("movie: no output device; running silent");
        return;
    }
    const std::optional<platform::AudioConfig> config = host->default_config();
    if (!config) {
        diag_line("movie: no output config; running silent");
        return;
    }
    // The stream is asked for float samples whatever the device's own
    // format; a host that cannot convert reports none.
    if (!config->format) {
        diag_line("movie audio: unsupported sample format; running silent");
        return;
    }
    auto cell = std::make_shared<std::atomic<std::uint64_t>>(std::bit_cast<std::uint64_t>(0.0));
    const std::uint64_t frame_count = samples->size() / 2;
    // The step converts rates: a 44100 Hz movie on a 48000 Hz device moves 0.91875 source frames
    // per device frame. The callback owns this state and its share of the samples, so the player
    // can drop its own pointer first.
    MovieAudio state{samples,
                     0.0,
                     cell,
                     std::max<std::uint32_t>(config->channels, 1),
                     frame_count,
                     sample_rate / static_cast<double>(std::max<std::uint32_t>(config->rate, 1)),
                     static_cast<float>(volume) * MOVIE_GAIN_PER_VOLUME,
                     looping};
    auto data = [audio = std::move(state)](platform::AudioBuffer buffer) mutable noexcept {
        if (auto* f = std::get_if<std::span<float>>(&buffer)) {
            movie_audio_callback(audio, *f);
        } else {
            auto& i = std::get<std::span<std::int16_t>>(buffer);
            std::fill(i.begin(), i.end(), std::int16_t{0});
        }
    };
    auto stream = host->build_stream(*config, platform::SampleType::F32, std::move(data), movie_audio_error);
    if (!stream) return;
    if (auto played = (*stream)->play(); !played) {
        // A stream that never plays would hold the pictures still: the wall clock goes on instead.
        movie_audio_error(played.error());
        return;
    }
    // Stored only after play() succeeded, so a stream held here is one whose position can be used
    // as the clock.
    output_ = Output{std::move(*stream), std::move(cell), frame_count};
}

std::optional<std::string> MoviePlayer::timing_line(std::optional<std::int64_t> unix_seconds) const {
    if (looping || stats.calls < 2) return std::nullopt;
    return fmt::format(
        "{} movie {:08X}: {} pictures, {} shown, {} dropped to keep up, worst {} behind the audio, {} redraws, "
        "worst redraw gap {:.0f} ms, {} gaps over 50 ms, clock {}{}\n",
        unix_seconds ? fmt::format("t={}", *unix_seconds) : std::string(), movie_id, taken, stats.converted,
        stats.dropped, stats.worst_lag, stats.calls, stats.worst_gap_ms, stats.long_gaps,
        stats.audio_clock ? "audio" : "wall", finished ? "" : " (stopped early)");
}

void MoviePlayer::write_timing() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const std::optional<std::int64_t> stamp =
        since.count() < 0 ? std::nullopt
                          : std::optional<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    const std::optional<std::string> line = timing_line(stamp);
    if (!line) return;
    diag_text(*line);
    if (audio::silent_requested() || !system || !system->config_folder) return;
    const std::filesystem::path path = system->config_folder() / "movie-timing.log";
    // The log is a convenience: a folder that cannot be written keeps no figures.
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        (void)std::fwrite(line->data(), 1, line->size(), f);
        (void)std::fclose(f);
    }
}

void MoviePlayer::end() {
    // Runs once per playback: a second call, or one on a player that was moved from, finds the
    // flag off and writes no second timing line.
    if (!live_.on) return;
    live_.on = false;
    write_timing();
    picture.reset();
    frames.reset();
    samples.reset();
    output_.stream.reset();
    output_.position.reset();
}

// Destroying the old player runs end(), which memberwise assignment would skip. The self check is
// needed because the source would otherwise be destroyed before it is read, and the noexcept move
// constructor ensures that the object is rebuilt.
MoviePlayer& MoviePlayer::operator=(MoviePlayer&& other) noexcept {
    if (this != &other) {
        std::destroy_at(this);
        std::construct_at(this, std::move(other));
    }
    return *this;
}

void MoviePlayer::stop() && { end(); }

std::string_view MovieStartError::name() const {
    return kind == Kind::NotWhitelisted ? std::string_view("NotWhitelisted") : std::string_view("NoMovieData");
}

std::expected<MoviePlayer, MovieStartError> DiscMovieService::front_end_movie(const std::filesystem::path& image,
                                                                               std::uint32_t id, bool looping,
                                                                               std::int32_t volume) {
    if (std::ranges::find(KNOWN_MOVIES, id) == KNOWN_MOVIES.end())
        return std::unexpected(MovieStartError{MovieStartError::Kind::NotWhitelisted, ""});
    auto iso = IsoImage::open(image);
    if (!iso) return std::unexpected(MovieStartError{MovieStartError::Kind::NoMovieData, Error::from(iso.error()).message()});
    auto file = open_movie(*iso, fmt::format("{:08X}", id));
    if (!file) return std::unexpected(MovieStartError{MovieStartError::Kind::NoMovieData, file.error().message()});

    MoviePlayer player;
    player.movie_id = id;
    player.looping = looping;
    // Clamped before the conversion, since a negative volume would become a huge unsigned one.
    player.volume = static_cast<std::uint32_t>(std::max(volume, 0));
    player.system = system_;
    double seconds = 0.0;
    // Missing sound is no failure: the length then comes from the picture count, so 300 pictures
    // give 10 seconds and 600 ticks.
    if (auto sound = movie_audio_stream(*file)) {
        seconds = pss_audio_seconds(sound->body.size(), sound->header);
        player.samples =
            std::make_shared<const std::vector<std::int16_t>>(collect_chained(decode_pss_audio(sound->body, sound->header)));
        // A zero rate keeps the default of 48000, as next_frame divides by this value.
        if (sound->header.rate != 0) player.sample_rate = sound->header.rate;
    } else {
        seconds = static_cast<double>(picture_start_offsets(file->pss.video).size()) / MOVIE_PICTURES_PER_SECOND;
    }
    player.ticks_total = MoviePlayer::duration_ticks(seconds);
    player.ticks_left = player.ticks_total;
    // Without a timer, advance never finishes the movie. A looping one runs until it is stopped,
    // and one of zero length ends with its pictures.
    player.timer_active = !looping && player.ticks_total != 0;
    // A source that fails to start still yields a player: it shows no picture, never starts its
    // sound, and finishes through its timer if it has one.
    if (auto source = FrameSource::start(*file, looping))
        player.frames.emplace(std::move(*source));
    else
        diag_line(fmt::format("movie: {:08X}: {}", id, source.error().message()));
    return player;
}

std::optional<SubtitleTrack> DiscMovieService::movie_subtitle_track(const std::filesystem::path& image,
                                                                    std::uint32_t id) {
    // One entry is kept, and a missing track counts as an answer too. Another id or image path
    // replaces it; a change to the image under the same path goes unnoticed.
    if (!last_ || last_->id != id || last_->image != image) last_ = Lookup{image, id, load_movie_subtitles(image, id)};
    return last_->track;
}

}  // namespace gw::ui
