/*
 * Makes two stored, so uncompressed, zip files: a report of three entries, one of them zero bytes
 * long, and an archive of one single-byte entry.
 */
#include "core/zip.hpp"
#include "seeds/seeds.hpp"

GW_SEEDS(report_zip) {
    const std::vector<gw::ZipEntry> report{{"report.txt", {'k', 'i', 'n', 'd', ':', ' ', 'c', 'r', 'a', 's', 'h', '\n'}},
                                           {"empty", {}},
                                           {"session.gwr", std::vector<std::uint8_t>(300, 7)}};
    return {{"report", gw::write_stored_zip(report)}, {"one", gw::write_stored_zip(std::vector<gw::ZipEntry>{{"a", {1}}})}};
}
