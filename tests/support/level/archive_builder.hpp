// Writes .bin archives and map block chains as the game lays them out, and
// reports where each structure went so a test can damage exactly one field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::test {

struct BuiltArchive {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> record_offsets;  // each directory record, absolute
    std::vector<std::size_t> data_offsets;    // each entry's data, absolute
    static constexpr std::size_t DIR_START = 2048;
};

class BinArchiveBuilder {
public:
    // Entries are laid out in the order they are added.
    BinArchiveBuilder& add(std::string name, std::uint8_t kind, std::vector<std::uint8_t> data);
    // Extra zero bytes after the last directory record (counted in dir_size).
    BinArchiveBuilder& directory_padding(std::size_t n);
    // Bytes after the last entry's data.
    BinArchiveBuilder& trailing(std::vector<std::uint8_t> bytes);
    BuiltArchive build() const;

private:
    struct Entry {
        std::string name;
        std::uint8_t kind;
        std::vector<std::uint8_t> data;
    };
    std::vector<Entry> entries_;
    std::size_t dir_padding_ = 0;
    std::vector<std::uint8_t> trailing_;
};

struct BuiltChain {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> block_offsets;  // of each block word, in the order blocks were added
    std::size_t table_offset = 4;            // first offset-table entry, when there is a table
};

// A map block chain. Blocks are written in the order they are added; with an
// offset table the table lists them in that order too (tests reorder it by patching).
class MapChainBuilder {
public:
    MapChainBuilder& block(std::uint8_t kind, std::vector<std::uint8_t> payload);
    MapChainBuilder& end();  // the END block (kind 29, no payload)
    MapChainBuilder& with_offset_table();
    // The first word when there is no table (anything but 1).
    MapChainBuilder& header(std::uint32_t value);
    // Bytes after the last block, for payloads that read on past their block.
    MapChainBuilder& trailing(std::vector<std::uint8_t> bytes);
    BuiltChain build() const;

private:
    struct Block {
        std::uint8_t kind;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Block> blocks_;
    bool table_ = false;
    std::uint32_t header_ = 0;
    std::vector<std::uint8_t> trailing_;
};

// The block word: size (including the word) in bits 0 to 23, kind in 24 to 31.
constexpr std::uint32_t block_word(std::uint8_t kind, std::uint32_t size) {
    return std::uint32_t{kind} << 24 | (size & 0xFFFFFF);
}

}  // namespace gw::test
