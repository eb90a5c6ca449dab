#include "audio/audio_output.hpp"

namespace gw::audio {

std::expected<AudioOutput, NoOutputDevice> start_audio_output() { return std::unexpected(NoOutputDevice{}); }

}  // namespace gw::audio
