/*
 * Turns the words gathered by MipsAsm into bytes, lowest first: 0x03E00008 becomes 08 00 E0 03.
 */
#include "support/exe/mips_asm.hpp"

namespace gw::test {

std::vector<std::uint8_t> MipsAsm::bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(words_.size() * 4);
    for (std::uint32_t w : words_)
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    return out;
}

}  // namespace gw::test
