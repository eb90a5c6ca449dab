// Seeds of the disc image, identification, executable and file list targets.
#include "seeds/seeds.hpp"
#include "support/disc/files_bin_builder.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/temp_dir.hpp"

namespace {

using gw::test::Seed;

// BOOT2 names the executable that retail_like() adds, so the two have to change together.
constexpr std::string_view GOOD_CNF = "BOOT2 = cdrom0:\\SLUS_286.41;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";

// Returns a new builder on each call, so files or links that one seed adds do not reach the
// others.
gw::test::IsoBuilder retail_like() {
    gw::test::IsoBuilder b;
    b.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", GOOD_CNF);
    b.add_file("/SLUS_286.41", gw::test::counting_bytes(300, 1));
    b.add_file("/ACTION.ELF", gw::test::counting_bytes(500, 2));
    return b;
}

// Each image starts from retail_like() and changes one aspect: sector form, directory depth, a
// file archive, the region text or a link. The self-link image has a root entry that leads back to
// the root, so a walk that follows it without a check would not end.
std::vector<Seed> disc_images() {
    gw::test::IsoBuilder nested = retail_like();
    nested.add_file("/PS2/ENGLISH/SB_0/SB_0.SHF", gw::test::counting_bytes(40))
        .add_file("/movies/30_fps/intro.pss", gw::test::counting_bytes(70))
        .add_dir("/EMPTY");
    gw::test::IsoBuilder files = retail_like();
    gw::test::FilesBinBuilder{}.add("LEVEL1.BIN", gw::test::counting_bytes(100)).add_to(files);
    return {
        {"plain", retail_like().build().bytes},
        {"raw-mode2", retail_like().raw(2).build().bytes},
        {"raw-mode1", retail_like().raw(1).build().bytes},
        {"nested", nested.build().bytes},
        {"files-bin", files.build().bytes},
        {"pal", retail_like().add_text_file("/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_512.34;1\r\nVMODE = PAL\r\n")
                    .build().bytes},
        {"self-link", retail_like().link("/", "LOOP", "/").build().bytes},
    };
}

}  // namespace

// Both targets take the same images, so an image added to disc_images() seeds both.
GW_SEEDS(iso_image) { return disc_images(); }
GW_SEEDS(identify_disc) { return disc_images(); }

GW_SEEDS(elf) {
    gw::test::ElfBuilder weapons;
    gw::test::add_weapon_tables(weapons, std::vector<std::uint8_t>(268 * 2, 7), std::vector<std::uint8_t>(24, 3));
    gw::test::ElfBuilder hud;
    gw::test::HudElfBuilder{}.add_to(hud);
    gw::test::ElfBuilder bare;
    // The segment gets 64 bytes of data but a size of 0x100, which leaves 192 bytes without data
    // of their own.
    bare.add_load(0x00100000, gw::test::counting_bytes(64), 0x100).without_symtab();
    gw::test::ElfBuilder no_sections;
    no_sections.add_load(0x00100000, gw::test::counting_bytes(64)).without_section_headers();
    return {
        {"tuning", gw::test::tuning_executable().build().bytes},
        {"weapons", weapons.build().bytes},
        {"hud", hud.build().bytes},
        {"no-symtab", bare.build().bytes},
        {"no-sections", no_sections.build().bytes},
    };
}

GW_SEEDS(filelist) {
    // Offsets are multiples of 2048, each the first one at or after the end of the entry before:
    // 5000 rounds up to 6144, and 8192 + 100 to 10240. The last entry has no bytes.
    const std::vector<gw::test::FileListRecord> records = {
        {"GLOBAL.BIN", 0, 5000}, {"LEVEL1.BIN", 6144, 2048}, {"USATxt.dat", 8192, 100}, {"!~", 10240, 0}};
    // Puts the archive size before the table, low byte first: 12288 is 0x3000 and becomes 00 30 00
    // 00.
    auto framed = [](std::uint32_t archive_size, std::vector<std::uint8_t> table) {
        std::vector<std::uint8_t> out{static_cast<std::uint8_t>(archive_size), static_cast<std::uint8_t>(archive_size >> 8),
                                      static_cast<std::uint8_t>(archive_size >> 16),
                                      static_cast<std::uint8_t>(archive_size >> 24)};
        out.insert(out.end(), table.begin(), table.end());
        return out;
    };
    // In the overlap seed A covers bytes 0 to 4095 and B starts inside it at 2048. The empty seed
    // is four zero bytes with no table after them.
    return {
        {"valid", framed(12288, gw::test::file_list_table(records))},
        {"overlap", framed(12288, gw::test::file_list_table(std::vector<gw::test::FileListRecord>{
                                      {"A", 0, 4096}, {"B", 2048, 10}}))},
        {"empty", framed(0, {})},
    };
}
