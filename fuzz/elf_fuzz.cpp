// The executable's headers, symbol table and segments, and the lookups every
// table reader makes. The input is the whole file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/exe/elf.hpp"

namespace {
bool inside(gw::Bytes part, gw::Bytes whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes file(data, size);
    auto image = gw::ElfImage::parse(file);
    if (!image) {
        (void)image.error().message();
        return 0;
    }
    if (image->extent > size) __builtin_trap();
    auto segments = image->segments(file);
    // Every PT_LOAD range lies inside the extent, so this cannot fail on the parsed buffer.
    if (!segments) __builtin_trap();
    for (const gw::LoadSegment& s : *segments)
        if (!inside(s.bytes, file)) __builtin_trap();
    auto symbols = image->symbols(file);
    if (!symbols) {
        (void)symbols.error().message();
        return 0;
    }
    std::size_t looked = 0;
    for (const gw::ElfSymbol& s : *symbols) {
        if (looked++ == 16) break;
        const auto found = gw::find_symbol(*symbols, s.name);
        if (!found) __builtin_trap();
        if (auto bytes = gw::segment_bytes(*segments, found->value, found->size)) {
            if (bytes->size() != found->size || !inside(*bytes, file)) __builtin_trap();
        }
        if (auto tail = gw::segment_tail(*segments, found->value)) {
            if (tail->empty() || !inside(*tail, file)) __builtin_trap();
        }
    }
    for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{size / 2}, std::uint64_t{size}, std::uint64_t{size + 1}}) {
        auto text = gw::read_cstr(file, at);
        if (!text) (void)text.error().message();
    }
    auto lookup = gw::ElfLookup::open(file);
    if (lookup) (void)gw::find_symbol(lookup->symbols, "FileList");
    return 0;
}
