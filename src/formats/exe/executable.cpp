/*
 * Parses an ELF image once and then answers lookups by symbol name or by address. Opening fills
 * the byte buffer, headers, symbols and segments in that order, then builds two sorted indexes
 * over the symbol list for binary search. A request for a symbol's bytes goes from name to value
 * through the first index, then from value to file bytes through the segments, and either step can
 * fail with its own error.
 */
#include "formats/exe/executable.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/core.h>

namespace gw {

FormatResult<Executable> Executable::open(Bytes file) {
    return open(std::vector<std::uint8_t>(file.begin(), file.end()));
}

FormatResult<Executable> Executable::open(std::vector<std::uint8_t> file) {
    Executable exe;
    exe.bytes_ = std::move(file);
    // Taken only after the move, because the segments parsed below keep views into the buffer that
    // bytes_ now owns.
    const Bytes bytes(exe.bytes_);
    GW_TRY(exe.image_, ElfImage::parse(bytes));
    GW_TRY(exe.symbols_, exe.image_.symbols(bytes));
    GW_TRY(exe.segments_, exe.image_.segments(bytes));

    // A symbol table of a file under 4 GiB has fewer than 2^28 entries: indices fit in 32 bits.
    const auto count = static_cast<std::uint32_t>(exe.symbols_.size());
    exe.by_name_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ElfSymbol& s = exe.symbols_[i];
        exe.by_name_.push_back(NameEntry{s.name, i});
        // Symbols of size zero stay out of the address index, so a bare label sharing an address
        // with a sized symbol cannot hide it.
        if (s.size != 0) exe.by_address_.push_back(AddressEntry{s.value, i});
    }
    std::stable_sort(exe.by_name_.begin(), exe.by_name_.end(),
                     [](const NameEntry& a, const NameEntry& b) { return a.name < b.name; });
    // Stability settles ties: if symbols 5 and 9 both start at 0x1000, entry 5 stays first and is
    // the one a lookup returns.
    std::stable_sort(exe.by_address_.begin(), exe.by_address_.end(),
                     [](const AddressEntry& a, const AddressEntry& b) { return a.value < b.value; });
    return exe;
}

std::optional<SymbolValue> Executable::find_symbol(std::string_view name) const {
    // The lowest table index among equal names sorts first.
    const auto it = std::lower_bound(by_name_.begin(), by_name_.end(), name,
                                     [](const NameEntry& e, std::string_view n) { return e.name < n; });
    // The search stops at the first name not less than the wanted one, which may be a different
    // name: looking for "B" among "A" and "C" lands on "C".
    if (it == by_name_.end() || it->name != name) return std::nullopt;
    const ElfSymbol& s = symbols_[it->index];
    return SymbolValue{s.value, s.size};
}

FormatResult<SymbolValue> Executable::symbol(std::string_view name) const {
    const auto found = find_symbol(name);
    if (!found) return std::unexpected(missing_symbol(name));
    return *found;
}

const ElfSymbol* Executable::sized_symbol_at(std::uint32_t address) const {
    const auto it = std::lower_bound(by_address_.begin(), by_address_.end(), address,
                                     [](const AddressEntry& e, std::uint32_t a) { return e.value < a; });
    // Only an exact start matches: 0x1004 inside an 8-byte symbol at 0x1000 does not find that
    // symbol. The returned pointer refers into symbols_, so it must not outlive the executable.
    if (it == by_address_.end() || it->value != address) return nullptr;
    return &symbols_[it->index];
}

std::optional<Bytes> Executable::bytes_at(std::uint32_t address, std::uint32_t length) const {
    return segment_bytes(segments_, address, length);
}

std::optional<Bytes> Executable::tail_at(std::uint32_t address) const { return segment_tail(segments_, address); }

FormatResult<Bytes> Executable::symbol_bytes(std::string_view name) const {
    // The local variable hides the method of the same name, hence the explicit this->.
    GW_TRY(const SymbolValue symbol, this->symbol(name));
    const auto bytes = bytes_at(symbol.value, symbol.size);
    if (!bytes) return std::unexpected(outside_loaded_data(name));
    return *bytes;
}

FormatResult<Bytes> Executable::symbol_tail(std::string_view name) const {
    GW_TRY(const SymbolValue symbol, this->symbol(name));
    // The symbol's size plays no part here, so the result can run past the symbol into whatever
    // follows it in the segment.
    const auto bytes = tail_at(symbol.value);
    if (!bytes) return std::unexpected(outside_loaded_data(name));
    return *bytes;
}

FormatError missing_symbol(std::string_view name) {
    return FormatError::invalid(fmt::format("ACTION.ELF has no symbol {}", name));
}
FormatError outside_loaded_data(std::string_view name) {
    return FormatError::invalid(fmt::format("{} outside the loaded data", name));
}
FormatError address_outside_loaded_data(std::uint32_t address) {
    return FormatError::invalid(fmt::format("{:#x} outside the loaded data", address));
}

}  // namespace gw
