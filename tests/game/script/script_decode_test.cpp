/*
 * Checks the script decoder on hand-assembled byte streams and then against a second decoder,
 * NisStream::decode. The first tests pin down lengths, truncation and operand values for single
 * instructions built with ScriptAsm. For the comparison, expect_same_as_reader walks a stream
 * instruction by instruction; from_event turns the reader's event into an Instruction, and
 * as_reader_sees reduces the decoded one to the flags the reader keeps, so the two can be compared
 * directly. That walk runs over one stream of well-formed instructions and then over random bytes
 * from a fixed seed.
 */
#include "game/script/script_decode.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/script/script_asm.hpp"

namespace gw::script {
namespace {

using test::ScriptAsm;

// Decodes the instruction at the start of the bytes; an empty result means that a fixed operand
// lies outside them.
std::optional<Instruction> decode(const std::vector<std::uint8_t>& code) { return decode_instruction(code, 0); }

// The spare byte is part of the length but need not be present. For op 4 the whole instruction is
// 4 bytes and 3 are needed: three bytes decode with length 4, two bytes give no instruction. The
// rows for 7 and 18 lose their list when cut to the needed bytes, yet the length still counts it,
// 11 + 4 = 15 for the actor.
TEST(ScriptDecode, EndsTheStreamWhenTheLastFixedOperandIsOutside) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> whole;  // the instruction with its spare byte
        std::size_t need;                 // bytes up to and including the last fixed operand
    };
    const Row rows[] = {
        {"4", ScriptAsm{}.end(16).bytes(), 3},
        {"5", ScriptAsm{}.wait(16).bytes(), 3},
        {"6", ScriptAsm{}.mark_end().bytes(), 3},
        {"7", ScriptAsm{}.actor(1, 2, {3}).bytes(), 10},
        {"10", ScriptAsm{}.anim(1, 2, 3).bytes(), 13},
        {"13", ScriptAsm{}.camera(1, 2).bytes(), 6},
        {"18", ScriptAsm{}.command(5, {1}).bytes(), 3},
        {"19", ScriptAsm{}.fade(3.0f).bytes(), 5},
        {"20", ScriptAsm{}.rect(1, 2, 3, 4, 5, 6).bytes(), 15},
        {"22", ScriptAsm{}.sound(1).bytes(), 8},
        {"24", ScriptAsm{}.point(1).bytes(), 4},
        {"27", ScriptAsm{}.nested(1).bytes(), 7},
        {"30", ScriptAsm{}.line(1, 2).bytes(), 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> fits(row.whole.begin(), row.whole.begin() + static_cast<long>(row.need));
        // One byte less cuts into the last fixed operand, which shows that the needed size is
        // exact and not merely sufficient.
        const std::vector<std::uint8_t> short_by_one(fits.begin(), fits.end() - 1);
        const auto in = decode(fits);
        ASSERT_TRUE(in.has_value());
        EXPECT_EQ(in->length, row.whole.size());  // the spare byte counts though it is missing
        EXPECT_FALSE(decode(short_by_one).has_value());
    }
}

TEST(ScriptDecode, KeepsWholeListElementsAndAdvancesByTheFullLength) {
    // Seven parts announced, two and a half present.
    auto actor = ScriptAsm{}.actor(9, 0xF0, {11, 12}, {}, false, 7).raw({0xAA, 0xBB}).bytes();
    auto in = decode(actor);
    ASSERT_TRUE(in);
    // The two stray bytes do not make a whole element and are dropped. The length still covers the
    // seven parts announced, 11 + 28 = 39, so a walk that adds it lands past the end of the code
    // and stops.
    EXPECT_EQ(in->list, (std::vector<std::uint32_t>{11, 12}));
    EXPECT_EQ(in->length, 11u + 4 * 7);
    // Four elements are announced and three are given, so the length is 4 + 16 = 20 with a list of
    // three.
    auto cmd = ScriptAsm{}.command(0x30, {5, 6, 7}, 4).bytes();
    in = decode(cmd);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->list, (std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_EQ(in->command, 0x30);
    EXPECT_EQ(in->length, 4u + 4 * 4);
}

TEST(ScriptDecode, OneByteOpcodesDoNothing) {
    for (int op = 0; op < 256; ++op) {
        // Of the 27 opcodes from 4 to 30, seven are left out and 20 remain. Seven of those have no
        // operands and decode from a single byte with length 2, the spare byte included. The other
        // 13, the ones in the truncation table above, need operands and must fail here.
        const bool executed =
            (op >= 4 && op <= 30) && op != 8 && op != 11 && op != 14 && op != 16 && op != 17 && op != 25 && op != 28;
        const auto in = decode({static_cast<std::uint8_t>(op)});
        SCOPED_TRACE(op);
        const bool no_operands = op == 9 || op == 12 || op == 15 || op == 21 || op == 23 || op == 26 || op == 29;
        if (!executed) {
            ASSERT_TRUE(in);
            EXPECT_EQ(in->length, 1u);
        } else if (no_operands) {
            ASSERT_TRUE(in);
            EXPECT_EQ(in->length, 2u);
        } else {
            EXPECT_FALSE(in);
        }
    }
}

TEST(ScriptDecode, ReadsTheOperandsOfEachInstruction) {
    // The id has four different bytes, so a wrong byte order would show.
    auto in = decode(ScriptAsm{}.actor(0x01020304, 0xF5, {7}, 3, true).bytes());
    EXPECT_EQ(in->id, 0x01020304u);
    EXPECT_EQ(in->parent(), 3);
    EXPECT_EQ(in->spline, 1);
    EXPECT_EQ(in->actor_type, 0xF5);
    // Without a parent, parent() gives 0xFF, which keeps it apart from stream 0.
    EXPECT_EQ(decode(ScriptAsm{}.actor(1, 2, {}).bytes())->parent(), 0xFF);
    in = decode(ScriptAsm{}.rect(1, 2, 3, 4, 5, 6).bytes());
    EXPECT_EQ(in->rect, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(in->rect_flags, 5);
    EXPECT_EQ(in->value, 6u);
    in = decode(ScriptAsm{}.sound(0x123, 2, 4).bytes());
    // The byte is kept as it stands, 2 and not merely a yes or no; as_reader_sees has to reduce it
    // before a comparison with the reader.
    EXPECT_EQ(in->detached, 2);
    EXPECT_EQ(in->has_target, 1);
    EXPECT_EQ(in->target_stream, 4);
    in = decode(ScriptAsm{}.fade(-2.5f).bytes());
    // Comparing bits requires the exact stored pattern, sign included.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(in->fade_frames), std::bit_cast<std::uint32_t>(-2.5f));
    in = decode(ScriptAsm{}.camera(5, 0, true).bytes());
    EXPECT_EQ(in->first_key, 5);
    EXPECT_EQ(in->key_end, 0);
}

// The level reader's decoder, converted to this decoder's record.
Instruction from_event(const NisEvent& e) {
    // Fields that a branch below does not set keep the defaults of Instruction, so the later
    // comparison also notices a decoder that fills in a field its opcode does not use.
    Instruction in;
    auto flag = [](bool b) { return static_cast<std::uint8_t>(b ? 1 : 0); };
    std::visit(
        [&in, &flag](const auto& op) {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, nis::Op4> || std::is_same_v<T, nis::Op5> || std::is_same_v<T, nis::Op6>) {
                in.op = std::is_same_v<T, nis::Op4> ? 4 : std::is_same_v<T, nis::Op5> ? 5 : 6;
                in.frame = op.value;
                in.length = 4;
            } else if constexpr (std::is_same_v<T, nis::Op7>) {
                in.op = 7;
                // The length is rebuilt from the number of ids: three ids give 11 + 12 = 23. This
                // holds for complete lists, which is why the walk stops before comparing a
                // truncated one.
                in.length = 11 + 4 * op.ids.size();
                in.id = op.id;
                in.has_parent = flag(op.option.has_value());
                // A missing parent becomes flag 0 with stream 0; as_reader_sees clears the stream
                // byte in the same case so that the two sides match.
                in.parent_stream = op.option.value_or(0);
                in.spline = flag(op.flag);
                in.actor_type = op.byte;
                in.list = op.ids;
            } else if constexpr (std::is_same_v<T, nis::Op10>) {
                in.op = 10;
                in.length = 14;
                in.id = op.a;
                in.value = op.b;
                in.start_frame = op.c;
            } else if constexpr (std::is_same_v<T, nis::Op13>) {
                in.op = 13;
                in.length = 7;
                in.spline = flag(op.flag);
                in.first_key = op.a;
                in.key_end = op.b;
            } else if constexpr (std::is_same_v<T, nis::Op18>) {
                in.op = 18;
                in.length = 4 + 4 * op.ids.size();
                in.command = op.byte;
                in.list = op.ids;
            } else if constexpr (std::is_same_v<T, nis::Op19>) {
                in.op = 19;
                in.length = 6;
                in.fade_frames = std::bit_cast<float>(op.value);
            } else if constexpr (std::is_same_v<T, nis::Op20>) {
                in.op = 20;
                in.length = 16;
                in.value = op.f;
                in.rect = {op.a, op.b, op.c, op.d};
                in.rect_flags = op.e;
            } else if constexpr (std::is_same_v<T, nis::Op22>) {
                // The reader keeps only whether the detached byte is 1.
                in.op = 22;
                in.length = 9;
                in.id = op.value;
                in.detached = flag(op.first);
                in.has_target = flag(op.second);
                in.target_stream = op.byte;
            } else if constexpr (std::is_same_v<T, nis::Op24>) {
                in.op = 24;
                in.length = 5;
                in.has_parent = flag(op.flag);
                in.parent_stream = op.a;
                in.point_value = op.b;
            } else if constexpr (std::is_same_v<T, nis::Op27>) {
                in.op = 27;
                in.length = 8;
                in.id = op.value;
                // Both bytes are taken over unchanged, so as_reader_sees needs no rule for op 27.
                in.has_parent = op.pair[0];
                in.parent_stream = op.pair[1];
            } else if constexpr (std::is_same_v<T, nis::Op30>) {
                in.op = 30;
                in.length = 8;
                in.id = op.value;
                in.frame = op.extra;
            } else if constexpr (std::is_same_v<T, nis::Bare> || std::is_same_v<T, nis::Other>) {
                in.op = op.op;
                in.length = std::is_same_v<T, nis::Bare> ? 2 : 1;
            } else {
                in.length = 2;
                // Whatever type has no branch above and is not Op9, Op12 or Op15 ends up as 23, so
                // a type added to the variant needs a branch of its own.
                in.op = std::is_same_v<T, nis::Op9>    ? 9
                        : std::is_same_v<T, nis::Op12> ? 12
                        : std::is_same_v<T, nis::Op15> ? 15
                                                       : 23;
            }
        },
        e.v);
    return in;
}

// This decoder's record as the reader would give it (flags as the reader keeps them).
Instruction as_reader_sees(Instruction in) {
    // Works on a copy, so the caller's record keeps its raw bytes. Most flags become 1 for any
    // nonzero value, but the detached byte of op 22 becomes 1 only for exactly 1, so a 2 turns
    // into 0. Op 24 keeps its stream byte even when its flag is 0, unlike op 7.
    if (in.op == 7) {
        if (in.has_parent == 0) in.parent_stream = 0;
        in.has_parent = in.has_parent != 0 ? 1 : 0;
        in.spline = in.spline != 0 ? 1 : 0;
    }
    if (in.op == 13) in.spline = in.spline != 0 ? 1 : 0;
    if (in.op == 22) {
        in.detached = in.detached == 1 ? 1 : 0;
        in.has_target = in.has_target != 0 ? 1 : 0;
    }
    if (in.op == 24) in.has_parent = in.has_parent != 0 ? 1 : 0;
    return in;
}

// Walks `code` with this decoder and compares every instruction with the
// reader's event at the same place; stops where the two rules part (a
// truncated instruction or list).
void expect_same_as_reader(const std::vector<std::uint8_t>& code) {
    const std::vector<NisEvent> events = NisStream::decode(code);
    std::uint64_t pos = 0;
    // k counts instructions and pos counts bytes. The step by the full length may carry pos past
    // the end, which also ends the loop.
    for (std::size_t k = 0; pos < code.size(); ++k) {
        const auto in = decode_instruction(code, pos);
        if (!in) {
            // The reader stops here too, except op 19, whose value reads as 0.
            if (code[pos] == 19) {
                // The reader has one event more than the instructions compared so far, the op 19
                // with value 0. The assertion on the count protects the access to events[k].
                ASSERT_EQ(k + 1, events.size());
                EXPECT_EQ(events[k], (NisEvent{nis::Op19{0}}));
            } else {
                EXPECT_EQ(k, events.size());
            }
            return;
        }
        // Tells a truncated list by its size: two of seven parts give 8 + 11 = 19, below the
        // length of 39, while a complete list makes both sides equal. The opcode test is needed
        // because other instructions have no list to account for their length.
        if (in->list.size() * 4 + (in->op == 7 ? 11 : 4) < in->length && (in->op == 7 || in->op == 18)) {
            EXPECT_EQ(k, events.size()) << "a truncated list ends the reader's walk";
            return;
        }
        // A failed assertion leaves this function but not the test that called it, so the caller
        // has to look for failures itself.
        ASSERT_LT(k, events.size()) << "at " << pos;
        EXPECT_EQ(as_reader_sees(*in), from_event(events[k])) << "instruction " << k << " at " << pos;
        pos += in->length;
    }
}

TEST(ScriptDecode, AgreesWithTheReadersDecoderOnEveryInstructionThatFits) {
    const std::vector<std::uint8_t> all = ScriptAsm{}
                                              .end(16)
                                              .wait(32)
                                              .mark_end(7)
                                              .actor(1, 0xF0, {1, 2, 3}, 2, true)
                                              .release_actor()
                                              .anim(1, 2, 3)
                                              .release_anim()
                                              .camera(1, 4, true)
                                              .camera_end()
                                              .command(9, {4, 5})
                                              .fade(2.0f)
                                              .rect(1, 2, 3, 4, 5, 6)
                                              .release_rect()
                                              .sound(0x10, 1, 3)
                                              .sound(0x11, 2)
                                              .stop_sounds()
                                              .point(7, 2)
                                              .release_point()
                                              .nested(5, 1)
                                              .release_nested()
                                              .line(9, 60)
                                              .op(8)
                                              .op(200)
                                              .op(0)
                                              .bytes();
    expect_same_as_reader(all);
    // With a fixed seed std::mt19937 gives the same numbers on each run, so a failing round can be
    // repeated by its number.
    std::mt19937 rng(34);
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 0 to 39. An empty stream passes without a comparison, and short ones
        // often cut an instruction or a list at the end.
        std::vector<std::uint8_t> code(rng() % 40);
        // About three bytes in four fall between 4 and 30, the range that holds the executed
        // opcodes, and the rest take any value. Evenly random bytes would mostly be one-byte
        // instructions and seldom reach the operand rules.
        for (auto& b : code) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 4 + rng() % 27);
        SCOPED_TRACE(round);
        expect_same_as_reader(code);
        // Stops at the first failing round instead of reporting the same disagreement thousands of
        // times.
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace gw::script
