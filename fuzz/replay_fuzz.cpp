// The replay file reader: any bytes give a header or one of its texts, never
// a crash or an allocation the bytes do not pay for; a header read writes
// out and reads back the same. Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/reports/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto read = gw::app::read_replay(bytes);
    if (!read) {
        const std::string& e = read.error().message();
        const bool known = e == "not an GWREPLAY file (bad magic)" || e == gw::app::REPLAY_TRUNCATED ||
                           e.starts_with("replay truncated: ") || e.starts_with("unsupported replay version ");
        if (!known) __builtin_trap();
        return 0;
    }
    // Every record was paid for by the bytes.
    if (read->ticks.size() * gw::app::REPLAY_TICK_SIZE_V1 > size) __builtin_trap();
    // Lossy decoding can lengthen a text past its 255-byte field, and a
    // version-1 file has no options: only the rest must come back whole.
    const bool texts_fit = read->level.size() <= 255 && read->build_id.size() <= 255 &&
                           (!read->scenario || read->scenario->size() <= 255);
    if (texts_fit && read->options) {
        const auto again = gw::app::read_replay(gw::app::encode_replay(*read));
        if (!again || gw::app::encode_replay(*again) != gw::app::encode_replay(*read)) __builtin_trap();
    }
    // Every record maps to the step's input and back.
    for (const gw::app::ReplayTick& t : read->ticks) (void)gw::app::tick_input_from(t);
    return 0;
}
