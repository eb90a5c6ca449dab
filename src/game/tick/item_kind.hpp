// What taking a pick-up gave, in its stored form (a 16-bit tag and the
// payload of its kind) and its text form as the pick-up log lines print it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gw::ai {

struct ItemKind {
    enum Tag : std::uint16_t { WEAPON = 0, AMMO = 1, KEY = 2, ARMOUR = 3, BONUS = 4, LABEL = 5, MESSAGE = 6 };
    static constexpr std::uint16_t NONE = 0xFFFF;  // the stored tag of "nothing given"

    std::uint16_t tag = WEAPON;
    std::uint16_t weapon = 0;  // Weapon, Ammo
    std::int16_t rounds = 0;   // Ammo
    std::uint16_t id = 0;      // Key
    std::uint32_t label = 0;   // Label
    bool operator==(const ItemKind&) const = default;

    // The inventory's give word: tag in bits 0 to 15, the 16-bit payload in
    // bits 16 to 31, the rounds or the label in bits 32 to 63. None for tag
    // 0xFFFF and for tags past 6.
    static std::optional<ItemKind> from_give_word(std::uint64_t word);
    // "Ammo { weapon: 5, rounds: 30 }", "Armour".
    std::string text() const;
};

// "None", or "Some(" the kind's text ")".
std::string take_result_text(const std::optional<ItemKind>& kind);

}  // namespace gw::ai
