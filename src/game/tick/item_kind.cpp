/*
 * Unpacks the inventory's 64-bit give word into a tagged item and prints such items as text.
 */
#include "game/tick/item_kind.hpp"

#include <fmt/core.h>

namespace gw::ai {

// The word 0x0000001E00050001 has tag 1, payload 5 and high half 0x1E, so it becomes Ammo with
// weapon 5 and 30 rounds. Fields that the tag does not use keep their defaults, which keeps
// equality meaningful.
std::optional<ItemKind> ItemKind::from_give_word(std::uint64_t word) {
    const auto tag = static_cast<std::uint16_t>(word & 0xFFFF);
    if (tag > MESSAGE) return std::nullopt;
    ItemKind k;
    k.tag = tag;
    const auto payload = static_cast<std::uint16_t>(word >> 16);
    const auto high = static_cast<std::uint32_t>(word >> 32);
    switch (tag) {
        case WEAPON: k.weapon = payload; break;
        case AMMO:
            k.weapon = payload;
            // Only the low 16 bits of the high half count, read as signed: 0xFFFF gives -1 rounds.
            k.rounds = static_cast<std::int16_t>(static_cast<std::uint16_t>(high));
            break;
        case KEY: k.id = payload; break;
        case LABEL: k.label = high; break;
        default: break;
    }
    return k;
}

std::string ItemKind::text() const {
    switch (tag) {
        case WEAPON: return fmt::format("Weapon {{ weapon: {} }}", weapon);
        case AMMO: return fmt::format("Ammo {{ weapon: {}, rounds: {} }}", weapon, rounds);
        case KEY: return fmt::format("Key {{ id: {} }}", id);
        case ARMOUR: return "Armour";
        case BONUS: return "Bonus";
        case LABEL: return fmt::format("Label {{ label: {} }}", label);
        case MESSAGE: return "Message";
        default: return "None";
    }
}

std::string take_result_text(const std::optional<ItemKind>& kind) {
    return kind ? fmt::format("Some({})", kind->text()) : "None";
}

}  // namespace gw::ai
