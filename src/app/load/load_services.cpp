/*
 * Turns level-exit codes into level ids and formats loader data as short texts. The exit rule
 * reads a class from the code, and the two tables hold full codes with the class still in place,
 * so they are searched before it is removed. The other functions are independent, read only their
 * arguments and keep the input order in the lists they return.
 */
#include "app/load/load_services.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace gw::app {
namespace {

// Clears bits 16 to 23, which is the class and the four bits below it.
constexpr std::uint32_t CLASS_MASK = 0xFF00FFFFu;
constexpr std::uint32_t BACKDROP_LEVEL = 0x07000048u;

// Exit code → the next level before the class is dropped.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 15> NEXT_LEVEL{{
    {0x07200001u, 0x07100002u}, {0x07200002u, 0x07100003u}, {0x07200003u, 0x07100004u},
    {0x07200005u, 0x07100006u}, {0x07200006u, 0x07100007u}, {0x07200007u, 0x07100008u},
    {0x07200009u, 0x0710000Au}, {0x0720000Au, 0x0710000Bu}, {0x0720000Cu, 0x0710000Du},
    {0x0720000Eu, 0x0710000Fu}, {0x07200011u, 0x07100012u}, {0x07200012u, 0x0710004Au},
    {0x07200014u, 0x07100015u}, {0x07200015u, 0x07100016u}, {0x0720004Au, 0x07100013u},
}};

// The class-3 exits that return to the backdrop level.
constexpr std::array<std::uint32_t, 9> BACKDROP_EXITS{0x07300004u, 0x07300008u, 0x0730000Bu, 0x0730000Du, 0x0730000Fu,
                                                      0x07300010u, 0x07300013u, 0x07300017u, 0x0730001Bu};

}  // namespace

// For example, 0x07200001 has class 2, its row gives 0x07100002, and the mask turns that into
// level 0x07000002.
std::uint32_t resolve_exit_level(std::uint32_t code) {
    const std::uint32_t level = code & CLASS_MASK;
    switch ((code >> 20) & 0xFu) {
    case 1:
        return level == 0x07000018u ? 0x0700001Bu : level;
    case 2: {
        const auto* row = std::ranges::find(NEXT_LEVEL, code, &std::pair<std::uint32_t, std::uint32_t>::first);
        // A code without a row leads to its own level: 0x07200018 becomes 0x07000018.
        return row == NEXT_LEVEL.end() ? level : row->second & CLASS_MASK;
    }
    case 3:
        return std::ranges::find(BACKDROP_EXITS, code) != BACKDROP_EXITS.end() ? BACKDROP_LEVEL : level;
    default:
        // Returned unmasked, so bits 16 to 23 survive here, unlike in the other cases.
        return code;
    }
}

std::size_t count_animated_textures(const Level& level) {
    std::size_t n = 0;
    for (const LevelPart& part : level.parts)
        n += static_cast<std::size_t>(std::ranges::count_if(part.textures.textures, [](const Texture& t) { return t.frames > 1; }));
    return n;
}

// An id listed twice in `wanted` and not loaded is reported twice.
std::vector<std::string> missing_skin_texts(std::span<const std::uint32_t> wanted,
                                            const std::map<std::uint32_t, CharacterSkin>& loaded) {
    std::vector<std::string> out;
    for (const std::uint32_t id : wanted)
        if (!loaded.contains(id)) out.push_back(fmt::format("{:08x}", id));
    return out;
}

std::vector<std::string> unresolved_hash_texts(std::span<const std::uint32_t> hashes) {
    std::vector<std::string> out;
    out.reserve(hashes.size());
    for (const std::uint32_t h : hashes) out.push_back(fmt::format("{:08x}", h));
    return out;
}

std::vector<std::string> script_op_texts(std::span<const ScriptOp> ops) {
    std::vector<std::string> out;
    for (const ScriptOp& op : ops) {
        if (op.code != 1 && op.code != 2) continue;
        // Doubled braces print as single ones. The code appears first in decimal, then in hex, and
        // the format after the joined list applies to each of its elements.
        out.push_back(fmt::format("op{} {{code: {:#x}, byte: {:#x}, word1: {:#x}, word2: {:#x}, list: [{:#x}]}}",
                                  op.code, op.code, op.byte, op.word1, op.word2, fmt::join(op.list, ", ")));
    }
    return out;
}

std::vector<std::string> match_player_texts(std::span<const mp::MatchSlot> players) {
    std::vector<std::string> out;
    out.reserve(players.size());
    for (const mp::MatchSlot& p : players) out.push_back(fmt::format("{}:t{}/c{}", p.name, p.team, p.character));
    return out;
}

std::vector<std::string> match_slot_texts(std::span<const MatchSlotEntry> slots) {
    std::vector<std::string> out;
    out.reserve(slots.size());
    // fmt prints 8-bit unsigned fields as numbers, not characters, so they need no cast.
    for (const MatchSlotEntry& s : slots)
        out.push_back(fmt::format("c{}/s{}/t{}/hp{}", s.character, s.skin, s.team, s.health));
    return out;
}

}  // namespace gw::app
