// The profile reader takes files from the user's settings folder. The first
// byte decides whether the last four bytes are replaced by the CRC of the
// rest, so the block walk is reached as well as the CRC check.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/checksum.hpp"
#include "game/mission/profile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size >= 5 && (data[0] & 1) != 0) {
        const std::uint32_t crc = gw::crc32(std::span(bytes).first(size - 4));
        for (std::size_t k = 0; k < 4; ++k) bytes[size - 4 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    }
    gw::script::Profile p = gw::script::Profile::make("fuzz");
    if (!p.parse(bytes)) return 0;
    // What was read writes back whole and reads back the same.
    const std::vector<std::uint8_t> out = p.serialize();
    if (out.size() != gw::script::Profile::FILE_SIZE) __builtin_trap();
    gw::script::Profile again = gw::script::Profile::make("fuzz");
    if (!again.parse(out) || !(again == p)) __builtin_trap();
    return 0;
}
