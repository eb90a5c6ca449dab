/*
 * Reads one executable out of a disc image and parses its tables, returning early with all of them
 * absent when an earlier step fails.
 */
#include "app/load/action_elf_tables.hpp"

#include "app/load/disc_files.hpp"
#include "formats/exe/executable.hpp"

namespace gw::app {

ActionElfTables load_action_elf_tables(const std::filesystem::path& image) {
    ActionElfTables tables;
    const ReadResult<IsoImage> iso = IsoImage::open(image);
    if (!iso) return tables;
    std::optional<std::vector<std::uint8_t>> bytes = read_disc_file(*iso, "/ACTION.ELF");
    if (!bytes) return tables;
    const FormatResult<Executable> exe = Executable::open(std::move(*bytes));
    if (!exe) return tables;
    // Each table stands alone: one that does not parse stays absent while the others still load.
    if (FormatResult<TuningTable> tuning = load_tuning(*exe)) tables.tuning = *tuning;
    if (FormatResult<DroneTypes> guards = load_drone_type_settings(*exe)) tables.guard_types = std::move(*guards);
    tables.stick_mapping = load_stick_mapping(*exe);
    return tables;
}

}  // namespace gw::app
