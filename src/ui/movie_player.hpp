// The front end's full-screen movie player as the game window drives it: the
// movie it plays with its own sound, its pictures paced by the sound's clock
// (or the wall clock when silent), its warm-up before the first picture, the
// end timer that runs on the front end's movie ticks and its timing figures;
// and the service that starts players and reads a movie's subtitle track.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio.hpp"
#include "ui/menu_state.hpp"
#include "ui/movie_pool.hpp"

namespace gw::ui {

// A decoded picture of a movie, RGBA8.
struct MoviePicture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const MoviePicture&) const = default;
};

// The movie ticks a started player spends at most waiting for its first picture.
inline constexpr std::uint32_t MOVIE_WARM_UP_TICKS = 30;

// The 23 movies the front end may play.
inline constexpr std::array<std::uint32_t, 23> KNOWN_MOVIES = {
    0x07100001, 0x07100005, 0x07100009, 0x0710000C, 0x07100011, 0x07100014, 0x07100018, 0x07300004,
    0x07300008, 0x0730000B, 0x0730000D, 0x07300013, 0x07300017, 0x0730001B, 0x07330048, 0x07350048,
    0x07360048, 0x07370048, 0x07380048, 0x07390048, 0x073A0048, 0x073B0048, 0x073F0048};

inline constexpr double MOVIE_PICTURES_PER_SECOND = 30.0;
// A movie's 16-bit samples play at volume x this: a full-scale movie at
// volume 100 peaks near -22 dB, under the game's mixer.
inline constexpr float MOVIE_GAIN_PER_VOLUME = 100.0f / 32767.0f;

using MovieClock = std::function<std::chrono::steady_clock::time_point()>;

// What players ask of the machine: the audio host their sound streams open on
// (none: silent), the folder of the timing log, and the monotonic clock.
struct MovieSystem {
    platform::AudioHost* host = nullptr;
    std::function<std::filesystem::path()> config_folder;
    MovieClock clock;  // none: the steady clock
};

// The state of a movie's sound callback on the audio thread.
struct MovieAudio {
    std::shared_ptr<const std::vector<std::int16_t>> samples;  // interleaved stereo
    double position = 0.0;                                     // in source frames
    std::shared_ptr<std::atomic<std::uint64_t>> published;     // the bits of `position`
    std::uint32_t channels = 2;
    std::uint64_t frames = 0;  // samples / 2
    double step = 1.0;         // source rate / device rate
    float gain = 0.0f;
    bool loop = false;
};

// Fills one device buffer of `channels`-sample frames, interpolating between
// source frames; left on even channels, right on odd ones. Never allocates,
// locks or logs.
void movie_audio_callback(MovieAudio& audio, std::span<float> out) noexcept;
// The running stream's error callback: "movie audio: <text>".
void movie_audio_error(std::string_view text) noexcept;

struct MovieStats {
    double worst_gap_ms = 0.0;
    std::uint32_t calls = 0, long_gaps = 0, converted = 0, dropped = 0, worst_lag = 0;
    bool audio_clock = false;
};

struct MoviePlayer {
    std::uint32_t movie_id = 0;
    bool looping = false;  // started as a page's looping backdrop
    bool finished = false;
    std::optional<std::chrono::steady_clock::time_point> clock_start;  // the clock origin
    std::optional<MoviePicture> picture;  // the current picture
    std::uint32_t warm_up = 0;
    bool timer_active = false;
    std::uint32_t ticks_left = 0;
    std::uint32_t ticks_total = 0;
    // 1: shown over the game without a front end asking for it.
    std::uint8_t show_always = 0;

    std::optional<FrameSource> frames;  // none when the decode pool did not start
    std::shared_ptr<const std::vector<std::int16_t>> samples;  // interleaved stereo; may be none
    double sample_rate = 48000.0;
    std::uint32_t volume = 100;
    std::uint32_t taken = 0;  // pictures taken from `frames`
    std::optional<std::chrono::steady_clock::time_point> last_call;
    MovieStats stats;
    std::shared_ptr<const MovieSystem> system;  // none: no sound, no log file, the steady clock

    MoviePlayer() = default;
    MoviePlayer(MoviePlayer&& other) noexcept = default;
    // The player replaced ends first, as if stopped.
    MoviePlayer& operator=(MoviePlayer&& other) noexcept;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;
    ~MoviePlayer() { end(); }

    // The picture to show now, or none before the first; called once per
    // drawn frame. The first picture starts the movie's sound.
    const MoviePicture* next_frame();

    // A movie of `seconds` runs its end timer for that many movie ticks, to
    // the nearest tick (halves away from zero) within the u32 range.
    static std::uint32_t duration_ticks(double seconds);

    // `n` movie ticks pass. While the clock runs without a picture yet, the
    // warm-up takes them (up to 30 ticks) and the end timer waits; else the
    // timer counts down and the movie is finished when it reaches 0.
    void advance(std::uint32_t n);
    // Stops playback and writes the timing line; the player is used up.
    void stop() &&;
    // The timing line for standard error and movie-timing.log; none for a
    // looping movie or one drawn fewer than twice. `unix_seconds` is none
    // when the system clock lies before 1970.
    std::optional<std::string> timing_line(std::optional<std::int64_t> unix_seconds) const;
    // Whether the sound stream plays (the audio clock can run).
    bool has_audio() const { return output_.stream != nullptr; }

private:
    struct Output {
        std::unique_ptr<platform::AudioStream> stream;
        std::shared_ptr<std::atomic<std::uint64_t>> position;
        std::uint64_t frames = 0;
    };
    // Moves leave the source with nothing to end.
    struct Live {
        bool on = true;
        Live() = default;
        Live(Live&& o) noexcept : on(std::exchange(o.on, false)) {}
        Live& operator=(Live&& o) noexcept {
            on = std::exchange(o.on, false);
            return *this;
        }
    };
    Output output_;
    Live live_;

    std::chrono::steady_clock::time_point now() const;
    void start_audio();
    bool take();  // one picture from the source; finished on its end
    void show();  // converts the source's current picture
    void write_timing() const;
    void end();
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

// The movies of the disc image, with their sound on the system's audio host.
class DiscMovieService final : public MovieService {
public:
    explicit DiscMovieService(MovieSystem system) : system_(std::make_shared<const MovieSystem>(std::move(system))) {}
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
    std::shared_ptr<const MovieSystem> system_;
    std::optional<Lookup> last_;
};

}  // namespace gw::ui
