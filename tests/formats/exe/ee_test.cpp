/*
 * Runs short hand-assembled MIPS programs and single instructions on the Ee interpreter and checks
 * registers, memory, step counts and exact error texts. Most tests build a fresh machine with
 * machine() or plain_machine(), set registers, then call run(), which fetches code from memory
 * until it reaches the return sentinel, or step(), which executes one given word at a given
 * address. An Ee keeps its registers and memory between calls, and some tests depend on that, so
 * the order of the calls matters. Floating-point results are compared as bit patterns. The last
 * tests build the machine from an ELF image with Ee::create instead of from listed regions.
 */
#include "formats/exe/ee.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/mips_asm.hpp"
#include "support/exe/read_exe.hpp"

namespace gw {
namespace {

using namespace test::mips;
using test::MipsAsm;

constexpr std::uint32_t CODE = 0x00100000;
constexpr std::uint32_t DATA = 0x00200000;
// machine() maps nothing at this address, so a run can get past it through the fill hook alone;
// without the hook, fetching from it is an error.
constexpr std::uint32_t MEMSET = 0x00180000;

// Comparing bits tells 0 from -0 and lets one NaN equal another, neither of which a float
// comparison does.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
float flt(std::uint32_t b) { return std::bit_cast<float>(b); }

// An interpreter over `code` at CODE and `data_size` zero bytes at DATA.
Ee machine(const MipsAsm& code, std::size_t data_size = 256, std::optional<std::uint32_t> fill = std::nullopt) {
    // The stack is not listed here, yet the tests read it at Ee::STACK_BASE, so from_memory
    // supplies that region itself.
    std::vector<EeRegion> regions;
    regions.push_back(EeRegion{code.base(), code.bytes()});
    regions.push_back(EeRegion{DATA, std::vector<std::uint8_t>(data_size)});
    return Ee::from_memory(std::move(regions), fill);
}

std::string run_error(Ee& ee, std::uint32_t entry, std::uint64_t limit = 1000) {
    // The finite default limit ends a program that loops by mistake. If the run succeeds, the
    // failure is recorded and an empty string returned, so the caller's message comparison fails
    // too instead of reading an error that is not there.
    auto r = ee.run(entry, 0, 0, limit);
    EXPECT_FALSE(r.has_value());
    return r ? std::string() : r.error().message();
}

// Only for addresses known to be mapped, since value() on a failed read throws. The bytes are
// taken in little-endian order.
std::uint32_t word_at(const Ee& ee, std::uint32_t addr) { return le32(ee.read(addr, 4).value().data()); }

TEST(Ee, ReturnsAtOnceWhenEnteredAtTheSentinel) {
    MipsAsm code(CODE);
    code.emit(syscall());
    Ee ee = machine(code);
    // The limit is 0 and the code is an unsupported instruction, so success means that the
    // sentinel is recognised before any fetch or step check. The run has still set up its
    // registers: the first argument in A0, the stack pointer 0x100 below the stack's end at
    // 0x01F00000, and the sentinel in RA.
    ASSERT_TRUE(ee.run(Ee::RETURN_SENTINEL, 1, 2, 0).has_value());
    EXPECT_EQ(ee.steps(), 0u);
    EXPECT_EQ(ee.gpr(A0).lo, 1u);
    EXPECT_EQ(ee.gpr(SP).lo, 0x01EFFF00u);
    EXPECT_EQ(ee.gpr(RA).lo, 0xFFFFFFF0u);
}

TEST(Ee, RunsARoutineUntilItReturnsAfterItsDelaySlot) {
    MipsAsm code(CODE);
    code.li(T0, DATA)                          // 2 words
        .emit(addiu(T1, ZERO, 10))             // count
        .emit(move(V0, ZERO));
    const std::uint32_t loop = code.here();
    // Adds the counter, then decrements it, so the loop sums 10 + 9 + ... + 1 = 55 in ten passes.
    code.emit({addu(V0, V0, T1), addiu(T1, T1, -1)})
        .emit(bne(T1, ZERO, code.offset_to(loop)))
        .emit(nop())
        .emit(jr(RA))
        .emit(sw(V0, 0, T0));                  // delay slot: must run before returning
    Ee ee = machine(code);
    ASSERT_TRUE(ee.run(CODE, 0, 0, 1000).has_value());
    EXPECT_EQ(ee.gpr(V0).lo, 55u);
    EXPECT_EQ(word_at(ee, DATA), 55u);
    // Four setup words, ten passes of four instructions with the branch's delay slot included,
    // then JR and its delay slot: 46 steps.
    EXPECT_EQ(ee.steps(), 4u + 10u * 4u + 2u);
}

TEST(Ee, StopsAtTheStepLimitNamingTheInstructionThatWouldExceedIt) {
    MipsAsm code(CODE);
    code.emit({addiu(T0, T0, 1), b(-2), nop()});
    Ee ee = machine(code);
    // Steps: 1 addiu, 2 b, 3 nop (delay slot, not compared), 4 addiu, 5 b → limit 4 fails at the b.
    EXPECT_EQ(run_error(ee, CODE, 4), "EE run exceeded 4 steps at 0x100004");
    Ee big = machine(code);
    // The loop takes three steps, so step 2000000 is the branch and step 2000001 its delay slot,
    // which is not compared. Step 2000002 is the ADDIU at the start of the loop, and the error
    // names that address.
    EXPECT_EQ(run_error(big, CODE, 2000000), "EE run exceeded 2000000 steps at 0x100000");
}

// A branch-likely is refused in a delay slot even when its condition is false, while an ordinary
// branch is refused there just when it is taken.
TEST(Ee, RefusesABranchInADelaySlotTakenOrNot) {
    struct Row { const char* name; std::uint32_t slot; };
    const Row rows[] = {
        {"jump", j(CODE)},
        {"taken branch", beq(ZERO, ZERO, 4)},
        {"not-taken branch-likely", bnel(ZERO, ZERO, 4)},
        {"not-taken float branch-likely", bc1tl(4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MipsAsm code(CODE);
        // The outer branch is at 0x100004, so the slot is at 0x100008. The message must name the
        // slot, not the branch that owns it.
        code.emit({nop(), b(8), row.slot, nop()});
        Ee ee = machine(code);
        EXPECT_EQ(run_error(ee, CODE), "branch in a delay slot at 0x100008");
    }
    // A branch that is not taken is an ordinary instruction in a delay slot.
    MipsAsm code(CODE);
    code.emit({jr(RA), bne(ZERO, ZERO, 4)});
    Ee ee = machine(code);
    EXPECT_TRUE(ee.run(CODE, 0, 0, 10).has_value());
}

// T2 records whether the delay slot ran and T3 whether the instruction after it ran, so each row
// tells both outcomes apart. C.EQ.S of f0 with itself sets the float condition and C.F.S clears
// it, which prepares the BC1 rows.
TEST(Ee, BranchLikelyRunsItsDelaySlotOnlyWhenTaken) {
    struct Row { const char* name; std::uint32_t setup; std::uint32_t branch; std::uint64_t t2; };
    const Row rows[] = {
        {"BEQL taken", nop(), beql(ZERO, ZERO, 2), 7},
        {"BEQL not taken", nop(), beql(ZERO, T9, 2), 0},
        {"BNEL taken", nop(), bnel(ZERO, T9, 2), 7},
        {"BNEL not taken", nop(), bnel(ZERO, ZERO, 2), 0},
        {"BC1TL taken", c_eq_s(0, 0), bc1tl(2), 7},
        {"BC1TL not taken", c_f_s(0, 0), bc1tl(2), 0},
        {"BC1FL taken", c_f_s(0, 0), bc1fl(2), 7},
        {"BC1FL not taken", c_eq_s(0, 0), bc1fl(2), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MipsAsm code(CODE);
        // The offset counts words from the delay slot: the branch is at +8 and its slot at +0xC,
        // so 2 leads to +0x14, the JR. T9 is 1 to give BEQL and BNEL an operand that differs from
        // ZERO.
        code.emit({addiu(T9, ZERO, 1), row.setup, row.branch, addiu(T2, ZERO, 7), addiu(T3, ZERO, 1), jr(RA), nop()});
        Ee ee = machine(code);
        ASSERT_TRUE(ee.run(CODE, 0, 0, 100).has_value());
        EXPECT_EQ(ee.gpr(T2).lo, row.t2);
        // Taken: the target skips T3's instruction; not taken: execution goes on at it.
        EXPECT_EQ(ee.gpr(T3).lo, row.t2 == 7 ? 0u : 1u);
    }
}

TEST(Ee, OrdinaryBranchesAndJumpsGoWhereTheyShould) {
    struct Row { const char* name; std::uint32_t branch; std::uint64_t t0; bool taken; };
    const std::uint64_t minus_one = ~std::uint64_t{0};
    const Row rows[] = {
        {"BLTZ negative", bltz(T0, 2), minus_one, true},
        {"BLTZ zero", bltz(T0, 2), 0, false},
        {"BGEZ zero", bgez(T0, 2), 0, true},
        {"BGEZ negative", bgez(T0, 2), minus_one, false},
        {"BLEZ zero", blez(T0, 2), 0, true},
        {"BLEZ positive", blez(T0, 2), 1, false},
        {"BGTZ positive", bgtz(T0, 2), 1, true},
        {"BGTZ negative", bgtz(T0, 2), minus_one, false},
        // The comparison covers all 64 low bits: 0x1_00000000 is neither 0 nor negative.
        {"BGTZ above 32 bits", bgtz(T0, 2), std::uint64_t{1} << 32, true},
        {"BEQ over 64 bits", beq(T0, ZERO, 2), std::uint64_t{1} << 32, false},
        {"J", j(CODE + 16), 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MipsAsm code(CODE);
        // An offset of 2 from the slot at +4 leads to +0xC, and the J row goes to +0x10. Both skip
        // the T3 instruction at +8, so T3 is 1 exactly when the branch was not taken.
        code.emit({row.branch, nop(), addiu(T3, ZERO, 1), nop(), jr(RA), nop()});
        Ee ee = machine(code);
        // The value has to be set before run(), which leaves this register as it was.
        ee.set_gpr(T0, Gpr{row.t0, 0});
        ASSERT_TRUE(ee.run(CODE, 0, 0, 100).has_value());
        EXPECT_EQ(ee.gpr(T3).lo, row.taken ? 0u : 1u);
    }
}

TEST(Ee, LinksCallsAndReadsJalrsTargetAfterTheLink) {
    MipsAsm code(CODE);
    // JAL overwrites RA, so the return sentinel is first saved in S1, and the routine leaves
    // through S1. The JAL is at +4 and its link skips the delay slot, which makes it +0xC; the
    // callee copies it to S0 for the check.
    code.emit({move(S1, RA), jal(CODE + 0x20), nop(), jr(S1), nop()});
    while (code.here() < CODE + 0x20) code.emit(nop());
    code.emit({move(S0, RA), jr(RA), addiu(V0, ZERO, 3)});  // the callee
    Ee ee = machine(code);
    ASSERT_TRUE(ee.run(CODE, 0, 0, 100).has_value());
    EXPECT_EQ(ee.gpr(S0).lo, CODE + 0x0C);
    EXPECT_EQ(ee.gpr(V0).lo, 3u);

    // JALR with rd = rs jumps to the freshly written link.
    auto step = ee.step(0x00100040, jalr(T0, T0));
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->value(), 0x00100048u);
    EXPECT_EQ(ee.gpr(T0), (Gpr{0x00100048u, 0}));
    // A jump keeps the top four bits of its delay slot's address.
    auto jal_step = ee.step(0x1FFFFFFC, jal(0x00000040));
    ASSERT_TRUE(jal_step.has_value());
    EXPECT_EQ(jal_step->value(), 0x20000040u);
    EXPECT_EQ(ee.gpr(RA), (Gpr{0x20000004u, 0}));
}

TEST(Ee, FillHookWritesInPlaceReturnsTheDestinationAndCostsNoStep) {
    // RA is overwritten by the call; the routine returns through the saved sentinel.
    MipsAsm prog(CODE);
    // The fill takes its destination from A0, its value from A1 and its count from A2. The value
    // 0x1AB is wider than a byte, and its low byte 0xAB is what must be written.
    prog.emit(move(S1, RA)).li(A0, DATA + 4).emit({addiu(A1, ZERO, 0x1AB), addiu(A2, ZERO, 8), jal(MEMSET), nop(),
                                                   jr(S1), nop()});
    Ee ee = machine(prog, 256, MEMSET);
    ASSERT_TRUE(ee.run(CODE, 0, 0, 100).has_value());
    // One MOVE, two words for LI, two ADDIU, then JAL and JR with a delay slot each make 9.
    EXPECT_EQ(ee.steps(), 9u);  // the fill itself is not a step
    EXPECT_EQ(ee.gpr(V0).lo, DATA + 4);
    const Bytes got = ee.read(DATA, 16).value();
    // The four zero bytes on either side show that the fill starts at DATA + 4 and stops after
    // exactly 8 bytes.
    const std::vector<std::uint8_t> want{0, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), want);
}

// An empty range is still checked: it is accepted at the very end of a region but refused at an
// unmapped address. Starting at DATA + 1, 256 bytes would pass the end of the 256-byte region by
// one.
TEST(Ee, FillHookChecksItsWholeRangeFirst) {
    struct Row { const char* name; std::uint32_t dst; std::uint32_t count; std::string message; };
    const Row rows[] = {
        {"count 0 at the end of a region", DATA + 256, 0, ""},
        {"count 0 outside the image", 0x00300000, 0, "EE access 0x300000+0 outside the image"},
        {"one byte too many", DATA + 1, 256, "EE access 0x200001+256 outside the image"},
        // A count this large must fail from the region check, not from an allocation.
        {"huge count", DATA, 0xFFFFFFFF, "EE access 0x200000+4294967295 outside the image"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Entered at the fill routine itself: the hook fills and returns to the sentinel.
        Ee fresh = machine(MipsAsm(CODE).emit(nop()), 256, MEMSET);
        // run() takes just the first two arguments, so the count has to be placed in A2
        // beforehand.
        fresh.set_gpr(A2, Gpr{row.count, 0});
        auto result = fresh.run(MEMSET, row.dst, 0x55, 10);
        if (row.message.empty()) {
            EXPECT_TRUE(result.has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message(), row.message);
        }
        // The refused huge fill starts at DATA, so a zero here shows that the range was checked
        // before the first byte was written.
        EXPECT_EQ(fresh.read(DATA, 256).value()[0], 0);
    }
}

// The hook costs no step, so these runs would never meet the step limit.
TEST(Ee, FillHookCannotKeepARunGoingForever) {
    // Found by fuzzing: a call whose return address is the fill routine itself
    // (JAL in the word just before it) returned into the hook again and again.
    MipsAsm self(CODE);
    // LI takes two words, so the JAL is at +8 and its return address is +16, the very address used
    // as the fill routine. A2 is still 0, so no byte is filled and the limit on filled bytes could
    // not end this run.
    self.li(A0, DATA).emit({jal(CODE + 16), nop()});
    Ee looping = machine(self, 256, CODE + 16);
    EXPECT_EQ(run_error(looping, CODE), "EE fill routine returns to itself at 0x100010");

    // A short loop around a large fill: 1 MiB per four steps, stopped once the run
    // has filled four times the largest image.
    MipsAsm loop(CODE);
    // The region is 1 MiB and each pass fills all of it. 0x10000000 bytes are 256 such fills, so
    // the next one is refused after a little over 1000 steps, far below the step limit of 100000.
    loop.li(A0, DATA).li(A2, 1u << 20);
    const std::uint32_t top = loop.here();
    loop.emit({jal(MEMSET), nop()}).emit(b(loop.offset_to(top))).emit(nop());
    Ee filling = machine(loop, 1u << 20, MEMSET);
    EXPECT_EQ(run_error(filling, CODE, 100'000), "EE run filled more than 0x10000000 bytes at 0x180000");
    EXPECT_LT(filling.steps(), 2000u);
}

TEST(Ee, ReadsAndWritesOnlyWhollyInsideOneRegion) {
    MipsAsm code(CODE);
    code.emit(nop());
    Ee ee = machine(code);
    // The last four bytes of the stack are readable, which fixes where the region ends. The write
    // two bytes further on has half its range inside and must fail as a whole.
    EXPECT_TRUE(ee.read(Ee::STACK_BASE + Ee::STACK_SIZE - 4, 4).has_value());
    const std::uint8_t four[4] = {1, 2, 3, 4};
    auto w = ee.write(Ee::STACK_BASE + Ee::STACK_SIZE - 2, four);
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().message(), "EE access 0x1effffe+4 outside the image");
    // The end of this range does not fit in 32 bits. Computed in 32 bits it would wrap to 2 and
    // look like a small address.
    EXPECT_EQ(ee.read(0xFFFFFFFE, 4).error().message(), "EE access 0xfffffffe+4 outside the image");
    ASSERT_TRUE(ee.write(DATA + 8, four).has_value());
    EXPECT_EQ(word_at(ee, DATA + 8), 0x04030201u);

    // A load outside the image fails even when it targets r0.
    auto load = ee.step(CODE, lw(ZERO, -2, ZERO));
    ASSERT_FALSE(load.has_value());
    EXPECT_EQ(load.error().message(), "EE access 0xfffffffe+4 outside the image");
    // An instruction fetch outside the image ends the run the same way.
    EXPECT_EQ(run_error(ee, 0x00400000), "EE access 0x400000+4 outside the image");
}

TEST(Ee, NamesAnInstructionItDoesNotImplement) {
    struct Row { const char* name; std::uint32_t word; };
    // The rows mix whole unsupported opcodes with unsupported variants inside groups that do work,
    // such as one REGIMM code or one COP1 format. Each must end in an error and not be run as its
    // neighbour.
    const Row rows[] = {
        {"SYSCALL", syscall()},
        {"ADDI (opcode 8)", i_form(8, 0, 8, 1)},
        {"BLTZL (REGIMM rt 2)", i_form(1, 8, 2, 1)},
        {"DSRA (funct 59)", r_form(0, 0, 8, 8, 1, 59)},
        {"COP1 BC1 with rt 4", i_form(17, 8, 4, 1)},
        {"COP1 CVT.S.W's format with another funct", r_form(17, 20, 0, 1, 2, 33)},
        {"COP1 double format", r_form(17, 17, 0, 1, 2, 0)},
        {"RSQRT.S", cop1_s(22, 1, 2, 3)},
        {"COP2 without bit 25", r_form(18, 2, 8, 1, 0, 0)},
        {"COP2 funct 45 with mask x", vop(45, X, 1, 2, 3)},
        {"COP2 accumulator code 40", vacc(40, W, 2, 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MipsAsm code(CODE);
        // The NOP in front puts the bad word at 0x100004, so the address in the message cannot be
        // mistaken for the entry point.
        code.emit({nop(), row.word});
        Ee ee = machine(code);
        EXPECT_EQ(run_error(ee, CODE), fmt::format("EE instruction {:08x} at 0x100004 not implemented", row.word));
    }
    Ee ee = machine(MipsAsm(CODE).emit(nop()));
    EXPECT_EQ(ee.step(0x10, syscall()).error().message(), "EE instruction 0000000c at 0x10 not implemented");
    // An unsupported vector funct with an empty mask computes nothing and so does nothing.
    EXPECT_TRUE(ee.step(0x10, vop(45, 0, 1, 2, 3)).has_value());
}

// One instruction, the registers set before it, and the full 128-bit value expected in a single
// register afterwards.
struct RegCase {
    const char* name;
    std::uint32_t word;
    std::vector<std::pair<Reg, Gpr>> given;
    Reg out;
    Gpr want;
};

Ee plain_machine() { return machine(MipsAsm(CODE).emit(nop())); }

// Each row gets a new machine from make, so no register value carries over to the next row. The
// loads pass counting_machine to find known bytes at DATA.
void check_steps(const std::vector<RegCase>& rows, Ee (*make)() = plain_machine) {
    for (const RegCase& row : rows) {
        SCOPED_TRACE(row.name);
        Ee ee = make();
        for (const auto& [r, v] : row.given) ee.set_gpr(r, v);
        auto st = ee.step(CODE, row.word);
        ASSERT_TRUE(st.has_value()) << st.error().message();
        // The instructions in these rows are no branches, so step() must not return a target.
        EXPECT_FALSE(st->has_value());
        EXPECT_EQ(ee.gpr(row.out).lo, row.want.lo);
        EXPECT_EQ(ee.gpr(row.out).hi, row.want.hi);
    }
}

constexpr std::uint64_t ONES = ~std::uint64_t{0};

// Registers are 128 bits wide, and the instructions differ in how much they use. The 32-bit
// operations extend their result by sign to 64 bits and clear the high half; AND, OR, XOR, MOVZ
// and MOVN work on all 128 bits; ORI and XORI take the high half from the source; NOR clears it.
// The high halves such as 0xDEAD are there to show which rule applies.
TEST(Ee, IntegerInstructionsKeepTheirRegisterWidths) {
    // Some rows worked through: ADDIU of 0x7FFFFFFF and 1 gives 0x80000000, whose sign fills the
    // upper 32 bits. SLLV by 33 uses 33 & 31 = 1, so 3 becomes 6. DSLL32 and DSRL32 add 32 to the
    // amount, so DSRL32 by 31 shifts by 63 and leaves 1. MOVN sees {0, 5} as zero, because the
    // high half is not tested, and leaves T0 alone.
    check_steps({
        {"ORI keeps the high half", ori(T0, T1, 0xF0), {{T1, {0x1234, 0xDEAD}}}, T0, {0x12F4, 0xDEAD}},
        {"XORI keeps the high half", xori(T0, T1, 0xFFFF), {{T1, {0x1234, 0xDEAD}}}, T0, {0xEDCB, 0xDEAD}},
        {"ADDIU clears it", addiu(T0, T1, 1), {{T1, {0x7FFFFFFF, 0xDEAD}}}, T0, {0xFFFFFFFF80000000, 0}},
        {"ADDIU adds the low 32 bits", addiu(T0, T1, -1), {{T1, {0x100000000, 0}}}, T0, {ONES, 0}},
        {"DADDIU adds 64 bits", daddiu(T0, T1, 1), {{T1, {0x7FFFFFFF, 7}}}, T0, {0x80000000, 0}},
        {"LUI extends by sign", lui(T0, 0x8000), {}, T0, {0xFFFFFFFF80000000, 0}},
        {"ANDI", andi(T0, T1, 0xFF0F), {{T1, {0xFFFF1234, 9}}}, T0, {0x1204, 0}},
        {"SLTI signed 64-bit", slti(T0, T1, 0), {{T1, {ONES, 0}}}, T0, {1, 0}},
        {"SLTI equal", slti(T0, T1, -1), {{T1, {ONES, 0}}}, T0, {0, 0}},
        {"SLTIU extends the immediate by sign", sltiu(T0, T1, -1), {{T1, {5, 0}}}, T0, {1, 0}},
        {"SLL", sll(T0, T1, 1), {{T1, {0x40000000, 3}}}, T0, {0xFFFFFFFF80000000, 0}},
        {"SRL of the low 32 bits", srl(T0, T1, 4), {{T1, {0xFFFFFFFF80000000, 0}}}, T0, {0x08000000, 0}},
        {"SRA", sra(T0, T1, 4), {{T1, {0x80000000, 0}}}, T0, {0xFFFFFFFFF8000000, 0}},
        {"SLLV by the low 5 bits", sllv(T0, T1, T2), {{T1, {3, 0}}, {T2, {33, 0}}}, T0, {6, 0}},
        {"SRLV", srlv(T0, T1, T2), {{T1, {0x80000000, 0}}, {T2, {31, 0}}}, T0, {1, 0}},
        {"SRAV", srav(T0, T1, T2), {{T1, {0x80000000, 0}}, {T2, {31, 0}}}, T0, {ONES, 0}},
        {"MOVZ moves 128 bits", movz(T0, T1, T2), {{T1, {1, 2}}, {T2, {0, 5}}}, T0, {1, 2}},
        {"MOVN tests the low half only", movn(T0, T1, T2), {{T0, {9, 9}}, {T1, {1, 2}}, {T2, {0, 5}}}, T0, {9, 9}},
        {"MOVN moves", movn(T0, T1, T2), {{T1, {1, 2}}, {T2, {4, 0}}}, T0, {1, 2}},
        {"ADDU wraps in 32 bits", addu(T0, T1, T2), {{T1, {0x7FFFFFFF, 0}}, {T2, {1, 0}}}, T0, {0xFFFFFFFF80000000, 0}},
        {"SUBU", subu(T0, T1, T2), {{T1, {0, 0}}, {T2, {1, 0}}}, T0, {ONES, 0}},
        {"AND over 128 bits", and_(T0, T1, T2), {{T1, {0xFF0, 0xF0F}}, {T2, {0x0FF, 0xFF0}}}, T0, {0x0F0, 0xF00}},
        {"OR over 128 bits", or_(T0, T1, T2), {{T1, {0xF00, 0x00F}}, {T2, {0x00F, 0xF00}}}, T0, {0xF0F, 0xF0F}},
        {"XOR over 128 bits", xor_(T0, T1, T2), {{T1, {0xFF0, 0xF0F}}, {T2, {0x0FF, 0xFF0}}}, T0, {0xF0F, 0x0FF}},
        {"NOR of the low halves", nor(T0, T1, T2), {{T1, {0xF0, 7}}, {T2, {0x0F, 7}}}, T0, {~std::uint64_t{0xFF}, 0}},
        {"SLT over 64 bits", slt(T0, T1, T2), {{T1, {0x100000000, 0}}, {T2, {1, 0}}}, T0, {0, 0}},
        {"SLT signed", slt(T0, T1, T2), {{T1, {ONES, 0}}, {T2, {1, 0}}}, T0, {1, 0}},
        {"SLTU unsigned", sltu(T0, T1, T2), {{T1, {ONES, 0}}, {T2, {1, 0}}}, T0, {0, 0}},
        {"DADDU", daddu(T0, T1, T2), {{T1, {0xFFFFFFFF, 0}}, {T2, {1, 0}}}, T0, {0x100000000, 0}},
        {"DSUBU", dsubu(T0, T1, T2), {{T1, {0, 0}}, {T2, {1, 0}}}, T0, {ONES, 0}},
        {"DSLL", dsll(T0, T1, 31), {{T1, {3, 0}}}, T0, {0x180000000, 0}},
        {"DSRL", dsrl(T0, T1, 4), {{T1, {ONES, 0}}}, T0, {0x0FFFFFFFFFFFFFFF, 0}},
        {"DSLL32", dsll32(T0, T1, 0), {{T1, {0x80000001, 0}}}, T0, {0x8000000100000000, 0}},
        {"DSRL32", dsrl32(T0, T1, 31), {{T1, {ONES, 0}}}, T0, {1, 0}},
        {"DSRA32", dsra32(T0, T1, 31), {{T1, {0x8000000000000000, 0}}}, T0, {ONES, 0}},
        {"results to r0 are dropped", addiu(ZERO, ZERO, 5), {}, ZERO, {0, 0}},
        {"ORI to r0 is dropped", ori(ZERO, T1, 5), {{T1, {1, 1}}}, ZERO, {0, 0}},
    });
}

// HI and LO each receive a 32-bit result extended by sign to 64 bits, for the unsigned division as
// well.
TEST(Ee, MultipliesAndDividesWithTheConsolesEdgeResults) {
    // Before each instruction a multiply of -1 by 0x22 leaves these in HI and LO.
    constexpr std::uint64_t PRESET_HI = ONES, PRESET_LO = static_cast<std::uint64_t>(-0x22);
    struct Row { const char* name; std::uint32_t word; std::uint64_t s, t; std::uint64_t hi, lo; };
    // 0x7FFFFFFF squared is 0x3FFFFFFF00000001, which splits into HI 0x3FFFFFFF and LO 1. 7 / -2
    // gives quotient -3 and remainder 1; -7 / 2 gives -3 and -1. The divisor 0x100000000 counts as
    // 0 because just its low 32 bits are used. INT_MIN / -1 has no 32-bit quotient and is
    // undefined in C++, so the interpreter has to produce the wrapped value without dividing in 32
    // bits.
    const Row rows[] = {
        {"MULT signed", mult(T0, T1, T2), static_cast<std::uint64_t>(-2), 3, ONES, static_cast<std::uint64_t>(-6)},
        {"MULT large", mult(T0, T1, T2), 0x7FFFFFFF, 0x7FFFFFFF, 0x3FFFFFFF, 1},
        {"MULT low word negative", mult(T0, T1, T2), 0x80000000, 1, ONES, 0xFFFFFFFF80000000},
        {"DIV truncates toward zero", div(T1, T2), 7, static_cast<std::uint64_t>(-2), 1, static_cast<std::uint64_t>(-3)},
        {"DIV remainder has the dividend's sign", div(T1, T2), static_cast<std::uint64_t>(-7), 2, ONES,
         static_cast<std::uint64_t>(-3)},
        {"DIV of INT_MIN by -1", div(T1, T2), 0x80000000, ONES, 0, 0xFFFFFFFF80000000},
        {"DIV by -1", div(T1, T2), 9, ONES, 0, static_cast<std::uint64_t>(-9)},
        {"DIV by 0 changes nothing", div(T1, T2), 5, 0x100000000, PRESET_HI, PRESET_LO},
        {"DIVU", divu(T1, T2), 0xFFFFFFFF, 2, 1, 0x7FFFFFFF},
        {"DIVU quotient extended by sign", divu(T1, T2), 0x80000001, 1, 0, 0xFFFFFFFF80000001},
        {"DIVU by 0 changes nothing", divu(T1, T2), 5, 0, PRESET_HI, PRESET_LO},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MipsAsm code(CODE);
        // The preset multiply names ZERO as its rd, so it changes HI and LO without touching a
        // general register that the row uses.
        code.emit({addiu(T6, ZERO, -1), addiu(T7, ZERO, 0x22), mult(ZERO, T6, T7)})
            .emit({row.word, mfhi(S0), mflo(S1), jr(RA), nop()});
        Ee ee = machine(code);
        ee.set_gpr(T1, Gpr{row.s, 0});
        ee.set_gpr(T2, Gpr{row.t, 0});
        ASSERT_TRUE(ee.run(CODE, 0, 0, 100).has_value());
        EXPECT_EQ(ee.gpr(S0).lo, row.hi);
        EXPECT_EQ(ee.gpr(S1).lo, row.lo);
        // The same values are read a second time through the accessors, which ties hi() and lo()
        // to what MFHI and MFLO deliver.
        EXPECT_EQ(ee.hi(), row.hi);
        EXPECT_EQ(ee.lo(), row.lo);
    }
    // The R5900's multiply also writes LO to its rd.
    Ee ee = machine(MipsAsm(CODE).emit(nop()));
    ee.set_gpr(T1, Gpr{6, 0});
    ee.set_gpr(T2, Gpr{7, 0});
    ASSERT_TRUE(ee.step(CODE, mult(T0, T1, T2)).has_value());
    EXPECT_EQ(ee.gpr(T0), (Gpr{42, 0}));
}

// DATA holds the bytes 0x10, 0x11, … 0x3f and then 0xf0 … 0xff for the load tests.
Ee counting_machine() {
    Ee ee = plain_machine();
    std::vector<std::uint8_t> bytes(64);
    // Byte i is 0x10 + i below offset 0x30, and 0xC0 + 0x30 = 0xF0 starts the last 16. Each value
    // names its own offset, and the last group has its top bits set, which the sign extension
    // tests need.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i < 0x30 ? 0x10 + i : 0xC0 + i);
    EXPECT_TRUE(ee.write(DATA, bytes).has_value());
    return ee;
}

TEST(Ee, LoadsExtendAndStoresTruncate) {
    // LB reads 0xF0, which extends to ONES - 0x0F and replaces the old high half 7 with 0. LD is
    // the exception that leaves the high half in place. LQ at DATA + 0x13 drops the low four
    // address bits and reads from DATA + 0x10, whose first byte is 0x20.
    check_steps({
        {"LB extends by sign", lb(T0, 0, T1), {{T1, {DATA + 0x30, 0}}, {T0, {0, 7}}}, T0, {ONES - 0x0F, 0}},
        {"LH extends by sign", lh(T0, 2, T1), {{T1, {DATA + 0x30, 0}}}, T0, {0xFFFFFFFFFFFFF3F2, 0}},
        {"LW extends by sign", lw(T0, 4, T1), {{T1, {DATA + 0x30, 0}}}, T0, {0xFFFFFFFFF7F6F5F4, 0}},
        {"LW", lw(T0, 4, T1), {{T1, {DATA, 0}}}, T0, {0x17161514, 0}},
        {"LBU", lbu(T0, -1, T1), {{T1, {DATA + 0x31, 0}}}, T0, {0xF0, 0}},
        {"LHU", lhu(T0, 2, T1), {{T1, {DATA + 0x30, 0}}}, T0, {0xF3F2, 0}},
        {"LD keeps the high half", ld(T0, 8, T1), {{T1, {DATA, 0}}, {T0, {0, 7}}}, T0, {0x1F1E1D1C1B1A1918, 7}},
        {"LQ aligns down to 16", lq(T0, 0x13, T1), {{T1, {DATA, 0}}}, T0, {0x2726252423222120, 0x2F2E2D2C2B2A2928}},
        {"LQ to r0 is dropped", lq(ZERO, 0, T1), {{T1, {DATA, 0}}}, ZERO, {0, 0}},
        {"the base's high bits do not matter", lw(T0, 0, T1), {{T1, {0xFFFFFFFF00000000 | DATA, 5}}}, T0, {0x13121110, 0}},
    }, counting_machine);
}

// LDR at an address and LDL seven bytes further together load the eight bytes that start there,
// whatever the alignment; SDR and SDL store them in the same way. For k = 3 the pair uses DATA +
// 11 and DATA + 18.
TEST(Ee, UnalignedDoublewordPairsMoveEightBytesAtEveryOffset) {
    for (std::uint32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        Ee ee = counting_machine();
        ee.set_gpr(T1, Gpr{DATA + 8, 0});
        ee.set_gpr(T0, Gpr{0, 0xABCD});
        ASSERT_TRUE(ee.step(CODE, ldr(T0, static_cast<std::int32_t>(k), T1)).has_value());
        ASSERT_TRUE(ee.step(CODE, ldl(T0, static_cast<std::int32_t>(k) + 7, T1)).has_value());
        // The expected value is put together from two 32-bit reads of the same eight bytes, with
        // the lower address in the low half.
        EXPECT_EQ(ee.gpr(T0).lo, le32(ee.read(DATA + 8 + k, 4).value().data()) |
                                     std::uint64_t{le32(ee.read(DATA + 12 + k, 4).value().data())} << 32);
        EXPECT_EQ(ee.gpr(T0).hi, 0xABCDu);

        const std::uint64_t value = 0x8877665544332211;
        ee.set_gpr(T2, Gpr{value, 0});
        ASSERT_TRUE(ee.step(CODE, sdr(T2, static_cast<std::int32_t>(k), T1)).has_value());
        ASSERT_TRUE(ee.step(CODE, sdl(T2, static_cast<std::int32_t>(k) + 7, T1)).has_value());
        const Bytes mem = ee.read(DATA, 32).value();
        // Checks all 32 bytes, so a store that spills over is caught as well. For k = 3, byte 11
        // holds 0x11 and byte 18 holds 0x88, while byte 10 is still 0x1A and byte 19 still 0x23.
        for (std::uint32_t i = 0; i < 32; ++i) {
            const bool inside = i >= 8 + k && i < 16 + k;
            const auto want = inside ? static_cast<std::uint8_t>(value >> (8 * (i - 8 - k))) : static_cast<std::uint8_t>(0x10 + i);
            EXPECT_EQ(mem[i], want) << "byte " << i;
        }
    }
}

// Here each half runs alone. LDL and SDL cover the bytes from the start of the aligned doubleword
// up to the address and use the register's top bytes; LDR and SDR cover the address up to the
// doubleword's end and use its low bytes. With k = 3, LDL loads 18 to 1b into the top four bytes
// and LDR loads 1b to 1f into the low five. The register's remaining bytes and its high half stay.
TEST(Ee, UnalignedHalvesMergeWithTheRegisterAsDefined) {
    struct Row { const char* name; std::uint32_t word; std::uint64_t want; };
    // Memory at DATA + 8: 18 19 1a 1b 1c 1d 1e 1f; the register before: 0xa1a2a3a4a5a6a7a8.
    const Row rows[] = {
        {"LDL k=0 keeps the low 7 bytes", ldl(T0, 8, T1), 0x18a2a3a4a5a6a7a8},
        {"LDL k=7 takes all 8", ldl(T0, 15, T1), 0x1f1e1d1c1b1a1918},
        {"LDL k=3", ldl(T0, 11, T1), 0x1b1a1918a5a6a7a8},
        {"LDR k=0 takes all 8", ldr(T0, 8, T1), 0x1f1e1d1c1b1a1918},
        {"LDR k=7 keeps the high 7 bytes", ldr(T0, 15, T1), 0xa1a2a3a4a5a6a71f},
        {"LDR k=3", ldr(T0, 11, T1), 0xa1a2a31f1e1d1c1b},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ee ee = counting_machine();
        ee.set_gpr(T1, Gpr{DATA, 0});
        ee.set_gpr(T0, Gpr{0xa1a2a3a4a5a6a7a8, 0x77});
        ASSERT_TRUE(ee.step(CODE, row.word).has_value());
        EXPECT_EQ(ee.gpr(T0), (Gpr{row.want, 0x77}));
    }
    struct StoreRow { const char* name; std::uint32_t word; std::uint64_t want; };
    // The result is the doubleword at DATA + 8 after the store. SDR with k = 3 writes the low five
    // bytes, a4 to a8, to addresses 11 to 15 and leaves 18, 19 and 1a in front of them.
    const StoreRow stores[] = {
        {"SDL k=0 stores the top byte", sdl(T0, 8, T1), 0x1f1e1d1c1b1a19a1},
        {"SDL k=7 stores all 8", sdl(T0, 15, T1), 0xa1a2a3a4a5a6a7a8},
        {"SDR k=0 stores all 8", sdr(T0, 8, T1), 0xa1a2a3a4a5a6a7a8},
        {"SDR k=7 stores the low byte at the top", sdr(T0, 15, T1), 0xa81e1d1c1b1a1918},
        {"SDR k=3", sdr(T0, 11, T1), 0xa4a5a6a7a81a1918},
    };
    for (const StoreRow& row : stores) {
        SCOPED_TRACE(row.name);
        Ee ee = counting_machine();
        ee.set_gpr(T1, Gpr{DATA, 0});
        ee.set_gpr(T0, Gpr{0xa1a2a3a4a5a6a7a8, 0x77});
        ASSERT_TRUE(ee.step(CODE, row.word).has_value());
        const Bytes m = ee.read(DATA + 8, 8).value();
        EXPECT_EQ(le32(m.data()) | std::uint64_t{le32(m.data() + 4)} << 32, row.want);
    }
}

// Writes every result to its own place in DATA and inspects memory once at the end, so the store
// offsets must not overlap. The SQ offset 0x2F is aligned down to 0x20.
TEST(Ee, StoresAndQuadwordsRoundTrip) {
    MipsAsm code(CODE);
    code.li(T1, DATA)
        .emit({lq(T0, 0, T1), sq(T0, 0x2F, T1)})  // copy 16 bytes to DATA + 0x20
        .emit({addiu(T2, ZERO, -2), sb(T2, 0x40, T1), sh(T2, 0x42, T1), sw(T2, 0x44, T1), sd(T2, 0x48, T1)})
        .emit({lqc2(1, 0x10, T1), sqc2(1, 0x50, T1), lqc2(0, 0x10, T1), sqc2(0, 0x60, T1)})
        .emit({lwc1(3, 4, T1), swc1(3, 0x70, T1), jr(RA), nop()});
    Ee ee = machine(code, 256);
    std::vector<std::uint8_t> src(32);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(0x80 + i);
    ASSERT_TRUE(ee.write(DATA, src).has_value());
    ASSERT_TRUE(ee.run(CODE, 0, 0, 100).has_value());
    const Bytes m = ee.read(DATA, 0x80).value();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[0x20 + i], 0x80 + i);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[0x50 + i], 0x90 + i);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[0x60 + i], 0);  // vf0 is never written
    // Storing -2 in widths of 1, 2, 4 and 8 bytes gives FE, FE FF and so on. The byte at 0x41 lies
    // between the SB and the SH and must still be 0.
    const std::vector<std::uint8_t> stores(m.begin() + 0x40, m.begin() + 0x50);
    EXPECT_EQ(stores, (std::vector<std::uint8_t>{0xFE, 0, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,
                                                 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(le32(m.data() + 0x70), 0x87868584u);
    EXPECT_EQ(ee.gpr(T0), (Gpr{0x8786858483828180, 0x8F8E8D8C8B8A8988}));
}

struct FloatCase {
    const char* name;
    std::uint32_t word;
    std::uint32_t fs, ft;  // bit patterns placed in f1 and f2
    std::uint32_t want;    // bit pattern expected in f3 (or the accumulator, or the condition)
};

// The float values 1.0 and 1.5, the largest finite single and a quiet NaN, as the bit patterns
// that set_fpr() takes.
constexpr std::uint32_t ONE = 0x3F800000, ONE_AND_HALF = 0x3FC00000, FLT_MAX_BITS = 0x7F7FFFFF;
constexpr std::uint32_t QNAN = 0x7FC00000;

// The row's operands go to f1 and f2 of a new machine. The caller's function picks what to
// compare, here always as raw bits, so that NaN and signed zero can be expected values.
void check_floats(const std::vector<FloatCase>& rows, std::uint32_t (*result)(const Ee&)) {
    for (const FloatCase& row : rows) {
        SCOPED_TRACE(row.name);
        Ee ee = plain_machine();
        ee.set_fpr(1, row.fs);
        ee.set_fpr(2, row.ft);
        ASSERT_TRUE(ee.step(CODE, row.word).has_value());
        EXPECT_EQ(result(ee), row.want) << std::hex << result(ee);
    }
}

// Most results are cut toward zero, and an overflow gives the largest finite value of that sign,
// not infinity. DIV.S is different: 1/3 rounds to nearest and ends in AB where cutting would give
// AA. MAX.S and MIN.S return the operand that is a number when the other is NaN.
TEST(Ee, FloatResultsAreNarrowedTowardZero) {
    // 16777217 is 2^24 + 1, one bit too long for a single, so CVT.S.W gives 2^24 (0x4B800000).
    // CVT.W.S clamps 3e9 to 0x7FFFFFFF, turns NaN into 0 and cuts -2.7 to -2. SQRT.S reads ft and
    // ignores its sign: 0xC0A00000 is -5 and the result is the root of 5.
    check_floats({
        // 1.5 × (1 + 2^-23) lies halfway between two singles: nearest-even would round up.
        {"MUL.S rounds toward zero", mul_s(3, 1, 2), ONE_AND_HALF, 0x3F800001, 0x3FC00001},
        {"MUL.S overflow", mul_s(3, 1, 2), FLT_MAX_BITS, 0x40000000, FLT_MAX_BITS},
        {"MUL.S negative overflow", mul_s(3, 1, 2), FLT_MAX_BITS, 0xC0000000, 0xFF7FFFFF},
        {"MUL.S NaN stays NaN", mul_s(3, 1, 2), QNAN, ONE, QNAN},
        {"DIV.S rounds to nearest", div_s(3, 1, 2), ONE, 0x40400000, 0x3EAAAAAB},
        {"SQRT.S of |ft| toward zero", sqrt_s(3, 2), 0, 0xC0A00000, 0x400F1BBC},  // sqrt(5) = 0x400F1BBD rounded
        {"ABS.S", abs_s(3, 1), 0xBF800000, 0, ONE},
        {"MOV.S", mov_s(3, 1), 0x12345678, 0, 0x12345678},
        {"NEG.S", neg_s(3, 1), ONE, 0, 0xBF800000},
        {"CVT.W.S truncates", cvt_w_s(3, 1), 0xC02CCCCD, 0, static_cast<std::uint32_t>(-2)},  // -2.7
        {"CVT.W.S saturates high", cvt_w_s(3, 1), 0x4F32D05E, 0, 0x7FFFFFFF},                  // 3e9
        {"CVT.W.S saturates low", cvt_w_s(3, 1), 0xCF32D05E, 0, 0x80000000},
        {"CVT.W.S of infinity", cvt_w_s(3, 1), 0x7F800000, 0, 0x7FFFFFFF},
        {"CVT.W.S of NaN", cvt_w_s(3, 1), QNAN, 0, 0},
        {"CVT.S.W toward zero", cvt_s_w(3, 1), 0x01000001, 0, 0x4B800000},  // 16777217
        {"CVT.S.W of INT_MAX", cvt_s_w(3, 1), 0x7FFFFFFF, 0, 0x4EFFFFFF},
        {"CVT.S.W negative", cvt_s_w(3, 1), static_cast<std::uint32_t>(-16777217), 0, 0xCB800000},
        {"MAX.S", max_s(3, 1, 2), ONE, 0x40000000, 0x40000000},
        {"MAX.S with ft NaN gives fs", max_s(3, 1, 2), ONE, QNAN, ONE},
        {"MAX.S with fs NaN gives ft", max_s(3, 1, 2), QNAN, ONE, ONE},
        {"MIN.S", min_s(3, 1, 2), ONE, 0x40000000, ONE},
        {"MIN.S with ft NaN gives fs", min_s(3, 1, 2), 0x40000000, QNAN, 0x40000000},
        // The console's adder drops the bits of the smaller operand that fall below the larger's
        // last place: 1 - 2^-30 stays 1, where rounding the exact difference would give 0x3f7fffff.
        {"SUB.S aligns first", sub_s(3, 1, 2), ONE, 0x30800000, ONE},
        {"ADD.S", add_s(3, 1, 2), ONE, ONE, 0x40000000},
    }, [](const Ee& ee) { return ee.fpr(3); });
}

// Holds ADD.S and SUB.S to console_add and console_sub bit for bit, so the interpreter and the
// rest of the program cannot drift apart. The pairs include operands of very different size, a
// denormal, an overflowing sum and an exact cancellation.
TEST(Ee, FloatAddsMatchTheConsoleAdder) {
    const std::uint32_t pairs[][2] = {
        {0x3F800000, 0x33C00000}, {0x4B7FFFFF, 0x3F000001}, {0xC1200000, 0x3DCCCCCD}, {0x00800000, 0x80000001},
        {0x7F7FFFFF, 0x7F7FFFFF}, {0x3F800000, 0xBF800000}, {0x3EAAAAAB, 0x3E2AAAAB},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p[0]);
        Ee ee = plain_machine();
        ee.set_fpr(1, p[0]);
        ee.set_fpr(2, p[1]);
        ASSERT_TRUE(ee.step(CODE, add_s(3, 1, 2)).has_value());
        ASSERT_TRUE(ee.step(CODE, sub_s(4, 1, 2)).has_value());
        EXPECT_EQ(ee.fpr(3), bits(console_add(flt(p[0]), flt(p[1]))));
        EXPECT_EQ(ee.fpr(4), bits(console_sub(flt(p[0]), flt(p[1]))));
    }
}

TEST(Ee, FloatAccumulatorNarrowsEveryStep) {
    // ACC starts at 1.0 (MULA 1 × 1), then the instruction.
    struct Row { const char* name; std::uint32_t word; std::uint32_t fs, ft; bool to_acc; std::uint32_t want; };
    // SUBA.S has the same operands as the SUB.S row in the narrowing test, 1 and 2^-30, but gives
    // 0x3F7FFFFF instead of 1: the accumulator forms subtract in double and cut the result. MSUB.S
    // first cuts the product to 1.5 + 2^-23, and 1 minus that is -(0.5 + 2^-23), or 0xBF000002.
    const Row rows[] = {
        {"ADDA.S narrows the double sum", adda_s(1, 2), ONE, 0x30800000, true, ONE},
        {"SUBA.S narrows the double difference", suba_s(1, 2), ONE, 0x30800000, true, 0x3F7FFFFF},
        {"MULA.S", mula_s(1, 2), ONE_AND_HALF, 0x3F800001, true, 0x3FC00001},
        // 1 + N(1.5 × (1 + 2^-23)) = 2.5 + 2^-23, half a unit above 2.5 → 2.5.
        {"MADD.S", madd_s(3, 1, 2), ONE_AND_HALF, 0x3F800001, false, 0x40200000},
        {"MSUB.S", msub_s(3, 1, 2), ONE_AND_HALF, 0x3F800001, false, 0xBF000002},
        {"MADDA.S", madda_s(1, 2), 0x40000000, 0x40400000, true, 0x40E00000},
        {"MSUBA.S", msuba_s(1, 2), 0x40000000, 0x40400000, true, 0xC0A00000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ee ee = plain_machine();
        ee.set_fpr(5, ONE);
        ASSERT_TRUE(ee.step(CODE, mula_s(5, 5)).has_value());
        ee.set_fpr(1, row.fs);
        ee.set_fpr(2, row.ft);
        ASSERT_TRUE(ee.step(CODE, row.word).has_value());
        // The accumulator forms leave their result in ACC and the others in f3, so to_acc selects
        // which of the two is read.
        EXPECT_EQ(row.to_acc ? bits(ee.float_acc()) : ee.fpr(3), row.want);
    }
}

TEST(Ee, FloatComparesAndMovesBetweenUnits) {
    struct Row { const char* name; std::uint32_t word; std::uint32_t fs, ft; bool want; };
    const Row rows[] = {
        {"C.EQ.S", c_eq_s(1, 2), ONE, ONE, true},
        {"C.EQ.S of zeros of both signs", c_eq_s(1, 2), 0, 0x80000000, true},
        {"C.EQ.S NaN", c_eq_s(1, 2), QNAN, QNAN, false},
        {"C.LT.S", c_lt_s(1, 2), ONE, 0x40000000, true},
        {"C.LT.S equal", c_lt_s(1, 2), ONE, ONE, false},
        {"C.LT.S NaN", c_lt_s(1, 2), QNAN, ONE, false},
        {"C.LE.S equal", c_le_s(1, 2), ONE, ONE, true},
        {"C.LE.S NaN", c_le_s(1, 2), ONE, QNAN, false},
        {"C.F.S", c_f_s(1, 2), ONE, ONE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ee ee = plain_machine();
        // Puts the condition in the state opposite to the expected one, so a compare that failed
        // to write it could not pass by luck.
        ASSERT_TRUE(ee.step(CODE, row.want ? c_f_s(0, 0) : c_eq_s(0, 0)).has_value());  // the opposite first
        ee.set_fpr(1, row.fs);
        ee.set_fpr(2, row.ft);
        ASSERT_TRUE(ee.step(CODE, row.word).has_value());
        EXPECT_EQ(ee.float_condition(), row.want);
    }
    Ee ee = plain_machine();
    ee.set_fpr(4, 0x80000000);
    ASSERT_TRUE(ee.step(CODE, mfc1(T0, 4)).has_value());
    // MFC1 extends the 32-bit pattern by sign, and MTC1 below does the reverse, taking the low 32
    // bits and ignoring the rest.
    EXPECT_EQ(ee.gpr(T0), (Gpr{0xFFFFFFFF80000000, 0}));
    ee.set_gpr(T1, Gpr{0x1234567887654321, 1});
    ASSERT_TRUE(ee.step(CODE, mtc1(T1, 5)).has_value());
    EXPECT_EQ(ee.fpr(5), 0x87654321u);
    // BC1T/BC1F branch on the condition.
    EXPECT_EQ(ee.step(0x100, bc1t(3)).value(), std::nullopt);
    EXPECT_EQ(ee.step(0x100, bc1f(3)).value(), std::optional<std::uint32_t>{0x110});
}

std::array<float, 4> vec(float x, float y, float z, float w) { return {x, y, z, w}; }

// The mask selects which components are written, and a broadcast form uses one component of vf2
// for all of them. Unselected components must keep the old value, -1 in vf3 or 1 in ACC, which is
// why both are filled first.
TEST(Ee, VectorMacroInstructionsComputeSelectedComponents) {
    const float third = flt(0x3EAAAAAB);
    struct Row { const char* name; std::uint32_t word; bool to_acc; std::array<float, 4> want; };
    // vf1 = (1, 2, 3, 4), vf2 = (1/3, 10, 100, 1000); ACC = (1, 1, 1, 1); vf3 = (-1, -1, -1, -1).
    // 1 + 1/3 narrows toward zero to 0x3faaaaaa.
    const Row rows[] = {
        {"VADD.xyzw", vadd(XYZW, 3, 1, 2), false, vec(flt(0x3FAAAAAA), 12, 103, 1004)},
        {"VADD.x keeps y, z, w", vadd(X, 3, 1, 2), false, vec(flt(0x3FAAAAAA), -1, -1, -1)},
        {"VSUB.yw", vsub(Y | W, 3, 1, 2), false, vec(-1, -8, -1, -996)},
        {"VMUL.z", vmul(Z, 3, 1, 2), false, vec(-1, -1, 300, -1)},
        {"VMULw broadcast", vmulbc(BW, XYZW, 3, 1, 2), false, vec(1000, 2000, 3000, 4000)},
        {"VADDy broadcast", vaddbc(BY, X | W, 3, 1, 2), false, vec(11, -1, -1, 14)},
        {"VMADD", vmadd(XYZW, 3, 1, 2), false, vec(flt(0x3FAAAAAA), 21, 301, 4001)},
        {"VMADDz", vmaddbc(BZ, XYZW, 3, 1, 2), false, vec(101, 201, 301, 401)},
        {"VMULAx", vmulabc(BX, XYZW, 1, 2), true, vec(third, flt(0x3F2AAAAB), 1, flt(0x3FAAAAAB))},
        {"VMADDAw", vmaddabc(BW, Y, 1, 2), true, vec(1, 2001, 1, 1)},
        {"VMULA", vmula(X | Z, 1, 2), true, vec(third, 1, 300, 1)},
        {"VMADDA", vmadda(XYZW, 1, 2), true, vec(flt(0x3FAAAAAA), 21, 301, 4001)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ee ee = plain_machine();
        ee.set_vf(4, vec(1, 1, 1, 1));
        ee.set_vf(5, vec(1, 1, 1, 1));
        // ACC is loaded by an instruction, as the product of two vectors of ones. It has to come
        // before the row's own instruction, which may add to it.
        ASSERT_TRUE(ee.step(CODE, vmula(XYZW, 4, 5)).has_value());
        ee.set_vf(1, vec(1, 2, 3, 4));
        ee.set_vf(2, vec(third, 10, 100, 1000));
        ee.set_vf(3, vec(-1, -1, -1, -1));
        ASSERT_TRUE(ee.step(CODE, row.word).has_value());
        const auto got = row.to_acc ? ee.vector_acc() : ee.vf(3);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(bits(got[c]), bits(row.want[c])) << "component " << c;
    }
}

TEST(Ee, VectorResultsAreNarrowedAndAliasingIsSafe) {
    Ee ee = plain_machine();
    // 1 + 1/3 in double is 1.33333337306976…, between 0x3FAAAAAA and 0x3FAAAAAB: toward zero.
    ee.set_vf(1, vec(1, flt(FLT_MAX_BITS), 2, 3));
    ee.set_vf(2, vec(flt(0x3EAAAAAB), flt(FLT_MAX_BITS), 0, 0));
    // The destination is also the first operand.
    ASSERT_TRUE(ee.step(CODE, vadd(X | Y, 1, 1, 2)).has_value());
    EXPECT_EQ(bits(ee.vf(1)[0]), 0x3FAAAAAAu);
    EXPECT_EQ(bits(ee.vf(1)[1]), FLT_MAX_BITS);  // overflow stays finite
    // Every component is computed before any is stored: vf2 = vf2.x broadcast × vf2.
    ee.set_vf(2, vec(2, 3, 4, 5));
    // If x were stored first, it would become 4 and the following components would be multiplied
    // by 4 instead of 2, giving 12 for y in place of 6.
    ASSERT_TRUE(ee.step(CODE, vmulbc(BX, XYZW, 2, 2, 2)).has_value());
    EXPECT_EQ(ee.vf(2), vec(4, 6, 8, 10));
    // vf0 is never written.
    ASSERT_TRUE(ee.step(CODE, vadd(XYZW, 0, 2, 2)).has_value());
    EXPECT_EQ(ee.vf(0), vec(0, 0, 0, 0));
}

TEST(Ee, BuildsItsMemoryFromTheExecutablesSegmentsWithZeroTails) {
    test::ElfBuilder b;
    MipsAsm code(CODE);
    // T0 points into the zero tail. V0 is loaded from there and V1 from the segment's first word,
    // 0x1F0 bytes lower, so one run reads both the file's bytes and the zeros.
    code.li(T0, DATA + 0x1F0)
        .emit({lw(V0, 0, T0), lw(V1, -0x1F0, T0), jr(RA), nop()});
    std::vector<std::uint8_t> data(0x10, 0xEE);
    b.add_load(CODE, code.bytes(), std::nullopt, ".text")
        .add_load(DATA, data, 0x200)  // 0x1F0 zero bytes of tail
        .add_symbol("memset", MEMSET, 0, test::st_info(test::STB_GLOBAL, test::STT_FUNC))
        .add_symbol("memset", 0x123, 0)  // a later symbol of the same name is never seen
        .add_symbol("_gp", 0x80001234, 0);
    const test::BuiltElf elf = b.build();
    auto ee = test::read_exe(elf.bytes, Ee::create);
    ASSERT_TRUE(ee.has_value()) << ee.error().message();
    // The two load segments in order, then the stack as the last region.
    ASSERT_EQ(ee->regions().size(), 3u);
    EXPECT_EQ(ee->regions()[1].bytes.size(), 0x200u);
    EXPECT_EQ(ee->regions()[2].base, Ee::STACK_BASE);
    EXPECT_EQ(ee->gpr(GP), (Gpr{0x80001234, 0}));  // zero-extended
    // A nonzero start value, so that the 0 checked below must come from the load.
    ee->set_gpr(V0, Gpr{9, 9});
    ASSERT_TRUE(ee->run(CODE, 0, 0, 100).has_value());
    EXPECT_EQ(ee->gpr(V0).lo, 0u);
    EXPECT_EQ(ee->gpr(V1).lo, 0xFFFFFFFFEEEEEEEEu);
    // The segment ends at 0x200200 and the read would end at 0x200201. Its full memory size is
    // mapped, and not a byte more.
    EXPECT_EQ(ee->read(DATA + 0x1FC, 5).error().message(), "EE access 0x2001fc+5 outside the image");

    // The fill hook is on with the first `memset`: a call there fills and returns.
    ASSERT_TRUE(ee->run(MEMSET, DATA + 0x100, 0x7F, 0).has_value());  // r6 still 0: fills nothing
    ee->set_gpr(A2, Gpr{4, 0});
    // Runs with a limit of 0, which works because the fill costs no step and then returns to the
    // sentinel.
    ASSERT_TRUE(ee->run(MEMSET, DATA + 0x100, 0x7F, 0).has_value());
    EXPECT_EQ(word_at(*ee, DATA + 0x100), 0x7F7F7F7Fu);

    // Without a `memset` symbol the address is ordinary code (here: outside the image).
    test::ElfBuilder plain;
    plain.add_load(CODE, code.bytes());
    auto no_hook = test::read_exe(plain.build().bytes, Ee::create);
    ASSERT_TRUE(no_hook.has_value());
    // An image without a `_gp` symbol is accepted and leaves GP at 0.
    EXPECT_EQ(no_hook->gpr(GP).lo, 0u);
    EXPECT_EQ(no_hook->run(MEMSET, 0, 0, 10).error().message(), "EE access 0x180000+4 outside the image");
}

TEST(Ee, RefusesAnImageLargerThanSixtyFourMebibytes) {
    test::ElfBuilder fits;
    // The limit of 0x04000000 bytes counts the stack too, so this segment fills the image exactly
    // and must still be accepted.
    fits.add_load(CODE, std::vector<std::uint8_t>(16), 0x04000000 - Ee::STACK_SIZE);
    EXPECT_TRUE(test::read_exe(fits.build().bytes, Ee::create).has_value());

    test::ElfBuilder b;
    b.add_load(CODE, std::vector<std::uint8_t>(16), 0x04000000 - Ee::STACK_SIZE)
        .add_load(DATA, std::vector<std::uint8_t>(16), 0x11);
    auto ee = test::read_exe(b.build().bytes, Ee::create);
    ASSERT_FALSE(ee.has_value());
    EXPECT_EQ(ee.error().message(), "EE image of 0x4000011 bytes is too large");

    // Four segments of 4 GiB each: refused before anything is allocated.
    test::ElfBuilder huge;
    // Four times 0xFFFFFFFF plus the stack's 0x10000 is 0x40000FFFC. A 32-bit total would wrap to
    // 0xFFFC and pass as small, so the sizes have to be added in 64 bits.
    for (std::uint32_t k = 0; k < 4; ++k) huge.add_load(k << 28, std::vector<std::uint8_t>(4), 0xFFFFFFFF);
    EXPECT_EQ(test::read_exe(huge.build().bytes, Ee::create).error().message(),
              "EE image of 0x40000fffc bytes is too large");
}

}  // namespace
}  // namespace gw
