/*
 * Maps skin ids to the names of the archives that carry them, by reading the listed archives from
 * the disc image. The first call of skin_carriers builds the table once for the process;
 * skin_carriers_get never builds and answers only from a finished table.
 */
#include "app/skin_carriers.hpp"

#include <atomic>
#include <mutex>

#include "core/buf.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/weapon_assets.hpp"

namespace gw::app {
namespace {

constexpr std::uint8_t SKIN_ENTRY_KIND = 3;
constexpr std::uint32_t SKIN_ID_TOP_BYTE = 0x05;

struct CarrierCell {
    std::once_flag once;
    SkinCarriers table;
    std::atomic<bool> built{false};
};

// Never destroyed: a level load still running on its detached worker while
// the process exits may look a skin up after static objects are gone.
CarrierCell& carrier_cell() {
    static CarrierCell& cell = *new CarrierCell;
    return cell;
}

}  // namespace

SkinCarriers build_skin_carriers(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector) {
    SkinCarriers table;
    IsoEntry files_bin;
    files_bin.extent = files_bin_sector;
    for (const BinArchiveRef& file : list_bin_archives(list, files_bin)) {
        const auto bytes = iso.read_range(file.offset, file.size);
        // An archive that cannot be read or parsed is passed over, and its skins go unlisted.
        if (!bytes) continue;
        const auto archive = BinArchive::parse(*bytes);
        if (!archive) continue;
        for (const BinEntry& entry : archive->entries) {
            if (entry.kind != SKIN_ENTRY_KIND) continue;
            const auto word = read_u32_le(BinArchive::entry_bytes(*bytes, entry), 0);
            // The shift binds before the comparison: 0x05000012 >> 24 is 0x05 and passes. Two
            // entries with the same id in one archive list its name twice.
            if (word && *word >> 24 == SKIN_ID_TOP_BYTE) table[*word].push_back(file.name);
        }
    }
    return table;
}

const SkinCarriers& skin_carriers(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector) {
    CarrierCell& cell = carrier_cell();
    // Later calls get this first table whatever their arguments; callers arriving during the build
    // wait for it.
    std::call_once(cell.once, [&] {
        cell.table = build_skin_carriers(iso, list, files_bin_sector);
        cell.built.store(true, std::memory_order_release);
    });
    return cell.table;
}

std::optional<std::span<const std::string>> skin_carriers_get(std::uint32_t skin_id) {
    const CarrierCell& cell = carrier_cell();
    // Pairs with the release store, so a true flag means the whole table is visible. None
    // therefore means either not built yet or an id without carriers.
    if (!cell.built.load(std::memory_order_acquire)) return std::nullopt;
    const auto found = cell.table.find(skin_id);
    if (found == cell.table.end()) return std::nullopt;
    return std::span<const std::string>(found->second);
}

}  // namespace gw::app
