// Sound output on the machine's default audio device: its default
// configuration, and streams of interleaved 16-bit or float samples that the
// platform's audio thread asks the program to fill. Two streams may live at
// once (the mixer's and a movie's).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace gw::platform {

enum class SampleType { I16, F32 };

struct AudioConfig {
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;  // frames per second
    // None: a native format the host can neither play nor convert from float.
    std::optional<SampleType> format;
    std::string format_name;  // the platform's name of the format
};

// The buffer of one data callback: interleaved frames, of the stream's sample type.
using AudioBuffer = std::variant<std::span<std::int16_t>, std::span<float>>;
// Called on the platform's audio thread; it must fill the whole buffer.
using AudioDataCallback = std::move_only_function<void(AudioBuffer) noexcept>;
// Called with the platform's text when a running stream fails (the stream stays).
using AudioErrorCallback = std::move_only_function<void(std::string_view) noexcept>;

class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Starts the data callbacks. Dropping the stream stops them before its
    // destructor returns.
    virtual std::expected<void, std::string> play() = 0;
};

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // Whether the host has a default output device.
    virtual bool default_device() = 0;
    // The default device's configuration; none when it cannot be had.
    virtual std::optional<AudioConfig> default_config() = 0;
    // A paused stream on the default device with `config`'s channels and rate,
    // of `type` samples; the error is the platform's text.
    virtual std::expected<std::unique_ptr<AudioStream>, std::string> build_stream(const AudioConfig& config,
                                                                                  SampleType type,
                                                                                  AudioDataCallback data,
                                                                                  AudioErrorCallback error) = 0;
};

// The SDL host (target gw-platform-audio); SDL's audio starts with the first
// question asked of it. `force_i16` asks it to report and
// open 16-bit samples whatever the device prefers, so tests reach that path.
struct SdlAudioOptions {
    bool force_i16 = false;
};
std::unique_ptr<AudioHost> open_sdl_audio_host(SdlAudioOptions options = {});

}  // namespace gw::platform
