/*
 * Builds a disc image for subtitle tests from the inside out: byte-code records are joined into
 * streams, streams become a cut-scene script, scripts go into an archive, and the archive goes
 * into FILES.BIN on an ISO written to the test's folder.
 */
#include "support/level/subtitle_archive.hpp"

#include <utility>

#include "support/disc/files_bin_builder.hpp"
#include "support/le_writer.hpp"
#include "support/level/archive_builder.hpp"
#include "support/level/level_records.hpp"

namespace gw::test {

ByteCode operator+(ByteCode a, const ByteCode& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Eight bytes: opcode, four-byte id, two-byte span and the closing zero.
ByteCode cue_open(std::uint32_t text_id, std::uint16_t span) { return LeWriter{}.u8(30).u32(text_id).u16(span).u8(0).bytes; }
ByteCode cue_close(std::uint16_t mark) { return LeWriter{}.u8(6).u16(mark).u8(0).bytes; }
ByteCode wait_frame(std::uint16_t frame) { return LeWriter{}.u8(5).u16(frame).u8(0).bytes; }

std::vector<std::uint8_t> subtitle_script(std::vector<ByteCode> streams, std::uint16_t length) {
    NisScriptSpec spec;
    spec.end_time = length;
    // Both stream parameters stay 0, and no keys are added, so the script ends with a key count
    // and gap of 0.
    for (ByteCode& code : streams) spec.streams.push_back({0, 0, std::move(code)});
    return nis_script_entry(spec);
}

std::filesystem::path subtitle_disc(const TempDir& dir, std::map<std::string, std::vector<std::uint8_t>> scripts,
                                    std::string archive_name) {
    BinArchiveBuilder archive;
    // The map hands the scripts over sorted by name, whatever order the test listed them in.
    for (auto& [name, bytes] : scripts) archive.add(name, 5, std::move(bytes));
    IsoBuilder iso;
    FilesBinBuilder{}.add("USATxt.dat", {1, 2, 3}).add(std::move(archive_name), archive.build().bytes).add_to(iso);
    return dir.write("disc.iso", iso.build().bytes);
}

}  // namespace gw::test
