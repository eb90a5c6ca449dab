// The audio host on SDL2's audio subsystem: the default device, opened with
// SDL converting from the stream's sample type to whatever the device plays.
#include "platform/audio.hpp"

#include <SDL.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

namespace gw::platform {
namespace {

constexpr Uint16 BUFFER_FRAMES = 512;

struct StreamState {
    AudioDataCallback data;
    AudioErrorCallback error;
    SampleType type = SampleType::F32;
};

// SDL's audio subsystem for as long as the host or any of its streams lives
// (the start and stop are counted by SDL), and the open streams by device,
// so that a device's removal, when SDL queues it as an event for the window
// layer's pump, reaches its stream's error callback.
class AudioSubsystem {
public:
    AudioSubsystem() : started_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (started_) SDL_AddEventWatch(watch, this);
    }
    ~AudioSubsystem() {
        if (!started_) return;
        SDL_DelEventWatch(watch, this);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;
    bool started() const { return started_; }

    void add(SDL_AudioDeviceID id, StreamState& state) {
        const std::lock_guard lock(mutex_);
        streams_[id] = &state;
    }
    void remove(SDL_AudioDeviceID id) {
        const std::lock_guard lock(mutex_);
        streams_.erase(id);
    }

private:
    static int SDLCALL watch(void* user, SDL_Event* event) {
        if (event->type != SDL_AUDIODEVICEREMOVED || event->adevice.iscapture != 0) return 1;
        AudioSubsystem& self = *static_cast<AudioSubsystem*>(user);
        const std::lock_guard lock(self.mutex_);
        if (const auto it = self.streams_.find(event->adevice.which); it != self.streams_.end() && it->second->error)
            it->second->error("the audio device was removed");
        return 1;
    }

    bool started_;
    std::mutex mutex_;
    std::map<SDL_AudioDeviceID, StreamState*> streams_;
};

std::string format_name(SDL_AudioFormat format) {
    const char* kind = SDL_AUDIO_ISFLOAT(format) ? "f" : SDL_AUDIO_ISSIGNED(format) ? "s" : "u";
    std::string name = kind + std::to_string(SDL_AUDIO_BITSIZE(format));
    if (SDL_AUDIO_BITSIZE(format) > 8) name += SDL_AUDIO_ISBIGENDIAN(format) ? "be" : "le";
    return name;
}

void SDLCALL fill(void* user, Uint8* bytes, int len) {
    StreamState& state = *static_cast<StreamState*>(user);
    const auto size = static_cast<std::size_t>(len);
    if (state.type == SampleType::I16)
        state.data(AudioBuffer(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(bytes), size / 2)));
    else
        state.data(AudioBuffer(std::span<float>(reinterpret_cast<float*>(bytes), size / 4)));
}

class SdlAudioStream final : public AudioStream {
public:
    SdlAudioStream(std::shared_ptr<AudioSubsystem> subsystem, std::unique_ptr<StreamState> state, SDL_AudioDeviceID id)
        : subsystem_(std::move(subsystem)), state_(std::move(state)), id_(id) {
        subsystem_->add(id_, *state_);
    }
    // Closing waits for a running callback to return.
    ~SdlAudioStream() override {
        subsystem_->remove(id_);
        SDL_CloseAudioDevice(id_);
    }
    SdlAudioStream(const SdlAudioStream&) = delete;
    SdlAudioStream& operator=(const SdlAudioStream&) = delete;

    std::expected<void, std::string> play() override {
        SDL_PauseAudioDevice(id_, 0);
        if (SDL_GetAudioDeviceStatus(id_) != SDL_AUDIO_PLAYING) return std::unexpected(std::string(SDL_GetError()));
        return {};
    }

private:
    std::shared_ptr<AudioSubsystem> subsystem_;  // outlives the device
    std::unique_ptr<StreamState> state_;
    SDL_AudioDeviceID id_;
};

class SdlAudioHost final : public AudioHost {
public:
    explicit SdlAudioHost(SdlAudioOptions options) : options_(options) {}

    bool default_device() override {
        return started() && SDL_GetCurrentAudioDriver() != nullptr && default_spec().has_value();
    }

    std::optional<AudioConfig> default_config() override {
        if (!started()) return std::nullopt;
        const std::optional<SDL_AudioSpec> spec = default_spec();
        if (!spec || spec->channels == 0 || spec->freq <= 0) return std::nullopt;
        AudioConfig config;
        config.channels = spec->channels;
        config.rate = static_cast<std::uint32_t>(spec->freq);
        config.format_name = format_name(spec->format);
        // Any format but 16-bit integer gets float samples, which SDL converts.
        const bool i16 = options_.force_i16 || spec->format == AUDIO_S16SYS;
        config.format = i16 ? SampleType::I16 : SampleType::F32;
        if (options_.force_i16) config.format_name = format_name(AUDIO_S16SYS);
        return config;
    }

    std::expected<std::unique_ptr<AudioStream>, std::string> build_stream(const AudioConfig& config, SampleType type,
                                                                          AudioDataCallback data,
                                                                          AudioErrorCallback error) override {
        if (!started()) return std::unexpected(std::string(SDL_GetError()));
        auto state = std::make_unique<StreamState>(StreamState{std::move(data), std::move(error), type});
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(config.rate);
        want.format = type == SampleType::I16 ? AUDIO_S16SYS : AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(config.channels);
        want.samples = BUFFER_FRAMES;
        want.callback = fill;
        want.userdata = state.get();
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) return std::unexpected(std::string(SDL_GetError()));
        return std::make_unique<SdlAudioStream>(subsystem_, std::move(state), id);
    }

private:
    // The subsystem starts with the first question asked, so a host nobody
    // asks (a silent run) leaves the machine's audio alone.
    bool started() {
        if (!subsystem_) subsystem_ = std::make_shared<AudioSubsystem>();
        return subsystem_->started();
    }

    // The default device's own format. Drivers that cannot tell (ALSA, disk,
    // dummy) are asked by opening the default device and letting it choose
    // its rate and channels.
    std::optional<SDL_AudioSpec> default_spec() {
        if (cached_) return cached_;
        SDL_AudioSpec spec{};
        char* name = nullptr;
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
            SDL_free(name);
            return cached_ = spec;
        }
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = BUFFER_FRAMES;
        want.callback = [](void*, Uint8* bytes, int len) { SDL_memset(bytes, 0, static_cast<std::size_t>(len)); };
        SDL_AudioSpec have{};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
            nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (id == 0) return std::nullopt;
        SDL_CloseAudioDevice(id);
        have.format = AUDIO_F32SYS;
        return cached_ = have;
    }

    std::shared_ptr<AudioSubsystem> subsystem_;
    SdlAudioOptions options_;
    std::optional<SDL_AudioSpec> cached_;
};

}  // namespace

std::unique_ptr<AudioHost> open_sdl_audio_host(SdlAudioOptions options) {
    return std::make_unique<SdlAudioHost>(options);
}

}  // namespace gw::platform
