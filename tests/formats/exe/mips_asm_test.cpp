// The test assembler's encodings against the r5900 assembler of the real toolchain.
#include "support/exe/mips_asm.hpp"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace gw {
namespace {

using namespace test::mips;

// The table pairs assembler text with the word the matching encoder returns. All texts go through
// the real assembler as one program, objdump lists the resulting words, and row i is checked
// against word i. The check rests on position, so a row must assemble to exactly one instruction:
// one that grew to two would shift the rows after it by a word.
TEST(MipsAsm, EncodesLikeTheR5900Assembler) {
    // Both tools are external programs, so a machine without them skips the test instead of
    // failing it.
    if (!test::have_program("mipsel-linux-gnu-as") || !test::have_program("mipsel-linux-gnu-objdump"))
        GTEST_SKIP() << "mipsel-linux-gnu-as or mipsel-linux-gnu-objdump not installed (binutils-mipsel-linux-gnu)";
    // The operands are chosen to show a swapped field: general registers $8, $9 and $10 are T0, T1
    // and T2, and the three-operand float and vector rows use 1, 2 and 3. Several immediates sit
    // at the edge of 16 bits, such as -32768 for the signed addiu and 0xffff for the zero-extended
    // andi. Branch encoders count words from the following instruction, so .+4+4*2, 12 bytes past
    // the branch itself, is beq with offset 2.
    struct Row { const char* text; std::uint32_t word; };
    // Branch and jump targets are written as the offsets and addresses the encoders take;
    // the program starts at address 0.
    const Row rows[] = {
        {"sll $8, $9, 3", sll(T0, T1, 3)},        {"srl $8, $9, 31", srl(T0, T1, 31)},
        {"sra $8, $9, 1", sra(T0, T1, 1)},        {"sllv $8, $9, $10", sllv(T0, T1, T2)},
        {"srlv $8, $9, $10", srlv(T0, T1, T2)},   {"srav $8, $9, $10", srav(T0, T1, T2)},
        {"jr $31", jr(RA)},                       {"jalr $8, $9", jalr(T0, T1)},
        {"movz $8, $9, $10", movz(T0, T1, T2)},   {"movn $8, $9, $10", movn(T0, T1, T2)},
        {"syscall", syscall()},                   {"mfhi $8", mfhi(T0)},
        {"mflo $8", mflo(T0)},                    {"mult $8, $9, $10", mult(T0, T1, T2)},
        {"mult $9, $10", mult(ZERO, T1, T2)},     {"div $0, $9, $10", div(T1, T2)},
        {"divu $0, $9, $10", divu(T1, T2)},       {"addu $8, $9, $10", addu(T0, T1, T2)},
        {"subu $8, $9, $10", subu(T0, T1, T2)},   {"and $8, $9, $10", and_(T0, T1, T2)},
        {"or $8, $9, $10", or_(T0, T1, T2)},      {"xor $8, $9, $10", xor_(T0, T1, T2)},
        {"nor $8, $9, $10", nor(T0, T1, T2)},     {"slt $8, $9, $10", slt(T0, T1, T2)},
        {"sltu $8, $9, $10", sltu(T0, T1, T2)},   {"daddu $8, $9, $10", daddu(T0, T1, T2)},
        {"dsubu $8, $9, $10", dsubu(T0, T1, T2)}, {"dsll $8, $9, 7", dsll(T0, T1, 7)},
        {"dsrl $8, $9, 7", dsrl(T0, T1, 7)},      {"dsll32 $8, $9, 7", dsll32(T0, T1, 7)},
        {"dsrl32 $8, $9, 7", dsrl32(T0, T1, 7)},  {"dsra32 $8, $9, 7", dsra32(T0, T1, 7)},
        {"bltz $8, .+4+4*-3", bltz(T0, -3)},      {"bgez $8, .+4+4*5", bgez(T0, 5)},
        {"j 0x400", j(0x400)},                    {"jal 0x1230", jal(0x1230)},
        {"beq $8, $9, .+4+4*2", beq(T0, T1, 2)},  {"bne $8, $9, .+4+4*-1", bne(T0, T1, -1)},
        {"blez $8, .+4+4*3", blez(T0, 3)},        {"bgtz $8, .+4+4*3", bgtz(T0, 3)},
        {"beql $8, $9, .+4+4*3", beql(T0, T1, 3)}, {"bnel $8, $9, .+4+4*3", bnel(T0, T1, 3)},
        {"addiu $8, $9, -32768", addiu(T0, T1, -32768)}, {"slti $8, $9, -5", slti(T0, T1, -5)},
        {"sltiu $8, $9, 5", sltiu(T0, T1, 5)},    {"andi $8, $9, 0xffff", andi(T0, T1, 0xFFFF)},
        {"ori $8, $9, 0x8001", ori(T0, T1, 0x8001)}, {"xori $8, $9, 0x1234", xori(T0, T1, 0x1234)},
        {"lui $8, 0x8000", lui(T0, 0x8000)},      {"daddiu $8, $9, -1", daddiu(T0, T1, -1)},
        {"ldl $8, 7($9)", ldl(T0, 7, T1)},        {"ldr $8, 0($9)", ldr(T0, 0, T1)},
        {"lq $8, -16($9)", lq(T0, -16, T1)},      {"sq $8, 32($9)", sq(T0, 32, T1)},
        {"lb $8, -1($9)", lb(T0, -1, T1)},        {"lh $8, 2($9)", lh(T0, 2, T1)},
        {"lw $8, 4($29)", lw(T0, 4, SP)},         {"lbu $8, 1($9)", lbu(T0, 1, T1)},
        {"lhu $8, 2($9)", lhu(T0, 2, T1)},        {"sb $8, 1($9)", sb(T0, 1, T1)},
        {"sh $8, 2($9)", sh(T0, 2, T1)},          {"sw $31, 28($29)", sw(RA, 28, SP)},
        {"sdl $8, 7($9)", sdl(T0, 7, T1)},        {"sdr $8, 0($9)", sdr(T0, 0, T1)},
        {"lwc1 $f3, 8($9)", lwc1(3, 8, T1)},      {"lqc2 $vf5, 16($9)", lqc2(5, 16, T1)},
        {"ld $8, 8($9)", ld(T0, 8, T1)},          {"swc1 $f3, 8($9)", swc1(3, 8, T1)},
        {"sqc2 $vf5, 16($9)", sqc2(5, 16, T1)},   {"sd $8, 8($9)", sd(T0, 8, T1)},
        {"mfc1 $8, $f3", mfc1(T0, 3)},            {"mtc1 $8, $f3", mtc1(T0, 3)},
        {"bc1f .+4+4*2", bc1f(2)},                {"bc1t .+4+4*2", bc1t(2)},
        {"bc1fl .+4+4*2", bc1fl(2)},              {"bc1tl .+4+4*2", bc1tl(2)},
        {"add.s $f1, $f2, $f3", add_s(1, 2, 3)},  {"sub.s $f1, $f2, $f3", sub_s(1, 2, 3)},
        {"mul.s $f1, $f2, $f3", mul_s(1, 2, 3)},  {"div.s $f1, $f2, $f3", div_s(1, 2, 3)},
        {"abs.s $f1, $f2", abs_s(1, 2)},          {"mov.s $f1, $f2", mov_s(1, 2)},
        {"neg.s $f1, $f2", neg_s(1, 2)},          {"adda.s $f2, $f3", adda_s(2, 3)},
        {"suba.s $f2, $f3", suba_s(2, 3)},        {"mula.s $f2, $f3", mula_s(2, 3)},
        {"madd.s $f1, $f2, $f3", madd_s(1, 2, 3)}, {"msub.s $f1, $f2, $f3", msub_s(1, 2, 3)},
        {"madda.s $f2, $f3", madda_s(2, 3)},      {"msuba.s $f2, $f3", msuba_s(2, 3)},
        {"trunc.w.s $f1, $f2", cvt_w_s(1, 2)},    {"max.s $f1, $f2, $f3", max_s(1, 2, 3)},
        {"min.s $f1, $f2, $f3", min_s(1, 2, 3)},  {"c.f.s $f2, $f3", c_f_s(2, 3)},
        {"c.eq.s $f2, $f3", c_eq_s(2, 3)},        {"c.lt.s $f2, $f3", c_lt_s(2, 3)},
        {"c.le.s $f2, $f3", c_le_s(2, 3)},        {"cvt.s.w $f1, $f2", cvt_s_w(1, 2)},
        {"vaddy.xz $vf1, $vf2, $vf3y", vaddbc(BY, X | Z, 1, 2, 3)},
        {"vmaddw.xyzw $vf1, $vf2, $vf3w", vmaddbc(BW, XYZW, 1, 2, 3)},
        {"vmulx.w $vf1, $vf2, $vf3x", vmulbc(BX, W, 1, 2, 3)},
        {"vadd.xyzw $vf1, $vf2, $vf3", vadd(XYZW, 1, 2, 3)},
        {"vmadd.y $vf1, $vf2, $vf3", vmadd(Y, 1, 2, 3)},
        {"vmul.xyz $vf1, $vf2, $vf3", vmul(X | Y | Z, 1, 2, 3)},
        {"vsub.xw $vf1, $vf2, $vf3", vsub(X | W, 1, 2, 3)},
        {"vmaddaz.xyzw $ACC, $vf2, $vf3z", vmaddabc(BZ, XYZW, 2, 3)},
        {"vmulay.x $ACC, $vf2, $vf3y", vmulabc(BY, X, 2, 3)},
        {"vmadda.xyzw $ACC, $vf2, $vf3", vmadda(XYZW, 2, 3)},
        {"vmula.yz $ACC, $vf2, $vf3", vmula(Y | Z, 2, 3)},
        // sqrt.s is left out: the console reads its operand from the ft field, where the
        // assembler's generic form puts it in fs.
    };
    // noreorder stops the assembler from filling the delay slots after branches and jumps with a
    // nop of its own, which would put extra words between the rows. noat denies it $1 as a scratch
    // register for macros.
    std::string source = ".set noreorder\n.set noat\n.set gp=64\n";  // 64-bit registers: no ld/sd macros
    for (const Row& row : rows) source += std::string(row.text) + "\n";
    test::TempDir dir;
    const auto src = dir.write_text("t.s", source);
    const auto obj = dir.path() / "t.o";
    int status = 0;
    // 2>&1 folds the assembler's messages into the returned text, so the assertion below can print
    // why a row was rejected.
    const std::string errors = test::run_command(
        fmt::format("mipsel-linux-gnu-as -march=r5900 -o '{}' '{}' 2>&1", obj.string(), src.string()), &status);
    ASSERT_EQ(status, 0) << errors;
    const std::string dump = test::run_command(fmt::format("mipsel-linux-gnu-objdump -d '{}'", obj.string()), &status);
    ASSERT_EQ(status, 0);

    // Lines of the form "   1c:	012a0018 	mult	t1,t2".
    std::vector<std::uint32_t> words;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(":\t");
        // An instruction line has just spaces and hex digits before its colon. In the sample above
        // the first other character is the colon itself, so the line is kept; headings and section
        // labels contain other characters or lack the tab, and are passed over.
        if (colon == std::string::npos || line.find_first_not_of(" 0123456789abcdef") != colon) continue;
        // colon + 2 steps over the colon and the tab, and the next eight characters are the word:
        // 012a0018 becomes 0x012a0018. objdump prints the instruction as a value, so no byte swap
        // is needed for this little-endian target.
        words.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(colon + 2, 8), nullptr, 16)));
    }
    // Extra words at the end are accepted, as the assembler may pad the section. Too few must stop
    // the test here, because the loop indexes words with the row number.
    ASSERT_GE(words.size(), std::size(rows));
    // Both sides are formatted as eight hex digits so that a mismatch prints two readable
    // instruction words next to the assembler text of the row.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(fmt::format("{:08x}", rows[i].word), fmt::format("{:08x}", words[i])) << rows[i].text;
}

}  // namespace
}  // namespace gw
