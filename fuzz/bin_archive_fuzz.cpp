// The .bin archive directory: every level and character file starts here.
#include <cstddef>
#include <cstdint>

#include "formats/level/levelbin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::Bytes archive(data, size);
    auto parsed = gw::BinArchive::parse(archive);
    if (!parsed) return 0;
    // Entries follow the directory back to back, each inside the archive.
    std::uint64_t next = gw::BinArchive::HEADER_SIZE + parsed->dir_size;
    for (const gw::BinEntry& entry : parsed->entries) {
        if (entry.offset != next) __builtin_trap();
        const gw::Bytes bytes = gw::BinArchive::entry_bytes(archive, entry);  // throws when outside
        if (bytes.data() != data + entry.offset || bytes.size() != entry.size) __builtin_trap();
        next += entry.size;
        const gw::BinEntry* by_name = parsed->find_name(entry.name);
        const gw::BinEntry* by_kind = parsed->first_of_kind(entry.kind);
        if (!by_name || by_name->name != entry.name || !by_kind || by_kind->kind != entry.kind) __builtin_trap();
    }
    // An empty directory is returned whatever its header's size says.
    if (!parsed->entries.empty() && next > size) __builtin_trap();
    return 0;
}
