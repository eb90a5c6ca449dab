// The entry save reader: any bytes give the record or one of its texts, never
// a crash or an allocation the bytes do not pay for; a record read writes out
// and reads back the same. Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/reports/entry_save.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto read = gw::app::read_entry_save(bytes);
    if (!read) {
        const std::string& e = read.error().message();
        const bool known = e == gw::app::ENTRY_SAVE_TRUNCATED || e == gw::app::ENTRY_SAVE_NOT_ONE ||
                           e == gw::app::ENTRY_SAVE_LENGTH || e.starts_with("entry.sav version ") ||
                           e.starts_with("entry.sav table holds ");
        if (!known) __builtin_trap();
        return 0;
    }
    if (read->table_bytes.size() != gw::app::ENTRY_SAVE_TABLE || read->table_words.size() != gw::app::ENTRY_SAVE_TABLE)
        __builtin_trap();
    const std::size_t listed = read->rounds_a.size() * 2 + read->rounds_b.size() * 2 + read->held_a.size() +
                               read->held_b.size() + read->table_bytes.size() + read->table_words.size() * 4;
    if (listed > size) __builtin_trap();
    // Compared as bytes: a NaN read from the file is not equal to itself.
    const std::vector<std::uint8_t> written = gw::app::encode_entry_save(*read);
    const auto again = gw::app::read_entry_save(written);
    if (!again || gw::app::encode_entry_save(*again) != written) __builtin_trap();
    return 0;
}
