// Byte buffers as the tests of every library spell them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

using ByteVec = std::vector<std::uint8_t>;

// The bytes of a text, without a terminating zero.
inline ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

// The bytes of hexadecimal text, two digits a byte ("00ff" is {0, 255}).
inline ByteVec from_hex(std::string_view hex) {
    ByteVec out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace gw::test
