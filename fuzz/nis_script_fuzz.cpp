// Cut-scene scripts and the byte code of their streams. The whole input is
// also decoded as one stream, so the decoder is reached without a valid script.
#include <cstddef>
#include <cstdint>

#include "formats/level/nis.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes bytes(data, size);
    // Every event takes at least its opcode byte.
    if (gw::NisStream::decode(bytes).size() > size) __builtin_trap();
    auto script = gw::NisScript::parse(0x07000001, bytes);
    if (!script) return 0;
    if (script->streams.size() > 62 || script->id != 0x07000001) __builtin_trap();
    for (const gw::NisStream& stream : script->streams)
        if (stream.decode().size() > stream.code.size()) __builtin_trap();
    return 0;
}
