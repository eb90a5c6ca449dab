/*
 * Interprets a subset of MIPS code, with float and vector instructions, on a private copy of an
 * executable's memory. create copies the segments into regions, from_memory adds a stack, and run
 * fetches words and hands them to exec, which passes three instruction groups on to exec_special,
 * exec_cop1 and exec_cop2. These return a Flow and leave the details in shared members:
 * branch_target_ for a taken branch, skip_delay_slot_ for a branch-likely not taken, and error_
 * for a failure. run must act on them before the next instruction overwrites them. Memory accesses
 * go through a bounds check against the regions.
 */
#include "formats/exe/ee.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/core.h>

#include "core/console_math.hpp"
#include "formats/exe/executable.hpp"

namespace gw {

namespace {

// The instruction encodings the interpreter decodes, by field.
// The tables are packed by hand, several codes per line.
// clang-format off

// Primary opcode, bits 31-26.
namespace opcode {
enum : std::uint32_t {
    SPECIAL = 0, REGIMM = 1, J = 2, JAL = 3, BEQ = 4, BNE = 5, BLEZ = 6, BGTZ = 7,
    ADDIU = 9, SLTI = 10, SLTIU = 11, ANDI = 12, ORI = 13, XORI = 14, LUI = 15,
    COP1 = 17, COP2 = 18, BEQL = 20, BNEL = 21, DADDIU = 25, LDL = 26, LDR = 27, LQ = 30, SQ = 31,
    LB = 32, LH = 33, LW = 35, LBU = 36, LHU = 37, SB = 40, SH = 41, SW = 43, SDL = 44, SDR = 45,
    LWC1 = 49, LQC2 = 54, LD = 55, SWC1 = 57, SQC2 = 62, SD = 63,
};
}  // namespace opcode

// SPECIAL function, bits 5-0.
namespace special {
enum : std::uint32_t {
    SLL = 0, SRL = 2, SRA = 3, SLLV = 4, SRLV = 6, SRAV = 7, JR = 8, JALR = 9, MOVZ = 10, MOVN = 11,
    MFHI = 16, MFLO = 18, MULT = 24, DIV = 26, DIVU = 27, ADDU = 33, SUBU = 35, AND = 36, OR = 37, XOR = 38,
    NOR = 39, SLT = 42, SLTU = 43, DADDU = 45, DSUBU = 47, DSLL = 56, DSRL = 58, DSLL32 = 60, DSRL32 = 62,
    DSRA32 = 63,
};
}  // namespace special

// REGIMM branch, the rt field.
namespace regimm {
enum : unsigned { BLTZ = 0, BGEZ = 1 };
}  // namespace regimm

// COP1 (float unit): the format in the rs field, the condition branch in the rt
// field, and the function (bits 5-0) of the single and word formats.
namespace cop1 {
enum : unsigned { MFC1 = 0, MTC1 = 4, BC1 = 8, FMT_S = 16, FMT_W = 20 };
// Bit 0 is the condition waited for and bit 1 marks the branch-likely forms; exec_cop1 relies on
// both.
enum : unsigned { BC1F = 0, BC1T = 1, BC1FL = 2, BC1TL = 3 };
enum : std::uint32_t {
    ADD_S = 0, SUB_S = 1, MUL_S = 2, DIV_S = 3, SQRT_S = 4, ABS_S = 5, MOV_S = 6, NEG_S = 7,
    ADDA_S = 24, SUBA_S = 25, MULA_S = 26, MADD_S = 28, MSUB_S = 29, MADDA_S = 30, MSUBA_S = 31,
    CVT_W_S = 36, MAX_S = 40, MIN_S = 41, C_F_S = 48, C_EQ_S = 50, C_LT_S = 52, C_LE_S = 54,
};
enum : std::uint32_t { CVT_S_W = 32 };
}  // namespace cop1

// COP2 macro instructions (vector unit, bit 25 set). Functions below SPECIAL2
// write a register; from SPECIAL2 on, the accumulator, with the operation code
// bits 10-6 × 4 + bits 1-0. A "BC" code is the first of four (x, y, z, w broadcast).
namespace vu {
constexpr std::uint32_t CO_BIT = 25;
// The second row holds accumulator codes, which are compared only when the function is SPECIAL2 or
// above. That is why equal numbers, such as 8 and 24, can appear in both rows.
enum : unsigned {
    ADDBC = 0, MADDBC = 8, MULBC = 24, ADD = 40, MADD = 41, MUL = 42, SUB = 44, SPECIAL2 = 60,
    MADDABC = 8, MULABC = 24, MADDA = 41, MULA = 42,
};
}  // namespace vu
// clang-format on

constexpr std::uint64_t sx32(std::uint32_t v) {
    // Results of 32-bit operations are kept sign-extended in 64-bit registers: 0x80000000 becomes
    // 0xFFFFFFFF80000000. The 64-bit comparisons in exec depend on this form.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
}
// Takes the whole instruction word and uses its low 16 bits: 0xFFFE becomes -2.
constexpr std::uint64_t sx16(std::uint32_t word) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(word & 0xFFFF)));
}

// Builds the value from the highest byte down, so memory is read as little-endian whatever the
// host's byte order and alignment.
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

// Float and vector registers are stored as bit patterns, so loads, stores and moves between units
// keep every bit, including those of a NaN.
float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// The narrowing of the float and vector units, as bit patterns.
std::uint32_t narrow(double x) { return bits_of(narrow_toward_zero(x)); }
// Widening a single to double is exact, so the only rounding of a calculation is the one done by
// narrow.
double wide(std::uint32_t bits) { return static_cast<double>(as_float(bits)); }

// Truncation toward zero with saturation; written out because the C++ conversion
// is undefined for NaN and for values outside the int32 range.
std::int32_t truncate_saturating(float v) {
    if (std::isnan(v)) return 0;
    // 2^31 is exact as a float while the largest int32 is not, so the bound is tested with >=
    // against 2^31. Infinities are caught by these two tests as well.
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Copies each segment into a region of its own, so running code changes the copy and not the
// executable.
FormatResult<Ee> Ee::create(const Executable& exe) {
    // Sized from the headers before anything is allocated.
    std::uint64_t total = STACK_SIZE;
    // The sum is 64-bit and takes the larger of file size and memory size for each segment, the
    // same size that is allocated below.
    for (const LoadSegment& seg : exe.segments()) total += std::max<std::uint64_t>(seg.bytes.size(), seg.memsz);
    if (total > MAX_IMAGE_BYTES)
        return std::unexpected(FormatError::invalid(fmt::format("EE image of {:#x} bytes is too large", total)));

    std::vector<EeRegion> regions;
    // The extra place is for the stack region that from_memory appends.
    regions.reserve(exe.segments().size() + 1);
    for (const LoadSegment& seg : exe.segments()) {
        // The file bytes, then zeros up to the memory size: each byte is written once.
        const std::size_t size = std::max<std::size_t>(seg.bytes.size(), seg.memsz);
        EeRegion region{seg.vaddr, {}};
        region.bytes.reserve(size);
        region.bytes.assign(seg.bytes.begin(), seg.bytes.end());
        region.bytes.resize(size);
        regions.push_back(std::move(region));
    }

    std::optional<std::uint32_t> fill;
    // Without a memset symbol the hook in run is off, and such a routine is interpreted like any
    // other code.
    if (auto memset_sym = exe.find_symbol("memset")) fill = memset_sym->value;
    const std::uint32_t gp = exe.find_symbol("_gp").value_or(SymbolValue{}).value;
    return from_memory(std::move(regions), fill, gp);
}

Ee Ee::from_memory(std::vector<EeRegion> regions, std::optional<std::uint32_t> fill_routine, std::uint32_t gp) {
    Ee ee;
    ee.regions_ = std::move(regions);
    // The stack goes in last. find returns the first region that fits, so a given region that
    // overlaps the stack's addresses takes precedence over it.
    ee.regions_.push_back(EeRegion{STACK_BASE, std::vector<std::uint8_t>(STACK_SIZE)});
    ee.fill_known_ = fill_routine.has_value();
    ee.fill_address_ = fill_routine.value_or(0);
    // Register 28 is the global pointer in the MIPS calling convention. run does not set it, so it
    // has to be in place from here on.
    ee.gpr_[28] = Gpr{gp, 0};
    return ee;
}

// The register number is reduced to 0 to 31, so a larger one selects a register instead of reading
// past the array.
std::array<float, 4> Ee::vf(unsigned r) const {
    const auto& v = vf_[r & 31];
    return {as_float(v[0]), as_float(v[1]), as_float(v[2]), as_float(v[3])};
}

void Ee::set_vf(unsigned r, std::array<float, 4> value) {
    // Vector register 0 is read-only; a write to it is dropped without an error.
    if ((r & 31) == 0) return;
    for (int c = 0; c < 4; ++c) vf_[r & 31][c] = bits_of(value[c]);
}

std::array<float, 4> Ee::vector_acc() const {
    return {as_float(vacc_[0]), as_float(vacc_[1]), as_float(vacc_[2]), as_float(vacc_[3])};
}

// The whole range must lie in one region: an access that runs from one region into an adjacent one
// is not found. Regions are searched in the order in which they were added.
const std::uint8_t* Ee::find(std::uint32_t addr, std::uint64_t size) const {
    for (const EeRegion& r : regions_) {
        if (addr < r.base) continue;
        const std::uint64_t off = addr - r.base;  // 32-bit difference, 64-bit sum below
        // In 64 bits a large size cannot wrap around to a small sum. With 32 bits, offset 0x10 and
        // size 0xFFFFFFF8 would add up to 8 and pass.
        if (off + size <= r.bytes.size()) return r.bytes.data() + off;
    }
    return nullptr;
}

std::uint8_t* Ee::find(std::uint32_t addr, std::uint64_t size) {
    // The cast is valid because this overload is called on a non-const object, which owns the
    // bytes.
    return const_cast<std::uint8_t*>(std::as_const(*this).find(addr, size));
}

static FormatError access_message(std::uint32_t addr, std::uint64_t size) {
    return FormatError::invalid(fmt::format("EE access {:#x}+{} outside the image", addr, size));
}

// Returns a view of the region and not a copy, so later writes by the program show through it.
FormatResult<Bytes> Ee::read(std::uint32_t addr, std::uint64_t size) const {
    const std::uint8_t* p = find(addr, size);
    if (!p) return std::unexpected(access_message(addr, size));
    return Bytes(p, size);
}

FormatResult<void> Ee::write(std::uint32_t addr, Bytes bytes) {
    std::uint8_t* p = find(addr, bytes.size());
    if (!p) return std::unexpected(access_message(addr, bytes.size()));
    // The source may itself be a view obtained from read, so the two ranges can overlap and
    // memmove is needed. An empty source may have a null pointer and is left out.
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

// Executes one word that the caller supplies. No value means that execution goes on with the next
// word; a value is the target of a taken branch, whose delay slot the caller has to deal with.
FormatResult<std::optional<std::uint32_t>> Ee::step(std::uint32_t pc, std::uint32_t word) {
    switch (exec(pc, word)) {
        case Flow::Next: return std::optional<std::uint32_t>{};
        case Flow::Branch: return std::optional<std::uint32_t>{branch_target_};
        case Flow::Fail: break;
    }
    return std::unexpected(std::move(error_));
}

// Calls the routine at entry with two arguments in r4 and r5. Other registers and memory keep what
// an earlier run left in them, apart from the stack pointer and the return address, which are set
// anew.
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
        // The cached region is tested with the same 64-bit bounds check as the search. The pointer
        // stays valid because regions_ itself is not changed during a run.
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
        // Code is read from the same bytes that stores write to, so an instruction changed by the
        // program takes effect at its next fetch.
        word = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
        return true;
    };

    // A fill does not count as a step, so the number of bytes filled has a limit of its own.
    std::uint64_t filled = 0;
    for (;;) {
        // The sentinel was placed in r31 as the return address. Reaching it means that the routine
        // has returned, and it must be tested before the fetch.
        if (pc == RETURN_SENTINEL) return {};
        // Stands in for the fill routine: destination, byte value and count come from r4, r5 and
        // r6 as the calling convention has it, and nothing of the routine itself is executed.
        if (fill_known_ && pc == fill_address_) {
            const auto dst = static_cast<std::uint32_t>(gpr_[4].lo);
            const auto value = static_cast<std::uint8_t>(gpr_[5].lo);
            const auto count = static_cast<std::uint32_t>(gpr_[6].lo);
            if (!fill(dst, value, count)) return std::unexpected(std::move(error_));
            filled += count;
            if (filled > MAX_FILL_BYTES)
                return std::unexpected(FormatError::invalid(
                    fmt::format("EE run filled more than {:#x} bytes at {:#x}", MAX_FILL_BYTES, pc)));
            // The destination is also the return value, as with the C function memset.
            gpr_[2] = gpr_[4];
            pc = static_cast<std::uint32_t>(gpr_[31].lo);
            // Nothing between two hook calls would change r31: the run could never end.
            if (pc == fill_address_)
                return std::unexpected(
                    FormatError::invalid(fmt::format("EE fill routine returns to itself at {:#x}", pc)));
            continue;
        }
        // run does not reset steps_, so a second run on the same object goes on counting from the
        // first one's total.
        if (++steps_ > limit)
            return std::unexpected(
                FormatError::invalid(fmt::format("EE run exceeded {} steps at {:#x}", limit, pc)));

        std::uint32_t word = 0;
        if (!fetch(pc, word)) return std::unexpected(std::move(error_));
        const Flow flow = exec(pc, word);
        if (flow == Flow::Fail) return std::unexpected(std::move(error_));
        // A branch-likely that is not taken cancels the instruction after it: from 0x100 execution
        // goes on at 0x108. The flag must be cleared here, or the next instruction would skip one
        // as well.
        if (skip_delay_slot_) {
            skip_delay_slot_ = false;
            pc += 8;
            continue;
        }
        if (flow == Flow::Next) {
            pc += 4;
            continue;
        }

        // Copied before the delay slot runs, because exec on the slot may overwrite
        // branch_target_.
        const std::uint32_t target = branch_target_;
        const std::uint32_t slot = pc + 4;
        if (!fetch(slot, word)) return std::unexpected(std::move(error_));
        // The instruction in the delay slot runs before the jump takes effect and counts as a step
        // of its own.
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

// Operands and possible targets are computed up front for all opcodes, whether or not the
// instruction uses them. None of that touches memory or registers, so it is harmless for those
// that don't.
Ee::Flow Ee::exec(std::uint32_t pc, std::uint32_t word) {
    const std::uint32_t op = word >> 26;
    const unsigned rs = word >> 21 & 31, rt = word >> 16 & 31;
    const std::uint64_t imm = sx16(word);
    const std::uint32_t uimm = word & 0xFFFF;
    // The sum wraps at 32 bits, so a negative offset works: base 0x1000 with 0xFFF8 gives 0xFF8.
    const std::uint32_t ea = static_cast<std::uint32_t>(gpr_[rs].lo) + static_cast<std::uint32_t>(imm);
    // The offset counts words from the delay slot: at 0x100, an immediate of 0xFFFF gives 0x104 -
    // 4 = 0x100, a branch to itself.
    const std::uint32_t taken = pc + 4 + (static_cast<std::uint32_t>(imm) << 2);
    auto branch_if = [&](bool cond) {
        if (!cond) return Flow::Next;
        branch_target_ = taken;
        return Flow::Branch;
    };
    auto branch_likely_if = [&](bool cond) {
        if (!cond) {
            // The result is Next and the flag alone tells run to pass over the delay slot, so a
            // caller has to look at both.
            skip_delay_slot_ = true;
            return Flow::Next;
        }
        branch_target_ = taken;
        return Flow::Branch;
    };
    auto jump = [&] {
        // The top 4 bits come from the address of the delay slot and the rest from the 26-bit
        // field: a field of 0x40010 at 0x100000 gives 0x100040.
        branch_target_ = ((pc + 4) & 0xF0000000u) + (word & 0x03FFFFFFu) * 4;
        return Flow::Branch;
    };
    const std::uint64_t s = gpr_[rs].lo, t = gpr_[rt].lo;

    switch (op) {
        case opcode::SPECIAL: return exec_special(pc, word);
        case opcode::REGIMM:
            // Both tests look at bit 63, which agrees with bit 31 for a sign-extended 32-bit
            // value.
            if (rt == regimm::BLTZ) return branch_if((s >> 63) != 0);
            if (rt == regimm::BGEZ) return branch_if((s >> 63) == 0);
            return unimplemented(pc, word);
        case opcode::J: return jump();
        // The return address lies past the delay slot: a call at 0x100 returns to 0x108.
        case opcode::JAL: gpr_[31] = Gpr{std::uint32_t{pc + 8}, 0}; return jump();
        case opcode::BEQ: return branch_if(s == t);
        case opcode::BNE: return branch_if(s != t);
        case opcode::BLEZ: return branch_if(static_cast<std::int64_t>(s) <= 0);
        case opcode::BGTZ: return branch_if(static_cast<std::int64_t>(s) > 0);
        case opcode::ADDIU:
            // The addition wraps at 32 bits before it is extended: 0x7FFFFFFF + 1 gives
            // 0xFFFFFFFF80000000.
            write_gpr(rt, sx32(static_cast<std::uint32_t>(s) + static_cast<std::uint32_t>(imm)));
            return Flow::Next;
        case opcode::SLTI:
            write_gpr(rt, static_cast<std::int64_t>(s) < static_cast<std::int64_t>(imm) ? 1 : 0);
            return Flow::Next;
        // The immediate is sign-extended first and then compared as unsigned, so 0xFFFF stands for
        // the largest 64-bit value and not for 65535.
        case opcode::SLTIU: write_gpr(rt, s < imm ? 1 : 0); return Flow::Next;
        case opcode::ANDI: write_gpr(rt, uimm & (s & 0xFFFF)); return Flow::Next;
        case opcode::ORI:
            // The logical immediates are zero-extended, and the upper 64 bits are copied from the
            // source register. Code that assigns to gpr_ directly, as here, needs its own test for
            // register 0.
            if (rt != 0) gpr_[rt] = Gpr{s | uimm, gpr_[rs].hi};
            return Flow::Next;
        case opcode::XORI:
            if (rt != 0) gpr_[rt] = Gpr{s ^ uimm, gpr_[rs].hi};
            return Flow::Next;
        case opcode::LUI: write_gpr(rt, sx32(uimm << 16)); return Flow::Next;
        case opcode::COP1: return exec_cop1(pc, word);
        case opcode::COP2: return exec_cop2(pc, word);
        case opcode::BEQL: return branch_likely_if(s == t);
        case opcode::BNEL: return branch_likely_if(s != t);
        case opcode::DADDIU: write_gpr(rt, s + imm); return Flow::Next;
        case opcode::LDL:
        case opcode::LDR:
        case opcode::SDL:
        case opcode::SDR: {
            // Unaligned doubleword halves: every shift below stays within 0 … 56.
            std::uint8_t* p = find(ea & ~7u, 8);
            if (!p) return access_error(ea & ~7u, 8);
            // k is the position of the addressed byte in its aligned doubleword. To load from
            // address 3, LDR at 3 fills register bytes 0 to 4 from memory bytes 3 to 7, and LDL at
            // 10 fills register bytes 5 to 7 from memory bytes 8 to 10.
            const unsigned k = ea & 7;
            const std::uint64_t m = load64(p);
            switch (op) {
                case opcode::LDL: {
                    // With k = 2 the shift is 40: memory bytes 0 to 2 become the top three
                    // register bytes and the lower five are kept. With k = 7 the whole doubleword
                    // is loaded.
                    const unsigned sh = 56 - 8 * k;
                    const std::uint64_t v = (t & ~(~std::uint64_t{0} << sh)) | m << sh;
                    if (rt != 0) gpr_[rt].lo = v;
                    break;
                }
                case opcode::LDR: {
                    std::uint64_t v = m >> (8 * k);
                    // Skipped for k = 0, where the shift would be 64 and thus undefined; in that
                    // case no register byte is kept.
                    if (k > 0) v |= t & ~((std::uint64_t{1} << (64 - 8 * k)) - 1);
                    if (rt != 0) gpr_[rt].lo = v;
                    break;
                }
                case opcode::SDL: {
                    // k = 7 replaces all eight bytes and needs its own case, since the mask would
                    // shift by 64. With k = 2, memory bytes 3 to 7 are kept and the top three
                    // register bytes go into bytes 0 to 2.
                    const std::uint64_t kept = k == 7 ? 0 : m & ~((std::uint64_t{1} << (8 * k + 8)) - 1);
                    store64(p, kept | t >> (56 - 8 * k));
                    break;
                }
                default: {  // SDR
                    // The counterpart of LDR: with k = 3, memory bytes 0 to 2 are kept and the low
                    // five register bytes go into bytes 3 to 7.
                    const std::uint64_t kept = m & ((std::uint64_t{1} << (8 * k)) - 1);
                    store64(p, kept | t << (8 * k));
                    break;
                }
            }
            return Flow::Next;
        }
        case opcode::LQ:
        case opcode::SQ: {
            // The low four address bits are dropped and cause no error, so 0x1008 accesses 0x1000.
            const std::uint32_t at = ea & ~15u;
            std::uint8_t* p = find(at, 16);
            if (!p) return access_error(at, 16);
            if (op == opcode::LQ) {
                if (rt != 0) gpr_[rt] = Gpr{load64(p), load64(p + 8)};
            } else {
                store64(p, gpr_[rt].lo);
                store64(p + 8, gpr_[rt].hi);
            }
            return Flow::Next;
        }
        case opcode::LB:
        case opcode::LH:
        case opcode::LW:
        case opcode::LBU:
        case opcode::LHU: {
            const unsigned size = op == opcode::LB || op == opcode::LBU ? 1 : op == opcode::LW ? 4 : 2;
            // These loads use the address as it is: one that is not a multiple of the size is read
            // from that byte on.
            const std::uint8_t* p = find(ea, size);
            if (!p) return access_error(ea, size);
            std::uint64_t v = 0;
            switch (op) {
                // LB, LH and LW extend the sign and LBU and LHU fill with zeros: the byte 0x80
                // loads as -128 or as 128.
                case opcode::LB: v = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int8_t>(p[0])}); break;
                case opcode::LH:
                    v = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int16_t>(le16(p))});
                    break;
                case opcode::LW: v = sx32(le32(p)); break;
                case opcode::LBU: v = p[0]; break;
                default: v = le16(p); break;  // LHU
            }
            write_gpr(rt, v);
            return Flow::Next;
        }
        case opcode::SB:
        case opcode::SH:
        case opcode::SW: {
            const unsigned size = op == opcode::SB ? 1 : op == opcode::SH ? 2 : 4;
            std::uint8_t* p = find(ea, size);
            if (!p) return access_error(ea, size);
            for (unsigned k = 0; k < size; ++k) p[k] = static_cast<std::uint8_t>(t >> (8 * k));
            return Flow::Next;
        }
        case opcode::LWC1: {
            const std::uint8_t* p = find(ea, 4);
            if (!p) return access_error(ea, 4);
            // Float register 0 is an ordinary register, so there is no test for it as there is for
            // the general and vector ones.
            fpr_[rt] = le32(p);
            return Flow::Next;
        }
        case opcode::LQC2:
        case opcode::SQC2: {
            const std::uint32_t at = ea & ~15u;
            std::uint8_t* p = find(at, 16);
            if (!p) return access_error(at, 16);
            if (op == opcode::LQC2) {
                if (rt != 0)
                    for (int c = 0; c < 4; ++c) vf_[rt][c] = le32(p + 4 * c);
            } else {
                for (int c = 0; c < 4; ++c) store32(p + 4 * c, vf_[rt][c]);
            }
            return Flow::Next;
        }
        case opcode::LD: {
            const std::uint8_t* p = find(ea, 8);
            if (!p) return access_error(ea, 8);
            // Only the lower 64 bits are replaced; the upper half of the register keeps its value.
            if (rt != 0) gpr_[rt].lo = load64(p);
            return Flow::Next;
        }
        case opcode::SWC1: {
            std::uint8_t* p = find(ea, 4);
            if (!p) return access_error(ea, 4);
            store32(p, fpr_[rt]);
            return Flow::Next;
        }
        case opcode::SD: {
            std::uint8_t* p = find(ea, 8);
            if (!p) return access_error(ea, 8);
            store64(p, t);
            return Flow::Next;
        }
        default: return unimplemented(pc, word);
    }
}

// Handles the register-to-register group. The 32-bit operations work on s32 and t32 and
// sign-extend the result, while those with a D prefix use all of s and t.
Ee::Flow Ee::exec_special(std::uint32_t pc, std::uint32_t word) {
    const unsigned rs = word >> 21 & 31, rt = word >> 16 & 31, rd = word >> 11 & 31, sa = word >> 6 & 31;
    const std::uint64_t s = gpr_[rs].lo, t = gpr_[rt].lo;
    const auto t32 = static_cast<std::uint32_t>(t), s32 = static_cast<std::uint32_t>(s);
    // Only the low 5 bits of a variable shift count are used: 33 shifts by 1.
    const unsigned var = s32 & 31;
    switch (word & 63) {
        case special::SLL: write_gpr(rd, sx32(t32 << sa)); return Flow::Next;
        // The shift brings in zeros, but the result is still sign-extended from bit 31. That shows
        // with a shift of 0, where 0x80000000 becomes 0xFFFFFFFF80000000.
        case special::SRL: write_gpr(rd, sx32(t32 >> sa)); return Flow::Next;
        case special::SRA:
            write_gpr(rd, sx32(static_cast<std::uint32_t>(static_cast<std::int32_t>(t32) >> sa)));
            return Flow::Next;
        case special::SLLV: write_gpr(rd, sx32(t32 << var)); return Flow::Next;
        case special::SRLV: write_gpr(rd, sx32(t32 >> var)); return Flow::Next;
        case special::SRAV:
            write_gpr(rd, sx32(static_cast<std::uint32_t>(static_cast<std::int32_t>(t32) >> var)));
            return Flow::Next;
        case special::JR: branch_target_ = s32; return Flow::Branch;
        case special::JALR:
            write_gpr(rd, std::uint64_t{pc + 8});
            branch_target_ = static_cast<std::uint32_t>(gpr_[rs].lo);  // read after the link
            return Flow::Branch;
        case special::MOVZ:
            // The move copies all 128 bits, and the condition tests the lower 64 bits of rt.
            if (t == 0 && rd != 0) gpr_[rd] = gpr_[rs];
            return Flow::Next;
        case special::MOVN:
            if (t != 0 && rd != 0) gpr_[rd] = gpr_[rs];
            return Flow::Next;
        case special::MFHI: write_gpr(rd, hi_); return Flow::Next;
        case special::MFLO: write_gpr(rd, lo_); return Flow::Next;
        case special::MULT: {
            // The factors are widened before they are multiplied, so the product cannot overflow:
            // 0x10000 times 0x10000 gives LO = 0 and HI = 1. LO is also copied to rd.
            const std::int64_t p = std::int64_t{static_cast<std::int32_t>(s32)} * std::int64_t{static_cast<std::int32_t>(t32)};
            lo_ = sx32(static_cast<std::uint32_t>(p));
            hi_ = static_cast<std::uint64_t>(p >> 32);
            write_gpr(rd, lo_);
            return Flow::Next;
        }
        case special::DIV: {
            // Widened to 64 bits: INT_MIN / -1 and its remainder are then defined.
            if (t32 == 0) return Flow::Next;
            const std::int64_t n = static_cast<std::int32_t>(s32), d = static_cast<std::int32_t>(t32);
            // The quotient is cut toward zero and the remainder takes the sign of the dividend: -7
            // / 2 gives LO = -3 and HI = -1. With a divisor of 0 both registers keep their old
            // values.
            lo_ = sx32(static_cast<std::uint32_t>(n / d));
            hi_ = sx32(static_cast<std::uint32_t>(n % d));
            return Flow::Next;
        }
        case special::DIVU:
            if (t32 == 0) return Flow::Next;
            // The division is unsigned, but both results are still stored sign-extended from 32
            // bits.
            lo_ = sx32(s32 / t32);
            hi_ = sx32(s32 % t32);
            return Flow::Next;
        case special::ADDU: write_gpr(rd, sx32(s32 + t32)); return Flow::Next;
        case special::SUBU: write_gpr(rd, sx32(s32 - t32)); return Flow::Next;
        case special::AND:
        case special::OR:
        case special::XOR: {
            if (rd == 0) return Flow::Next;
            // Both operands are copied so that rd may be the same register as rs or rt. These
            // three operations cover all 128 bits.
            const Gpr a = gpr_[rs], b = gpr_[rt];
            switch (word & 63) {
                case special::AND: gpr_[rd] = Gpr{a.lo & b.lo, a.hi & b.hi}; break;
                case special::OR: gpr_[rd] = Gpr{a.lo | b.lo, a.hi | b.hi}; break;
                default: gpr_[rd] = Gpr{a.lo ^ b.lo, a.hi ^ b.hi}; break;  // XOR
            }
            return Flow::Next;
        }
        case special::NOR: write_gpr(rd, ~(s | t)); return Flow::Next;
        case special::SLT:
            write_gpr(rd, static_cast<std::int64_t>(s) < static_cast<std::int64_t>(t) ? 1 : 0);
            return Flow::Next;
        case special::SLTU: write_gpr(rd, s < t ? 1 : 0); return Flow::Next;
        case special::DADDU: write_gpr(rd, s + t); return Flow::Next;
        case special::DSUBU: write_gpr(rd, s - t); return Flow::Next;
        case special::DSLL: write_gpr(rd, t << sa); return Flow::Next;
        case special::DSRL: write_gpr(rd, t >> sa); return Flow::Next;
        // The 32 forms add 32 to the 5-bit count, so the shift ranges from 32 to 63 and stays
        // below the width of the type.
        case special::DSLL32: write_gpr(rd, t << (sa + 32)); return Flow::Next;
        case special::DSRL32: write_gpr(rd, t >> (sa + 32)); return Flow::Next;
        case special::DSRA32:
            write_gpr(rd, static_cast<std::uint64_t>(static_cast<std::int64_t>(t) >> (sa + 32)));
            return Flow::Next;
        default: return unimplemented(pc, word);
    }
}

// The switch on the format deals with moves, branches and the word format and returns from there.
// Only the single format goes on to the arithmetic below.
Ee::Flow Ee::exec_cop1(std::uint32_t pc, std::uint32_t word) {
    const unsigned unit = word >> 21 & 31, rt = word >> 16 & 31;
    const unsigned ft = rt, fs = word >> 11 & 31, fd = word >> 6 & 31;
    switch (unit) {
        case cop1::MFC1: write_gpr(rt, sx32(fpr_[fs])); return Flow::Next;
        case cop1::MTC1: fpr_[fs] = static_cast<std::uint32_t>(gpr_[rt].lo); return Flow::Next;
        case cop1::BC1: {
            if (rt > cop1::BC1TL) return unimplemented(pc, word);
            // Bit 0 of the rt field is the condition waited for. For BC1TL the field is 3: with a
            // false condition the branch is not taken, and since 3 >= BC1FL the delay slot is
            // skipped.
            const bool want = (word >> 16 & 1) != 0;
            if (want == float_cond_) {
                branch_target_ = pc + 4 + (static_cast<std::uint32_t>(sx16(word)) << 2);
                return Flow::Branch;
            }
            if (rt >= cop1::BC1FL) skip_delay_slot_ = true;
            return Flow::Next;
        }
        case cop1::FMT_W:
            if ((word & 63) != cop1::CVT_S_W) return unimplemented(pc, word);
            // Each int32 is exact as a double, so rounding happens once, in narrow: 16777217 has
            // no exact single and becomes 16777216.
            fpr_[fd] = narrow(static_cast<double>(static_cast<std::int32_t>(fpr_[fs])));
            return Flow::Next;
        case cop1::FMT_S: break;
        default: return unimplemented(pc, word);
    }

    // Sums, differences and products of two singles are exact in double precision
    // (sums up to an exponent gap of 29 bits); N then rounds them toward zero.
    const float a = as_float(fpr_[fs]), b = as_float(fpr_[ft]);
    const double da = a, db = b;
    const double acc = float_acc_;
    switch (word & 63) {
        case cop1::ADD_S: fpr_[fd] = bits_of(console_add(a, b)); break;
        case cop1::SUB_S: fpr_[fd] = bits_of(console_sub(a, b)); break;
        case cop1::MUL_S: fpr_[fd] = narrow(da * db); break;
        // Division is done in single precision with the host's own rounding and does not pass
        // through narrow.
        case cop1::DIV_S: fpr_[fd] = bits_of(a / b); break;
        // The operand is ft and not fs, and its sign is dropped first: -4 gives 2 and not a NaN.
        case cop1::SQRT_S: fpr_[fd] = narrow(std::sqrt(std::fabs(db))); break;
        case cop1::ABS_S: fpr_[fd] = narrow(std::fabs(da)); break;
        case cop1::MOV_S: fpr_[fd] = narrow(da); break;
        case cop1::NEG_S: fpr_[fd] = narrow(-da); break;
        case cop1::ADDA_S: float_acc_ = as_float(narrow(da + db)); break;
        case cop1::SUBA_S: float_acc_ = as_float(narrow(da - db)); break;
        case cop1::MULA_S: float_acc_ = as_float(narrow(da * db)); break;
        // The product is rounded before it is added and the sum is rounded again. A fused
        // multiply-add would round once and could differ in the last bit.
        case cop1::MADD_S: fpr_[fd] = narrow(acc + wide(narrow(da * db))); break;
        case cop1::MSUB_S: fpr_[fd] = narrow(acc - wide(narrow(da * db))); break;
        case cop1::MADDA_S: float_acc_ = as_float(narrow(acc + wide(narrow(da * db)))); break;
        case cop1::MSUBA_S: float_acc_ = as_float(narrow(acc - wide(narrow(da * db)))); break;
        case cop1::CVT_W_S: fpr_[fd] = static_cast<std::uint32_t>(truncate_saturating(a)); break;
        // If one operand is a NaN, the result is the other one. If the two are equal, ft is taken,
        // which decides between +0 and -0.
        case cop1::MAX_S: fpr_[fd] = narrow(std::isnan(b) ? da : a > b ? da : db); break;
        case cop1::MIN_S: fpr_[fd] = narrow(std::isnan(b) ? da : a < b ? da : db); break;
        case cop1::C_F_S: float_cond_ = false; break;
        // The comparisons store their result in float_cond_, where a later BC1 reads it; a NaN
        // operand makes all of them false.
        case cop1::C_EQ_S: float_cond_ = a == b; break;
        case cop1::C_LT_S: float_cond_ = a < b; break;
        case cop1::C_LE_S: float_cond_ = a <= b; break;
        default: return unimplemented(pc, word);
    }
    return Flow::Next;
}

// Works in three stages: decode the operation, compute the selected components, then store them in
// the accumulator or in register fd.
Ee::Flow Ee::exec_cop2(std::uint32_t pc, std::uint32_t word) {
    if ((word >> vu::CO_BIT & 1) == 0) return unimplemented(pc, word);
    const unsigned dest = word >> 21 & 15, ft = word >> 16 & 31, fs = word >> 11 & 31, fd = word >> 6 & 31;
    const unsigned funct = word & 63, bc = word & 3;
    const bool to_acc = funct >= vu::SPECIAL2;
    // For accumulator forms the field that otherwise holds fd is part of the code. Function 61
    // with a field of 2 gives 2 * 4 + 1 = 9, which lies in MADDABC's range 8 to 11 and broadcasts
    // y.
    const unsigned code = to_acc ? (word >> 6 & 31) * 4 + bc : funct;
    // One of the four broadcast codes from `first` on.
    auto broadcast_of = [code](unsigned first) { return code >= first && code < first + 4; };

    enum class Op { Add, Sub, Mul, Madd, Bad };
    Op kind = Op::Bad;
    bool broadcast = false;
    // The test of to_acc is needed because code numbers are reused: accumulator codes 0 to 3 are
    // not the broadcast addition.
    if (!to_acc && broadcast_of(vu::ADDBC))
        kind = Op::Add, broadcast = true;
    else if (broadcast_of(to_acc ? vu::MADDABC : vu::MADDBC))
        kind = Op::Madd, broadcast = true;
    else if (broadcast_of(to_acc ? vu::MULABC : vu::MULBC))
        kind = Op::Mul, broadcast = true;
    else if (!to_acc && code == vu::ADD)
        kind = Op::Add;
    else if (code == (to_acc ? vu::MADDA : vu::MADD))
        kind = Op::Madd;
    else if (code == (to_acc ? vu::MULA : vu::MUL))
        kind = Op::Mul;
    else if (!to_acc && code == vu::SUB)
        kind = Op::Sub;

    // Every selected component is computed before any is stored, so fd may equal fs or ft.
    std::array<std::uint32_t, 4> out{};
    for (unsigned c = 0; c < 4; ++c) {
        // The mask runs from x in bit 3 to w in bit 0, so a dest of 8 selects x alone.
        if ((dest >> (3 - c) & 1) == 0) continue;
        // An unknown operation fails only when a component is selected. With an empty mask it has
        // no effect and execution goes on.
        if (kind == Op::Bad) return unimplemented(pc, word);
        const double x = wide(vf_[fs][c]);
        // A broadcast uses one component of ft for all lanes, chosen by the low two bits of the
        // word.
        const double y = wide(vf_[ft][broadcast ? bc : c]);
        switch (kind) {
            case Op::Add: out[c] = narrow(x + y); break;
            case Op::Sub: out[c] = narrow(x - y); break;
            case Op::Mul: out[c] = narrow(x * y); break;
            // Adds to the accumulator of the same lane, with the product rounded before the sum as
            // in MADD_S. The accumulator is read here and written only in the loop below.
            default: out[c] = narrow(wide(vacc_[c]) + wide(narrow(x * y))); break;
        }
    }
    for (unsigned c = 0; c < 4; ++c) {
        // Components outside the mask keep their old value, and a result meant for vector register
        // 0 is dropped.
        if ((dest >> (3 - c) & 1) == 0) continue;
        if (to_acc) vacc_[c] = out[c];
        else if (fd != 0) vf_[fd][c] = out[c];
    }
    return Flow::Next;
}

}  // namespace gw
