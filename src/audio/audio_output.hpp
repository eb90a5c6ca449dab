// The device the sound system plays through. Holding the handle keeps the
// output running; releasing it stops the output.
#pragma once

#include <expected>

namespace gw::audio {

class AudioOutput {
public:
    AudioOutput(AudioOutput&&) noexcept = default;
    AudioOutput& operator=(AudioOutput&&) noexcept = default;

private:
    AudioOutput() = default;
};

// The one failure: the machine offers no output device. The game then runs
// silent, everything but the device working as usual.
struct NoOutputDevice {};

// No device is opened yet: every start answers that there is none.
std::expected<AudioOutput, NoOutputDevice> start_audio_output();

}  // namespace gw::audio
