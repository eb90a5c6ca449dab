#include "app/launcher/notices.hpp"

#include <cstdint>
#include <cstring>
#include <span>
#include <system_error>
#include <vector>

#include "app/entry/config_dir.hpp"
#include "platform/file.hpp"

// The text is the file the build generated, taken in whole by the assembler.
extern "C" const char gw_notices_begin[];
extern "C" const char gw_notices_end[];
asm(".pushsection .rodata\n"
    ".hidden gw_notices_begin\n"
    ".hidden gw_notices_end\n"
    ".globl gw_notices_begin\n"
    ".globl gw_notices_end\n"
    "gw_notices_begin:\n"
    ".incbin \"" GW_NOTICES_FILE "\"\n"
    "gw_notices_end:\n"
    ".popsection\n");

namespace gw::app {

std::string_view notices_text() {
    return std::string_view(gw_notices_begin, static_cast<std::size_t>(gw_notices_end - gw_notices_begin));
}

void write_notices_file(const std::filesystem::path& folder) {
    const std::string_view text = notices_text();
    const std::filesystem::path path = folder / NOTICES_FILE;
    // One byte more than the text: a longer file differs without being read whole.
    if (const auto held = platform::read_whole_file(path, text.size() + 1);
        held && held->size() == text.size() && std::memcmp(held->data(), text.data(), text.size()) == 0)
        return;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    (void)platform::write_whole_file(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void write_notices_file() {
    if (const std::optional<std::filesystem::path> folder = config_dir()) write_notices_file(*folder);
}

}  // namespace gw::app
