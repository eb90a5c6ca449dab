// Byte buffers as the tests of every library spell them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gw::test {

using ByteVec = std::vector<std::uint8_t>;

// The bytes of a text, without a terminating zero.
inline ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

}  // namespace gw::test
