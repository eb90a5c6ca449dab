/*
 * Both readers forward to one decoder and return its answer unchanged; they differ only in whether
 * the base must be given.
 */
#include "app/dev/slot_tags.hpp"

namespace gw::app {

std::uint32_t read_slot_tag_records(SlotTagTable& table, std::uint32_t base, std::span<const PlacementParam> tags) {
    return ai::PlacementSlots::decode(table, tags, base);
}

std::uint32_t read_slot_tag_records_opt(SlotTagTable& table, std::optional<std::uint32_t> base,
                                        std::span<const PlacementParam> tags) {
    return ai::PlacementSlots::decode(table, tags, base);
}

}  // namespace gw::app
