// The level's model records by their 32-bit model id: each id keeps the four
// words that follow its record's flags word (the bounds centre and radius).
// Scene build and the simulation's creation look model ids up in it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "formats/level/level.hpp"

namespace gw::anim {

class ModelIdMap {
public:
    // The four words of `id` as stored, bit patterns unchanged; none when absent.
    std::optional<std::array<std::uint32_t, 4>> find(std::int32_t id) const;
    std::size_t size() const { return words_.size(); }
    const std::map<std::int32_t, std::array<std::uint32_t, 4>>& entries() const { return words_; }

    // Keeps the first record of `id`; a later one changes nothing.
    void insert(std::int32_t id, const std::array<std::uint32_t, 4>& words) { words_.try_emplace(id, words); }

    bool operator==(const ModelIdMap&) const = default;

private:
    // Ordered, so a walk over the map is the same on every run.
    std::map<std::int32_t, std::array<std::uint32_t, 4>> words_;
};

// Every model record of every part, parts in order and records in order within
// a part; the first record with an id wins.
ModelIdMap build_model_id_map(const Level& level);

}  // namespace gw::anim
