// The console sound processor's reverb unit, bit for bit: 16-bit integer
// arithmetic on a ring-shaped work buffer. The stereo input is filtered down
// to half rate, the core runs on the left channel on even ticks and on the
// right channel on odd ticks, and its output is filtered back up to the full
// rate. One tick is one call of `process`, at a nominal 48000 ticks per
// second. The output level is the caller's to apply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace gw::audio {

// The 32 reverb registers in the hardware's order. Names starting with v are
// signed volumes (0x8000 is -1.0, 0x7FFF just below +1.0), held here as their
// 16-bit patterns; names starting with m or d are buffer offsets in units of
// 4 work-buffer words.
struct ReverbPreset {
    std::uint16_t d_apf1, d_apf2, v_iir, v_comb1, v_comb2, v_comb3, v_comb4, v_wall, v_apf1, v_apf2;
    std::uint16_t m_lsame, m_rsame, m_lcomb1, m_rcomb1, m_lcomb2, m_rcomb2, d_lsame, d_rsame;
    std::uint16_t m_ldiff, m_rdiff, m_lcomb3, m_rcomb3, m_lcomb4, m_rcomb4, d_ldiff, d_rdiff;
    std::uint16_t m_lapf1, m_rapf1, m_lapf2, m_rapf2, v_lin, v_rin;
    bool operator==(const ReverbPreset&) const = default;
};

// The ten presets. Index 0 is silence (every volume 0); every other one reads
// its input negated (vLIN and vRIN are -1.0).
// clang-format off
inline constexpr std::array<ReverbPreset, 10> REVERB_PRESETS = {{
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0001, 0x0001, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0001, 0x0001, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000},
    {0x007D, 0x005B, 0x6D80, 0x54B8, 0xBED0, 0x0000, 0x0000, 0xBA80, 0x5800, 0x5300, 0x04D6, 0x0333, 0x03F0, 0x0227, 0x0374, 0x01EF,
     0x0336, 0x01B7, 0x0335, 0x01B6, 0x0334, 0x01B5, 0x0334, 0x01B5, 0x0334, 0x01B5, 0x01B4, 0x0136, 0x00B8, 0x005C, 0x8000, 0x8000},
    {0x0033, 0x0025, 0x70F0, 0x4FA8, 0xBCE0, 0x4410, 0xC0F0, 0x9C00, 0x5280, 0x4EC0, 0x03E4, 0x031B, 0x03A4, 0x02AF, 0x0372, 0x0266,
     0x031C, 0x025D, 0x025C, 0x018E, 0x022F, 0x0135, 0x01D2, 0x00B7, 0x018F, 0x00B5, 0x00B4, 0x0080, 0x004C, 0x0026, 0x8000, 0x8000},
    {0x00B1, 0x007F, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0, 0x5280, 0x4EC0, 0x0904, 0x076B, 0x0824, 0x065F, 0x07A2, 0x0616,
     0x076C, 0x05ED, 0x05EC, 0x042E, 0x050F, 0x0305, 0x0462, 0x02B7, 0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080, 0x8000, 0x8000},
    {0x00E3, 0x00A9, 0x6F60, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xA680, 0x5680, 0x52C0, 0x0DFB, 0x0B58, 0x0D09, 0x0A3C, 0x0BD9, 0x0973,
     0x0B59, 0x08DA, 0x08D9, 0x05E9, 0x07EC, 0x04B0, 0x06EF, 0x03D2, 0x05EA, 0x031D, 0x031C, 0x0238, 0x0154, 0x00AA, 0x8000, 0x8000},
    {0x01A5, 0x0139, 0x6000, 0x5000, 0x4C00, 0xB800, 0xBC00, 0xC000, 0x6000, 0x5C00, 0x15BA, 0x11BB, 0x14C2, 0x10BD, 0x11BC, 0x0DC1,
     0x11C0, 0x0DC3, 0x0DC0, 0x09C1, 0x0BC4, 0x07C1, 0x0A00, 0x06CD, 0x09C2, 0x05C1, 0x05C0, 0x041A, 0x0274, 0x013A, 0x8000, 0x8000},
    {0x033D, 0x0231, 0x7E00, 0x5000, 0xB400, 0xB000, 0x4C00, 0xB000, 0x6000, 0x5400, 0x1ED6, 0x1A31, 0x1D14, 0x183B, 0x1BC2, 0x16B2,
     0x1A32, 0x15EF, 0x15EE, 0x1055, 0x1334, 0x0F2D, 0x11F6, 0x0C5D, 0x1056, 0x0AE1, 0x0AE0, 0x07A2, 0x0464, 0x0232, 0x8000, 0x8000},
    {0x0003, 0x0003, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x8100, 0x0000, 0x0000, 0x1FFD, 0x0FFD, 0x1009, 0x0009, 0x0000, 0x0000,
     0x1009, 0x0009, 0x1FFF, 0x1FFF, 0x1FFE, 0x1FFE, 0x1FFE, 0x1FFE, 0x1FFE, 0x1FFE, 0x1008, 0x1004, 0x0008, 0x0004, 0x8000, 0x8000},
    {0x0003, 0x0003, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x1FFD, 0x0FFD, 0x1009, 0x0009, 0x0000, 0x0000,
     0x1009, 0x0009, 0x1FFF, 0x1FFF, 0x1FFE, 0x1FFE, 0x1FFE, 0x1FFE, 0x1FFE, 0x1FFE, 0x1008, 0x1004, 0x0008, 0x0004, 0x8000, 0x8000},
    {0x0017, 0x0013, 0x70F0, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0x8500, 0x5F80, 0x54C0, 0x0371, 0x02AF, 0x02E5, 0x01DF, 0x02B0, 0x01D7,
     0x0358, 0x026A, 0x01D6, 0x011E, 0x012D, 0x00B1, 0x011F, 0x0059, 0x01A0, 0x00E3, 0x0058, 0x0040, 0x0028, 0x0014, 0x8000, 0x8000},
}};
// clang-format on

// The 39 taps of the half-rate filters, oldest value first. The up filter is
// twice the down filter, with its centre at 32767 because 32768 does not fit.
// clang-format off
inline constexpr std::array<std::int16_t, 39> REVERB_DOWN_FILTER = {
    -1, 0, 2, 0, -10, 0, 35, 0, -103, 0, 266, 0, -616, 0, 1332, 0, -2960, 0, 10246, 16384,
    10246, 0, -2960, 0, 1332, 0, -616, 0, 266, 0, -103, 0, 35, 0, -10, 0, 2, 0, -1};
inline constexpr std::array<std::int16_t, 39> REVERB_UP_FILTER = {
    -2, 0, 4, 0, -20, 0, 70, 0, -206, 0, 532, 0, -1232, 0, 2664, 0, -5920, 0, 20492, 32767,
    20492, 0, -5920, 0, 2664, 0, -1232, 0, 532, 0, -206, 0, 70, 0, -20, 0, 4, 0, -2};
// clang-format on

// The work buffer the mixer gives its reverb, in 16-bit words.
inline constexpr std::size_t REVERB_WORK_WORDS = 0x6FE0;
// The preset the mixer always uses.
inline constexpr std::size_t MIXER_REVERB_PRESET = 4;

class Reverb {
public:
    static constexpr std::size_t RING = 64;

    // The preset's registers over a zeroed work buffer of REVERB_WORK_WORDS
    // words and zeroed rings. `preset` must be below REVERB_PRESETS.size().
    static Reverb create(std::size_t preset);

    // One tick: takes one stereo input sample and returns one stereo output sample.
    std::pair<std::int16_t, std::int16_t> process(std::int16_t left, std::int16_t right);

    const ReverbPreset& registers() const { return registers_; }
    std::size_t buffer_address() const { return address_; }
    std::size_t ring_position() const { return ring_pos_; }
    std::uint32_t ticks() const { return ticks_; }
    std::span<const std::int16_t> work() const { return work_; }

private:
    // Where one channel's tick reads and writes, as offsets from the buffer
    // address already taken modulo the buffer, so a tick divides nothing.
    struct Offsets {
        std::size_t same, same_before, d_same, diff, diff_before, d_diff;
        std::array<std::size_t, 4> comb;
        std::size_t apf1, apf1_read, apf2, apf2_read;
    };

    explicit Reverb(const ReverbPreset& registers);

    std::int16_t& word(std::size_t offset) {
        const std::size_t at = address_ + offset;  // both below the buffer size
        return work_[at >= REVERB_WORK_WORDS ? at - REVERB_WORK_WORDS : at];
    }

    ReverbPreset registers_;
    std::array<Offsets, 2> offsets_;  // left, right
    std::vector<std::int16_t> work_;
    std::size_t address_ = 0;  // where offset 0 lies in the work buffer
    // The input and output rings (left, right), each value stored at its
    // position p and again at p + RING.
    std::array<std::array<std::int16_t, 2 * RING>, 2> in_{};
    std::array<std::array<std::int16_t, 2 * RING>, 2> out_{};
    std::size_t ring_pos_ = 0;
    std::uint32_t ticks_ = 0;  // even: a left tick; odd: a right one
};

}  // namespace gw::audio
