// The FILES.BIN directory and its layout check.
// Input: u32 archive size (little-endian), then the table's bytes.
#include <cstddef>
#include <cstdint>

#include "formats/disc/filelist.hpp"

// Parses the directory, checks its layout against a size taken from the input, then looks up each
// entry by its own name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t archive_size = gw::le32(data);
    const gw::Bytes table(data + 4, size - 4);
    auto list = gw::FileList::parse(table);
    if (!list) {
        (void)list.error().message();
        return 0;
    }
    // Records are 32 bytes, so a 100-byte table that parses must give 3 entries.
    if (list->entries.size() != table.size() / 32) __builtin_trap();
    if (auto valid = list->validate(archive_size); !valid) (void)valid.error().message();
    for (const gw::FileListEntry& e : list->entries) {
        // Only name lengths are compared, so another entry found under a repeated name passes.
        const gw::FileListEntry* found = list->find(e.name);
        if (!found || found->name.size() != e.name.size()) __builtin_trap();
    }
    (void)list->find("GLOBAL.BIN");
    return 0;
}
