// The lossy UTF-8 decoder sees every name and label that comes from the disc.
#include <cstddef>
#include <cstdint>

#include "core/buf.hpp"
#include "core/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string out = gw::utf8_lossy(gw::Bytes(data, size));
    // Every input byte becomes at most one three-byte replacement.
    if (out.size() > size * 3) __builtin_trap();
    return 0;
}
