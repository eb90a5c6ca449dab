// An audio host whose device, configuration and failures a test sets, and
// whose last stream the test drives: it pulls buffers of any size through the
// data callback and fires the error callback.
//
//   test::FakeAudioHost host;
//   host.config->rate = 44100;
//   auto output = audio::start_audio_output(host);
//   std::vector<float> buffer(512 * 2);
//   host.pull(std::span<float>(buffer));
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/audio.hpp"

namespace gw::test {

class FakeAudioHost final : public platform::AudioHost {
public:
    // What the host answers.
    bool device = true;
    std::optional<platform::AudioConfig> config = platform::AudioConfig{2, 48000, platform::SampleType::F32, "f32"};
    std::optional<std::string> build_error, play_error;

    // What it was asked.
    int operations = 0;

    struct Stream {
        platform::AudioDataCallback data;
        platform::AudioErrorCallback error;
        platform::SampleType type = platform::SampleType::F32;
        platform::AudioConfig config;
        bool playing = false;
        bool dropped = false;
    };
    std::shared_ptr<Stream> stream;  // the last one built

    bool default_device() override {
        ++operations;
        return device;
    }
    std::optional<platform::AudioConfig> default_config() override {
        ++operations;
        return config;
    }
    std::expected<std::unique_ptr<platform::AudioStream>, std::string> build_stream(
        const platform::AudioConfig& asked, platform::SampleType type, platform::AudioDataCallback data,
        platform::AudioErrorCallback error) override {
        ++operations;
        if (build_error) return std::unexpected(*build_error);
        stream = std::make_shared<Stream>(Stream{std::move(data), std::move(error), type, asked});
        return std::make_unique<Handle>(stream, play_error);
    }

    // One device buffer through the stream's data callback.
    template <class T>
    void pull(std::span<T> buffer) {
        stream->data(platform::AudioBuffer(buffer));
    }
    void fail(std::string_view text) { stream->error(text); }

private:
    class Handle final : public platform::AudioStream {
    public:
        Handle(std::shared_ptr<Stream> s, std::optional<std::string> play_error)
            : s_(std::move(s)), play_error_(std::move(play_error)) {}
        ~Handle() override {
            s_->dropped = true;
            s_->data = nullptr;  // the render side goes with the stream
            s_->error = nullptr;
        }
        std::expected<void, std::string> play() override {
            if (play_error_) return std::unexpected(*play_error_);
            s_->playing = true;
            return {};
        }

    private:
        std::shared_ptr<Stream> s_;
        std::optional<std::string> play_error_;
    };
};

}  // namespace gw::test
