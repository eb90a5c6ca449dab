/*
 * Gathers string bytes, offsets and fixups separately, then lays them out in one pass as block
 * length, block, filler, offsets and fixups, each list after its count word. Offsets are not
 * checked against the block, so a table may point outside it.
 */
#include "support/text/text_table_builder.hpp"

#include "support/le_writer.hpp"

namespace gw::test {

// Overwrites four bytes in little-endian order; past the end, the file grows and skipped bytes
// become zero.
void BuiltTextTable::put_u32(std::size_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t TextTableBuilder::add_string(std::string_view game_bytes) {
    // Taken before the bytes go in, so the offset marks this string's start.
    const auto number = add_offset(static_cast<std::uint32_t>(block_.size()));
    block_.insert(block_.end(), game_bytes.begin(), game_bytes.end());
    block_.push_back(0);
    return number;
}

TextTableBuilder& TextTableBuilder::add_raw(std::string_view game_bytes) {
    block_.insert(block_.end(), game_bytes.begin(), game_bytes.end());
    return *this;
}

std::uint32_t TextTableBuilder::add_offset(std::uint32_t offset) {
    offsets_.push_back(offset);
    return static_cast<std::uint32_t>(offsets_.size());
}

TextTableBuilder& TextTableBuilder::fixups(std::vector<std::uint32_t> values) {
    fixups_ = std::move(values);
    return *this;
}

TextTableBuilder& TextTableBuilder::filler(std::uint8_t value) {
    filler_ = value;
    return *this;
}

BuiltTextTable TextTableBuilder::build() const {
    BuiltTextTable built;
    std::vector<std::uint8_t>& out = built.bytes;
    const auto d = static_cast<std::uint32_t>(block_.size());
    put_u32(out, d);
    out.insert(out.end(), block_.begin(), block_.end());
    // The gap is 1 to 4 bytes, never none: d = 5 ends at 9, d = 4 at 8, and both put N at 12.
    built.count_at = std::size_t{d} / 4 * 4 + 8;
    out.resize(built.count_at, filler_);
    put_u32(out, static_cast<std::uint32_t>(offsets_.size() + 1));
    for (std::uint32_t o : offsets_) put_u32(out, o);
    built.fixup_count_at = out.size();
    put_u32(out, static_cast<std::uint32_t>(fixups_.size()));
    for (std::uint32_t f : fixups_) put_u32(out, f);
    return built;
}

}  // namespace gw::test
