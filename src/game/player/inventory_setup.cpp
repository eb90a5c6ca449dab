#include "game/player/inventory_setup.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/float_lanes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw::player {

namespace {

// The pick-up kinds whose first variants the kits hand out.
constexpr std::uint16_t KIND_6 = 6, KIND_30 = 30, KIND_67 = 67, KIND_74 = 74, KIND_86 = 86;

// Weapon numbers every level adds, and the fallback request.
constexpr std::uint16_t COMMON_WEAPON = 78, HAND = 1;

std::uint16_t first_variant(std::uint16_t pickup_kind) { return objects::pickup_item_id(pickup_kind, 0, false); }

std::uint8_t availability(std::span<const std::uint8_t> available, std::size_t weapon) {
    return weapon < available.size() ? available[weapon] : 0;
}

bool holds(const objects::Inventory& inventory, std::size_t group) {
    return group < inventory.held.size() && inventory.held[group] != 0;
}

// Gives weapons with the level's availability byte of each.
struct Giver {
    const WeaponTable& table;
    std::span<const std::uint8_t> available;
    objects::Inventory& inventory;

    void operator()(std::uint16_t weapon, std::int16_t rounds) const {
        inventory.give(table, weapon, rounds, availability(available, weapon) != 0);
    }
};

struct Gift {
    std::uint16_t weapon;
    std::int16_t rounds;
};

constexpr std::array<Gift, 37> DEFAULT_GIFTS = {{
    {6, 999},  {18, 999}, {24, 999}, {70, 999}, {55, 999}, {54, 999}, {53, 999}, {52, 999}, {58, 999}, {82, 999},
    {44, 999}, {46, 999}, {48, 999}, {74, 999}, {80, 0},   {30, 999}, {36, 999}, {14, 999}, {16, 999}, {84, 0},
    {28, 999}, {21, 999}, {10, 999}, {13, 999}, {86, 0},   {88, 0},   {65, 999}, {89, 999}, {59, 999}, {26, 999},
    {51, 999}, {17, 999}, {2, 999},  {42, 999}, {66, 999}, {67, 999}, {69, 999},
}};
// Rounds for weapons the default kit does not hand over.
constexpr std::array<Gift, 3> DEFAULT_ROUNDS = {{{31, 10}, {37, 999}, {27, 999}}};
constexpr Gift DEFAULT_LAST = {22, 999};

enum class Kit : std::uint8_t { A, B, C, D, E, F, Sixteen, FiftyOne, Default };
// When a kit row leaves the inventory as it came: never, or when that weapon is held.
enum class SkipWhen : std::uint8_t { Never, Holds2, Holds16 };

struct KitRow {
    std::uint32_t first, last;  // level ids, both included
    SkipWhen skip;
    Kit kit;
};

constexpr std::array<KitRow, 16> KIT_ROWS = {{
    {0x07000001, 0x07000001, SkipWhen::Never, Kit::A},
    {0x07000002, 0x07000004, SkipWhen::Holds2, Kit::A},
    {0x07000005, 0x07000005, SkipWhen::Never, Kit::B},
    {0x07000006, 0x07000006, SkipWhen::Holds2, Kit::B},
    {0x07000007, 0x07000007, SkipWhen::Never, Kit::C},
    {0x07000008, 0x07000008, SkipWhen::Holds2, Kit::C},
    {0x07000009, 0x07000009, SkipWhen::Never, Kit::D},
    {0x0700000A, 0x0700000B, SkipWhen::Holds2, Kit::D},
    {0x0700000C, 0x0700000C, SkipWhen::Never, Kit::E},
    {0x0700000D, 0x0700000D, SkipWhen::Holds2, Kit::E},
    {0x07000011, 0x07000011, SkipWhen::Never, Kit::Sixteen},
    {0x07000012, 0x07000013, SkipWhen::Holds16, Kit::Sixteen},
    {0x0700004A, 0x0700004A, SkipWhen::Holds16, Kit::Sixteen},
    {0x07000014, 0x07000014, SkipWhen::Never, Kit::F},
    {0x07000015, 0x07000017, SkipWhen::Holds2, Kit::F},
    {0x07000018, 0x0700001B, SkipWhen::Never, Kit::FiftyOne},
}};

constexpr float ARMOUR_WITH_KIT_51 = 50.0f;

KitRow kit_row(std::uint32_t level_id) {
    for (const KitRow& row : KIT_ROWS)
        if (level_id >= row.first && level_id <= row.last) return row;
    return {level_id, level_id, SkipWhen::Never, Kit::Default};
}

// Gives the kit and returns its switch request.
std::uint8_t give_kit(Kit kit, const WeaponTable& table, std::span<const std::uint8_t> available,
                      objects::Inventory& inventory, objects::Health& body) {
    const Giver give{table, available, inventory};
    switch (kit) {
        case Kit::A: give_kit_a(table, available, inventory); return 2;
        case Kit::B: give_kit_b(table, available, inventory); return 2;
        case Kit::C: give_kit_c(table, available, inventory, body); return HAND;
        case Kit::D: give_kit_d(table, available, inventory); return static_cast<std::uint8_t>(first_variant(KIND_67));
        case Kit::E: give_kit_e(table, available, inventory); return static_cast<std::uint8_t>(first_variant(KIND_30));
        case Kit::F: give_kit_f(table, available, inventory); return 17;
        case Kit::Sixteen:
            clear_inventory(inventory);
            give(16, 7);
            give(80, 0);
            return 16;
        case Kit::FiftyOne:
            clear_inventory(inventory);
            give(51, 999);
            body.armour = ARMOUR_WITH_KIT_51;
            return 51;
        case Kit::Default: break;
    }
    clear_inventory(inventory);
    default_kit(table, available, inventory);
    return 2;
}

// Zeroes `count` elements with 16-byte stores, the last one overlapping its
// neighbour. A fill or memset of these few hundred bytes becomes a string
// store, whose start-up costs more than the stores themselves, and a slot is
// cleared at every respawn.
template <class T>
void zero_elements(T* data, std::size_t count) {
    auto* const bytes = reinterpret_cast<unsigned char*>(data);
    const std::size_t size = count * sizeof(T);
    if (size < sizeof(Lanes)) {
        for (std::size_t k = 0; k < size; ++k) bytes[k] = 0;
        return;
    }
    const Lanes zero{};
    for (std::size_t k = 0; k + sizeof zero <= size; k += sizeof zero) std::memcpy(bytes + k, &zero, sizeof zero);
    std::memcpy(bytes + size - sizeof zero, &zero, sizeof zero);
}

}  // namespace

void strip_unavailable(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory,
                       std::uint8_t missing) {
    const std::size_t n = std::min(inventory.held.size(), KIT_WEAPON_COUNT);
    const auto strip = [&](std::size_t i) {
        if (i >= table.weapons.size()) return;
        const std::uint8_t shown = i < available.size() ? available[i] : missing;
        // Byte 4 is 1 for a weapon that leaves the player on a level that does not load its model.
        if (shown != 1 && table.byte_04(i) == 1) inventory.held[i] = 0;
    };
    // The held flags as bits, sixteen at a time, then only the held ones
    // visited: a freshly equipped match slot holds a handful among a hundred,
    // and a branch per flag is one the predictor cannot learn. Stripping flag
    // i writes only flag i, so the bits read first are the flags a
    // flag-by-flag pass would meet.
    static_assert(KIT_WEAPON_COUNT <= 128);
    std::array<std::uint64_t, 2> held{};
    const std::uint8_t* const flags = inventory.held.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + i));
        const auto zero = static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128())));
        held[i / 64] |= (~zero & 0xFFFFu) << (i % 64);
    }
#endif
    for (; i < n; ++i)
        if (flags[i] != 0) held[i / 64] |= std::uint64_t{1} << (i % 64);
    for (std::size_t word = 0; word < held.size(); ++word)
        for (std::uint64_t bits = held[word]; bits != 0; bits &= bits - 1)
            strip(64 * word + static_cast<std::size_t>(std::countr_zero(bits)));
}

void clear_inventory(objects::Inventory& inventory) {
    zero_elements(inventory.rounds.data(), inventory.rounds.size());
    // Bounded by both lists: a carried held list may be shorter than its clip list.
    const std::size_t n = std::min({inventory.loaded.size(), inventory.held.size(), KIT_WEAPON_COUNT});
    zero_elements(inventory.loaded.data(), n);
    zero_elements(inventory.held.data(), n);
}

std::uint8_t restore_carried_loadout(const objects::LevelCarry& carried, objects::Health& body,
                                     objects::Inventory& inventory, Channels& channels) {
    const auto counts = [](const std::vector<std::uint16_t>& from) {
        std::vector<std::int16_t> out(from.size());
        std::ranges::transform(from, out.begin(), [](std::uint16_t v) { return std::bit_cast<std::int16_t>(v); });
        return out;
    };
    inventory.rounds = counts(carried.rounds);
    inventory.loaded = counts(carried.clips);
    inventory.held = carried.held;
    inventory.weapon_marks = carried.inventory_bytes;

    // A carried channel list of another length would be read past its end or
    // cut short: its missing entries read as clear, whatever the level held.
    const auto channel_list = [](auto& to, const auto& from) {
        to.assign(Channels::COUNT, 0);
        std::copy_n(from.begin(), std::min(from.size(), Channels::COUNT), to.begin());
    };
    channel_list(channels.values, carried.channel_values);
    channel_list(channels.set_frames, carried.channel_sources);

    body.health = carried.health;
    body.armour = carried.armour;
    return carried.status;
}

void give_kit_a(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory) {
    clear_inventory(inventory);
    const Giver give{table, available, inventory};
    give(first_variant(KIND_6), 48);
    give(first_variant(KIND_74), 999);
    give(91, 999);
}

void give_kit_b(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory) {
    clear_inventory(inventory);
    const Giver give{table, available, inventory};
    give(first_variant(KIND_6), 48);
    give(first_variant(KIND_74), 999);
    give(80, 0);
    give(84, 0);
}

void give_kit_c(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory,
                objects::Health& body) {
    body.armour = 0.0f;
    clear_inventory(inventory);
    const Giver give{table, available, inventory};
    give(first_variant(KIND_6), 48);
    give(first_variant(KIND_74), 999);
    give(80, 0);
    give(84, 0);
}

void give_kit_d(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory) {
    clear_inventory(inventory);
    const Giver give{table, available, inventory};
    give(first_variant(KIND_6), 48);
    give(first_variant(KIND_74), 999);
    give(first_variant(KIND_86), 0);
    give(88, 0);
    give(80, 0);
    give(first_variant(KIND_67), 999);
    give(91, 999);
}

void give_kit_e(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory) {
    clear_inventory(inventory);
    const Giver give{table, available, inventory};
    give(first_variant(KIND_6), 48);
    give(first_variant(KIND_30), 999);
    give(first_variant(KIND_74), 999);
    give(80, 0);
    give(84, 0);
    give(88, 0);
}

void give_kit_f(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory) {
    clear_inventory(inventory);
    const Giver give{table, available, inventory};
    give(first_variant(KIND_6), 48);
    give(17, 12);
    give(52, 5);
    give(55, 5);
    give(first_variant(KIND_74), 999);
    give(80, 0);
    give(84, 0);
    give(first_variant(KIND_86), 0);
}

void default_kit(const WeaponTable& table, std::span<const std::uint8_t> available, objects::Inventory& inventory) {
    const Giver give{table, available, inventory};
    for (const Gift& g : DEFAULT_GIFTS) give(g.weapon, g.rounds);
    // Rounds alone: these weapons are not handed over.
    for (const Gift& g : DEFAULT_ROUNDS) inventory.add_ammo(table, g.weapon, g.rounds);
    give(DEFAULT_LAST.weapon, DEFAULT_LAST.rounds);
}

std::uint8_t player_inventory_setup(std::uint32_t level_id, const objects::LevelCarry* carried, objects::Health& body,
                                    objects::Inventory& inventory, Channels& channels, const WeaponTable& table,
                                    std::span<const std::uint8_t> available) {
    std::uint8_t request = 0;
    if (carried != nullptr)
        request = restore_carried_loadout(*carried, body, inventory, channels);
    else
        clear_inventory(inventory);

    const KitRow row = kit_row(level_id);
    const bool skipped = (row.skip == SkipWhen::Holds2 && holds(inventory, 2)) ||
                         (row.skip == SkipWhen::Holds16 && holds(inventory, 16));
    if (!skipped) request = give_kit(row.kit, table, available, inventory, body);

    const Giver give{table, available, inventory};
    give(COMMON_WEAPON, 999);
    give(HAND, 0);
    strip_unavailable(table, available, inventory);
    return holds(inventory, table.id_hi(request)) ? request : static_cast<std::uint8_t>(HAND);
}

}  // namespace gw::player
