/*
 * Lays named files into one archive, with a record of name, offset and size for each, and can
 * place it on a disc image beside an executable holding those records.
 */
#include "support/disc/files_bin_builder.hpp"

namespace gw::test {

FilesBinBuilder& FilesBinBuilder::add(std::string name, std::vector<std::uint8_t> bytes) {
    files_.emplace_back(std::move(name), std::move(bytes));
    return *this;
}

BuiltFilesBin FilesBinBuilder::build() const {
    BuiltFilesBin out;
    for (const auto& [name, bytes] : files_) {
        // Pads before the offset is taken: after a 3-byte file the next starts at 2048. The last
        // file gets no padding.
        out.archive.resize((out.archive.size() + 2047) / 2048 * 2048);
        out.records.push_back(FileListRecord{name, static_cast<std::uint32_t>(out.archive.size()),
                                             static_cast<std::uint32_t>(bytes.size())});
        out.archive.insert(out.archive.end(), bytes.begin(), bytes.end());
    }
    return out;
}

BuiltFilesBin FilesBinBuilder::add_to(IsoBuilder& iso, ElfBuilder exe) const {
    BuiltFilesBin out = build();
    exe.append_table("FileList", out.table());
    iso.add_file("/ACTION.ELF", exe.build().bytes).add_file("/FILES.BIN", out.archive);
    return out;
}

}  // namespace gw::test
