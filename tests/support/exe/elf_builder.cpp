/*
 * Assembles 32-bit ELF executables in memory, with every field written low byte first. The add,
 * put and append calls only collect segments, symbols and extra sections; build() then fixes all
 * file offsets in one pass. It lays out the headers' space, segment bytes, symbol and string
 * tables, section names and section headers, and fills in the file and program headers last, once
 * the offsets are known. The BuiltElf it returns carries those offsets, so a test can patch single
 * fields of the finished image.
 */
#include "support/exe/elf_builder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace gw::test {
namespace {

// Does no bounds check: the caller must have sized the buffer to hold the field.
void put16(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Rounds up to a multiple of `a`, which must not be zero but need not be a power of two: 52 with
// 16 gives 67 / 16 * 16 = 64.
std::uint64_t align_up(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

// A string table under construction; offset 0 is the empty name.
struct Strings {
    std::vector<std::uint8_t> bytes{0};
    // Returns the offset of the stored name. After ".data" is placed at 1, the next name starts at
    // 7, past its terminator. Equal names are stored again, not shared.
    std::uint32_t add(const std::string& s) {
        if (s.empty()) return 0;
        const auto at = static_cast<std::uint32_t>(bytes.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return at;
    }
};

// A section header whose name stays text until the name table is built. A default one serves as
// the null section at index 0.
struct Section {
    std::string name;
    std::uint32_t type = 0, flags = 0, addr = 0, offset = 0, size = 0, link = 0, info = 0, align = 1, entsize = 0;
};

}  // namespace

// Returns the first match, so when several sections are called ".bss" only the first can be found
// by name.
std::size_t BuiltElf::section_index(std::string_view name) const {
    for (std::size_t i = 0; i < section_names.size(); ++i)
        if (section_names[i] == name) return i;
    throw std::logic_error(fmt::format("no section {}", name));
}

void BuiltElf::patch(std::uint64_t at, std::span<const std::uint8_t> with) {
    // Checking `at` first keeps the subtraction from wrapping. With 10 bytes, a 3-byte patch at 8
    // throws, since only 2 remain; a patch never grows the image.
    if (at > bytes.size() || bytes.size() - at < with.size()) throw std::logic_error("patch past the end");
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}
void BuiltElf::patch_u8(std::uint64_t at, std::uint8_t v) { patch(at, std::span(&v, 1)); }
void BuiltElf::patch_u16(std::uint64_t at, std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    patch(at, b);
}
void BuiltElf::patch_u32(std::uint64_t at, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    patch(at, b);
}

ElfBuilder& ElfBuilder::add_load(std::uint32_t vaddr, std::vector<std::uint8_t> bytes,
                                 std::optional<std::uint32_t> memsz, std::string section) {
    // Measured before `bytes` is moved into the segment. A larger memsz adds a zero-filled tail
    // that takes no room in the file.
    const auto filesz = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t mem = memsz.value_or(filesz);
    if (mem < filesz) throw std::logic_error("memsz below the file size");
    programs_.push_back(
        Program{RawProgramHeader{PT_LOAD, 0, vaddr, filesz, mem, 7}, std::move(bytes), false, std::move(section)});
    return *this;
}

ElfBuilder& ElfBuilder::add_program(std::uint32_t type, std::uint32_t vaddr, std::vector<std::uint8_t> bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    programs_.push_back(Program{RawProgramHeader{type, 0, vaddr, size, size, 4}, std::move(bytes), false, {}});
    return *this;
}

ElfBuilder& ElfBuilder::add_raw_program_header(const RawProgramHeader& ph) {
    // The header is kept as given, offset included, and brings no bytes of its own; build() must
    // not relocate it.
    programs_.push_back(Program{ph, {}, true, {}});
    return *this;
}

ElfBuilder& ElfBuilder::add_raw_section(std::string name, std::uint32_t type, std::uint32_t addr, std::uint32_t offset,
                                        std::uint32_t size, std::uint32_t link, std::uint32_t entsize) {
    raw_sections_.push_back(RawSection{std::move(name), type, addr, offset, size, link, entsize});
    return *this;
}

// Finds the first built segment whose file bytes cover the whole range; a zero-filled tail does
// not count. For 0x20 bytes at 0x1000, 4 bytes at 0x101C fit and 4 at 0x101E do not. The pointer
// is good only until another segment is added.
ElfBuilder::Program* ElfBuilder::program_holding(std::uint32_t vaddr, std::size_t len) {
    for (Program& p : programs_) {
        if (p.raw || vaddr < p.header.vaddr) continue;
        const std::uint64_t at = vaddr - p.header.vaddr;
        if (at + len <= p.bytes.size()) return &p;
    }
    return nullptr;
}

ElfBuilder& ElfBuilder::put(std::uint32_t vaddr, std::span<const std::uint8_t> bytes) {
    // The segment must have been added earlier. Tables from append_table are out of reach here,
    // because their segment is created only in build().
    Program* p = program_holding(vaddr, bytes.size());
    if (!p) throw std::logic_error(fmt::format("no segment holds {:#x} (+{:#x}) in its file bytes", vaddr, bytes.size()));
    std::copy(bytes.begin(), bytes.end(), p->bytes.begin() + (vaddr - p->header.vaddr));
    return *this;
}

ElfBuilder& ElfBuilder::put_u16(std::uint32_t vaddr, std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    return put(vaddr, b);
}
ElfBuilder& ElfBuilder::put_u32(std::uint32_t vaddr, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return put(vaddr, b);
}
ElfBuilder& ElfBuilder::put_f32(std::uint32_t vaddr, float v) { return put_u32(vaddr, std::bit_cast<std::uint32_t>(v)); }

// Without a section, build() picks one from the address; a given index is written unchanged, even
// if no such section exists.
ElfBuilder& ElfBuilder::add_symbol(std::string name, std::uint32_t value, std::uint32_t size, std::uint8_t info,
                                   std::optional<std::uint16_t> section) {
    symbols_.push_back(Symbol{std::move(name), value, size, info, section});
    return *this;
}

ElfBuilder& ElfBuilder::add_table(std::string name, std::uint32_t vaddr, std::span<const std::uint8_t> bytes) {
    // Runs first, so a range outside the segments throws before any symbol is recorded.
    put(vaddr, bytes);
    return add_symbol(std::move(name), vaddr, static_cast<std::uint32_t>(bytes.size()));
}

std::uint32_t ElfBuilder::append_table(std::string name, std::span<const std::uint8_t> bytes, std::uint32_t align) {
    has_tables_ = true;
    // An alignment of 0 counts as 1, which avoids a division by zero. Padding goes in front: after
    // a 5-byte table, alignment 4 puts the next one at TABLE_BASE + 8.
    table_bytes_.resize(align_up(table_bytes_.size(), std::max<std::uint32_t>(align, 1)));
    const auto at = TABLE_BASE + static_cast<std::uint32_t>(table_bytes_.size());
    table_bytes_.insert(table_bytes_.end(), bytes.begin(), bytes.end());
    add_symbol(std::move(name), at, static_cast<std::uint32_t>(bytes.size()));
    return at;
}

std::uint32_t ElfBuilder::append_bss(std::string name, std::uint32_t size, std::uint32_t align) {
    // Only the running size is kept, since these tables have no file bytes. The returned address
    // is final, as later calls only add behind it.
    bss_size_ = static_cast<std::uint32_t>(align_up(bss_size_, std::max<std::uint32_t>(align, 1)));
    const std::uint32_t at = BSS_BASE + bss_size_;
    bss_size_ += size;
    add_symbol(std::move(name), at, size);
    return at;
}

BuiltElf ElfBuilder::build() const {
    // Works on a copy, since offsets are filled in below; the builder stays unchanged and can be
    // extended and built again.
    std::vector<Program> programs = programs_;
    // The generated segments go after the caller's, so data_offsets keeps the caller's segments at
    // the indexes in which they were added.
    if (has_tables_)
        programs.push_back(
            Program{RawProgramHeader{PT_LOAD, 0, TABLE_BASE, static_cast<std::uint32_t>(table_bytes_.size()),
                                     static_cast<std::uint32_t>(table_bytes_.size()), 6},
                    table_bytes_, false, ".tables"});
    if (bss_size_ != 0)
        programs.push_back(Program{RawProgramHeader{PT_LOAD, 0, BSS_BASE, 0, bss_size_, 6}, {}, false, ".bss.tables"});

    BuiltElf out;
    std::vector<std::uint8_t>& f = out.bytes;
    f.resize(52);
    out.phoff = programs.empty() ? 0 : 52;
    // The program header table follows the 52-byte file header directly. Two entries end at 52 +
    // 64 = 116, so the first segment's bytes start at 128.
    f.resize(52 + 32 * programs.size());

    // Segment bytes, each at a 16-byte boundary.
    for (Program& p : programs) {
        if (p.raw) {
            out.data_offsets.push_back(p.header.offset);
            continue;
        }
        f.resize(align_up(f.size(), 16));
        p.header.offset = static_cast<std::uint32_t>(f.size());
        out.data_offsets.push_back(f.size());
        f.insert(f.end(), p.bytes.begin(), p.bytes.end());
    }

    // Sections: one PROGBITS for the file bytes of each built PT_LOAD, one NOBITS for its tail.
    std::vector<Section> sections(1);
    int data_count = 0;
    for (const Program& p : programs) {
        if (p.raw || p.header.type != PT_LOAD) continue;
        if (p.header.filesz != 0) {
            std::string name = p.section;
            // The counter also advances for named segments: an unnamed one that follows a named
            // one becomes ".data1", not ".data".
            if (name.empty()) name = data_count == 0 ? ".data" : fmt::format(".data{}", data_count);
            ++data_count;
            sections.push_back(Section{name, SHT_PROGBITS, 3, p.header.vaddr, p.header.offset, p.header.filesz, 0, 0, 16, 0});
        }
        // A segment can yield both sections. With 0x100 file bytes and memsz 0x180 at 0x2000, the
        // tail is a section at 0x2100 of size 0x80. A segment without file bytes gives the tail
        // its own name.
        if (p.header.memsz > p.header.filesz) {
            std::string name = p.header.filesz == 0 && !p.section.empty() ? p.section : ".bss";
            sections.push_back(Section{name, SHT_NOBITS, 3, p.header.vaddr + p.header.filesz,
                                       p.header.offset + p.header.filesz, p.header.memsz - p.header.filesz, 0, 0, 16, 0});
        }
    }
    for (const RawSection& r : raw_sections_)
        sections.push_back(Section{r.name, r.type, 0, r.addr, r.offset, r.size, r.link, 0, 1, r.entsize});

    // Raw sections of these two types take part as well, so this runs after they are added. The
    // first section holding the address wins, its end address is outside it, and subtracting
    // before comparing avoids overflow in addr + size.
    auto section_of = [&](std::uint32_t value) -> std::uint16_t {
        for (std::size_t i = 1; i < sections.size(); ++i) {
            const Section& s = sections[i];
            if ((s.type == SHT_PROGBITS || s.type == SHT_NOBITS) && value >= s.addr && value - s.addr < s.size)
                return static_cast<std::uint16_t>(i);
        }
        return SHN_ABS;
    };

    if (symtab_ && sections_) {
        Strings strings;
        std::vector<std::uint8_t> table(16);  // the null symbol
        for (const Symbol& s : symbols_) {
            const std::size_t at = table.size();
            // Growing by 16 zero bytes leaves byte 13 of the entry, which is not written below, at
            // zero.
            table.resize(at + 16);
            put32(table, at, strings.add(s.name));
            put32(table, at + 4, s.value);
            put32(table, at + 8, s.size);
            table[at + 12] = s.info;
            put16(table, at + 14, s.section.value_or(section_of(s.value)));
        }
        f.resize(align_up(f.size(), 4));
        out.symtab_offset = f.size();
        f.insert(f.end(), table.begin(), table.end());
        out.strtab_offset = f.size();
        f.insert(f.end(), strings.bytes.begin(), strings.bytes.end());
        // Both indexes are predicted from the current count, so .symtab and .strtab must be pushed
        // next, in this order, or the link would name the wrong section.
        out.symtab_index = sections.size();
        out.strtab_index = sections.size() + 1;
        sections.push_back(Section{".symtab", SHT_SYMTAB, 0, 0, static_cast<std::uint32_t>(out.symtab_offset),
                                   static_cast<std::uint32_t>(table.size()),
                                   symtab_link_.value_or(static_cast<std::uint32_t>(out.strtab_index)), 1, 4, 16});
        sections.push_back(Section{".strtab", SHT_STRTAB, 0, 0, static_cast<std::uint32_t>(out.strtab_offset),
                                   static_cast<std::uint32_t>(strings.bytes.size()), 0, 0, 1, 0});
    }

    std::uint16_t shnum = 0, strndx = shstrndx_.value_or(0);
    if (sections_) {
        Strings names;
        out.shstrtab_index = sections.size();
        // Pushed with no offset or size so that its own name enters the table it describes; both
        // are filled in once the names are complete.
        sections.push_back(Section{".shstrtab", SHT_STRTAB, 0, 0, 0, 0, 0, 0, 1, 0});
        std::vector<std::uint32_t> name_at;
        for (const Section& s : sections) name_at.push_back(names.add(s.name));
        out.shstrtab_offset = f.size();
        sections.back().offset = static_cast<std::uint32_t>(f.size());
        sections.back().size = static_cast<std::uint32_t>(names.bytes.size());
        f.insert(f.end(), names.bytes.begin(), names.bytes.end());

        f.resize(align_up(f.size(), 4));
        out.shoff = f.size();
        f.resize(f.size() + 40 * sections.size());
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const Section& s = sections[i];
            const std::uint64_t at = out.shoff + 40 * i;
            // The values stand in the order of the ELF section header, so field k lands at 4 * k.
            // name_at runs parallel to `sections`.
            const std::uint32_t fields[10] = {name_at[i], s.type, s.flags, s.addr, s.offset, s.size, s.link, s.info, s.align, s.entsize};
            for (int k = 0; k < 10; ++k) put32(f, at + 4 * static_cast<std::uint64_t>(k), fields[k]);
            // Keeps section_index() in step with the header table: the position of a name is its
            // section's index.
            out.section_names.push_back(s.name);
        }
        shnum = static_cast<std::uint16_t>(sections.size());
        strndx = shstrndx_.value_or(static_cast<std::uint16_t>(out.shstrtab_index));
    }

    // File header.
    const std::uint8_t ident[16] = {0x7F, 'E', 'L', 'F', class_, data_, 1};
    std::copy(std::begin(ident), std::end(ident), f.begin());
    put16(f, 16, 2);  // ET_EXEC
    put16(f, 18, machine_);
    put32(f, 20, 1);
    put32(f, 24, entry_);
    put32(f, 28, static_cast<std::uint32_t>(out.phoff));
    put32(f, 32, static_cast<std::uint32_t>(out.shoff));
    put32(f, 36, 0);
    put16(f, 40, 52);
    // This setting and shentsize_ change only the recorded sizes; the tables themselves keep
    // entries of 32 and 40 bytes.
    put16(f, 42, phentsize_);
    put16(f, 44, static_cast<std::uint16_t>(programs.size()));
    put16(f, 46, shentsize_);
    put16(f, 48, shnum);
    put16(f, 50, strndx);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const RawProgramHeader& h = programs[i].header;
        const std::uint64_t at = 52 + 32 * i;
        // The virtual address is written twice because the physical address field repeats it. Raw
        // headers pass through here too, with their own offsets but the same alignment of 16.
        const std::uint32_t fields[8] = {h.type, h.offset, h.vaddr, h.vaddr, h.filesz, h.memsz, h.flags, 16};
        for (int k = 0; k < 8; ++k) put32(f, at + 4 * static_cast<std::uint64_t>(k), fields[k]);
    }
    return out;
}

}  // namespace gw::test
