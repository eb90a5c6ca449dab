// The subtitle archive of the disc ("07000500.bin" in FILES.BIN) with chosen
// cut-scene scripts, and the byte-code records a subtitle walk reads.
//
//   const auto image = test::subtitle_disc(dir, {{"0600095d", test::subtitle_script(
//       {test::cue_open(0x222, 7) + test::cue_close(100)}, 1234)}});
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace gw::test {

using ByteCode = std::vector<std::uint8_t>;

ByteCode operator+(ByteCode a, const ByteCode& b);
// Opcode 30 (text id, span), opcode 6 (mark) and opcode 5 (a frame to wait
// for, which the walk passes over), each with its closing byte.
ByteCode cue_open(std::uint32_t text_id, std::uint16_t span);
ByteCode cue_close(std::uint16_t mark);
ByteCode wait_frame(std::uint16_t frame);

// A cut-scene script of these streams and length.
std::vector<std::uint8_t> subtitle_script(std::vector<ByteCode> streams, std::uint16_t length);

// A disc image written into `dir` whose FILES.BIN holds a text table stand-in
// and `archive_name` with the scripts by entry name.
std::filesystem::path subtitle_disc(const TempDir& dir, std::map<std::string, std::vector<std::uint8_t>> scripts,
                                    std::string archive_name = "07000500.bin");

}  // namespace gw::test
