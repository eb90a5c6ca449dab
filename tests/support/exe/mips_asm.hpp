// A small assembler for the console's main processor (MIPS R5900, little-endian):
// constexpr encoders for the instruction forms the table initialisers use, and
// `MipsAsm`, which lays words out at an address so tests can state programs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gw::test::mips {

// The position in the list is the register number, so the order must not change: T0 is 8, S0 is
// 16, T8 is 24 and RA is 31. Being unscoped, the names convert to the integers that r_form() and
// i_form() take.
enum Reg : std::uint32_t {
    ZERO, AT, V0, V1, A0, A1, A2, A3,
    T0, T1, T2, T3, T4, T5, T6, T7,
    S0, S1, S2, S3, S4, S5, S6, S7,
    T8, T9, K0, K1, GP, SP, FP, RA,
};

// Float registers f0 … f31 and vector registers vf0 … vf31 are plain numbers.
using FReg = std::uint32_t;
using VReg = std::uint32_t;

// Destination masks of the vector unit's macro instructions (bit 24 x … bit 21 w).
enum Dest : std::uint32_t { W = 1, Z = 2, Y = 4, X = 8, XYZW = 15 };
// Broadcast component of a vector instruction's second operand.
enum Bc : std::uint32_t { BX, BY, BZ, BW };

// Packs a register-form word. Register numbers and the shift count are cut to 5 bits, so 32
// becomes 0 without notice, while `op` is not masked and must be below 64. addu(V0, A0, A1) gives
// 4 << 21 | 5 << 16 | 2 << 11 | 33 = 0x00851021.
constexpr std::uint32_t r_form(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t rd,
                               std::uint32_t sa, std::uint32_t funct) {
    return op << 26 | (rs & 31) << 21 | (rt & 31) << 16 | (rd & 31) << 11 | (sa & 31) << 6 | (funct & 63);
}
// Keeps the low 16 bits of `imm`, which turns a negative value into its two's complement:
// addiu(SP, SP, -16) ends in 0xFFF0 and gives 0x27BDFFF0. Larger values lose their upper bits
// silently.
constexpr std::uint32_t i_form(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::int32_t imm) {
    return op << 26 | (rs & 31) << 21 | (rt & 31) << 16 | (static_cast<std::uint32_t>(imm) & 0xFFFF);
}
// `target` is the full byte address; the jump keeps the top 4 bits of its delay slot's address.
constexpr std::uint32_t j_form(std::uint32_t op, std::uint32_t target) {
    // Drops the two low bits, since instructions are word-aligned: jal(0x01000010) stores
    // 0x00400004 and gives 0x0C400004.
    return op << 26 | (target >> 2 & 0x03FFFFFF);
}

// SPECIAL
constexpr std::uint32_t nop() { return 0; }
// For the fixed shifts the rs field stays 0 and the count must be 0 to 31. With all operands 0
// this is the same word as nop().
constexpr std::uint32_t sll(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 0); }
constexpr std::uint32_t srl(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 2); }
constexpr std::uint32_t sra(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 3); }
// The variable shifts take the value (rt) before the count (rs), the reverse of the field order in
// the other three-register forms.
constexpr std::uint32_t sllv(Reg rd, Reg rt, Reg rs) { return r_form(0, rs, rt, rd, 0, 4); }
constexpr std::uint32_t srlv(Reg rd, Reg rt, Reg rs) { return r_form(0, rs, rt, rd, 0, 6); }
constexpr std::uint32_t srav(Reg rd, Reg rt, Reg rs) { return r_form(0, rs, rt, rd, 0, 7); }
// The instruction after a jump or branch sits in its delay slot and runs before control arrives at
// the target, so programs must place something there, if only a nop().
constexpr std::uint32_t jr(Reg rs) { return r_form(0, rs, 0, 0, 0, 8); }
constexpr std::uint32_t jalr(Reg rd, Reg rs) { return r_form(0, rs, 0, rd, 0, 9); }
// Copies rs when rt is zero and otherwise leaves rd as it was; movn() does so when rt is not zero.
constexpr std::uint32_t movz(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 10); }
constexpr std::uint32_t movn(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 11); }
constexpr std::uint32_t syscall() { return 12; }
constexpr std::uint32_t mfhi(Reg rd) { return r_form(0, 0, 0, rd, 0, 16); }
constexpr std::uint32_t mflo(Reg rd) { return r_form(0, 0, 0, rd, 0, 18); }
// The R5900's three-operand multiply also writes LO to rd (rd 0 gives the classic form).
constexpr std::uint32_t mult(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 24); }
// Has no destination register: the quotient goes to LO and the remainder to HI, to be fetched with
// mflo() and mfhi().
constexpr std::uint32_t div(Reg rs, Reg rt) { return r_form(0, rs, rt, 0, 0, 26); }
constexpr std::uint32_t divu(Reg rs, Reg rt) { return r_form(0, rs, rt, 0, 0, 27); }
constexpr std::uint32_t addu(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 33); }
constexpr std::uint32_t subu(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 35); }
constexpr std::uint32_t and_(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 36); }
constexpr std::uint32_t or_(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 37); }
constexpr std::uint32_t xor_(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 38); }
constexpr std::uint32_t nor(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 39); }
constexpr std::uint32_t slt(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 42); }
// Compares without sign, so 0xFFFFFFFF is the largest 32-bit pattern here but -1 for slt().
// sltu(rd, ZERO, rs) sets rd to 1 exactly when rs is not zero.
constexpr std::uint32_t sltu(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 43); }
constexpr std::uint32_t daddu(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 45); }
constexpr std::uint32_t dsubu(Reg rd, Reg rs, Reg rt) { return r_form(0, rs, rt, rd, 0, 47); }
constexpr std::uint32_t dsll(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 56); }
constexpr std::uint32_t dsrl(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 58); }
// The count field has only 5 bits, so the "32" forms add 32 to it: a left shift by 40 is
// dsll32(rd, rt, 8).
constexpr std::uint32_t dsll32(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 60); }
constexpr std::uint32_t dsrl32(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 62); }
constexpr std::uint32_t dsra32(Reg rd, Reg rt, std::uint32_t sa) { return r_form(0, 0, rt, rd, sa, 63); }
// An addu() with ZERO, so it copies the low 32 bits and sign-extends them. A full 64-bit copy
// takes daddu(rd, rs, ZERO).
constexpr std::uint32_t move(Reg rd, Reg rs) { return addu(rd, rs, ZERO); }

// REGIMM; branch offsets count instructions from the delay slot.
constexpr std::uint32_t bltz(Reg rs, std::int32_t off) { return i_form(1, rs, 0, off); }
// Shares opcode 1 with bltz(); the rt field, 1 here and 0 there, selects the condition.
constexpr std::uint32_t bgez(Reg rs, std::int32_t off) { return i_form(1, rs, 1, off); }

// Jumps and branches
constexpr std::uint32_t j(std::uint32_t target) { return j_form(2, target); }
// Leaves the return address in RA, pointing past the delay slot, which is 8 bytes after the jump.
constexpr std::uint32_t jal(std::uint32_t target) { return j_form(3, target); }
// The target is the branch's address + 4 + 4 * off: an offset of -1 branches to itself, and 1
// skips the instruction after the delay slot.
constexpr std::uint32_t beq(Reg rs, Reg rt, std::int32_t off) { return i_form(4, rs, rt, off); }
constexpr std::uint32_t bne(Reg rs, Reg rt, std::int32_t off) { return i_form(5, rs, rt, off); }
constexpr std::uint32_t blez(Reg rs, std::int32_t off) { return i_form(6, rs, 0, off); }
constexpr std::uint32_t bgtz(Reg rs, std::int32_t off) { return i_form(7, rs, 0, off); }
// The "likely" forms run their delay slot only when the branch is taken and cancel it otherwise,
// so they cannot simply replace beq() or bne().
constexpr std::uint32_t beql(Reg rs, Reg rt, std::int32_t off) { return i_form(20, rs, rt, off); }
constexpr std::uint32_t bnel(Reg rs, Reg rt, std::int32_t off) { return i_form(21, rs, rt, off); }
constexpr std::uint32_t b(std::int32_t off) { return beq(ZERO, ZERO, off); }

// Immediates
constexpr std::uint32_t addiu(Reg rt, Reg rs, std::int32_t imm) { return i_form(9, rs, rt, imm); }
constexpr std::uint32_t slti(Reg rt, Reg rs, std::int32_t imm) { return i_form(10, rs, rt, imm); }
// The immediate is sign-extended first and then compared without sign, so sltiu(rt, rs, 1) tests
// for rs == 0.
constexpr std::uint32_t sltiu(Reg rt, Reg rs, std::int32_t imm) { return i_form(11, rs, rt, imm); }
constexpr std::uint32_t andi(Reg rt, Reg rs, std::uint32_t imm) { return i_form(12, rs, rt, static_cast<std::int32_t>(imm)); }
// The logical immediates are zero-extended by the processor, unlike that of addiu(): 0x8000 sets
// bit 15 here but would add -32768 there. The cast only suits the parameter of i_form(), which
// keeps the low 16 bits.
constexpr std::uint32_t ori(Reg rt, Reg rs, std::uint32_t imm) { return i_form(13, rs, rt, static_cast<std::int32_t>(imm)); }
constexpr std::uint32_t xori(Reg rt, Reg rs, std::uint32_t imm) { return i_form(14, rs, rt, static_cast<std::int32_t>(imm)); }
// Takes the upper half itself and not a whole address: lui(T0, 0x0050) loads 0x00500000.
constexpr std::uint32_t lui(Reg rt, std::uint32_t imm) { return i_form(15, 0, rt, static_cast<std::int32_t>(imm)); }
constexpr std::uint32_t daddiu(Reg rt, Reg rs, std::int32_t imm) { return i_form(25, rs, rt, imm); }

// Loads and stores: (rt, offset, base)
constexpr std::uint32_t ldl(Reg rt, std::int32_t off, Reg base) { return i_form(26, base, rt, off); }
// Pairs with ldl() to read 8 bytes from any address: in little-endian order ldl() takes the offset
// of the last byte (off + 7) and ldr() that of the first. sdl() and sdr() store in the same way.
constexpr std::uint32_t ldr(Reg rt, std::int32_t off, Reg base) { return i_form(27, base, rt, off); }
// Moves 16 bytes and ignores the low 4 bits of the address, so a misaligned address reads the
// block around it.
constexpr std::uint32_t lq(Reg rt, std::int32_t off, Reg base) { return i_form(30, base, rt, off); }
constexpr std::uint32_t sq(Reg rt, std::int32_t off, Reg base) { return i_form(31, base, rt, off); }
constexpr std::uint32_t lb(Reg rt, std::int32_t off, Reg base) { return i_form(32, base, rt, off); }
constexpr std::uint32_t lh(Reg rt, std::int32_t off, Reg base) { return i_form(33, base, rt, off); }
// The offset is signed, so a low half of 0x8000 or more needs an upper half one higher: 0x00508004
// is reached with lui 0x0051 and offset -0x7FFC.
constexpr std::uint32_t lw(Reg rt, std::int32_t off, Reg base) { return i_form(35, base, rt, off); }
// Fills the upper bits with zeros, where lb() repeats the sign: the byte 0xFE reads as 254 here
// and as -2 there.
constexpr std::uint32_t lbu(Reg rt, std::int32_t off, Reg base) { return i_form(36, base, rt, off); }
constexpr std::uint32_t lhu(Reg rt, std::int32_t off, Reg base) { return i_form(37, base, rt, off); }
constexpr std::uint32_t sb(Reg rt, std::int32_t off, Reg base) { return i_form(40, base, rt, off); }
constexpr std::uint32_t sh(Reg rt, std::int32_t off, Reg base) { return i_form(41, base, rt, off); }
constexpr std::uint32_t sw(Reg rt, std::int32_t off, Reg base) { return i_form(43, base, rt, off); }
constexpr std::uint32_t sdl(Reg rt, std::int32_t off, Reg base) { return i_form(44, base, rt, off); }
constexpr std::uint32_t sdr(Reg rt, std::int32_t off, Reg base) { return i_form(45, base, rt, off); }
constexpr std::uint32_t lwc1(FReg ft, std::int32_t off, Reg base) { return i_form(49, base, ft, off); }
constexpr std::uint32_t lqc2(VReg vt, std::int32_t off, Reg base) { return i_form(54, base, vt, off); }
constexpr std::uint32_t ld(Reg rt, std::int32_t off, Reg base) { return i_form(55, base, rt, off); }
constexpr std::uint32_t swc1(FReg ft, std::int32_t off, Reg base) { return i_form(57, base, ft, off); }
constexpr std::uint32_t sqc2(VReg vt, std::int32_t off, Reg base) { return i_form(62, base, vt, off); }
constexpr std::uint32_t sd(Reg rt, std::int32_t off, Reg base) { return i_form(63, base, rt, off); }

// Float unit (COP1)
constexpr std::uint32_t mfc1(Reg rt, FReg fs) { return r_form(17, 0, rt, fs, 0, 0); }
// Copies the bits without converting them: 0x3F800000 arrives as 1.0f, while an integer still
// needs cvt_s_w(). The float register goes into the field r_form() calls rd.
constexpr std::uint32_t mtc1(Reg rt, FReg fs) { return r_form(17, 4, rt, fs, 0, 0); }
// The rt field, 0 to 3, picks false, true, false-likely or true-likely. The condition tested is
// the flag left by the c_..._s() comparisons.
constexpr std::uint32_t bc1f(std::int32_t off) { return i_form(17, 8, 0, off); }
constexpr std::uint32_t bc1t(std::int32_t off) { return i_form(17, 8, 1, off); }
constexpr std::uint32_t bc1fl(std::int32_t off) { return i_form(17, 8, 2, off); }
constexpr std::uint32_t bc1tl(std::int32_t off) { return i_form(17, 8, 3, off); }
// Float operands sit in other fields than their integer counterparts: ft in rt, fs in rd and fd in
// sa, with 16 in rs for single precision. add_s(1, 2, 3) gives 0x46031040.
constexpr std::uint32_t cop1_s(std::uint32_t funct, FReg fd, FReg fs, FReg ft) { return r_form(17, 16, ft, fs, fd, funct); }
constexpr std::uint32_t add_s(FReg fd, FReg fs, FReg ft) { return cop1_s(0, fd, fs, ft); }
constexpr std::uint32_t sub_s(FReg fd, FReg fs, FReg ft) { return cop1_s(1, fd, fs, ft); }
constexpr std::uint32_t mul_s(FReg fd, FReg fs, FReg ft) { return cop1_s(2, fd, fs, ft); }
constexpr std::uint32_t div_s(FReg fd, FReg fs, FReg ft) { return cop1_s(3, fd, fs, ft); }
// The console's SQRT.S takes its operand from the ft field.
constexpr std::uint32_t sqrt_s(FReg fd, FReg ft) { return cop1_s(4, fd, 0, ft); }
constexpr std::uint32_t abs_s(FReg fd, FReg fs) { return cop1_s(5, fd, fs, 0); }
constexpr std::uint32_t mov_s(FReg fd, FReg fs) { return cop1_s(6, fd, fs, 0); }
constexpr std::uint32_t neg_s(FReg fd, FReg fs) { return cop1_s(7, fd, fs, 0); }
// The forms without `fd` write the accumulator, which madd_s() and msub_s() then read. A
// three-term dot product is mula_s(), madda_s() and a closing madd_s() that delivers the sum.
constexpr std::uint32_t adda_s(FReg fs, FReg ft) { return cop1_s(24, 0, fs, ft); }
constexpr std::uint32_t suba_s(FReg fs, FReg ft) { return cop1_s(25, 0, fs, ft); }
constexpr std::uint32_t mula_s(FReg fs, FReg ft) { return cop1_s(26, 0, fs, ft); }
constexpr std::uint32_t madd_s(FReg fd, FReg fs, FReg ft) { return cop1_s(28, fd, fs, ft); }
constexpr std::uint32_t msub_s(FReg fd, FReg fs, FReg ft) { return cop1_s(29, fd, fs, ft); }
constexpr std::uint32_t madda_s(FReg fs, FReg ft) { return cop1_s(30, 0, fs, ft); }
constexpr std::uint32_t msuba_s(FReg fs, FReg ft) { return cop1_s(31, 0, fs, ft); }
// Written "trunc.w.s" by the r5900 assembler: the console's conversion always truncates.
constexpr std::uint32_t cvt_w_s(FReg fd, FReg fs) { return cop1_s(36, fd, fs, 0); }
constexpr std::uint32_t max_s(FReg fd, FReg fs, FReg ft) { return cop1_s(40, fd, fs, ft); }
constexpr std::uint32_t min_s(FReg fd, FReg fs, FReg ft) { return cop1_s(41, fd, fs, ft); }
// Sets the condition flag and no register. There is no "greater" form, so a > b is written
// c_lt_s(b, a).
constexpr std::uint32_t c_f_s(FReg fs, FReg ft) { return cop1_s(48, 0, fs, ft); }
constexpr std::uint32_t c_eq_s(FReg fs, FReg ft) { return cop1_s(50, 0, fs, ft); }
constexpr std::uint32_t c_lt_s(FReg fs, FReg ft) { return cop1_s(52, 0, fs, ft); }
constexpr std::uint32_t c_le_s(FReg fs, FReg ft) { return cop1_s(54, 0, fs, ft); }
// Bypasses cop1_s() because its source is an integer word, format 20 in place of 16.
constexpr std::uint32_t cvt_s_w(FReg fd, FReg fs) { return r_form(17, 20, 0, fs, fd, 32); }

// Vector unit macro instructions (COP2 with bit 25 set)
constexpr std::uint32_t cop2(std::uint32_t dest, VReg ft, VReg fs, std::uint32_t low11) {
    // The mask fills bits 24 to 21, so X lands on bit 24 and W on bit 21; components not in the
    // mask keep their old value in the destination.
    return 18u << 26 | 1u << 25 | (dest & 15) << 21 | (ft & 31) << 16 | (fs & 31) << 11 | (low11 & 0x7FF);
}
constexpr std::uint32_t vop(std::uint32_t funct, std::uint32_t dest, VReg fd, VReg fs, VReg ft) {
    // `funct` is not masked and must stay below 64, or it would spill into fd. vadd(XYZW, 1, 2, 3)
    // gives 0x4BE31068.
    return cop2(dest, ft, fs, (fd & 31) << 6 | funct);
}
// Accumulator forms (functs 60-63): code = bits 10-6 × 4 + bits 1-0.
constexpr std::uint32_t vacc(std::uint32_t code, std::uint32_t dest, VReg fs, VReg ft) {
    // The code is split around the fixed 60, in the bits where vop() has fd: code 41 becomes 10 <<
    // 6 | 60 | 1 = 0x2BD.
    return cop2(dest, ft, fs, (code >> 2) << 6 | 60 | (code & 3));
}
// Adds one component of ft to each selected component of fs; bc goes into the low two bits of the
// funct.
constexpr std::uint32_t vaddbc(Bc bc, std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(0 + bc, dest, fd, fs, ft); }
constexpr std::uint32_t vmaddbc(Bc bc, std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(8 + bc, dest, fd, fs, ft); }
constexpr std::uint32_t vmulbc(Bc bc, std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(24 + bc, dest, fd, fs, ft); }
constexpr std::uint32_t vadd(std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(40, dest, fd, fs, ft); }
constexpr std::uint32_t vmadd(std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(41, dest, fd, fs, ft); }
constexpr std::uint32_t vmul(std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(42, dest, fd, fs, ft); }
constexpr std::uint32_t vsub(std::uint32_t dest, VReg fd, VReg fs, VReg ft) { return vop(44, dest, fd, fs, ft); }
// Adds to the accumulator. A matrix times a vector is vmulabc() with BX, vmaddabc() with BY and
// BZ, then vmaddbc() with BW, which writes the result register.
constexpr std::uint32_t vmaddabc(Bc bc, std::uint32_t dest, VReg fs, VReg ft) { return vacc(8 + bc, dest, fs, ft); }
constexpr std::uint32_t vmulabc(Bc bc, std::uint32_t dest, VReg fs, VReg ft) { return vacc(24 + bc, dest, fs, ft); }
constexpr std::uint32_t vmadda(std::uint32_t dest, VReg fs, VReg ft) { return vacc(41, dest, fs, ft); }
constexpr std::uint32_t vmula(std::uint32_t dest, VReg fs, VReg ft) { return vacc(42, dest, fs, ft); }

}  // namespace gw::test::mips

namespace gw::test {

// Words laid out from a base address; the result is the little-endian bytes.
class MipsAsm {
public:
    // The base only serves address arithmetic in here() and offset_to(); bytes() does not contain
    // it, so the bytes must be loaded at this same address.
    explicit MipsAsm(std::uint32_t base) : base_(base) {}

    MipsAsm& emit(std::uint32_t word) {
        words_.push_back(word);
        return *this;
    }
    // The whole list is evaluated before a word is appended, so here() or offset_to() used inside
    // it sees the address of the list's first word. A branch further down the list needs an emit()
    // of its own.
    MipsAsm& emit(std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) words_.push_back(w);  // not insert(): g++ 12 -O3 warns falsely there
        return *this;
    }
    // Loads a 32-bit constant with LUI + ORI (always two words, so layouts stay predictable).
    MipsAsm& li(mips::Reg rt, std::uint32_t value) {
        // ORI zero-extends, so the halves need no carry correction: 0x00508004 splits into 0x0050
        // and 0x8004.
        return emit({mips::lui(rt, value >> 16), mips::ori(rt, rt, value & 0xFFFF)});
    }

    std::uint32_t base() const { return base_; }
    // Address of the next word to be emitted.
    std::uint32_t here() const { return base_ + static_cast<std::uint32_t>(words_.size() * 4); }
    // Branch offset from a branch emitted next to `target`, counted in instructions from its delay slot.
    std::int32_t offset_to(std::uint32_t target) const {
        // With base 0x1000 and three words emitted, a branch back to 0x1000 gets (0x1000 - 0x1010)
        // / 4 = -4. The target should be a multiple of 4, as the division drops any remainder.
        return (static_cast<std::int32_t>(target) - static_cast<std::int32_t>(here() + 4)) / 4;
    }

    // Refers to the live vector, so later emit() calls show through it, and it must not outlive
    // the assembler.
    const std::vector<std::uint32_t>& words() const { return words_; }
    std::vector<std::uint8_t> bytes() const;

private:
    std::uint32_t base_;
    std::vector<std::uint32_t> words_;
};

}  // namespace gw::test
