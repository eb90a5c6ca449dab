/*
 * Reduces a fixed-address table of ten-word records to five words each, and picks an animation id,
 * clock and blend weight for a body from it. The selector tests the two down states first, then
 * the switch word, and only then uses the table, so the earlier cases ignore speed.
 */
#include "formats/exe/mpanim.hpp"

#include <bit>
#include <cmath>

#include "formats/exe/ee.hpp"

namespace gw {

namespace {

constexpr std::uint8_t STATE_ALTERNATE = 4;
constexpr std::uint8_t STATE_DOWN_A = 13, STATE_DOWN_B = 14;
constexpr float SPEED_FULL = std::bit_cast<float>(0x3DCCCCCDu);      // 0.1
constexpr float SPEED_STANDING = std::bit_cast<float>(0x3951B717u);  // 0.0002

// Each result is the even first record of a pair, and the selector adds 1 for the alternate state.
// The largest is 14 + 1 = 15, the last of the 16 records; an unlisted kind falls back to pair 4.
std::size_t base_index(std::uint32_t kind) {
    switch (kind) {
        case 999: return 0;
        case 3: return 2;
        case 1: return 6;
        case 5: return 8;
        case 4: return 10;
        case 6: return 12;
        case 2: return 14;
        default: return 4;
    }
}

// The fixed animations of a switched body: (state 4, any other state).
std::array<std::uint32_t, 2> switched_ids(std::uint32_t kind) {
    switch (kind) {
        case 1: return {0x060009DD, 0x060009DA};
        case 2: return {0x060009B1, 0x060009AE};
        case 3: return {0x060001DC, 0x060001DD};
        case 4: return {0x060001D0, 0x060001D1};
        case 5: return {0x060001E8, 0x060001E9};
        case 6: return {0x060009B9, 0x060009B6};
        default: return {0x060001F3, 0x060001F4};
    }
}

}  // namespace

FormatResult<MpAnimTable> read_mp_anim_table(const Executable& exe) {
    GW_TRY(const Ee ee, Ee::create(exe));
    GW_TRY(const Bytes bytes, ee.read(MP_ANIM_TABLE_ADDRESS, MP_ANIM_RECORD_COUNT * MP_ANIM_RECORD_SIZE));
    MpAnimTable table{};
    for (std::size_t r = 0; r < MP_ANIM_RECORD_COUNT; ++r) {
        std::array<std::uint32_t, 10> w{};
        for (std::size_t k = 0; k < 10; ++k) w[k] = le32(bytes.data() + r * MP_ANIM_RECORD_SIZE + 4 * k);
        // Fields 3 and 4 then come from words 4 and 6.
        std::size_t j = 3;  // when no word is zero
        for (std::size_t k = 0; k < 10; ++k)
            if (w[k] == 0) {
                j = k;
                break;
            }
        // With the first zero at word 7, field 3 is word 8, while field 4 would be word 10, past
        // the record, and becomes 0.
        table[r] = {w[0], w[1], w[2], j + 1 < 10 ? w[j + 1] : 0, j + 3 < 10 ? w[j + 3] : 0};
    }
    return table;
}

MpAnimChoice mp_anim_select(const MpAnimTable& table, std::uint32_t movement_kind, const MpAnimBody& body) {
    if (body.state == STATE_DOWN_A || body.state == STATE_DOWN_B)
        return {body.value == 0.0f ? 0x060008E0u : 0x06000151u, body.clock_b, 0.0f};
    const bool alternate = body.state == STATE_ALTERNATE;
    if (body.switch_word != 0) return {switched_ids(movement_kind)[alternate ? 0 : 1], body.clock_b, 0.0f};

    const MpAnimEntry& entry = table[base_index(movement_kind) + (alternate ? 1 : 0)];
    const float speed = std::fabs(body.speed);
    // Speed in either direction becomes a ratio capped at 1: 0.05 gives about 0.5, and -0.3 gives
    // 1.
    float g = (speed < SPEED_FULL ? speed : SPEED_FULL) / SPEED_FULL;
    g = g < 1.0f ? g : 1.0f;
    // The threshold is compared with the ratio, not the raw speed, so standing ends at a speed of
    // about 0.00002.
    if (g <= SPEED_STANDING) return {entry[0], body.clock_a, 0.0f};
    return {entry[1], body.clock_a, g};
}

}  // namespace gw
