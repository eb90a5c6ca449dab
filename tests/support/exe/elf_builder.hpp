// Writes ELF32 little-endian MIPS executables for the tests: PT_LOAD segments
// (with zero-filled tails), other program headers, section headers with a
// section-name table, a symbol table linked to its string table, NOBITS
// sections, symbols at chosen addresses, bytes placed by virtual address, and
// knobs that damage every header field the parser checks.
//
//   test::ElfBuilder b;
//   b.add_load(0x00100000, std::vector<std::uint8_t>(0x100), 0x200);  // 0x100 zero bytes of tail
//   b.add_table("weapon_data", 0x00100010, bytes);                     // bytes + symbol with their size
//   const std::uint32_t at = b.append_table("gTuning", more);           // placed for you
//   test::BuiltElf elf = b.build();
//   auto exe = Executable::open(elf.bytes);
//
// Every number it writes is the ELF format's own, spelled out here, never taken
// from the reader: a wrong constant in the reader cannot be written and read back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

// Program header types.
inline constexpr std::uint32_t PT_LOAD = 1, PT_NOTE = 4, PT_MIPS_REGINFO = 0x70000000;
// Section header types.
inline constexpr std::uint32_t SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3, SHT_NOBITS = 8;
// Symbol binding and type (st_info), and the absolute section index.
inline constexpr std::uint8_t STB_LOCAL = 0, STB_GLOBAL = 1;
inline constexpr std::uint8_t STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2;
constexpr std::uint8_t st_info(std::uint8_t bind, std::uint8_t type) {
    return static_cast<std::uint8_t>(bind << 4 | type);
}
inline constexpr std::uint16_t SHN_ABS = 0xFFF1;

// The fields of a program header, in the order of the file's Elf32_Phdr (p_paddr
// is written equal to p_vaddr, p_align as 16).
struct RawProgramHeader {
    std::uint32_t type = 0, offset = 0, vaddr = 0, filesz = 0, memsz = 0, flags = 0;
};

// A built file and where the builder put each structure, so a test can damage one field.
struct BuiltElf {
    std::vector<std::uint8_t> bytes;
    std::uint64_t phoff = 0;
    std::uint64_t shoff = 0;                  // 0 when the file has no section headers
    std::vector<std::uint64_t> data_offsets;  // file offset of each program header's bytes, in header order
    std::vector<std::string> section_names;   // in section order (index 0 is the null section)
    std::size_t symtab_index = 0;             // section indices; 0 when absent
    std::size_t strtab_index = 0;
    std::size_t shstrtab_index = 0;
    std::uint64_t symtab_offset = 0;
    std::uint64_t strtab_offset = 0;
    std::uint64_t shstrtab_offset = 0;

    // File offsets of the n-th record; symbol 0 is the null symbol, so the first added is 1.
    std::uint64_t program_header_offset(std::size_t index) const { return phoff + 32 * index; }
    std::uint64_t section_header_offset(std::size_t index) const { return shoff + 40 * index; }
    std::uint64_t symbol_offset(std::size_t index) const { return symtab_offset + 16 * index; }
    std::size_t section_index(std::string_view name) const;  // throws when absent

    void patch(std::uint64_t at, std::span<const std::uint8_t> with);
    void patch_u8(std::uint64_t at, std::uint8_t v);
    void patch_u16(std::uint64_t at, std::uint16_t v);
    void patch_u32(std::uint64_t at, std::uint32_t v);
};

class ElfBuilder {
public:
    // Where `append_table` and `append_bss` put what they are given.
    static constexpr std::uint32_t TABLE_BASE = 0x00400000;
    static constexpr std::uint32_t BSS_BASE = 0x00600000;

    // A PT_LOAD segment: `bytes` in the file at `vaddr`; a `memsz` above their size
    // adds a zero-filled tail (described by a NOBITS section). `section` names the
    // PROGBITS section that covers the file bytes (default ".data", ".data1", …).
    ElfBuilder& add_load(std::uint32_t vaddr, std::vector<std::uint8_t> bytes,
                         std::optional<std::uint32_t> memsz = std::nullopt, std::string section = "");
    // A program header of another type whose bytes are stored in the file.
    ElfBuilder& add_program(std::uint32_t type, std::uint32_t vaddr, std::vector<std::uint8_t> bytes);
    // A program header written exactly as given, with nothing behind it in the file.
    ElfBuilder& add_raw_program_header(const RawProgramHeader& ph);
    // A section header written exactly as given (its name is added to the name table).
    ElfBuilder& add_raw_section(std::string name, std::uint32_t type, std::uint32_t addr, std::uint32_t offset,
                                std::uint32_t size, std::uint32_t link = 0, std::uint32_t entsize = 0);

    // Bytes at a virtual address inside the file bytes of an added segment (throws otherwise).
    ElfBuilder& put(std::uint32_t vaddr, std::span<const std::uint8_t> bytes);
    ElfBuilder& put_u16(std::uint32_t vaddr, std::uint16_t v);
    ElfBuilder& put_u32(std::uint32_t vaddr, std::uint32_t v);
    ElfBuilder& put_f32(std::uint32_t vaddr, float v);

    // A symbol, in the order added after the null symbol. Its section index is the
    // builder's section that covers the address, else SHN_ABS, unless given.
    ElfBuilder& add_symbol(std::string name, std::uint32_t value, std::uint32_t size = 0,
                           std::uint8_t info = st_info(STB_GLOBAL, STT_OBJECT),
                           std::optional<std::uint16_t> section = std::nullopt);
    // `put` plus a symbol of the bytes' size.
    ElfBuilder& add_table(std::string name, std::uint32_t vaddr, std::span<const std::uint8_t> bytes);
    // Appends to the builder's own data segment at TABLE_BASE and returns the address.
    std::uint32_t append_table(std::string name, std::span<const std::uint8_t> bytes, std::uint32_t align = 16);
    // Reserves zero-filled memory (file size 0) in the builder's own segment at BSS_BASE.
    std::uint32_t append_bss(std::string name, std::uint32_t size, std::uint32_t align = 16);

    // Header knobs.
    ElfBuilder& entry(std::uint32_t v) { entry_ = v; return *this; }
    ElfBuilder& ident(std::uint8_t elf_class, std::uint8_t data) { class_ = elf_class; data_ = data; return *this; }
    ElfBuilder& machine(std::uint16_t v) { machine_ = v; return *this; }
    ElfBuilder& phentsize(std::uint16_t v) { phentsize_ = v; return *this; }
    ElfBuilder& shentsize(std::uint16_t v) { shentsize_ = v; return *this; }
    ElfBuilder& shstrndx(std::uint16_t v) { shstrndx_ = v; return *this; }
    ElfBuilder& symtab_link(std::uint32_t v) { symtab_link_ = v; return *this; }
    ElfBuilder& without_symtab() { symtab_ = false; return *this; }
    ElfBuilder& without_section_headers() { sections_ = false; return *this; }

    // Symbols added so far, the null symbol not counted.
    std::size_t symbol_count() const { return symbols_.size(); }

    BuiltElf build() const;

private:
    struct Program {
        RawProgramHeader header;
        std::vector<std::uint8_t> bytes;
        bool raw = false;
        std::string section;
    };
    struct RawSection {
        std::string name;
        std::uint32_t type, addr, offset, size, link, entsize;
    };
    struct Symbol {
        std::string name;
        std::uint32_t value, size;
        std::uint8_t info;
        std::optional<std::uint16_t> section;
    };
    Program* program_holding(std::uint32_t vaddr, std::size_t len);

    std::vector<Program> programs_;
    std::vector<RawSection> raw_sections_;
    std::vector<Symbol> symbols_;
    std::vector<std::uint8_t> table_bytes_;
    bool has_tables_ = false;  // the table segment exists once anything was appended, even nothing
    std::uint32_t bss_size_ = 0;
    std::uint32_t entry_ = 0x00100008;
    std::uint8_t class_ = 1, data_ = 1;
    std::uint16_t machine_ = 8, phentsize_ = 32, shentsize_ = 40;
    std::optional<std::uint16_t> shstrndx_;
    std::optional<std::uint32_t> symtab_link_;
    bool symtab_ = true, sections_ = true;
};

}  // namespace gw::test
