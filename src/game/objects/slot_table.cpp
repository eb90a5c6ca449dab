/*
 * Turns slot placements into a table and steps it tick by tick, making pulses, end-of-pulse sounds
 * and a mask of active slots out of random draws. A slot's tick counts down its pulse, then its
 * waiting time, then its delay, and fires when the delay runs out. The three state bytes belong to
 * the whole table, so slots influence each other through them, and the order of the walk matters
 * for them as it does for the draws.
 */
#include "game/objects/slot_table.hpp"

#include <algorithm>

#include "formats/level/placement_tags.hpp"
#include "formats/level/records.hpp"
#include "game/objects/object_helpers.hpp"

namespace gw::objects {

namespace {

constexpr std::uint8_t KIND_SLOT = 0x2A;
// Draws whose masked low half lies below this count as "low": a waiting slot
// stays inactive, a firing one chooses the short pulse.
constexpr std::uint32_t DRAW_THRESHOLD = 0x8290;
constexpr std::int16_t SHORT_PULSE = 10;
constexpr std::uint32_t LONG_PULSE_BASE = 30;
constexpr std::uint32_t LONG_PULSE_SPAN = 120;

// The low four bits are dropped before the comparison: 0x828F becomes 0x8280 and is low, 0x829F
// becomes 0x8290 and is not. Of the 4096 masked values 2089 are low, a little over half.
bool draw_is_low(std::uint32_t y) { return (y & 0xFFF0u) < DRAW_THRESHOLD; }

}  // namespace

SlotTick slot_tick(Slot& slot, std::array<std::uint8_t, 3>& states, Rng& rng) {
    SlotTick out;
    // The pulse runs beside the waiting and the delay below. Its sound follows states[2] as the
    // latest firing of any slot left it, read before this tick can fire and overwrite it.
    if (slot.pulse > 0) {
        --slot.pulse;
        if (slot.pulse == 0) out.sound = static_cast<std::uint8_t>(states[2] == 1 ? 1 : 0);
    }
    if (slot.wait_ticks > 0) {
        const std::uint32_t y = draw_low16(rng);
        --slot.wait_ticks;
        out.kind = SlotTickKind::Waiting;
        if (!draw_is_low(y)) {
            out.active = true;
            if (states[2] == 1) states[1] = 1;
        }
        return out;
    }
    if (slot.second == 0 && slot.link4 == 0) return out;
    states[0] = 0;
    slot.delay = static_cast<std::int16_t>(slot.delay - 1);
    // The decrement comes before the test, so a drawn delay of 0 or 1 fires on the first tick
    // after the waiting.
    if (slot.delay > 0) return out;

    out.active = true;
    slot.wait_ticks = static_cast<std::int16_t>(slot.reload);
    const std::uint32_t y = draw_low16(rng);
    // Scales the draw to 0 up to range - 1: range 120 with draw 0x8000 gives 60. This draw must
    // stay ahead of the one that chooses the pulse, or replays diverge.
    slot.delay = static_cast<std::int16_t>((static_cast<std::uint16_t>(slot.range) * y) >> 16);
    if (draw_is_low(draw_low16(rng))) {
        states[0] = 1;
        slot.pulse = SHORT_PULSE;
        states[2] = 1;
        out.kind = SlotTickKind::ShortPulse;
    } else {
        states[2] = 0;
        const std::uint32_t y3 = draw_low16(rng);
        // Gives 30 to 149 ticks; a draw of 0x8000 gives 30 + 60 = 90.
        slot.pulse = static_cast<std::int16_t>(LONG_PULSE_BASE + ((y3 * LONG_PULSE_SPAN) >> 16));
        out.kind = SlotTickKind::LongPulse;
    }
    return out;
}

std::vector<std::pair<std::size_t, SlotTick>> SlotTable::key_pass(std::uint8_t key, Rng& rng) {
    std::vector<std::pair<std::size_t, SlotTick>> out;
    states[1] = 0;
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        Slot& s = slots[i];
        if (s.key == key && s.linked()) out.emplace_back(i, slot_tick(s, states, rng));
    }
    return out;
}

std::vector<std::uint8_t> SlotTable::step(Rng& rng) {
    std::vector<std::uint8_t> sounds;
    std::uint32_t mask = 0;
    // The same walk as key_pass, without its list: this runs every frame.
    for (const std::uint8_t key : {std::uint8_t{1}, std::uint8_t{0}}) {
        // Cleared before each key's walk, so after the step it tells of the key-0 slots alone.
        states[1] = 0;
        for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
            Slot& s = slots[i];
            if (s.key != key || !s.linked()) continue;
            const SlotTick t = slot_tick(s, states, rng);
            if (t.sound) sounds.push_back(*t.sound);
            if (t.active) mask |= 1u << i;
        }
    }
    fired_mask = mask;
    return sounds;
}

std::int16_t slot_range_ticks(std::uint32_t tag2) {
    // At most 65535 × 60, well inside the exact integers of single precision:
    // the narrowing toward zero of the double product changes nothing.
    const float x = narrow_toward_zero(static_cast<double>(tag2 & 0xFFFFu) * 60.0);
    // Only the upper limit can apply: 546 gives 32760, while 547 would give 32820 and becomes
    // 32767.
    return static_cast<std::int16_t>(std::clamp(x, -32768.0f, 32767.0f));
}

SlotTable build_slot_table(std::span<const Placement> placements) {
    SlotTable table = SlotTable::empty();
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != KIND_SLOT) continue;
        const PlacementTags<5> tags(p);
        const std::uint32_t index = tags[0] & 0xFFFFu;
        if (index >= SlotTable::SLOT_COUNT) continue;
        Slot& s = table.slots[index];
        const auto link = static_cast<std::uint32_t>(i + 1);
        // An arming and a plain placement may name the same slot and fill different links; the key
        // and the cleared counters come from whichever is later in the list.
        if ((tags[1] & 0xFFu) != 0) {
            s.second = link;
            s.reload = static_cast<std::uint16_t>(tags[3]);
            s.range = slot_range_ticks(tags[2]);
        } else {
            s.first = link;
        }
        s.key = static_cast<std::uint8_t>(tags[4]);
        s.wait_ticks = 0;
        s.delay = 0;
        s.pulse = 0;
    }
    return table;
}

Vec3 far_point_from_angles(float s, float a, float b) { return vector_from_angles(s, a, b); }

}  // namespace gw::objects
