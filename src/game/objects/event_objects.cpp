/*
 * Retires the finished slots of an event object and fills the small sets of ids kept beside it.
 * The collecting pass walks group A, then group B: it reports and clears each running slot whose
 * mark is set, counts the rest and, at zero, raises that group's channels, which are zeroed in the
 * same step.
 */
#include "game/objects/event_objects.hpp"

namespace gw::objects {
namespace {

// Raises the non-zero channels of a finished group once: they are cleared after.
void raise_once(std::uint16_t& first, std::uint16_t& second, Channels& channels, std::uint32_t frame) {
    if (first != 0) channels.set(first, 1, frame);
    if (second != 0) channels.set(second, 1, frame);
    first = 0;
    second = 0;
}

}  // namespace

void IdSlots::insert(std::array<IdSlots, 2>& sets, std::uint64_t value, std::uint16_t set) {
    if (set > 1) return;
    IdSlots& s = sets[set];
    // An empty slot equals no value, so id 0 can be stored like any other.
    for (const std::optional<std::uint64_t>& slot : s.slots)
        if (slot == value) return;
    for (std::optional<std::uint64_t>& slot : s.slots)
        if (!slot) {
            slot = value;
            ++s.count;
            return;
        }
}

std::vector<FinishedSlot> collect_finished(EventObject& o, Channels& channels, std::uint32_t frame) {
    std::vector<FinishedSlot> out;
    std::size_t running = 0;
    for (std::size_t k = 0; k < EventObject::SLOTS; ++k) {
        EventSlotA& s = o.group_a[k];
        if (s.active == 0) continue;
        if (o.finished_a[k] != 0) {
            out.push_back({0, s.handle});
            s.active = 0;
        } else {
            ++running;
        }
    }
    // A group with no active slot passes this test too; the zeroed channels keep later calls from
    // raising again.
    if (running == 0 && o.notify_a != 0) raise_once(o.channel_a1, o.channel_a2, channels, frame);

    running = 0;
    for (std::size_t k = 0; k < EventObject::SLOTS; ++k) {
        EventSlotB& s = o.group_b[k];
        if (s.state != 1) continue;
        if (o.finished_b[k] != 0) {
            out.push_back({0, s.handle});
            s.state = 0;
            // Read before the raise below clears the channel: at 0 the handle is reported twice,
            // as kind 0 and then kind 1.
            if (o.channel_b1 == 0) out.push_back({1, s.handle});
            o.channel_a2 = 0;
        } else {
            ++running;
        }
    }
    if (running == 0 && o.notify_b != 0) raise_once(o.channel_b1, o.channel_b2, channels, frame);
    return out;
}

}  // namespace gw::objects
