// Identification of the image the user picked, with and without the digests of
// the boot file and the executable. The input is the whole image file.
#include <cstddef>
#include <cstdint>

#include "formats/disc/disc_check.hpp"
#include "input_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static gw::fuzz::InputFile file;
    const auto& path = file.write(data, size);
    gw::ExpectedDisc with_digests = gw::RETAIL_DISC;
    with_digests.boot_digest = "0123456789abcdef0123456789ABCDEF01234567";
    with_digests.second_digest = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    for (const gw::ExpectedDisc& expected : {gw::RETAIL_DISC, with_digests}) {
        auto info = gw::identify_disc(path, expected);
        if (!info) (void)info.error().message();
    }
    return 0;
}
