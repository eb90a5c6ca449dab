// Writes player profile files bit by bit from their documented layout, with
// its own CRC-32, for the profile reader's tests and the fuzz seeds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gw::test {

struct ProfileFileFields {
    std::array<std::uint8_t, 9> pl_flags{};
    std::uint16_t pl_a = 0, pl_b = 0;  // 4 bits each
    std::uint8_t pl_c = 0;             // 2 bits
    std::uint32_t mission_bits = 0;
    std::uint8_t mission_count = 12;
    std::array<std::uint32_t, 12> best{};
    std::array<std::uint8_t, 12> achieved0{};  // 4 bits each
    std::uint8_t final_flag = 0;
    std::uint8_t mp_flag = 0;
    std::uint32_t mp_value = 0;
    std::uint8_t gs_a = 0, gs_b = 0, gs_c = 0;  // 7 bits each
    std::uint8_t gs_flag1 = 0, gs_flag2 = 0;
    std::uint32_t gs_d = 0, gs_e = 0, gs_f = 0, gs_g = 0;
    std::uint16_t gs_h = 0;
    std::array<std::uint8_t, 3> cheats{};
    std::uint64_t word0 = 0;
};

// A new profile's fields.
ProfileFileFields new_profile_fields();
// Every field a value of its own, no two alike where the widths allow.
ProfileFileFields distinct_profile_fields();

struct ProfileBlock {
    std::string tag;
    std::vector<std::uint8_t> bytes;  // the whole block, header included
};
// The six blocks in file order: PLRS, MSSN, MPSG, GSET, CHET, BNUS.
std::vector<ProfileBlock> profile_blocks(const ProfileFileFields& f);
// A block of `size` bytes holding `tag` and the size, zeros after.
ProfileBlock empty_block(const std::string& tag, std::uint32_t size);
// The blocks in order, then the CRC-32 of everything before it.
std::vector<std::uint8_t> profile_file(std::span<const ProfileBlock> blocks);
std::vector<std::uint8_t> profile_file(const ProfileFileFields& f);
// Appends the CRC-32 of `body`.
std::vector<std::uint8_t> with_crc(std::vector<std::uint8_t> body);

}  // namespace gw::test
