/*
 * Turns the bytes of an ELF file into an ElfImage and then serves symbols, load segments and
 * address lookups from it. ElfImage::parse checks the identity fields, reads the program headers,
 * then the section headers, then the section names, and keeps a running extent that must fit in
 * the buffer. symbols and segments start from the stored headers but take the bytes again, so they
 * need the buffer that was parsed. segment_bytes and segment_tail turn an address into a view of
 * that buffer, which must outlive the views. Malformed input comes back as an error, an address
 * without file bytes as an empty optional.
 */
#include "formats/exe/elf.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/core.h>

#include "core/text.hpp"

namespace gw {
namespace {

// Record sizes in bytes. They serve as array strides below, so entry i of a table is read at table
// offset + size * i.
constexpr std::uint64_t HEADER_SIZE = 52;
constexpr std::uint64_t PH_SIZE = 32;
constexpr std::uint64_t SH_SIZE = 40;
constexpr std::uint64_t SYM_SIZE = 16;
constexpr std::uint16_t EM_MIPS = 8;

// File header fields.
constexpr std::uint64_t EI_CLASS = 4, EI_DATA = 5, E_MACHINE = 18, E_ENTRY = 24, E_PHOFF = 28, E_SHOFF = 32,
                        E_PHENTSIZE = 42, E_PHNUM = 44, E_SHENTSIZE = 46, E_SHNUM = 48, E_SHSTRNDX = 50;
// Program header fields.
constexpr std::uint64_t P_TYPE = 0, P_OFFSET = 4, P_VADDR = 8, P_FILESZ = 16, P_MEMSZ = 20, P_FLAGS = 24;
// Section header fields.
constexpr std::uint64_t SH_NAME = 0, SH_TYPE = 4, SH_ADDR = 12, SH_OFFSET = 16, SH_SIZE_FIELD = 20, SH_LINK = 24,
                        SH_ENTSIZE = 36;
// Symbol fields.
constexpr std::uint64_t ST_NAME = 0, ST_VALUE = 4, ST_SIZE = 8, ST_INFO = 12, ST_SHNDX = 14;

// Reads the u32 fields at `base + fields[i]` into `out[i]`; the first failure is returned.
template <std::size_t N>
FormatResult<void> read_fields(Bytes file, std::uint64_t base, const std::uint64_t (&fields)[N],
                               std::uint32_t (&out)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        GW_TRY(out[i], read_u32_le(file, base + fields[i]));
    }
    return {};
}

// read_cstr, drawing the name's length from `budget`, the bytes left for names of this `kind`.
FormatResult<std::string> read_name(Bytes file, std::uint64_t offset, std::uint64_t& budget, const char* kind) {
    // Tested before the pointer is formed, since a pointer past the end of the buffer is
    // undefined. An offset equal to the size passes, leaves an empty window and ends as an
    // unterminated string.
    if (offset > file.size())
        return std::unexpected(FormatError::out_of_bounds("string table", offset, 0, file.size()));
    const std::uint8_t* start = file.data() + offset;
    const std::size_t left = file.size() - static_cast<std::size_t>(offset);
    // The zero byte may come at most `budget` bytes on; the scan looks no further.
    const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(left, budget + 1));
    // The extra byte in the window is for the terminator: with a budget of 3 and 10 bytes left the
    // window is 4, so "abc" and its zero fit and a fourth letter does not.
    const void* nul = window ? std::memchr(start, 0, window) : nullptr;
    if (!nul) {
        // A window that reached the end of the file means there is no terminator at all; a shorter
        // one means the budget stopped the scan.
        if (window == left) return std::unexpected(FormatError::invalid("unterminated string"));
        return std::unexpected(
            FormatError::invalid(fmt::format("ELF {} names exceed {:#x} bytes", kind, ElfImage::MAX_NAME_BYTES)));
    }
    const auto len = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - start);
    // Cannot wrap, because the zero lies within budget + 1 bytes and so len is at most budget. The
    // terminator is not charged, and an empty name costs nothing.
    budget -= len;
    return utf8_lossy(Bytes(start, len));
}

}  // namespace

// Searches to the end of the buffer with no budget, so the cost of one call is bounded by the
// buffer's size alone.
FormatResult<std::string> read_cstr(Bytes bytes, std::uint64_t offset) {
    if (offset > bytes.size())
        return std::unexpected(FormatError::out_of_bounds("string table", offset, 0, bytes.size()));
    const std::uint8_t* start = bytes.data() + offset;
    const std::size_t left = bytes.size() - static_cast<std::size_t>(offset);
    const void* nul = left ? std::memchr(start, 0, left) : nullptr;
    if (!nul) return std::unexpected(FormatError::invalid("unterminated string"));
    return utf8_lossy(Bytes(start, static_cast<const std::uint8_t*>(nul)));
}

FormatResult<ElfImage> ElfImage::parse(Bytes file) {
    // Comes first because the header reads below index the buffer directly; the last of them ends
    // at byte 51.
    if (file.size() < HEADER_SIZE)
        return std::unexpected(FormatError::out_of_bounds("ELF header", 0, HEADER_SIZE, file.size()));
    if (file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F')
        return std::unexpected(FormatError::invalid("not an ELF (bad magic)"));
    // Class 1 is 32-bit and data encoding 1 is little-endian. The field offsets and the le16/le32
    // reads depend on both.
    if (file[EI_CLASS] != 1 || file[EI_DATA] != 1)
        return std::unexpected(FormatError::invalid("not a 32-bit little-endian ELF"));
    const std::uint16_t machine = le16(file.data() + E_MACHINE);
    if (machine != EM_MIPS) return std::unexpected(FormatError::invalid(fmt::format("e_machine {} is not MIPS (8)", machine)));

    ElfImage image;
    image.entry = le32(file.data() + E_ENTRY);
    const std::uint64_t phoff = le32(file.data() + E_PHOFF);
    const std::uint64_t shoff = le32(file.data() + E_SHOFF);
    const std::uint16_t phentsize = le16(file.data() + E_PHENTSIZE);
    const std::uint16_t phnum = le16(file.data() + E_PHNUM);
    const std::uint16_t shentsize = le16(file.data() + E_SHENTSIZE);
    const std::uint16_t shnum = le16(file.data() + E_SHNUM);
    const std::uint16_t shstrndx = le16(file.data() + E_SHSTRNDX);
    // The loops below step by the fixed record sizes, so another entry size would misread the
    // table. With a count of zero nothing is read and the size field is ignored.
    if (phentsize != PH_SIZE && phnum != 0) return std::unexpected(FormatError::invalid(fmt::format("e_phentsize {}", phentsize)));
    if (shentsize != SH_SIZE && shnum != 0) return std::unexpected(FormatError::invalid(fmt::format("e_shentsize {}", shentsize)));

    // 64-bit arithmetic throughout: 32-bit offsets plus 32-bit sizes cannot wrap here.
    std::uint64_t extent = std::max(HEADER_SIZE, phoff + PH_SIZE * phnum);

    // Reserve only once the bytes for the count are known to exist.
    if (detail::fits(phoff, PH_SIZE * phnum, file.size())) image.program_headers.reserve(phnum);
    for (std::uint64_t i = 0; i < phnum; ++i) {
        // Listed in the member order of ProgramHeader, which is filled by position from v.
        static constexpr std::uint64_t fields[] = {P_TYPE, P_OFFSET, P_VADDR, P_FILESZ, P_MEMSZ, P_FLAGS};
        std::uint32_t v[6];
        GW_TRY_VOID(read_fields(file, phoff + PH_SIZE * i, fields, v));
        image.program_headers.push_back(ProgramHeader{v[0], v[1], v[2], v[3], v[4], v[5]});
        // Counts program headers of any type. A segment at 0x1000 with 0x200 file bytes raises the
        // extent to at least 0x1200.
        extent = std::max(extent, std::uint64_t{v[1]} + v[3]);
    }

    if (detail::fits(shoff, SH_SIZE * shnum, file.size())) image.sections.reserve(shnum);
    // Names wait for a second pass, because the section that holds them can come later in the
    // table than the sections it names.
    std::vector<std::uint32_t> name_offsets;
    name_offsets.reserve(image.sections.capacity());
    for (std::uint64_t i = 0; i < shnum; ++i) {
        static constexpr std::uint64_t fields[] = {SH_NAME, SH_TYPE, SH_ADDR, SH_OFFSET, SH_SIZE_FIELD, SH_LINK, SH_ENTSIZE};
        std::uint32_t v[7];
        GW_TRY_VOID(read_fields(file, shoff + SH_SIZE * i, fields, v));
        name_offsets.push_back(v[0]);
        image.sections.push_back(SectionHeader{{}, v[1], v[2], v[3], v[4], v[5], v[6]});
    }
    // Without sections the table offset means nothing and must not raise the extent.
    if (shnum != 0) extent = std::max(extent, shoff + SH_SIZE * shnum);

    std::uint64_t name_budget = MAX_NAME_BYTES;
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        SectionHeader& s = image.sections[i];
        // A NOBITS section takes up memory but no file bytes, so counting its size would reject
        // good files.
        if (s.type != SHT_NOBITS) extent = std::max(extent, std::uint64_t{s.offset} + s.size);
        if (shstrndx < shnum) {
            // Summed in 64 bits: a name offset past the file is a bounds error, never another name.
            GW_TRY(s.name, read_name(file, std::uint64_t{image.sections[shstrndx].offset} + name_offsets[i],
                                     name_budget, "section"));
        }
    }

    // Must precede the narrowing below: offset 0xFFFFFF00 plus size 0x200 is 0x100000100, which
    // would shrink to 0x100.
    if (extent > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(FormatError::invalid("ELF extent overflows"));
    if (file.size() < extent)
        return std::unexpected(
            FormatError::invalid(fmt::format("ELF extent {:#x} beyond the {:#x} bytes given", extent, file.size())));
    image.extent = static_cast<std::uint32_t>(extent);
    return image;
}

FormatResult<std::vector<ElfSymbol>> ElfImage::symbols(Bytes file) const {
    std::vector<ElfSymbol> out;
    auto symtab = std::find_if(sections.begin(), sections.end(), [](const SectionHeader& s) { return s.type == SHT_SYMTAB; });
    if (symtab == sections.end()) return out;
    // The link is the index of the section holding the symbol names, checked here before it is
    // used as one.
    if (symtab->link >= sections.size()) return std::unexpected(FormatError::invalid(".symtab sh_link out of range"));
    const std::uint64_t strings = sections[symtab->link].offset;
    // Rounds down, so a size of 40 gives 2 symbols and the last 8 bytes are left out.
    const std::uint64_t count = symtab->size / SYM_SIZE;
    if (detail::fits(symtab->offset, count * SYM_SIZE, file.size())) out.reserve(count);
    std::uint64_t name_budget = MAX_NAME_BYTES;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = symtab->offset + SYM_SIZE * i;
        GW_TRY(const std::uint32_t name_at, read_u32_le(file, at + ST_NAME));
        GW_TRY(std::string name, read_name(file, strings + name_at, name_budget, "symbol"));
        GW_TRY(const std::uint32_t value, read_u32_le(file, at + ST_VALUE));
        GW_TRY(const std::uint32_t size, read_u32_le(file, at + ST_SIZE));
        GW_TRY(const std::uint8_t info, read_u8(file, at + ST_INFO));
        GW_TRY(const std::uint16_t shndx, read_u16_le(file, at + ST_SHNDX));
        // Filled by position: the section index goes before the info byte, the reverse of their
        // order in the file.
        out.push_back(ElfSymbol{std::move(name), value, size, shndx, info});
    }
    return out;
}

FormatResult<std::vector<LoadSegment>> ElfImage::segments(Bytes file) const {
    std::vector<LoadSegment> out;
    for (const ProgramHeader& ph : program_headers) {
        if (ph.type != PT_LOAD) continue;
        // subspan does no checking of its own, so the range is tested against the buffer given to
        // this call.
        if (!detail::fits(ph.offset, ph.filesz, file.size()))
            return std::unexpected(FormatError::out_of_bounds("PT_LOAD data", ph.offset, ph.filesz, file.size()));
        out.push_back(LoadSegment{file.subspan(ph.offset, ph.filesz), ph.vaddr, ph.memsz});
    }
    return out;
}

std::optional<Bytes> segment_bytes(std::span<const LoadSegment> segments, std::uint32_t address, std::uint32_t length) {
    for (const LoadSegment& seg : segments) {
        // Skipping segments that start above the address keeps the subtraction from wrapping.
        if (address < seg.vaddr) continue;
        const std::uint32_t at = address - seg.vaddr;
        // For a segment at 0x1000 with 0x200 file bytes, 0x10 bytes at 0x11F0 fit exactly; 0x20
        // bytes do not, and the search moves on. The 64-bit sum keeps a huge length from wrapping
        // into range.
        if (std::uint64_t{at} + length <= seg.bytes.size()) return seg.bytes.subspan(at, length);
    }
    return std::nullopt;
}

std::optional<Bytes> segment_tail(std::span<const LoadSegment> segments, std::uint32_t address) {
    for (const LoadSegment& seg : segments) {
        if (address < seg.vaddr) continue;
        const std::uint32_t at = address - seg.vaddr;
        // Strictly less, so a tail that is found holds at least one byte.
        if (at < seg.bytes.size()) return seg.bytes.subspan(at);
    }
    return std::nullopt;
}

}  // namespace gw
