// The console's VIF codes as graphics blocks use them: splitting a code list
// and replaying UNPACK into a model of vector-unit 1 memory. No micro program
// runs; the model only records what would be in memory at each kick.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/buf.hpp"

namespace gw {

// VIF commands (bits 24 to 30 of a code).
namespace vif_cmd {
inline constexpr std::uint8_t NOP = 0x00;
inline constexpr std::uint8_t STCYCL = 0x01;
inline constexpr std::uint8_t MSCAL = 0x14;
inline constexpr std::uint8_t MSCALF = 0x15;
inline constexpr std::uint8_t MSCNT = 0x17;
inline constexpr std::uint8_t STMASK = 0x20;
inline constexpr std::uint8_t STROW = 0x30;
inline constexpr std::uint8_t STCOL = 0x31;
inline constexpr std::uint8_t MPG = 0x4A;
inline constexpr std::uint8_t DIRECT = 0x50;
inline constexpr std::uint8_t DIRECTHL = 0x51;
inline constexpr std::uint8_t UNPACK = 0x60;  // 0x60 to 0x7F: vn in bits 2-3, vl in bits 0-1, mask in bit 4
// The UNPACK formats used here (mask bit clear).
inline constexpr std::uint8_t V2_32 = 0x64;
inline constexpr std::uint8_t V3_32 = 0x68;
inline constexpr std::uint8_t V4_32 = 0x6C;
inline constexpr std::uint8_t V4_16 = 0x6D;
inline constexpr std::uint8_t V4_8 = 0x6E;
inline constexpr std::uint8_t V4_5 = 0x6F;
}  // namespace vif_cmd

// UNPACK IMM bits beside the 10-bit address.
inline constexpr std::uint16_t VIF_USN = 0x4000;  // 8-bit components are zero-extended
inline constexpr std::uint16_t VIF_FLG = 0x8000;  // address relative to TOPS

struct VifCode {
    std::uint32_t offset = 0;  // of the code word, in the list it was split from
    Bytes data;                // the code's data, borrowed from that list
    std::uint16_t imm = 0;
    std::uint8_t cmd = 0;  // interrupt bit dropped
    std::uint8_t num = 0;
};

// Bytes of data that follow a code, by its command.
std::uint64_t vif_data_length(std::uint8_t cmd, std::uint16_t imm, std::uint8_t num);

// Splits a list into codes; one to three bytes left at the end are ignored.
FormatResult<std::vector<VifCode>> parse_vif_codes(Bytes list);
// The same into a caller's vector (cleared first), so a walk reuses one allocation.
FormatResult<void> parse_vif_codes_into(Bytes list, std::vector<VifCode>& codes);

// Vector-unit 1 memory as UNPACK leaves it, with the id of the batch that last
// wrote each quadword: a new batch id makes all earlier data unwritten without
// clearing anything.
struct Vu1Model {
    static constexpr std::uint32_t QWORDS = 1024;
    std::vector<std::array<std::uint32_t, 4>> qwords = std::vector<std::array<std::uint32_t, 4>>(QWORDS);
    std::vector<std::uint32_t> writer = std::vector<std::uint32_t>(QWORDS);  // 0: never written
    std::uint32_t batch = 1;
    std::uint32_t cl = 1, wl = 1;              // STCYCL
    std::uint64_t cycle_at = 0;                // where the STCYCL in force was, for messages
    std::optional<std::uint32_t> batch_start;  // quadword of the coming batch's GIF tag

    bool written(std::uint64_t q) const { return q < QWORDS && writer[q] == batch; }
};

// Replays one UNPACK into `vu`. A single-quadword V4-32 unpack marks the coming
// batch's GIF tag when `may_mark_batch_start` is set.
FormatResult<void> vif_unpack(Vu1Model& vu, const VifCode& code, bool may_mark_batch_start);

}  // namespace gw
