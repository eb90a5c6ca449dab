/*
 * Scans a disc's archives once and then answers which of them hold a given skin. Building goes
 * through one shared cell, while a plain lookup never starts a build and finds nothing until one
 * has finished. The once flag lets a single thread fill the table; the atomic flag tells readers
 * that bypass it that the table is complete.
 */
#include "app/load/skin_carriers.hpp"

#include "core/buf.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/weapon_assets.hpp"

namespace gw::app {
namespace {

constexpr std::uint8_t SKIN_ENTRY_KIND = 3;
constexpr std::uint32_t SKIN_ID_TOP_BYTE = 0x05;

// Never destroyed: a level load still running on its detached worker while
// the process exits may look a skin up after static objects are gone.
SkinCarrierCell& carrier_cell() {
    static SkinCarrierCell& cell = *new SkinCarrierCell;
    return cell;
}

}  // namespace

SkinCarriers build_skin_carriers(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector) {
    SkinCarriers table;
    IsoEntry files_bin;
    files_bin.extent = files_bin_sector;
    for (const BinArchiveRef& file : list_bin_archives(list, files_bin)) {
        const auto bytes = iso.read_range(file.offset, file.size);
        if (!bytes) continue;
        const auto archive = BinArchive::parse(*bytes);
        if (!archive) continue;
        for (const BinEntry& entry : archive->entries) {
            if (entry.kind != SKIN_ENTRY_KIND) continue;
            const auto word = read_u32_le(BinArchive::entry_bytes(*bytes, entry), 0);
            // The top byte decides: 0x05001234 shifted right by 24 gives 0x05 and is kept. An
            // entry that yields no word is skipped.
            if (word && *word >> 24 == SKIN_ID_TOP_BYTE) table[*word].push_back(file.name);
        }
    }
    return table;
}

const SkinCarriers& SkinCarrierCell::get(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector) {
    std::call_once(once_, [&] {
        table_ = build_skin_carriers(iso, list, files_bin_sector);
        // Set last, with release order matching the acquire in find; set earlier, a reader could
        // search the map while it is being filled.
        built_.store(true, std::memory_order_release);
    });
    return table_;
}

// The returned span points into the table, so it is valid only as long as the cell lives.
std::optional<std::span<const std::string>> SkinCarrierCell::find(std::uint32_t skin_id) const {
    if (!built_.load(std::memory_order_acquire)) return std::nullopt;
    const auto found = table_.find(skin_id);
    if (found == table_.end()) return std::nullopt;
    return std::span<const std::string>(found->second);
}

const SkinCarriers& skin_carriers(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector) {
    return carrier_cell().get(iso, list, files_bin_sector);
}

std::optional<std::span<const std::string>> skin_carriers_get(std::uint32_t skin_id) {
    return carrier_cell().find(skin_id);
}

}  // namespace gw::app
