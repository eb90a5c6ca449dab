// The operations the level's builders read of a script stream: the stream's
// decoded instructions under the script table's operation codes, each with a
// first operand byte, two operand words and a list. Only the codes named
// here carry meaning for the builders; every other instruction keeps a code
// of its own (0x40 + its opcode) that no builder looks at.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "formats/level/nis.hpp"

namespace gw {

struct ScriptOp {
    std::uint8_t code = 0;
    std::uint8_t byte = 0;
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    std::vector<std::uint32_t> list;
    bool operator==(const ScriptOp&) const = default;
};

// An actor binding: `byte` the actor's placement kind (0xF0 places a
// pick-up), both words the actor's model id, `list` its part ids (a pick-up's
// kind, item and values).
inline constexpr std::uint8_t SCRIPT_OP_MODEL = 3;
// An animated object: `word2` the object's id (a character's skin), `word1`
// its value.
inline constexpr std::uint8_t SCRIPT_OP_CHARACTER = 5;
// A command: `byte` the command (11 hands out a weapon, whose number is the
// low byte of the list's first entry), `list` its parameters.
inline constexpr std::uint8_t SCRIPT_OP_COMMAND = 7;
inline constexpr std::uint8_t SCRIPT_COMMAND_WEAPON = 11;
// A nested script: `word1` its id.
inline constexpr std::uint8_t SCRIPT_OP_SCRIPT = 14;
// The end of the stream's useful part.
inline constexpr std::uint8_t SCRIPT_OP_END = 255;

std::vector<ScriptOp> script_ops(const NisStream& stream);

// The operations of every stream of the level's scripts, each stream decoded
// once, on first use. The scripts must outlive the cache.
class DecodedScripts {
public:
    explicit DecodedScripts(const std::map<std::uint32_t, NisScript>& scripts) : scripts_(scripts) {}

    // The streams of script `id` in order, none when the level lacks it.
    const std::vector<std::vector<ScriptOp>>* streams(std::uint32_t id);

private:
    const std::map<std::uint32_t, NisScript>& scripts_;
    std::map<std::uint32_t, std::vector<std::vector<ScriptOp>>> decoded_;
};

}  // namespace gw
