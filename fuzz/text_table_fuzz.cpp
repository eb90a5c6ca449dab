// The text table file, its lookups and the formatting of its texts.
// The input is the whole file.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string_view>

#include "formats/text/text_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto table = gw::TextTable::parse(gw::Bytes(data, size));
    if (!table) {
        (void)table.error().message();
        return 0;
    }
    const std::string& block = table->data();
    const std::uint32_t banks = static_cast<std::uint32_t>(std::min<std::size_t>(table->fixups().size(), 4));
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(table->offsets().size() + 1, 64));
    for (std::uint32_t bank = 0; bank <= banks; ++bank)
        for (std::uint32_t index = 0; index <= count; ++index) {
            const std::uint32_t id = bank << 24 | index;
            if (auto text = table->get(id)) {
                // A text is borrowed from the converted block.
                if (!text->empty() && (text->data() < block.data() || text->data() + text->size() > block.data() + block.size()))
                    __builtin_trap();
            }
            (void)table->format(id, {"A", "12", "%s"});
            (void)table->format(id, {});
        }
    (void)table->get(0xFFFFFFFF);
    return 0;
}
