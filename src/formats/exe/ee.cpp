#include "formats/exe/ee.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/console_math.hpp"
#include "formats/exe/elf.hpp"

namespace gw {

namespace {

constexpr std::uint64_t sx32(std::uint32_t v) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
}
constexpr std::uint64_t sx16(std::uint32_t word) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(word & 0xFFFF)));
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
    return v;
}
void store64(std::uint8_t* p, std::uint64_t v) {
    for (int k = 0; k < 8; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void store32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// The narrowing of the float and vector units, as bit patterns.
std::uint32_t narrow(double x) { return bits_of(narrow_toward_zero(x)); }
double wide(std::uint32_t bits) { return static_cast<double>(as_float(bits)); }

// Truncation toward zero with saturation; written out because the C++ conversion
// is undefined for NaN and for values outside the int32 range.
std::int32_t truncate_saturating(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

FormatResult<Ee> Ee::create(Bytes elf) {
    auto image = ElfImage::parse(elf);
    if (!image) return std::unexpected(image.error());
    auto segments = image->segments(elf);
    if (!segments) return std::unexpected(segments.error());

    // Sized from the headers before anything is allocated.
    std::uint64_t total = STACK_SIZE;
    for (const LoadSegment& seg : *segments) total += std::max<std::uint64_t>(seg.bytes.size(), seg.memsz);
    if (total > MAX_IMAGE_BYTES)
        return std::unexpected(FormatError::invalid(fmt::format("EE image of {:#x} bytes is too large", total)));

    std::vector<EeRegion> regions;
    regions.reserve(segments->size() + 1);
    for (const LoadSegment& seg : *segments) {
        EeRegion region{seg.vaddr, std::vector<std::uint8_t>(std::max<std::size_t>(seg.bytes.size(), seg.memsz))};
        std::copy(seg.bytes.begin(), seg.bytes.end(), region.bytes.begin());
        regions.push_back(std::move(region));
    }

    auto symbols = image->symbols(elf);
    if (!symbols) return std::unexpected(symbols.error());
    std::optional<std::uint32_t> fill;
    if (auto memset_sym = find_symbol(*symbols, "memset")) fill = memset_sym->value;
    const std::uint32_t gp = find_symbol(*symbols, "_gp").value_or(SymbolValue{}).value;
    return from_memory(std::move(regions), fill, gp);
}

Ee Ee::from_memory(std::vector<EeRegion> regions, std::optional<std::uint32_t> fill_routine, std::uint32_t gp) {
    Ee ee;
    ee.regions_ = std::move(regions);
    ee.regions_.push_back(EeRegion{STACK_BASE, std::vector<std::uint8_t>(STACK_SIZE)});
    ee.fill_known_ = fill_routine.has_value();
    ee.fill_address_ = fill_routine.value_or(0);
    ee.gpr_[28] = Gpr{gp, 0};
    return ee;
}

std::array<float, 4> Ee::vf(unsigned r) const {
    const auto& v = vf_[r & 31];
    return {as_float(v[0]), as_float(v[1]), as_float(v[2]), as_float(v[3])};
}

void Ee::set_vf(unsigned r, std::array<float, 4> value) {
    if ((r & 31) == 0) return;
    for (int c = 0; c < 4; ++c) vf_[r & 31][c] = bits_of(value[c]);
}

std::array<float, 4> Ee::vector_acc() const {
    return {as_float(vacc_[0]), as_float(vacc_[1]), as_float(vacc_[2]), as_float(vacc_[3])};
}

const std::uint8_t* Ee::find(std::uint32_t addr, std::uint64_t size) const {
    for (const EeRegion& r : regions_) {
        if (addr < r.base) continue;
        const std::uint64_t off = addr - r.base;  // 32-bit difference, 64-bit sum below
        if (off + size <= r.bytes.size()) return r.bytes.data() + off;
    }
    return nullptr;
}

std::uint8_t* Ee::find(std::uint32_t addr, std::uint64_t size) {
    return const_cast<std::uint8_t*>(std::as_const(*this).find(addr, size));
}

static FormatError access_message(std::uint32_t addr, std::uint64_t size) {
    return FormatError::invalid(fmt::format("EE access {:#x}+{} outside the image", addr, size));
}

FormatResult<Bytes> Ee::read(std::uint32_t addr, std::uint64_t size) const {
    const std::uint8_t* p = find(addr, size);
    if (!p) return std::unexpected(access_message(addr, size));
    return Bytes(p, size);
}

FormatResult<void> Ee::write(std::uint32_t addr, Bytes bytes) {
    std::uint8_t* p = find(addr, bytes.size());
    if (!p) return std::unexpected(access_message(addr, bytes.size()));
    if (!bytes.empty()) std::memmove(p, bytes.data(), bytes.size());
    return {};
}

// The fill hook's block write: the region is checked for the whole count first and
// then filled in place, so a huge count never allocates anything.
bool Ee::fill(std::uint32_t addr, std::uint8_t value, std::uint32_t count) {
    std::uint8_t* p = find(addr, count);
    if (!p) {
        error_ = access_message(addr, count);
        return false;
    }
    if (count != 0) std::memset(p, value, count);
    return true;
}

Ee::Flow Ee::unimplemented(std::uint32_t pc, std::uint32_t word) {
    error_ = FormatError::invalid(fmt::format("EE instruction {:08x} at {:#x} not implemented", word, pc));
    return Flow::Fail;
}

Ee::Flow Ee::access_error(std::uint32_t addr, std::uint64_t size) {
    error_ = access_message(addr, size);
    return Flow::Fail;
}

FormatResult<std::optional<std::uint32_t>> Ee::step(std::uint32_t pc, std::uint32_t word) {
    switch (exec(pc, word)) {
        case Flow::Next: return std::optional<std::uint32_t>{};
        case Flow::Branch: return std::optional<std::uint32_t>{branch_target_};
        case Flow::Fail: break;
    }
    return std::unexpected(std::move(error_));
}

FormatResult<void> Ee::run(std::uint32_t entry, std::uint32_t a0, std::uint32_t a1, std::uint64_t limit) {
    gpr_[4] = Gpr{a0, 0};
    gpr_[5] = Gpr{a1, 0};
    gpr_[29] = Gpr{STACK_POINTER, 0};
    gpr_[31] = Gpr{RETURN_SENTINEL, 0};
    std::uint32_t pc = entry;

    // Instruction fetches go through the region that held the previous one first:
    // a routine's code nearly always lies in one region.
    const EeRegion* code = nullptr;
    auto fetch = [&](std::uint32_t at, std::uint32_t& word) -> bool {
        if (code == nullptr || at < code->base || std::uint64_t{at - code->base} + 4 > code->bytes.size()) {
            code = nullptr;
            for (const EeRegion& r : regions_)
                if (at >= r.base && std::uint64_t{at - r.base} + 4 <= r.bytes.size()) {
                    code = &r;
                    break;
                }
            if (code == nullptr) {
                error_ = access_message(at, 4);
                return false;
            }
        }
        const std::uint8_t* p = code->bytes.data() + (at - code->base);
        word = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
        return true;
    };

    std::uint64_t filled = 0;
    for (;;) {
        if (pc == RETURN_SENTINEL) return {};
        if (fill_known_ && pc == fill_address_) {
            const auto dst = static_cast<std::uint32_t>(gpr_[4].lo);
            const auto value = static_cast<std::uint8_t>(gpr_[5].lo);
            const auto count = static_cast<std::uint32_t>(gpr_[6].lo);
            if (!fill(dst, value, count)) return std::unexpected(std::move(error_));
            filled += count;
            if (filled > MAX_FILL_BYTES)
                return std::unexpected(FormatError::invalid(
                    fmt::format("EE run filled more than {:#x} bytes at {:#x}", MAX_FILL_BYTES, pc)));
            gpr_[2] = gpr_[4];
            pc = static_cast<std::uint32_t>(gpr_[31].lo);
            // Nothing between two hook calls would change r31: the run could never end.
            if (pc == fill_address_)
                return std::unexpected(
                    FormatError::invalid(fmt::format("EE fill routine returns to itself at {:#x}", pc)));
            continue;
        }
        if (++steps_ > limit)
            return std::unexpected(
                FormatError::invalid(fmt::format("EE run exceeded {} steps at {:#x}", limit, pc)));

        std::uint32_t word = 0;
        if (!fetch(pc, word)) return std::unexpected(std::move(error_));
        const Flow flow = exec(pc, word);
        if (flow == Flow::Fail) return std::unexpected(std::move(error_));
        if (skip_delay_slot_) {
            skip_delay_slot_ = false;
            pc += 8;
            continue;
        }
        if (flow == Flow::Next) {
            pc += 4;
            continue;
        }

        const std::uint32_t target = branch_target_;
        const std::uint32_t slot = pc + 4;
        if (!fetch(slot, word)) return std::unexpected(std::move(error_));
        ++steps_;
        const Flow slot_flow = exec(slot, word);
        if (slot_flow == Flow::Fail) return std::unexpected(std::move(error_));
        // A branch-likely that is not taken counts as well: honouring its skip here
        // would drop the wrong instruction.
        if (slot_flow == Flow::Branch || skip_delay_slot_) {
            skip_delay_slot_ = false;
            return std::unexpected(FormatError::invalid(fmt::format("branch in a delay slot at {:#x}", slot)));
        }
        pc = target;
    }
}

Ee::Flow Ee::exec(std::uint32_t pc, std::uint32_t word) {
    const std::uint32_t op = word >> 26;
    const unsigned rs = word >> 21 & 31, rt = word >> 16 & 31;
    const std::uint64_t imm = sx16(word);
    const std::uint32_t uimm = word & 0xFFFF;
    const std::uint32_t ea = static_cast<std::uint32_t>(gpr_[rs].lo) + static_cast<std::uint32_t>(imm);
    const std::uint32_t taken = pc + 4 + (static_cast<std::uint32_t>(imm) << 2);
    auto branch_if = [&](bool cond) {
        if (!cond) return Flow::Next;
        branch_target_ = taken;
        return Flow::Branch;
    };
    auto branch_likely_if = [&](bool cond) {
        if (!cond) {
            skip_delay_slot_ = true;
            return Flow::Next;
        }
        branch_target_ = taken;
        return Flow::Branch;
    };
    auto jump = [&] {
        branch_target_ = ((pc + 4) & 0xF0000000u) + (word & 0x03FFFFFFu) * 4;
        return Flow::Branch;
    };
    const std::uint64_t s = gpr_[rs].lo, t = gpr_[rt].lo;

    switch (op) {
        case 0: return exec_special(pc, word);
        case 1:
            if (rt == 0) return branch_if((s >> 63) != 0);
            if (rt == 1) return branch_if((s >> 63) == 0);
            return unimplemented(pc, word);
        case 2: return jump();
        case 3: gpr_[31] = Gpr{std::uint32_t{pc + 8}, 0}; return jump();
        case 4: return branch_if(s == t);
        case 5: return branch_if(s != t);
        case 6: return branch_if(static_cast<std::int64_t>(s) <= 0);
        case 7: return branch_if(static_cast<std::int64_t>(s) > 0);
        case 9: write_gpr(rt, sx32(static_cast<std::uint32_t>(s) + static_cast<std::uint32_t>(imm))); return Flow::Next;
        case 10: write_gpr(rt, static_cast<std::int64_t>(s) < static_cast<std::int64_t>(imm) ? 1 : 0); return Flow::Next;
        case 11: write_gpr(rt, s < imm ? 1 : 0); return Flow::Next;
        case 12: write_gpr(rt, uimm & (s & 0xFFFF)); return Flow::Next;
        case 13:
            if (rt != 0) gpr_[rt] = Gpr{s | uimm, gpr_[rs].hi};
            return Flow::Next;
        case 14:
            if (rt != 0) gpr_[rt] = Gpr{s ^ uimm, gpr_[rs].hi};
            return Flow::Next;
        case 15: write_gpr(rt, sx32(uimm << 16)); return Flow::Next;
        case 17: return exec_cop1(pc, word);
        case 18: return exec_cop2(pc, word);
        case 20: return branch_likely_if(s == t);
        case 21: return branch_likely_if(s != t);
        case 25: write_gpr(rt, s + imm); return Flow::Next;
        case 26: case 27: case 44: case 45: {
            // Unaligned doubleword halves: every shift below stays within 0 … 56.
            std::uint8_t* p = find(ea & ~7u, 8);
            if (!p) return access_error(ea & ~7u, 8);
            const unsigned k = ea & 7;
            const std::uint64_t m = load64(p);
            switch (op) {
                case 26: {  // LDL
                    const unsigned sh = 56 - 8 * k;
                    const std::uint64_t v = (t & ~(~std::uint64_t{0} << sh)) | m << sh;
                    if (rt != 0) gpr_[rt].lo = v;
                    break;
                }
                case 27: {  // LDR
                    std::uint64_t v = m >> (8 * k);
                    if (k > 0) v |= t & ~((std::uint64_t{1} << (64 - 8 * k)) - 1);
                    if (rt != 0) gpr_[rt].lo = v;
                    break;
                }
                case 44: {  // SDL
                    const std::uint64_t kept = k == 7 ? 0 : m & ~((std::uint64_t{1} << (8 * k + 8)) - 1);
                    store64(p, kept | t >> (56 - 8 * k));
                    break;
                }
                default: {  // SDR
                    const std::uint64_t kept = m & ((std::uint64_t{1} << (8 * k)) - 1);
                    store64(p, kept | t << (8 * k));
                    break;
                }
            }
            return Flow::Next;
        }
        case 30: case 31: {
            const std::uint32_t at = ea & ~15u;
            std::uint8_t* p = find(at, 16);
            if (!p) return access_error(at, 16);
            if (op == 30) {
                if (rt != 0) gpr_[rt] = Gpr{load64(p), load64(p + 8)};
            } else {
                store64(p, gpr_[rt].lo);
                store64(p + 8, gpr_[rt].hi);
            }
            return Flow::Next;
        }
        case 32: case 33: case 35: case 36: case 37: {
            const unsigned size = op == 32 || op == 36 ? 1 : op == 35 ? 4 : 2;
            const std::uint8_t* p = find(ea, size);
            if (!p) return access_error(ea, size);
            std::uint64_t v = 0;
            switch (op) {
                case 32: v = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int8_t>(p[0])}); break;
                case 33: v = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int16_t>(le16(p))}); break;
                case 35: v = sx32(le32(p)); break;
                case 36: v = p[0]; break;
                default: v = le16(p); break;
            }
            write_gpr(rt, v);
            return Flow::Next;
        }
        case 40: case 41: case 43: {
            const unsigned size = op == 40 ? 1 : op == 41 ? 2 : 4;
            std::uint8_t* p = find(ea, size);
            if (!p) return access_error(ea, size);
            for (unsigned k = 0; k < size; ++k) p[k] = static_cast<std::uint8_t>(t >> (8 * k));
            return Flow::Next;
        }
        case 49: {
            const std::uint8_t* p = find(ea, 4);
            if (!p) return access_error(ea, 4);
            fpr_[rt] = le32(p);
            return Flow::Next;
        }
        case 54: case 62: {
            const std::uint32_t at = ea & ~15u;
            std::uint8_t* p = find(at, 16);
            if (!p) return access_error(at, 16);
            if (op == 54) {
                if (rt != 0)
                    for (int c = 0; c < 4; ++c) vf_[rt][c] = le32(p + 4 * c);
            } else {
                for (int c = 0; c < 4; ++c) store32(p + 4 * c, vf_[rt][c]);
            }
            return Flow::Next;
        }
        case 55: {
            const std::uint8_t* p = find(ea, 8);
            if (!p) return access_error(ea, 8);
            if (rt != 0) gpr_[rt].lo = load64(p);
            return Flow::Next;
        }
        case 57: {
            std::uint8_t* p = find(ea, 4);
            if (!p) return access_error(ea, 4);
            store32(p, fpr_[rt]);
            return Flow::Next;
        }
        case 63: {
            std::uint8_t* p = find(ea, 8);
            if (!p) return access_error(ea, 8);
            store64(p, t);
            return Flow::Next;
        }
        default: return unimplemented(pc, word);
    }
}

Ee::Flow Ee::exec_special(std::uint32_t pc, std::uint32_t word) {
    const unsigned rs = word >> 21 & 31, rt = word >> 16 & 31, rd = word >> 11 & 31, sa = word >> 6 & 31;
    const std::uint64_t s = gpr_[rs].lo, t = gpr_[rt].lo;
    const auto t32 = static_cast<std::uint32_t>(t), s32 = static_cast<std::uint32_t>(s);
    const unsigned var = s32 & 31;
    switch (word & 63) {
        case 0: write_gpr(rd, sx32(t32 << sa)); return Flow::Next;
        case 2: write_gpr(rd, sx32(t32 >> sa)); return Flow::Next;
        case 3: write_gpr(rd, sx32(static_cast<std::uint32_t>(static_cast<std::int32_t>(t32) >> sa))); return Flow::Next;
        case 4: write_gpr(rd, sx32(t32 << var)); return Flow::Next;
        case 6: write_gpr(rd, sx32(t32 >> var)); return Flow::Next;
        case 7: write_gpr(rd, sx32(static_cast<std::uint32_t>(static_cast<std::int32_t>(t32) >> var))); return Flow::Next;
        case 8: branch_target_ = s32; return Flow::Branch;
        case 9:
            write_gpr(rd, std::uint64_t{pc + 8});
            branch_target_ = static_cast<std::uint32_t>(gpr_[rs].lo);  // read after the link
            return Flow::Branch;
        case 10:
            if (t == 0 && rd != 0) gpr_[rd] = gpr_[rs];
            return Flow::Next;
        case 11:
            if (t != 0 && rd != 0) gpr_[rd] = gpr_[rs];
            return Flow::Next;
        case 16: write_gpr(rd, hi_); return Flow::Next;
        case 18: write_gpr(rd, lo_); return Flow::Next;
        case 24: {
            const std::int64_t p = std::int64_t{static_cast<std::int32_t>(s32)} * std::int64_t{static_cast<std::int32_t>(t32)};
            lo_ = sx32(static_cast<std::uint32_t>(p));
            hi_ = static_cast<std::uint64_t>(p >> 32);
            write_gpr(rd, lo_);
            return Flow::Next;
        }
        case 26: {
            // Widened to 64 bits: INT_MIN / -1 and its remainder are then defined.
            if (t32 == 0) return Flow::Next;
            const std::int64_t n = static_cast<std::int32_t>(s32), d = static_cast<std::int32_t>(t32);
            lo_ = sx32(static_cast<std::uint32_t>(n / d));
            hi_ = sx32(static_cast<std::uint32_t>(n % d));
            return Flow::Next;
        }
        case 27:
            if (t32 == 0) return Flow::Next;
            lo_ = sx32(s32 / t32);
            hi_ = sx32(s32 % t32);
            return Flow::Next;
        case 33: write_gpr(rd, sx32(s32 + t32)); return Flow::Next;
        case 35: write_gpr(rd, sx32(s32 - t32)); return Flow::Next;
        case 36: case 37: case 38: {
            if (rd == 0) return Flow::Next;
            const Gpr a = gpr_[rs], b = gpr_[rt];
            switch (word & 63) {
                case 36: gpr_[rd] = Gpr{a.lo & b.lo, a.hi & b.hi}; break;
                case 37: gpr_[rd] = Gpr{a.lo | b.lo, a.hi | b.hi}; break;
                default: gpr_[rd] = Gpr{a.lo ^ b.lo, a.hi ^ b.hi}; break;
            }
            return Flow::Next;
        }
        case 39: write_gpr(rd, ~(s | t)); return Flow::Next;
        case 42: write_gpr(rd, static_cast<std::int64_t>(s) < static_cast<std::int64_t>(t) ? 1 : 0); return Flow::Next;
        case 43: write_gpr(rd, s < t ? 1 : 0); return Flow::Next;
        case 45: write_gpr(rd, s + t); return Flow::Next;
        case 47: write_gpr(rd, s - t); return Flow::Next;
        case 56: write_gpr(rd, t << sa); return Flow::Next;
        case 58: write_gpr(rd, t >> sa); return Flow::Next;
        case 60: write_gpr(rd, t << (sa + 32)); return Flow::Next;
        case 62: write_gpr(rd, t >> (sa + 32)); return Flow::Next;
        case 63: write_gpr(rd, static_cast<std::uint64_t>(static_cast<std::int64_t>(t) >> (sa + 32))); return Flow::Next;
        default: return unimplemented(pc, word);
    }
}

Ee::Flow Ee::exec_cop1(std::uint32_t pc, std::uint32_t word) {
    const unsigned unit = word >> 21 & 31, rt = word >> 16 & 31;
    const unsigned ft = rt, fs = word >> 11 & 31, fd = word >> 6 & 31;
    switch (unit) {
        case 0: write_gpr(rt, sx32(fpr_[fs])); return Flow::Next;
        case 4: fpr_[fs] = static_cast<std::uint32_t>(gpr_[rt].lo); return Flow::Next;
        case 8: {
            if (rt > 3) return unimplemented(pc, word);
            const bool want = (word >> 16 & 1) != 0;
            if (want == float_cond_) {
                branch_target_ = pc + 4 + (static_cast<std::uint32_t>(sx16(word)) << 2);
                return Flow::Branch;
            }
            if (rt >= 2) skip_delay_slot_ = true;
            return Flow::Next;
        }
        case 20:
            if ((word & 63) != 32) return unimplemented(pc, word);
            fpr_[fd] = narrow(static_cast<double>(static_cast<std::int32_t>(fpr_[fs])));
            return Flow::Next;
        case 16: break;
        default: return unimplemented(pc, word);
    }

    // Sums, differences and products of two singles are exact in double precision
    // (sums up to an exponent gap of 29 bits); N then rounds them toward zero.
    const float a = as_float(fpr_[fs]), b = as_float(fpr_[ft]);
    const double da = a, db = b;
    const double acc = float_acc_;
    switch (word & 63) {
        case 0: fpr_[fd] = bits_of(console_add(a, b)); break;
        case 1: fpr_[fd] = bits_of(console_sub(a, b)); break;
        case 2: fpr_[fd] = narrow(da * db); break;
        case 3: fpr_[fd] = bits_of(a / b); break;
        case 4: fpr_[fd] = narrow(std::sqrt(std::fabs(db))); break;
        case 5: fpr_[fd] = narrow(std::fabs(da)); break;
        case 6: fpr_[fd] = narrow(da); break;
        case 7: fpr_[fd] = narrow(-da); break;
        case 24: float_acc_ = as_float(narrow(da + db)); break;
        case 25: float_acc_ = as_float(narrow(da - db)); break;
        case 26: float_acc_ = as_float(narrow(da * db)); break;
        case 28: fpr_[fd] = narrow(acc + wide(narrow(da * db))); break;
        case 29: fpr_[fd] = narrow(acc - wide(narrow(da * db))); break;
        case 30: float_acc_ = as_float(narrow(acc + wide(narrow(da * db)))); break;
        case 31: float_acc_ = as_float(narrow(acc - wide(narrow(da * db)))); break;
        case 36: fpr_[fd] = static_cast<std::uint32_t>(truncate_saturating(a)); break;
        case 40: fpr_[fd] = narrow(std::isnan(b) ? da : a > b ? da : db); break;
        case 41: fpr_[fd] = narrow(std::isnan(b) ? da : a < b ? da : db); break;
        case 48: float_cond_ = false; break;
        case 50: float_cond_ = a == b; break;
        case 52: float_cond_ = a < b; break;
        case 54: float_cond_ = a <= b; break;
        default: return unimplemented(pc, word);
    }
    return Flow::Next;
}

Ee::Flow Ee::exec_cop2(std::uint32_t pc, std::uint32_t word) {
    if ((word >> 25 & 1) == 0) return unimplemented(pc, word);
    const unsigned dest = word >> 21 & 15, ft = word >> 16 & 31, fs = word >> 11 & 31, fd = word >> 6 & 31;
    const unsigned funct = word & 63, bc = word & 3;
    const bool to_acc = funct >= 60;
    const unsigned code = to_acc ? (word >> 6 & 31) * 4 + bc : funct;

    enum class Op { Add, Sub, Mul, Madd, Bad };
    Op kind = Op::Bad;
    bool broadcast = false;
    if (!to_acc && code <= 3) kind = Op::Add, broadcast = true;
    else if (code >= 8 && code <= 11) kind = Op::Madd, broadcast = true;
    else if (code >= 24 && code <= 27) kind = Op::Mul, broadcast = true;
    else if (!to_acc && code == 40) kind = Op::Add;
    else if (code == 41) kind = Op::Madd;
    else if (code == 42) kind = Op::Mul;
    else if (!to_acc && code == 44) kind = Op::Sub;

    // Every selected component is computed before any is stored, so fd may equal fs or ft.
    std::array<std::uint32_t, 4> out{};
    for (unsigned c = 0; c < 4; ++c) {
        if ((dest >> (3 - c) & 1) == 0) continue;
        if (kind == Op::Bad) return unimplemented(pc, word);
        const double x = wide(vf_[fs][c]);
        const double y = wide(vf_[ft][broadcast ? bc : c]);
        switch (kind) {
            case Op::Add: out[c] = narrow(x + y); break;
            case Op::Sub: out[c] = narrow(x - y); break;
            case Op::Mul: out[c] = narrow(x * y); break;
            default: out[c] = narrow(wide(vacc_[c]) + wide(narrow(x * y))); break;
        }
    }
    for (unsigned c = 0; c < 4; ++c) {
        if ((dest >> (3 - c) & 1) == 0) continue;
        if (to_acc) vacc_[c] = out[c];
        else if (fd != 0) vf_[fd][c] = out[c];
    }
    return Flow::Next;
}

}  // namespace gw
