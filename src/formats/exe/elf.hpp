// The game executable: an ELF32 little-endian MIPS file whose data tables the
// readers take by symbol name. Only the structures that locate tables are read;
// the readers see them through `Executable` (executable.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/buf.hpp"

namespace gw {

inline constexpr std::uint32_t PT_LOAD = 1;
inline constexpr std::uint32_t SHT_SYMTAB = 2;
inline constexpr std::uint32_t SHT_NOBITS = 8;

struct ProgramHeader {
    std::uint32_t type = 0;
    std::uint32_t offset = 0;
    std::uint32_t vaddr = 0;
    std::uint32_t filesz = 0;
    std::uint32_t memsz = 0;
    std::uint32_t flags = 0;
    bool operator==(const ProgramHeader&) const = default;
};

struct SectionHeader {
    std::string name;  // empty when the file has no section-name table
    std::uint32_t type = 0;
    std::uint32_t addr = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t link = 0;
    std::uint32_t entsize = 0;
};

struct ElfSymbol {
    std::string name;
    std::uint32_t value = 0;  // the address
    std::uint32_t size = 0;
    std::uint16_t section = 0;  // st_shndx
    std::uint8_t info = 0;
};

// The file bytes of one PT_LOAD segment. Borrows the buffer that was parsed.
struct LoadSegment {
    Bytes bytes;  // exactly p_filesz bytes from p_offset
    std::uint32_t vaddr = 0;
    std::uint32_t memsz = 0;
};

// What a table reader needs of a symbol.
struct SymbolValue {
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    bool operator==(const SymbolValue&) const = default;
};

// The parsed headers of an executable. Holds no reference to the file: every
// operation that needs the file's bytes is handed the same buffer again.
class ElfImage {
public:
    // Section names together, and symbol names together, hold at most this many
    // bytes. Many headers or symbols may point at one long string; without a cap a
    // file of a few MiB would be copied (and scanned) into many GiB of names.
    static constexpr std::uint64_t MAX_NAME_BYTES = 16u << 20;

    static FormatResult<ElfImage> parse(Bytes file);

    // Every symbol of the first symbol table, in table order, the null symbol included.
    // A file without a symbol table gives an empty list.
    FormatResult<std::vector<ElfSymbol>> symbols(Bytes file) const;
    // One segment per PT_LOAD program header, in program-header order.
    FormatResult<std::vector<LoadSegment>> segments(Bytes file) const;

    std::vector<ProgramHeader> program_headers;  // every type, in file order
    std::vector<SectionHeader> sections;         // in file order
    std::uint32_t entry = 0;
    // The least file length that holds every structure the headers describe.
    std::uint32_t extent = 0;
};

// The NUL-terminated text at `offset`, decoded as UTF-8 with U+FFFD for bad sequences.
FormatResult<std::string> read_cstr(Bytes bytes, std::uint64_t offset);

// `length` file bytes at `address` from the first segment whose file bytes hold all of them.
// The zero-filled part of a segment (past p_filesz) is never addressable here.
std::optional<Bytes> segment_bytes(std::span<const LoadSegment> segments, std::uint32_t address,
                                   std::uint32_t length);
// The file bytes from `address` to the end of the first segment whose file bytes hold it.
std::optional<Bytes> segment_tail(std::span<const LoadSegment> segments, std::uint32_t address);

}  // namespace gw
