// The executable's headers, symbol table and segments, the executable the
// readers open from them, and the lookups every table reader makes. The input
// is the whole file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/exe/elf.hpp"
#include "formats/exe/executable.hpp"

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
    if (!symbols) (void)symbols.error().message();
    for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{size / 2}, std::uint64_t{size}, std::uint64_t{size + 1}}) {
        auto text = gw::read_cstr(file, at);
        if (!text) (void)text.error().message();
    }

    // The same file as the readers open it: the same headers, symbols and segments.
    auto exe = gw::Executable::open(file);
    if (exe.has_value() != symbols.has_value()) __builtin_trap();
    if (!exe) {
        (void)exe.error().message();
        return 0;
    }
    if (exe->symbols().size() != symbols->size() || exe->segments().size() != segments->size()) __builtin_trap();
    for (const gw::LoadSegment& s : exe->segments())
        if (!inside(s.bytes, exe->bytes())) __builtin_trap();
    std::size_t looked = 0;
    for (const gw::ElfSymbol& s : exe->symbols()) {
        if (looked++ == 16) break;
        // The index answers the first symbol of the name in table order.
        const auto found = exe->find_symbol(s.name);
        if (!found) __builtin_trap();
        for (const gw::ElfSymbol& first : exe->symbols()) {
            if (first.name != s.name) continue;
            if (found->value != first.value || found->size != first.size) __builtin_trap();
            break;
        }
        if (auto bytes = exe->bytes_at(found->value, found->size)) {
            if (bytes->size() != found->size || !inside(*bytes, exe->bytes())) __builtin_trap();
        }
        if (auto tail = exe->tail_at(found->value)) {
            if (tail->empty() || !inside(*tail, exe->bytes())) __builtin_trap();
        }
        if (const gw::ElfSymbol* at = exe->sized_symbol_at(s.value)) {
            if (at->value != s.value || at->size == 0) __builtin_trap();
        }
        if (auto named = exe->symbol_bytes(s.name)) {
            if (!inside(*named, exe->bytes())) __builtin_trap();
        }
    }
    (void)exe->find_symbol("FileList");
    return 0;
}
