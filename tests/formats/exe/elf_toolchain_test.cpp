// The executable reader against the real toolchain of the console: binutils
// assembles and links a small executable with tables in .data and a .bss tail,
// readelf describes it independently, and the table readers read what the
// assembler wrote.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/disc/filelist.hpp"
#include "formats/exe/drone.hpp"
#include "formats/exe/elf.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/exe/executable.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/read_exe.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

// Assembles and links a small MIPS executable with the installed binutils and checks the ELF
// reader and the table loaders against it. The fixture builds it afresh for each test and keeps
// its bytes and the readelf text, which the tests take as input. One test walks that text and
// compares each recognised row with the next parsed header, section or symbol, so both sides must
// list them in the same order. The other compares the loaded tables with the values in the
// assembly source. Without the tools the tests are skipped.
constexpr const char* AS = "mipsel-linux-gnu-as";
constexpr const char* LD = "mipsel-linux-gnu-ld";
constexpr const char* READELF = "mipsel-linux-gnu-readelf";

std::string object(const std::string& name, const std::string& body, std::size_t size) {
    return fmt::format("    .globl {0}\n    .type {0}, @object\n    .size {0}, {2}\n    .balign 4\n{0}:\n{1}\n", name, body, size);
}

// The program: every tuning value but Autoaim_Range in .data (value: its number + 0.25),
// Autoaim_Range in .bss, a FileList, a guard sound table and two collision bone tables.
std::string program() {
    std::string s = "    .text\n    .globl _start\n    .type _start, @function\n_start:\n    jr $ra\n    nop\n"
                    "    .size _start, .-_start\n    .data\n";
    for (std::size_t i = 0; i < test::TUNING_SYMBOL_NAMES.size(); ++i) {
        // Skipping by name leaves the index running, so later values still equal their position
        // plus 0.25: index 33 gives 33.25. Quarters are exact in binary floating point, so the
        // tests can compare with plain equality.
        if (test::TUNING_SYMBOL_NAMES[i] == "Autoaim_Range") continue;
        s += object(std::string(test::TUNING_SYMBOL_NAMES[i]), fmt::format("    .float {}.25", i), 4);
    }
    // Each entry takes 32 bytes: a name padded with zeros to 16 (10 + 6, 12 + 4), then four words.
    s += object("FileList",
                "    .ascii \"USATxt.dat\"\n    .space 6\n    .word 0x800, 100, 0, 0\n"
                "    .ascii \"07000005.bin\"\n    .space 4\n    .word 0, 0x800, 0, 0\n",
                64);
    // Two records of eight words. The filler 0xeeeeeeee must not turn up in the result: the first
    // record reads back as 0x100005, 1 and 30.
    s += object("Drone_SfxInfo",
                "    .word 0x100005, 1, 0xeeeeeeee, 30, 0, 0, 0, 0\n    .word 0, 2, 0, 0, 0, 0, 0, 0\n", 64);
    // An entry is two halfwords, a word and three floats, 20 bytes. Bit 15 of the first halfword
    // ends the table, so 3 is a bone and 0xffff the end; 0xfffe in the second halfword has that
    // bit too and must not end it.
    s += object("HumanCollisionBones",
                "    .hword 3, 0xfffe\n    .word 0\n    .float 0.5, 1.5, -2.0\n    .hword 0xffff, 0\n    .space 16\n", 40);
    s += object("AstronautCollisionBones", "    .hword 0x8000, 0\n    .space 18\n", 20);
    s += "    .bss\n" + object("Autoaim_Range", "    .space 4", 4);
    return s;
}

// Placing .bss directly after .data lets the linker carry it as the end of the data segment, which
// takes memory but no file bytes.
constexpr const char* LINKER_SCRIPT = R"(ENTRY(_start)
SECTIONS {
  . = 0x00100000;
  .text : { *(.text) }
  . = 0x00200000;
  .data : { *(.data) }
  .bss : { *(.bss) }
}
)";

// A blank line gives an empty vector, so a caller has to check for that before it looks at the
// first word.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The exact length tells a zero-padded address such as 00200000 from a section type or a column
// title. A 0x prefix is refused.
bool is_hex(const std::string& s, std::size_t digits) {
    return s.size() == digits && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::uint32_t hex(const std::string& s) { return static_cast<std::uint32_t>(std::stoul(s, nullptr, 16)); }

// For columns that show their own base: 0x100000 is read as hexadecimal, 64 as decimal.
std::uint32_t number(const std::string& s) {
    return static_cast<std::uint32_t>(s.rfind("0x", 0) == 0 ? std::stoul(s.substr(2), nullptr, 16) : std::stoul(s));
}

class ElfToolchain : public ::testing::Test {
protected:
    // A skip or a failed assertion leaves this method and googletest then does not run the test
    // body, so the bodies can rely on the bytes and the readelf text being there.
    void SetUp() override {
        for (const char* tool : {AS, LD, READELF})
            if (!test::have_program(tool)) GTEST_SKIP() << tool << " is not installed (binutils-mipsel-linux-gnu)";
        dir_.write_text("prog.s", program());
        dir_.write_text("prog.ld", LINKER_SCRIPT);
        const std::string d = dir_.path().string();
        int status = 0;
        // The && keeps the linker from running after a failed assembly, and each 2>&1 brings the
        // tool's messages into the text the assertion prints.
        const std::string out = test::run_command(
            fmt::format("cd '{0}' && {1} -march=r5900 -o prog.o prog.s 2>&1 && {2} -T prog.ld -o prog.elf prog.o 2>&1", d,
                        AS, LD),
            &status);
        ASSERT_EQ(status, 0) << out;
        std::ifstream in(dir_.path() / "prog.elf", std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        // -W keeps each header on one line, which the line-by-line matching depends on.
        readelf_ = test::run_command(fmt::format("{} -W -h -l -S -s '{}/prog.elf'", READELF, d), &status);
        ASSERT_EQ(status, 0) << readelf_;
    }

    test::TempDir dir_;
    std::vector<std::uint8_t> bytes_;
    std::string readelf_;
};

TEST_F(ElfToolchain, HeadersSectionsSegmentsAndSymbolsMatchReadelf) {
    auto image = ElfImage::parse(bytes_);
    ASSERT_TRUE(image.has_value()) << image.error().message();
    auto symbols = image->symbols(bytes_);
    ASSERT_TRUE(symbols.has_value()) << symbols.error().message();

    // These tables also decide which rows are recognised. A segment type absent here leaves its
    // row uncounted, and the totals at the end then differ; an absent section type only drops the
    // comparison of the type.
    const std::map<std::string, std::uint32_t> ph_types = {
        {"NULL", 0}, {"LOAD", 1}, {"NOTE", 4}, {"PHDR", 6}, {"REGINFO", 0x70000000}, {"ABIFLAGS", 0x70000003}};
    const std::map<std::string, std::uint32_t> sh_types = {
        {"NULL", 0}, {"PROGBITS", 1}, {"SYMTAB", 2}, {"STRTAB", 3}, {"NOBITS", 8},
        {"MIPS_REGINFO", 0x70000006}, {"MIPS_ABIFLAGS", 0x7000002a}, {"GNU_ATTRIBUTES", 0x6ffffff5}};
    const std::map<std::string, std::uint8_t> binds = {{"LOCAL", 0}, {"GLOBAL", 1}, {"WEAK", 2}};
    const std::map<std::string, std::uint8_t> types = {{"NOTYPE", 0}, {"OBJECT", 1}, {"FUNC", 2}, {"SECTION", 3}, {"FILE", 4}};
    const std::map<std::string, std::uint16_t> special = {{"UND", 0}, {"ABS", 0xFFF1}, {"COM", 0xFFF2}};

    bool entry_seen = false;
    std::size_t phs = 0, shs = 0, syms = 0;
    std::istringstream lines(readelf_);
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        const std::vector<std::string> t = words(line);
        if (t.empty()) continue;
        if (line.find("Entry point address:") != std::string::npos) {
            EXPECT_EQ(image->entry, number(t.back()));
            entry_seen = true;
        } else if (ph_types.count(t[0]) && t.size() >= 8 && t[1].rfind("0x", 0) == 0) {
            // Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg… Align
            ASSERT_LT(phs, image->program_headers.size());
            const ProgramHeader& ph = image->program_headers[phs++];
            EXPECT_EQ(ph.type, ph_types.at(t[0]));
            EXPECT_EQ(ph.offset, number(t[1]));
            EXPECT_EQ(ph.vaddr, number(t[2]));
            EXPECT_EQ(ph.filesz, number(t[4]));
            EXPECT_EQ(ph.memsz, number(t[5]));
            std::string flags;
            // Read and execute are printed as two words, "R E", so the flags are joined from index
            // 6 up to the alignment, the last word. "RE" then gives 4 | 1 = 5.
            for (std::size_t k = 6; k + 1 < t.size(); ++k) flags += t[k];
            EXPECT_EQ(ph.flags, (flags.find('R') != std::string::npos ? 4u : 0u) |
                                    (flags.find('W') != std::string::npos ? 2u : 0u) |
                                    (flags.find('E') != std::string::npos ? 1u : 0u));
        } else if (t[0] == "[" || (t[0].front() == '[' && t[0] != "[Nr]" && t[0].back() == ']')) {
            // [ n] Name Type Addr Off Size ES Flg Lk Inf Al; the null section has no name.
            const std::vector<std::string> r = words(line.substr(line.find(']') + 1));
            // After .text comes PROGBITS, so k is 1; after NULL comes an eight-digit address at
            // once, so k is 0.
            const std::size_t k = r.size() >= 2 && is_hex(r[1], 8) ? 0 : 1;  // index of Type
            ASSERT_GE(r.size(), k + 8);
            ASSERT_LT(shs, image->sections.size());
            const SectionHeader& sh = image->sections[shs++];
            EXPECT_EQ(sh.name, k == 1 ? r[0] : "");
            if (sh_types.count(r[k])) {
                EXPECT_EQ(sh.type, sh_types.at(r[k]));
            }
            EXPECT_EQ(sh.addr, hex(r[k + 1]));
            EXPECT_EQ(sh.offset, hex(r[k + 2]));
            EXPECT_EQ(sh.size, hex(r[k + 3]));
            EXPECT_EQ(sh.entsize, hex(r[k + 4]));
            // The flags column may be blank, which shifts what follows it, so the link is counted
            // from the end, before info and alignment.
            EXPECT_EQ(sh.link, std::stoul(r[r.size() - 3]));
        } else if (t[0].back() == ':' && t.size() >= 7 && is_hex(t[1], 8) && types.count(t[3])) {
            // Num: Value Size Type Bind Vis Ndx Name; readelf shows a section symbol by its section's name.
            ASSERT_EQ(std::stoul(t[0]), syms);
            ASSERT_LT(syms, symbols->size());
            const ElfSymbol& s = (*symbols)[syms++];
            EXPECT_EQ(s.value, hex(t[1]));
            EXPECT_EQ(s.size, number(t[2]));
            // Binding fills the high four bits and type the low four: GLOBAL OBJECT is 1 << 4 | 1
            // = 0x11.
            EXPECT_EQ(s.info, static_cast<std::uint8_t>(binds.at(t[4]) << 4 | types.at(t[3])));
            // std::stoul would throw on UND or ABS, so the reserved names are looked up first.
            const std::uint32_t section = special.count(t[6]) ? special.at(t[6]) : static_cast<std::uint32_t>(std::stoul(t[6]));
            EXPECT_EQ(s.section, section);
            const std::string shown = t.size() > 7 ? t[7] : "";
            if (t[3] == "SECTION" && s.name.empty()) {
                EXPECT_EQ(image->sections.at(section).name, shown);
            } else {
                EXPECT_EQ(s.name, shown);
            }
        }
    }
    EXPECT_TRUE(entry_seen);
    EXPECT_EQ(phs, image->program_headers.size());
    EXPECT_EQ(shs, image->sections.size());
    EXPECT_EQ(syms, symbols->size());
    // 65 tuning values, four other tables, _start and the null symbol at index 0 already make 71.
    EXPECT_GT(syms, 70u);  // the readelf lines were understood, not skipped

    // The data segment carries the .bss tail: the lookups see its file bytes only.
    auto exe = Executable::open(bytes_);
    ASSERT_TRUE(exe.has_value()) << exe.error().message();
    auto range = exe->find_symbol("Autoaim_Range").value();
    // The address lies in the segment's memory but past its file bytes, so both lookups come back
    // empty although the symbol is found.
    EXPECT_FALSE(exe->bytes_at(range.value, 4).has_value());
    EXPECT_FALSE(exe->tail_at(range.value).has_value());
}

TEST_F(ElfToolchain, TableReadersReadWhatTheAssemblerWrote) {
    auto tuning = test::read_exe(bytes_, load_tuning);
    ASSERT_TRUE(tuning.has_value()) << tuning.error().message();
    EXPECT_EQ(tuning->Plr_AimSpeed_X, 0.25f);
    EXPECT_EQ(tuning->Autoaim_Range, 0.0f);  // in .bss: not in the file
    EXPECT_EQ(tuning->DroneFiring_Accuracy_Hard, 33.25f);
    EXPECT_EQ(tuning->Plr_DMod_UpperLimb, 64.25f);

    auto list = test::read_exe(bytes_, FileList::from_elf);
    ASSERT_TRUE(list.has_value()) << list.error().message();
    EXPECT_EQ(list->entries, (std::vector<FileListEntry>{{"USATxt.dat", 0x800, 100}, {"07000005.bin", 0, 0x800}}));
    EXPECT_TRUE(list->validate(0x1000).has_value());

    auto sfx = test::read_exe(bytes_, load_drone_sfx_info);
    ASSERT_TRUE(sfx.has_value()) << sfx.error().message();
    EXPECT_EQ(*sfx, (std::vector<DroneSfxInfo>{{0x100005, 1, 30}, {0, 2, 0}}));

    auto bones = test::read_exe(bytes_, load_collision_bones);
    ASSERT_TRUE(bones.has_value()) << bones.error().message();
    EXPECT_EQ(bones->human, (std::vector<CollisionBone>{{0.5f, 1.5f, -2.0f, 3, 0xFFFE}}));
    EXPECT_TRUE(bones->astronaut.empty());
}

}  // namespace
}  // namespace gw
