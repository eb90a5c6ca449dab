/*
 * Identifies the image against RETAIL_DISC and pairs the result with its path and size.
 */
#include "app/launcher/disc_check.hpp"

#include <system_error>

namespace gw::app {

std::expected<CheckedDisc, std::string> check_disc(const std::filesystem::path& path) {
    std::expected<DiscInfo, DiscCheck> identified = identify_disc(path, RETAIL_DISC);
    if (!identified) return std::unexpected(identified.error().message());
    // An unreadable size is recorded as 0 and doesn't fail the check.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return CheckedDisc{path, std::move(*identified), ec ? 0 : static_cast<std::uint64_t>(size)};
}

}  // namespace gw::app
