// Which archives of FILES.BIN carry each skin: built once per process on the
// first skin merge of a load and kept until the process ends, so a disc
// opened later in the same process still sees the table of the first one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/disc/filelist.hpp"
#include "formats/disc/iso9660.hpp"

namespace gw::app {

// Skin id → the names of the archives that carry it, in file-list order; an
// archive that carries an id twice is named twice.
using SkinCarriers = std::unordered_map<std::uint32_t, std::vector<std::string>>;

// Scans every archive named as eight characters and ".bin" (lower case):
// each type-3 entry whose first little-endian word has 0x05 in its top byte
// names a skin. An archive that cannot be read or parsed is passed over;
// nothing is reported.
SkinCarriers build_skin_carriers(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector);

// A table built by the first call of `get`, from that call's disc; later
// calls return it whatever disc they pass. Threads that arrive while it is
// being built wait for it.
class SkinCarrierCell {
public:
    const SkinCarriers& get(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector);
    // The carriers of one skin; none while the table is not built or lacks the id.
    std::optional<std::span<const std::string>> find(std::uint32_t skin_id) const;

private:
    std::once_flag once_;
    SkinCarriers table_;
    std::atomic<bool> built_{false};
};

// The process's cell, which the loads share.
const SkinCarriers& skin_carriers(const IsoImage& iso, const FileList& list, std::uint32_t files_bin_sector);
std::optional<std::span<const std::string>> skin_carriers_get(std::uint32_t skin_id);

}  // namespace gw::app
