/*
 * Reads a cut-scene script into its streams and keys, and turns a stream's code into a list of
 * events. NisScript::parse copies each stream's bytes without looking at the instructions;
 * NisStream::decode interprets them when asked. The two treat short input differently: parse fails
 * when a field or stream it reads does not fit, whereas decode reports no error and returns the
 * events gathered so far.
 */
#include "formats/level/nis.hpp"

#include <algorithm>

#include <fmt/core.h>

namespace gw {

namespace {

// A script holds at most this many streams.
constexpr std::uint16_t MAX_STREAMS = 62;
// Nine floats (36 bytes), a 4-byte tag and two more floats.
constexpr std::uint64_t KEY_SIZE = 48;

}  // namespace

FormatResult<NisScript> NisScript::parse(std::uint32_t id, Bytes entry) {
    NisScript s;
    s.id = id;
    GW_TRY(const auto magic, read_u16_le(entry, 0));
    if (magic != 0x1C) return std::unexpected(FormatError::invalid("script magic is not 0x1C"));
    GW_TRY(const auto flag, read_u16_le(entry, 2));
    s.flag = flag != 0;
    GW_TRY(const auto count, read_u16_le(entry, 4));
    if (count > MAX_STREAMS) return std::unexpected(FormatError::invalid("more than 62 script streams"));
    GW_TRY(s.loop_start, read_u16_le(entry, 6));
    GW_TRY(s.end_time, read_u16_le(entry, 8));

    s.streams.reserve(count);
    // The five 16-bit header words end at byte 10. Streams follow back to back, each with an
    // 8-byte head before its code.
    std::uint64_t i = 10;
    for (std::uint16_t n = 0; n < count; ++n) {
        GW_TRY(const auto param_a, read_u16_le(entry, i));
        GW_TRY(const auto param_b, read_u16_le(entry, i + 2));
        GW_TRY(const auto size, read_u32_le(entry, i + 4));
        // The stored size includes its own four bytes, so a smaller value would wrap in `size -
        // 4`. A size of 12 means 8 bytes of code and moves `i` on by 16.
        if (size < 4) return std::unexpected(FormatError::invalid("stream size below 4"));
        GW_TRY(const Bytes code, sub_slice(entry, i + 8, size - 4, "script stream"));
        s.streams.push_back(NisStream{{code.begin(), code.end()}, param_a, param_b});
        i += 8 + std::uint64_t{size} - 4;
    }
    GW_TRY(const auto keys, read_u32_le(entry, i));
    GW_TRY(const auto gap, read_u32_le(entry, i + 4));
    // The `gap` bytes before the first key are skipped unread. The sum is 64-bit, so a large gap
    // cannot wrap back into the entry.
    const std::uint64_t first = i + 8 + gap;
    // `keys` comes straight from the entry, so the reservation is capped by the bytes left: 100
    // bytes give room for two keys. The loop still runs to `keys` and fails at the first key cut
    // short.
    const std::uint64_t room = first < entry.size() ? (entry.size() - first) / KEY_SIZE : 0;
    s.keys.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(keys, room)));
    for (std::uint64_t j = 0; j < keys; ++j) {
        const std::uint64_t m = first + KEY_SIZE * j;
        NisKey k;
        for (std::size_t w = 0; w < 9; ++w) {
            GW_TRY(k.values[w], read_f32_le(entry, m + 4 * w));
        }
        GW_TRY(const Bytes tag, sub_slice(entry, m + 36, 4, "script key"));
        std::copy(tag.begin(), tag.end(), k.tag.begin());
        GW_TRY(k.extra, read_f32_le(entry, m + 40));
        GW_TRY(k.time, read_f32_le(entry, m + 44));
        s.keys.push_back(k);
    }
    return s;
}

std::vector<NisEvent> NisStream::decode() const { return decode(code); }

// Takes one instruction per turn, with `size` as the step to the next opcode. Each opcode handled
// by name has one final byte that is neither tested nor read, so its step is one more than its
// opcode and operands: opcode 4 tests 3 bytes and moves 4. A last instruction lacking just that
// byte still yields its event.
std::vector<NisEvent> NisStream::decode(Bytes code) {
    std::vector<NisEvent> out;
    const std::size_t len = code.size();
    const std::uint8_t* c = code.data();
    std::size_t pos = 0;
    // Operands are read only after the fit test of their opcode has passed.
    auto u8 = [&](std::size_t at) { return c[pos + at]; };
    auto u16 = [&](std::size_t at) { return le16(c + pos + at); };
    auto u32 = [&](std::size_t at) { return le32(c + pos + at); };
    // `end` is one past the last operand byte, counted from the opcode at 0.
    auto fits = [&](std::size_t end) { return pos + end <= len; };
    auto id_list = [&](std::size_t at, std::size_t n) {
        std::vector<std::uint32_t> ids;
        ids.reserve(n);
        for (std::size_t k = 0; k < n; ++k) ids.push_back(u32(at + 4 * k));
        return ids;
    };
    while (pos < len) {
        const std::uint8_t op = c[pos];
        std::size_t size = 1;
        switch (op) {
            case 4:
            case 5:
            case 6: {
                if (!fits(3)) return out;
                const std::uint16_t value = u16(1);
                if (op == 4) out.push_back({nis::Op4{value}});
                else if (op == 5) out.push_back({nis::Op5{value}});
                else out.push_back({nis::Op6{value}});
                size = 4;
                break;
            }
            case 7: {
                if (!fits(10)) return out;
                // The count itself must fit before it can be read, hence two tests. With two ids
                // the second test asks for 18 bytes and the step is 19.
                const std::size_t n = u8(9);
                if (!fits(10 + 4 * n)) return out;
                nis::Op7 e;
                e.id = u32(1);
                // Byte 6 keeps its place in the instruction even when byte 5 is zero and `option`
                // is left unset, so the later offsets do not shift.
                if (u8(5) != 0) e.option = u8(6);
                e.flag = u8(7) != 0;
                e.byte = u8(8);
                e.ids = id_list(10, n);
                out.push_back({std::move(e)});
                size = 11 + 4 * n;
                break;
            }
            case 9: out.push_back({nis::Op9{}}); size = 2; break;
            case 12: out.push_back({nis::Op12{}}); size = 2; break;
            case 15: out.push_back({nis::Op15{}}); size = 2; break;
            case 23: out.push_back({nis::Op23{}}); size = 2; break;
            case 21:
            case 26:
            // These three share one event type, so the opcode is stored to tell them apart.
            case 29: out.push_back({nis::Bare{op}}); size = 2; break;
            case 10:
                if (!fits(13)) return out;
                out.push_back({nis::Op10{u32(1), u32(5), u32(9)}});
                size = 14;
                break;
            case 13:
                if (!fits(6)) return out;
                out.push_back({nis::Op13{u8(1) != 0, u16(2), u16(4)}});
                size = 7;
                break;
            case 18: {
                if (!fits(3)) return out;
                const std::size_t n = u8(1);
                if (!fits(3 + 4 * n)) return out;
                out.push_back({nis::Op18{u8(2), id_list(3, n)}});
                size = 4 + 4 * n;
                break;
            }
            case 19:
                // A value that does not fit reads as 0; the instruction still counts.
                out.push_back({nis::Op19{fits(5) ? u32(1) : 0u}});
                // When the value was cut short, this step carries `pos` past the end and the loop
                // stops.
                size = 6;
                break;
            case 20:
                if (!fits(15)) return out;
                out.push_back({nis::Op20{u16(1), u16(3), u16(5), u16(7), u16(9), u32(11)}});
                size = 16;
                break;
            case 22:
                if (!fits(8)) return out;
                // Byte 5 must be exactly 1 to count as true, while any non-zero byte 6 does: a 2
                // reads as false in the first and true in the second.
                out.push_back({nis::Op22{u32(1), u8(5) == 1, u8(6) != 0, u8(7)}});
                size = 9;
                break;
            case 24:
                if (!fits(4)) return out;
                out.push_back({nis::Op24{u8(1) != 0, u8(2), u8(3)}});
                size = 5;
                break;
            case 27:
                if (!fits(7)) return out;
                out.push_back({nis::Op27{u32(1), {u8(5), u8(6)}}});
                size = 8;
                break;
            case 30:
                if (!fits(7)) return out;
                out.push_back({nis::Op30{u32(1), u16(5)}});
                size = 8;
                break;
            // The length of an unlisted opcode is not known here, so the step stays 1 and the
            // bytes after it are read as opcodes in turn.
            default: out.push_back({nis::Other{op}}); break;
        }
        // `size` is at least 1, so the loop ends on any input.
        pos += size;
    }
    return out;
}

}  // namespace gw
