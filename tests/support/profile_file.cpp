/*
 * Assembles a profile file from field values. profile_blocks starts each block with empty_block,
 * which writes an eight-byte header, and then field sets bits from bit 64 on; profile_file joins
 * the blocks and with_crc closes them with the checksum. Bits that no field covers stay zero.
 */
#include "support/profile_file.hpp"

namespace gw::test {
namespace {

// Bit i of a block is bit (i % 8) of byte (i / 8); fields go lowest bit first.
void field(std::vector<std::uint8_t>& block, unsigned first_bit, unsigned width, std::uint64_t value) {
    // Bits are only ever set, so the target range must start as zeros, and value bits above width
    // are dropped. For example, value 0xD at bit 69 with width 4 sets bits 69 and 71 in byte 8 and
    // bit 72 in byte 9. A field running past the block makes at() throw.
    for (unsigned k = 0; k < width; ++k) {
        const unsigned bit = first_bit + k;
        if (value >> k & 1) block.at(bit / 8) |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
}

std::uint32_t crc32_bitwise(std::span<const std::uint8_t> bytes) {
    // The reflected CRC-32 that zip uses, one bit at a time without a table. Empty input gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

}  // namespace

ProfileFileFields new_profile_fields() {
    // Fields not named here keep their defaults, such as a mission_count of 12.
    ProfileFileFields f;
    f.pl_flags = {0, 1, 0, 0, 1, 1, 1, 1, 0};
    f.pl_a = 7;
    f.pl_c = 1;
    f.mission_bits = 3;
    f.mp_flag = 1;
    f.gs_a = 70;
    f.gs_b = 100;
    f.gs_c = 6;
    f.gs_e = 2;
    f.gs_h = 4;
    return f;
}

ProfileFileFields distinct_profile_fields() {
    ProfileFileFields f;
    f.pl_flags = {1, 0, 1, 1, 0, 1, 0, 0, 1};
    f.pl_a = 0xB;
    f.pl_b = 0xD;
    f.pl_c = 2;
    f.mission_bits = 0x00000FF5;
    for (std::size_t k = 0; k < 12; ++k) {
        // Runs from 0x10203047 to 0xC1824307 without overflowing, while achieved0 falls from 15 to
        // 4 and so fits its four bits.
        f.best[k] = 0x10203040u * static_cast<std::uint32_t>(k + 1) + 7;
        f.achieved0[k] = static_cast<std::uint8_t>(15 - k);
    }
    f.final_flag = 1;
    f.mp_flag = 0;
    f.mp_value = 0xDEADBEEF;
    f.gs_a = 0x55;
    f.gs_b = 0x2A;
    f.gs_c = 0x63;
    f.gs_flag1 = 1;
    f.gs_flag2 = 1;
    f.gs_d = 0x89ABCDEF;
    f.gs_e = 0x13579BDF;
    f.gs_f = 0x2468ACE0;
    f.gs_g = 0xF0E1D2C3;
    f.gs_h = 0xA5C3;
    f.cheats = {1, 0, 1};
    f.word0 = 0x7FEDCBA987654321ull;
    return f;
}

ProfileBlock empty_block(const std::string& tag, std::uint32_t size) {
    ProfileBlock b{tag, std::vector<std::uint8_t>(size, 0)};
    for (std::size_t k = 0; k < 4 && k < size; ++k) b.bytes[k] = static_cast<std::uint8_t>(tag[k]);
    // The size goes in lowest byte first and counts the header too: 905 is stored as 89 03 00 00
    // in hex. The bounds checks let a block shorter than its header be made.
    for (std::size_t k = 0; k < 4 && 4 + k < size; ++k) b.bytes[4 + k] = static_cast<std::uint8_t>(size >> (8 * k));
    return b;
}

std::vector<ProfileBlock> profile_blocks(const ProfileFileFields& f) {
    ProfileBlock plrs = empty_block("PLRS", 11);
    field(plrs.bytes, 64, 1, f.pl_flags[0]);
    field(plrs.bytes, 65, 4, f.pl_a);
    field(plrs.bytes, 69, 4, f.pl_b);
    for (unsigned k = 1; k <= 7; ++k) field(plrs.bytes, 72 + k, 1, f.pl_flags[k]);
    field(plrs.bytes, 80, 2, f.pl_c);
    field(plrs.bytes, 82, 1, f.pl_flags[8]);

    ProfileBlock mssn = empty_block("MSSN", 68);
    field(mssn.bytes, 64, 32, f.mission_bits);
    field(mssn.bytes, 96, 8, f.mission_count);
    for (unsigned k = 0; k < 12; ++k) {
        // Each entry takes 36 bits, 32 for best and 4 for achieved0, so every second entry starts
        // in the middle of a byte. The twelfth ends at bit 535, just before final_flag.
        field(mssn.bytes, 104 + 36 * k, 32, f.best[k]);
        field(mssn.bytes, 136 + 36 * k, 4, f.achieved0[k]);
    }
    field(mssn.bytes, 536, 1, f.final_flag);

    ProfileBlock mpsg = empty_block("MPSG", 13);
    field(mpsg.bytes, 64, 1, f.mp_flag);
    field(mpsg.bytes, 65, 32, f.mp_value);

    ProfileBlock gset = empty_block("GSET", 905);
    field(gset.bytes, 64, 7, f.gs_a);
    field(gset.bytes, 71, 7, f.gs_b);
    field(gset.bytes, 78, 7, f.gs_c);
    field(gset.bytes, 85, 1, f.gs_flag1);
    field(gset.bytes, 86, 32, f.gs_d);
    field(gset.bytes, 118, 1, f.gs_flag2);
    field(gset.bytes, 119, 32, f.gs_e);
    field(gset.bytes, 151, 32, f.gs_f);
    field(gset.bytes, 183, 32, f.gs_g);
    // Bits 215 to 7222 are left zero; this field ends at bit 7238, one short of the block's end.
    field(gset.bytes, 7223, 16, f.gs_h);

    ProfileBlock chet = empty_block("CHET", 9);
    for (unsigned k = 0; k < 3; ++k) field(chet.bytes, 64 + k, 1, f.cheats[k]);

    ProfileBlock bnus = empty_block("BNUS", 16);
    field(bnus.bytes, 64, 64, f.word0);
    return {plrs, mssn, mpsg, gset, chet, bnus};
}

std::vector<std::uint8_t> with_crc(std::vector<std::uint8_t> body) {
    // Computed before the loop appends to body, so the checksum does not cover itself.
    const std::uint32_t crc = crc32_bitwise(body);
    for (int k = 0; k < 4; ++k) body.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
    return body;
}

std::vector<std::uint8_t> profile_file(std::span<const ProfileBlock> blocks) {
    std::vector<std::uint8_t> body;
    for (const ProfileBlock& b : blocks) body.insert(body.end(), b.bytes.begin(), b.bytes.end());
    return with_crc(std::move(body));
}

std::vector<std::uint8_t> profile_file(const ProfileFileFields& f) { return profile_file(profile_blocks(f)); }

}  // namespace gw::test
