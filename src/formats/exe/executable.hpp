// The game executable as every table reader sees it: the file's bytes, its ELF
// headers, its symbols with an index by name and by address, and its loaded
// segments. Opened once; each reader takes it instead of the file, so the
// headers and the symbol table are read one time however many tables are read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/buf.hpp"
#include "formats/exe/elf.hpp"

namespace gw {

class Executable {
public:
    // Parses the headers, the first symbol table and the PT_LOAD segments. The
    // executable keeps its own copy of the bytes (or the vector moved in), so its
    // segments stay valid however long it lives and wherever it is moved.
    static FormatResult<Executable> open(Bytes file);
    static FormatResult<Executable> open(std::vector<std::uint8_t> file);

    // Moves keep the byte buffer and so the segments' spans into it; a copy could
    // not, and is not offered.
    Executable(Executable&&) noexcept = default;
    Executable& operator=(Executable&&) noexcept = default;
    Executable(const Executable&) = delete;
    Executable& operator=(const Executable&) = delete;

    Bytes bytes() const { return bytes_; }
    const ElfImage& image() const { return image_; }
    // Every symbol of the first symbol table, in table order, the null symbol included.
    std::span<const ElfSymbol> symbols() const { return symbols_; }
    // One segment per PT_LOAD program header, in program-header order.
    std::span<const LoadSegment> segments() const { return segments_; }

    // The first symbol, in table order, whose name equals `name` byte for byte.
    std::optional<SymbolValue> find_symbol(std::string_view name) const;
    // The same, or missing_symbol(name).
    FormatResult<SymbolValue> symbol(std::string_view name) const;
    // The first symbol, in table order, of non-zero size whose value is `address`.
    const ElfSymbol* sized_symbol_at(std::uint32_t address) const;

    // `length` file bytes at `address` from the first segment whose file bytes hold all
    // of them. The zero-filled part of a segment (past p_filesz) is never addressable here.
    std::optional<Bytes> bytes_at(std::uint32_t address, std::uint32_t length) const;
    // The file bytes from `address` to the end of the first segment whose file bytes hold it.
    std::optional<Bytes> tail_at(std::uint32_t address) const;

    // The symbol's `size` bytes at its value: missing_symbol(name) or outside_loaded_data(name) when not there.
    FormatResult<Bytes> symbol_bytes(std::string_view name) const;
    // The file bytes from the symbol's value to the end of its segment, with the same errors.
    FormatResult<Bytes> symbol_tail(std::string_view name) const;

private:
    Executable() = default;

    struct NameEntry {
        std::string_view name;  // views symbols_[index].name
        std::uint32_t index;
    };
    struct AddressEntry {
        std::uint32_t value;
        std::uint32_t index;
    };

    // A move hands over each vector's buffer whole, so the spans and views into
    // bytes_ and symbols_ stay valid with it.
    std::vector<std::uint8_t> bytes_;
    ElfImage image_;
    std::vector<ElfSymbol> symbols_;
    std::vector<LoadSegment> segments_;  // borrow bytes_
    // Every symbol, stably sorted by name: equal names keep table order, so the first
    // of them that a binary search finds is the first in the table.
    std::vector<NameEntry> by_name_;
    // The symbols of non-zero size, stably sorted by value.
    std::vector<AddressEntry> by_address_;
};

// The readers' shared wordings for a table that is not there.
FormatError missing_symbol(std::string_view name);               // "ACTION.ELF has no symbol {name}"
FormatError outside_loaded_data(std::string_view name);          // "{name} outside the loaded data"
FormatError address_outside_loaded_data(std::uint32_t address);  // "{address:#x} outside the loaded data"

}  // namespace gw
