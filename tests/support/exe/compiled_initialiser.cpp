/*
 * Holds one C program as text and builds it twice, once with the MIPS cross compiler and once with
 * the host's. The __mips__ switch selects the differences: the cross build brings its own memset
 * and starts at the initialiser, while the host build has a main that writes both tables to
 * standard output. Both functions write the source into the caller's folder, run the compiler,
 * check its status and read the resulting file back. A missing compiler, a failed command or an
 * unreadable result comes back as text.
 */
#include "support/exe/compiled_initialiser.hpp"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

namespace gw::test {
namespace {

// Only integer and float operations whose results are exact, so that the host's
// round-to-nearest and the console's round-toward-zero agree on every value.
constexpr const char* SOURCE = R"(
typedef struct {
    unsigned short id_lo, id_hi;
    unsigned char kind;
    signed char link;
    unsigned char b6, b7;
    float fire_test, fire;
    int pad[8];
    unsigned int words[55];
} Weapon;
typedef struct { unsigned short a; unsigned short word; unsigned int load; unsigned int text; } Ammo;
_Static_assert(sizeof(Weapon) == 268, "weapon record");
_Static_assert(sizeof(Ammo) == 12, "ammo record");

Weapon weapon_data[64];
Ammo ammo_data[5] = {{1, 0x20, 0x40, 0x80}, {2, 0x21, 0x41, 0x81}, {3, 0x22, 0x42, 0x82},
                     {4, 0x23, 0x43, 0x83}, {5, 0x24, 0x44, 0x84}};

#ifdef __mips__
void *memset(void *dst, int c, unsigned long n) {
    unsigned char *p = dst;
    while (n--) *p++ = (unsigned char)c;
    return dst;
}
void init_weapons(void) __asm__("_GLOBAL_$I$weapon_data");
#else
#include <stdio.h>
#include <string.h>
#endif

static const float scale[4] = {0.5f, 0.25f, 2.0f, -1.5f};

void init_weapons(void) {
    memset(weapon_data, 0xA5, sizeof weapon_data);
    for (int i = 0; i < 64; ++i) {
        Weapon *w = &weapon_data[i];
        w->id_lo = (unsigned short)i;
        w->id_hi = (unsigned short)(0x100 + i * 3);
        w->kind = (unsigned char)(i & 7);
        w->link = (signed char)-(i & 3);
        w->b6 = w->b7 = 0;
        w->fire_test = (float)i * scale[i & 3];
        w->fire = (float)(i - 32) * 0.25f + 1.0f;
        for (int k = 0; k < 8; ++k) w->pad[k] = -k * i;
        for (int k = 0; k < 55; ++k) w->words[k] = (unsigned)(i * 1000 + k * 7) ^ (unsigned)(k << 20);
        w->words[43] = (unsigned)(int)((float)i * -2.5f);
        w->words[44] = (unsigned)((i >> 1) - (i & 3));
        w->words[45] = (unsigned)(i * -40503) >> 3;
    }
    memset(weapon_data[5].words, 0, 40);
    weapon_data[1].words[43] = 0x05000001;
}

#ifndef __mips__
int main(void) {
    init_weapons();
    fwrite(weapon_data, 1, sizeof weapon_data, stdout);
    fwrite(ammo_data, 1, sizeof ammo_data, stdout);
    return 0;
}
#endif
)";

// Code at 0x100000; data, then .bss as the zero-filled tail of the same segment.
constexpr const char* LINKER_SCRIPT = R"(
ENTRY(_GLOBAL_$I$weapon_data)
SECTIONS {
  . = 0x00100000;
  .text : { *(.text .text.*) }
  . = 0x00200000;
  .data : { *(.data .data.* .rodata .rodata.* .sdata .sdata.*) }
  .bss : { *(.sbss .sbss.* .bss .bss.* COMMON) }
  /DISCARD/ : { *(.comment .note.* .MIPS.abiflags .reginfo .pdr .gnu.attributes) }
}
)";

// Reads through stream buffer iterators, which keep whitespace bytes that formatted extraction
// would skip. An empty file gives an empty vector, not an error.
std::expected<std::vector<std::uint8_t>, std::string> slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + p.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> compile_r5900_weapon_elf(const TempDir& dir) {
    if (!have_program("mipsel-linux-gnu-gcc")) return std::unexpected("mipsel-linux-gnu-gcc not installed");
    const auto src = dir.write_text("weapons.c", SOURCE);
    const auto script = dir.write_text("weapons.ld", LINKER_SCRIPT);
    const auto out = dir.path() / "weapons.elf";
    int status = 0;
    // The program is linked without startup code or a C library, which is why the source defines
    // memset and the linker script names the entry point. -G0 keeps small data from being
    // addressed through the gp register, which nothing here sets up. 2>&1 brings the compiler's
    // messages into the log that the error text quotes.
    const std::string log = run_command(
        fmt::format("mipsel-linux-gnu-gcc -O2 -march=r5900 -mhard-float -msingle-float -mno-abicalls -fno-pic -G0 "
                    "-ffreestanding -fno-builtin -nostdlib -static -Wl,--build-id=none -T '{}' -o '{}' '{}' 2>&1",
                    script.string(), out.string(), src.string()),
        &status);
    if (status != 0) return std::unexpected("mipsel-linux-gnu-gcc failed: " + log);
    return slurp(out);
}

std::expected<std::vector<std::uint8_t>, std::string> host_weapon_tables(const TempDir& dir) {
    if (!have_program("cc")) return std::unexpected("no host C compiler (cc)");
    // The file names differ from those of the cross build, so both builds can share one folder.
    const auto src = dir.write_text("host_weapons.c", SOURCE);
    const auto exe = dir.path() / "host_weapons";
    const auto bin = dir.path() / "host_weapons.bin";
    int status = 0;
    // && runs the program only after a successful compile, so the status covers both steps.
    // -ffp-contract=off keeps a multiply and an add from fusing into one operation with a single
    // rounding. The output is 64 * 268 + 5 * 12 = 17212 bytes; fire_test of record 3 lies at 3 *
    // 268 + 8 = 812 and holds 3 * -1.5 = -4.5.
    const std::string log = run_command(
        fmt::format("cc -O1 -ffp-contract=off -o '{}' '{}' 2>&1 && '{}' > '{}'", exe.string(), src.string(),
                    exe.string(), bin.string()),
        &status);
    if (status != 0) return std::unexpected("host build failed: " + log);
    return slurp(bin);
}

}  // namespace gw::test
