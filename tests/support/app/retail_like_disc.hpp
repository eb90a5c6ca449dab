// A small disc that the launcher's check takes for the supported one: the
// retail volume label, SYSTEM.CNF, boot file and ACTION.ELF, nothing else.
#pragma once

#include <filesystem>
#include <string_view>

#include "support/disc/iso_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

inline std::filesystem::path write_retail_like_disc(const TempDir& dir, std::string_view name = "retail.iso") {
    IsoBuilder b;
    b.volume_id("GLASSWING")
        .add_text_file("/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_286.41;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n")
        .add_file("/SLUS_286.41", counting_bytes(3000, 1))
        .add_file("/ACTION.ELF", counting_bytes(9000, 2));
    return dir.write(name, b.build().bytes);
}

}  // namespace gw::test
