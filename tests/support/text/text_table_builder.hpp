// Writes text table files (USATxt.dat) with chosen strings, offsets and fixups.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gw::test {

struct BuiltTextTable {
    std::vector<std::uint8_t> bytes;
    std::size_t count_at = 0;        // the word N (one more than the number of offsets)
    std::size_t fixup_count_at = 0;  // the word F (number of fixups)

    void put_u32(std::size_t at, std::uint32_t value);
};

class TextTableBuilder {
public:
    // Appends a string of game bytes and its zero byte; returns its string
    // number, counted from 1.
    std::uint32_t add_string(std::string_view game_bytes);
    // Appends bytes to the block with no zero byte and no offset.
    TextTableBuilder& add_raw(std::string_view game_bytes);
    // Adds an offset of one's own choosing; returns its string number.
    std::uint32_t add_offset(std::uint32_t offset);
    TextTableBuilder& fixups(std::vector<std::uint32_t> values);
    // The byte written into the unread gap between the block and the word N.
    TextTableBuilder& filler(std::uint8_t value);

    BuiltTextTable build() const;

private:
    std::vector<std::uint8_t> block_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> fixups_;
    std::uint8_t filler_ = 0xEE;
};

}  // namespace gw::test
