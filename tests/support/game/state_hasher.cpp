/*
 * Both methods feed bytes singly and add no length, so "ab" then "c" feeds the same as "abc".
 */
#include "support/game/state_hasher.hpp"

namespace gw::test {

StateHasher& StateHasher::add_bytes(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) add(b);
    return *this;
}

StateHasher& StateHasher::add_text(std::string_view text) {
    for (const char c : text) add(static_cast<std::uint8_t>(c));
    return *this;
}

}  // namespace gw::test
