/*
 * Checks how script_ops flattens the code of a stream into a list of ScriptOp records, using an
 * assembler helper to write the instructions.
 */
#include "formats/level/script_ops.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/script/script_asm.hpp"

namespace gw {
namespace {

NisStream stream_of(const test::ScriptAsm& code) {
    NisStream s;
    s.code = code.bytes();
    return s;
}

// The builders read the model, pick-up, character, weapon and nested-script
// operations and stop at the end mark; each is pinned to its instruction here.
TEST(ScriptOps, TheCodesTheBuildersRead) {
    test::ScriptAsm code;
    code.actor(0x02000123, 0xF0, {7, 44, 3})
        .anim(0x05000001, 9, 30)
        .command(11, {0x0114, 2})
        .nested(0x06000044)
        .wait(12)
        .release_actor()
        .op(0xFF)
        .actor(0x02000999, 0);
    // The list does not stop at END: the actor placed after 0xFF is still returned, so a caller
    // has to stop there itself. The wait and the actor release come out as 0x40 plus 5 and 0x40
    // plus 9.
    const std::vector<ScriptOp> ops = script_ops(stream_of(code));
    const std::vector<ScriptOp> expected = {
        {SCRIPT_OP_MODEL, 0xF0, 0x02000123, 0x02000123, {7, 44, 3}},
        {SCRIPT_OP_CHARACTER, 0, 9, 0x05000001, {}},
        {SCRIPT_OP_COMMAND, SCRIPT_COMMAND_WEAPON, 0, 0, {0x0114, 2}},
        {SCRIPT_OP_SCRIPT, 0, 0x06000044, 0, {}},
        {0x40 + 5, 0, 12, 0, {}},
        {0x40 + 9, 0, 0, 0, {}},
        {SCRIPT_OP_END, 0, 0, 0, {}},
        {SCRIPT_OP_MODEL, 0, 0x02000999, 0x02000999, {}},
    };
    EXPECT_EQ(ops, expected);
}

TEST(ScriptOps, AnInstructionThatDoesNotFitEndsTheList) {
    test::ScriptAsm code;
    // Instruction 27 needs a four-byte value and two more bytes after its code. Only two bytes
    // follow, so it adds nothing and the nested script before it stays.
    code.nested(0x06000045).raw({27, 1, 2});
    EXPECT_EQ(script_ops(stream_of(code)), (std::vector<ScriptOp>{{SCRIPT_OP_SCRIPT, 0, 0x06000045, 0, {}}}));
}

}  // namespace
}  // namespace gw
