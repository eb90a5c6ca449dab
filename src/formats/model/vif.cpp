#include "formats/model/vif.hpp"

#include <fmt/core.h>

namespace gw {

std::uint64_t vif_data_length(std::uint8_t cmd, std::uint16_t imm, std::uint8_t num) {
    const std::uint64_t n = num == 0 ? 256 : num;
    if (cmd >= vif_cmd::UNPACK) {
        const unsigned vn = (cmd >> 2) & 3, vl = cmd & 3;
        const std::uint64_t element = ((vn + 1) << (5 - vl)) >> 3;
        return (element * n + 3) / 4 * 4;
    }
    switch (cmd) {
        case vif_cmd::STMASK: return 4;
        case vif_cmd::STROW:
        case vif_cmd::STCOL: return 16;
        case vif_cmd::MPG: return 8 * n;
        case vif_cmd::DIRECT:
        case vif_cmd::DIRECTHL: return 16 * std::uint64_t{imm == 0 ? 65536u : imm};
        default: return 0;
    }
}

FormatResult<void> parse_vif_codes_into(Bytes list, std::vector<VifCode>& codes) {
    codes.clear();
    for (std::uint64_t at = 0; list.size() - at >= 4;) {
        const std::uint32_t word = le32(list.data() + at);
        VifCode code;
        code.offset = static_cast<std::uint32_t>(at);
        code.imm = static_cast<std::uint16_t>(word);
        code.num = static_cast<std::uint8_t>(word >> 16);
        code.cmd = static_cast<std::uint8_t>((word >> 24) & 0x7F);
        const std::uint64_t len = vif_data_length(code.cmd, code.imm, code.num);
        if (!detail::fits(at + 4, len, list.size()))
            return std::unexpected(FormatError::invalid("VIF packet runs past end of list"));
        code.data = list.subspan(at + 4, len);
        codes.push_back(code);
        at += 4 + len;
    }
    return {};
}

FormatResult<std::vector<VifCode>> parse_vif_codes(Bytes list) {
    std::vector<VifCode> codes;
    GW_TRY_VOID(parse_vif_codes_into(list, codes));
    return codes;
}

namespace {

// The quadword element `e` of an UNPACK at `addr` goes to, in skipping mode (CL >= WL).
std::uint64_t element_qword(const Vu1Model& vu, std::uint32_t addr, std::uint32_t e) {
    return addr + std::uint64_t{vu.cl} * (e / vu.wl) + e % vu.wl;
}

// The first `n` elements, all inside memory and all backed by data. One copy of
// the loop per element layout, so nothing but the cycle position is tested per element.
template <unsigned COMPONENTS, bool WIDE, bool ZERO_EXTEND>
void unpack_prefix(Vu1Model& vu, std::uint32_t addr, std::uint32_t n, const std::uint8_t* p) {
    constexpr std::size_t ELEMENT = COMPONENTS * (WIDE ? 4 : 1);
    std::uint64_t q = addr;
    std::uint32_t in_cycle = 0;
    for (std::uint32_t e = 0; e < n; ++e, p += ELEMENT) {
        std::array<std::uint32_t, 4>& dst = vu.qwords[q];
        for (unsigned k = 0; k < COMPONENTS; ++k) {
            if constexpr (WIDE) dst[k] = le32(p + 4 * k);
            else if constexpr (ZERO_EXTEND) dst[k] = p[k];
            else dst[k] = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(p[k])));
        }
        vu.writer[q] = vu.batch;
        // WL elements side by side, then on to the start of the next CL quadwords.
        if (++in_cycle == vu.wl) {
            in_cycle = 0;
            q += vu.cl - vu.wl + 1;
        } else {
            ++q;
        }
    }
}

template <unsigned COMPONENTS>
void unpack_prefix_of(Vu1Model& vu, std::uint32_t addr, std::uint32_t n, const std::uint8_t* p, bool wide,
                      bool zero_extend) {
    if (wide) unpack_prefix<COMPONENTS, true, false>(vu, addr, n, p);
    else if (zero_extend) unpack_prefix<COMPONENTS, false, true>(vu, addr, n, p);
    else unpack_prefix<COMPONENTS, false, false>(vu, addr, n, p);
}

void unpack_elements(Vu1Model& vu, std::uint32_t addr, std::uint32_t n, const std::uint8_t* p, unsigned components,
                     bool wide, bool zero_extend) {
    switch (components) {
        case 1: unpack_prefix_of<1>(vu, addr, n, p, wide, zero_extend); break;
        case 2: unpack_prefix_of<2>(vu, addr, n, p, wide, zero_extend); break;
        case 3: unpack_prefix_of<3>(vu, addr, n, p, wide, zero_extend); break;
        default: unpack_prefix_of<4>(vu, addr, n, p, wide, zero_extend); break;
    }
}

}  // namespace

FormatResult<void> vif_unpack(Vu1Model& vu, const VifCode& code, bool may_mark_batch_start) {
    if (code.imm & VIF_FLG) return std::unexpected(FormatError::invalid("UNPACK with FLG (TOPS-relative) not supported"));
    if (vu.wl > vu.cl) return std::unexpected(FormatError::invalid("STCYCL fill mode (WL > CL) not supported"));
    const unsigned vn = (code.cmd >> 2) & 3, vl = code.cmd & 3;
    if (vl == 1) return std::unexpected(FormatError::invalid("16-bit UNPACK not expected in PS2_GFX"));
    // Packed 16-bit colour has no decoding the geometry relies on; rejected like the 16-bit form.
    if (vl == 3) return std::unexpected(FormatError::invalid("V4-5 UNPACK not expected in PS2_GFX"));
    // The write pattern divides by WL.
    if (vu.wl == 0)
        return std::unexpected(FormatError::invalid(fmt::format("vif: STCYCL with WL 0 at {:#x}", vu.cycle_at)));

    const std::uint32_t addr = code.imm & 0x3FF;
    if (may_mark_batch_start && code.cmd == vif_cmd::V4_32 && code.num == 1) vu.batch_start = addr;

    const std::uint32_t count = code.num == 0 ? 256 : code.num;
    const unsigned components = vn + 1;
    const bool wide = vl == 0;  // 32-bit components; otherwise 8-bit
    const std::uint64_t component_bytes = wide ? 4 : 1;
    const bool zero_extend = (code.imm & VIF_USN) != 0;
    const Bytes data = code.data;
    // Codes split from a list always carry all their elements. Then only the
    // destinations need a check, made once: the element's quadword grows with
    // its index, so the elements that fit are a prefix. A damaged block may
    // replay hundreds of megabytes of UNPACK data, so this path stays lean.
    if (data.size() >= std::uint64_t{count} * components * component_bytes) {
        std::uint32_t fit = 0;
        for (std::uint32_t step = 256; step != 0; step /= 2)
            if (fit + step <= count && element_qword(vu, addr, fit + step - 1) < Vu1Model::QWORDS) fit += step;
        unpack_elements(vu, addr, fit, data.data(), components, wide, zero_extend);
        if (fit == count) return {};
        return std::unexpected(
            FormatError::invalid(fmt::format("UNPACK writes VU1 qword {:#x}", element_qword(vu, addr, fit))));
    }
    for (std::uint32_t e = 0; e < count; ++e) {
        const std::uint64_t q = element_qword(vu, addr, e);
        if (q >= Vu1Model::QWORDS)
            return std::unexpected(FormatError::invalid(fmt::format("UNPACK writes VU1 qword {:#x}", q)));
        std::array<std::uint32_t, 4>& dst = vu.qwords[q];
        const std::uint64_t at = e * components * component_bytes;
        for (unsigned k = 0; k < components; ++k) {
            const std::uint64_t c = at + k * component_bytes;
            if (wide) {
                GW_TRY(dst[k], read_u32_le(data, c));
            } else {
                GW_TRY(const auto v, read_u8(data, c));
                dst[k] = zero_extend
                             ? std::uint32_t{v}
                             : static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v)));
            }
        }
        vu.writer[q] = vu.batch;
    }
    return {};
}

}  // namespace gw
