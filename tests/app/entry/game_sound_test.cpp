// The real program plays the demo level on a virtual display with SDL's disk
// driver as its sound device: the level's ambient tone at the player's start
// must be in the file, as loud as the listener's distance and facing make
// it; with GW_SILENT the game runs without a device and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_system.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/platform/xvfb.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace game_sound_test {

// What the disk driver is opened with: SDL's default device takes the
// game's ask of 48000 stereo float frames a second.
constexpr double RATE = 48000;

struct Listener {
    std::array<double, 3> position, left, forward;
};

// The last "[snd] … listener [x, y, z] norm [..] dir [..]" line of the request log.
std::optional<Listener> last_listener(const std::string& err) {
    const std::size_t at = err.rfind(" listener [");
    if (at == std::string::npos) return std::nullopt;
    std::string line = err.substr(at, err.find('\n', at) - at);
    for (char& c : line)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    std::istringstream in(line);
    std::string word;
    Listener l;
    in >> word >> l.position[0] >> l.position[1] >> l.position[2] >> word >> l.left[0] >> l.left[1] >> l.left[2] >>
        word >> l.forward[0] >> l.forward[1] >> l.forward[2];
    if (!in) return std::nullopt;
    return l;
}

std::int32_t trunc_mm(double metres) { return static_cast<std::int32_t>(static_cast<float>(metres) * 1000.0f); }

// The left, right and rear gains of a volume-100 voice of a mode-2 sound with
// near 0 and far `far` at `source`, for this listener, every level at its
// start value but restricted mode, which halves the volume: the manager's
// integer steps, written out once more here.
std::array<double, 3> place_gains(const Listener& l, const std::array<float, 3>& source, std::int32_t far,
                                  bool restricted) {
    const std::int32_t v = restricted ? 50 : 100;
    const std::int32_t loudness = v * v / 100;
    std::array<std::int32_t, 3> d{}, left{}, forward{};
    std::int64_t q = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = (trunc_mm(source[i]) - trunc_mm(l.position[i])) / 100;
        left[i] = trunc_mm(l.left[i]);
        forward[i] = trunc_mm(l.forward[i]);
        q += std::int64_t{d[i]} * d[i];
    }
    const std::int32_t n = audio::isqrt(static_cast<std::int32_t>(q));
    const std::int32_t span = std::max(far * 10, 10);
    const std::int32_t att = std::min(std::max(1000 - std::max(n, 0) * 1000 / span, 0) / 10, 100);
    if (n != 0)
        for (std::int32_t& c : d) c = c * 1000 / n;
    const auto a = static_cast<std::int32_t>((static_cast<std::uint32_t>(att * att) * 5243u) >> 19);
    std::int64_t side = 0, fwd = 0;
    for (int i = 0; i < 3; ++i) {
        side += std::int64_t{left[i]} * d[i];
        fwd += std::int64_t{forward[i]} * d[i];
    }
    const auto rear0 = static_cast<std::int32_t>((-fwd / 1000 + 1000) * a / 2000);
    const auto ear = [&](std::int64_t s) {
        return static_cast<std::int32_t>((s / 1000 + 1000) * a / 2000 * (100 - rear0) / 100);
    };
    std::array<std::int32_t, 3> g{ear(side), ear(-side), rear0 * 75 / 100};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(std::clamp(g[i], 0, 100) * loudness / 100 * 16383 / 100, 0, 16383) / 16383.0;
    return out;
}

// The Goertzel power of `x` at `hz`.
double power_at(const std::vector<float>& x, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / RATE;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// About four seconds of the demo level on `display`, the sound going to `file`.
test::GameRun play_demo_level(const std::string& display, const test::TempDir& dir, const std::filesystem::path& file,
                              bool silent) {
    const std::string iso = test::write_demo_disc(dir).string();
    std::string env = "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN +
                      " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + test::quoted(file) +
                      " GW_MPFX_LOG=1 GW_SOUND_LOG=1";
    if (silent) env += " GW_SILENT=1";
    // Ended as a desktop ends it: SDL turns the signal into its quit event.
    env += " timeout --preserve-status -s TERM -k 5 4";
    return test::run_game(test::GAME_PROGRAM, dir, {iso, "07000001"}, env);
}

TEST(GameSound, TheDemoLevelsToneIsHeardAtThePlayersStart) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "out.raw";
    const test::GameRun run = play_demo_level(*display, dir, file, false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("GPU error:"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("running silent"), std::string::npos) << run.err;
    // The request log's start of the map sound, and the manager's own start line of its voices.
    EXPECT_TRUE(test::holds(run.err, "[snd] f1 start 0x60 handle 1 at Some([8.0, 1.0, 0.0]) dist Some(")) << run.err;
    EXPECT_TRUE(test::holds(run.err, "[snd] f1 start 0x60 handle 1 voice 0 rear Some(1) len 336 ")) << run.err;

    // Stereo float frames; the last half second of sound, past the silence
    // the closing device may leave after it.
    const std::vector<std::uint8_t> bytes = test::read_bytes(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    std::size_t frames = samples.size() / 2;
    while (frames > 0 && std::abs(samples[2 * frames - 2]) < 1e-4f && std::abs(samples[2 * frames - 1]) < 1e-4f)
        --frames;
    const auto half = static_cast<std::size_t>(RATE / 2);
    ASSERT_GE(frames, half) << "the file holds " << frames << " frames of sound";
    std::vector<float> left, right;
    for (std::size_t f = frames - half; f < frames; ++f) {
        left.push_back(samples[2 * f]);
        right.push_back(samples[2 * f + 1]);
    }
    const double tone = power_at(left, test::demo::TONE_HZ);
    EXPECT_GT(tone, 100.0 * power_at(left, 700.0));
    EXPECT_GT(tone, 100.0 * power_at(left, 1300.0));

    // The level of the wave's flat runs (the median of the magnitudes): the
    // samples through the interpolation's weights (32640/32768 on a flat run),
    // the voice's gains and the mix's quarter. The rear partner starts 0.5 ms
    // late, half the tone's period, so it takes its gain off the left and
    // adds it on the right. The rooms' zones put the manager in restricted mode.
    const std::optional<Listener> listener = last_listener(run.err);
    ASSERT_TRUE(listener) << run.err;
    const auto [gl, gr, rear] =
        place_gains(*listener, test::demo::TONE_AT, static_cast<std::int32_t>(test::demo::TONE_FAR), true);
    const double level = test::demo::TONE_AMPLITUDE * 32640.0 / 32768.0 / 32768.0 * 0.25;
    const auto flat = [](std::vector<float> x) {
        for (float& v : x) v = std::abs(v);
        std::ranges::nth_element(x, x.begin() + static_cast<std::ptrdiff_t>(x.size() / 2));
        return static_cast<double>(x[x.size() / 2]);
    };
    EXPECT_NEAR(flat(left), level * std::abs(gl - rear), 0.0005) << gl << " " << rear;
    EXPECT_NEAR(flat(right), level * (gr + rear), 0.0005) << gr << " " << rear;
}

TEST(GameSound, WithGwSilentTheGameRunsWithoutADevice) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "out.raw";
    const test::GameRun run = play_demo_level(*display, dir, file, true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(test::holds(run.err, "audio: no output device; running silent\n")) << run.err;
    // The game plays on, silent: the voice shadow stands in for the mixer.
    EXPECT_TRUE(test::holds(run.err, "[snd] f1 start 0x60 handle 1 voice 0 rear Some(1) len 336 ")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace game_sound_test
}  // namespace gw::app
