/*
 * Translates decoded cut-scene instructions into the flat ScriptOp form and caches the result per
 * script. DecodedScripts::streams looks a script up and passes its streams to script_ops, which
 * decodes one stream and converts its events one by one through op_of. The order of streams and of
 * instructions is kept, so positions match those in the source.
 */
#include "formats/level/script_ops.hpp"

#include <type_traits>
#include <utility>

namespace gw {

namespace {

// Instructions without a named operation get this base plus their opcode: Op4 becomes 0x44 and
// Op30 becomes 0x5E.
constexpr std::uint8_t OTHER_CODE_BASE = 0x40;
constexpr std::uint8_t END_OPCODE = 0xFF;

std::uint8_t other_code(std::uint8_t opcode) { return static_cast<std::uint8_t>(OTHER_CODE_BASE + opcode); }

// Picks the operation by the type held in the variant, at compile time for each alternative. It
// takes the event as an rvalue so that the id lists of Op7 and Op18 are moved, not copied.
ScriptOp op_of(NisEvent&& event) {
    return std::visit(
        [](auto&& e) -> ScriptOp {
            using T = std::decay_t<decltype(e)>;
            // A model has one id but the operation has two words, so both carry it. Op10 below
            // fills word1 from b and word2 from a, the reverse of their order in the struct.
            if constexpr (std::is_same_v<T, nis::Op7>)
                return {SCRIPT_OP_MODEL, e.byte, e.id, e.id, std::move(e.ids)};
            else if constexpr (std::is_same_v<T, nis::Op10>)
                return {SCRIPT_OP_CHARACTER, 0, e.b, e.a, {}};
            else if constexpr (std::is_same_v<T, nis::Op18>)
                return {SCRIPT_OP_COMMAND, e.byte, 0, 0, std::move(e.ids)};
            else if constexpr (std::is_same_v<T, nis::Op27>)
                return {SCRIPT_OP_SCRIPT, e.pair[0], e.value, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Other>)
                return {e.op == END_OPCODE ? SCRIPT_OP_END : other_code(e.op), 0, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Bare>)
                return {other_code(e.op), 0, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op4>) return {other_code(4), 0, e.value, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op5>) return {other_code(5), 0, e.value, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op6>) return {other_code(6), 0, e.value, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op9>) return {other_code(9), 0, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op12>) return {other_code(12), 0, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op13>) return {other_code(13), 0, e.a, e.b, {}};
            else if constexpr (std::is_same_v<T, nis::Op15>) return {other_code(15), 0, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op19>) return {other_code(19), 0, e.value, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op20>) return {other_code(20), 0, e.f, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op22>) return {other_code(22), e.byte, e.value, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op23>) return {other_code(23), 0, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op24>) return {other_code(24), e.a, 0, 0, {}};
            else if constexpr (std::is_same_v<T, nis::Op30>) return {other_code(30), 0, e.value, e.extra, {}};
            else static_assert(!sizeof(T), "every instruction has a code");
        },
        std::move(event.v));
}

}  // namespace

// Gives one operation per decoded event. An end operation is passed on like the rest, so a reader
// that wants only the useful part must stop at it itself.
std::vector<ScriptOp> script_ops(const NisStream& stream) {
    std::vector<NisEvent> events = stream.decode();
    std::vector<ScriptOp> ops;
    ops.reserve(events.size());
    for (NisEvent& event : events) ops.push_back(op_of(std::move(event)));
    return ops;
}

// Null means the level has no such script, while an empty vector means a script without streams. A
// miss is not stored, so it is looked up again next time.
const std::vector<std::vector<ScriptOp>>* DecodedScripts::streams(std::uint32_t id) {
    if (const auto done = decoded_.find(id); done != decoded_.end()) return &done->second;
    const auto script = scripts_.find(id);
    if (script == scripts_.end()) return nullptr;
    std::vector<std::vector<ScriptOp>> streams;
    streams.reserve(script->second.streams.size());
    for (const NisStream& stream : script->second.streams) streams.push_back(script_ops(stream));
    // Later insertions do not move the elements of a std::map, so pointers handed out earlier stay
    // good as long as this object lives.
    return &decoded_.emplace(id, std::move(streams)).first->second;
}

}  // namespace gw
