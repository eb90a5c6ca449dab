/*
 * Collects archive entries or map blocks, then lays them out in build(), noting each piece's
 * offset as it is written. Calls to add and block accumulate, while the other settings replace
 * their earlier value. Both build() methods leave the builder unchanged, so it can be extended and
 * built again.
 */
#include "support/level/archive_builder.hpp"

#include <stdexcept>

#include "support/le_writer.hpp"

namespace gw::test {

BinArchiveBuilder& BinArchiveBuilder::add(std::string name, std::uint8_t kind, std::vector<std::uint8_t> data) {
    entries_.push_back(Entry{std::move(name), kind, std::move(data)});
    return *this;
}

BinArchiveBuilder& BinArchiveBuilder::directory_padding(std::size_t n) {
    dir_padding_ = n;
    return *this;
}

BinArchiveBuilder& BinArchiveBuilder::trailing(std::vector<std::uint8_t> bytes) {
    trailing_ = std::move(bytes);
    return *this;
}

BuiltArchive BinArchiveBuilder::build() const {
    LeWriter dir;
    BuiltArchive out;
    for (const Entry& e : entries_) {
        // The directory gets its own buffer because the header needs its size first. A record
        // takes 6 bytes plus the name, so after a first entry named "ab" the next offset is 2056.
        out.record_offsets.push_back(BuiltArchive::DIR_START + dir.size());
        dir.u32(static_cast<std::uint32_t>(e.data.size())).u8(e.kind).text(e.name).u8(0);
    }
    dir.zeros(dir_padding_);
    LeWriter w;
    w.u32(static_cast<std::uint32_t>(dir.size())).u32(static_cast<std::uint32_t>(entries_.size()));
    w.zeros(BuiltArchive::DIR_START - w.size()).raw(dir.bytes);
    for (const Entry& e : entries_) {
        out.data_offsets.push_back(w.size());
        w.raw(e.data);
    }
    w.raw(trailing_);
    out.bytes = std::move(w.bytes);
    return out;
}

MapChainBuilder& MapChainBuilder::block(std::uint8_t kind, std::vector<std::uint8_t> payload) {
    // The size field has 24 bits and counts the 4-byte word too; block_word would silently drop
    // higher bits.
    if (payload.size() + 4 > 0xFFFFFF) throw std::invalid_argument("map block payload too large");
    blocks_.push_back(Block{kind, std::move(payload)});
    return *this;
}

MapChainBuilder& MapChainBuilder::end() { return block(29, {}); }

MapChainBuilder& MapChainBuilder::with_offset_table() {
    table_ = true;
    return *this;
}

MapChainBuilder& MapChainBuilder::header(std::uint32_t value) {
    header_ = value;
    return *this;
}

MapChainBuilder& MapChainBuilder::trailing(std::vector<std::uint8_t> bytes) {
    trailing_ = std::move(bytes);
    return *this;
}

BuiltChain MapChainBuilder::build() const {
    LeWriter w;
    BuiltChain out;
    w.u32(table_ ? 1 : header_);
    if (table_) w.zeros(4 * blocks_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& b = blocks_[i];
        out.block_offsets.push_back(w.size());
        // Table entries count from byte 4, block_offsets from byte 0. With two blocks the table
        // ends at 12, so the first entry is 8.
        if (table_) w.put_u32(4 + 4 * i, static_cast<std::uint32_t>(w.size() - 4));
        w.u32(block_word(b.kind, static_cast<std::uint32_t>(b.payload.size() + 4))).raw(b.payload);
    }
    w.raw(trailing_);
    out.bytes = std::move(w.bytes);
    return out;
}

}  // namespace gw::test
