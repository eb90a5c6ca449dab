/*
 * Decodes PNG bytes or a file into tightly packed 8-bit RGBA through libpng's simplified API.
 */
#include "support/render/png_reader.hpp"

#include <png.h>

#include "support/temp_dir.hpp"

namespace gw::test {

std::optional<DecodedPng> decode_png(std::span<const std::uint8_t> file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return std::nullopt;
    // The format must be set before `PNG_IMAGE_SIZE`, which depends on it; with RGBA a 2 by 2
    // picture takes 16 bytes.
    image.format = PNG_FORMAT_RGBA;
    DecodedPng out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

std::optional<DecodedPng> read_png(const std::filesystem::path& path) {
    std::error_code error;
    // The `error` overload reports a bad path as false, without throwing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return decode_png(read_bytes(path));
}

}  // namespace gw::test
