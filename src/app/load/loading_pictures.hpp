// The pictures shown while a level loads: decoded from their archive into
// RGBA images by picture id, and the pick of one picture per level, with a
// little randomness from a generator state the caller owns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace gw::app {

struct LoadingPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel in stored order; alpha always 255
    bool operator==(const LoadingPicture&) const = default;
};

// Picture id (0x01000xxx) -> picture.
using LoadingPictures = std::unordered_map<std::uint32_t, LoadingPicture>;

// Every texture of the archive's map block entries (kinds 0, 1, 2 and 11),
// frame 0 through its palette; a later id replaces an earlier one. Never
// fails: an archive that does not read gives no picture, and an entry or a
// texture that does not read is passed over.
LoadingPictures decode_loading_pictures(std::span<const std::uint8_t> archive);

// The same over bytes the caller gives up; they are released before it returns.
LoadingPictures load_loading_screen_owned(std::vector<std::uint8_t> archive);

// The picture for `level_id` (its bits 16..23 ignored), drawn with a linear
// congruential generator whose state the call advances; none when the level
// has no picture. Fixed picks leave the state alone.
std::optional<std::uint32_t> loading_art_for_level(std::uint32_t level_id, std::uint32_t& state);

struct LoadingArtCache {
    static constexpr std::uint8_t NO_PICTURE = 0, PICTURE = 1, EMPTY = 2;

    std::uint32_t level_id = 0;  // as the caller passed it, unmasked
    std::uint8_t state = EMPTY;
    std::uint32_t picture = 0;
};

// A fresh pick for `level_id` drawn with a xorshift generator, stored in the cache.
std::optional<std::uint32_t> loading_art_pick_into(LoadingArtCache& cache, std::uint32_t level_id, std::uint32_t& state);

// The per-frame pick: the cached answer while the same level id is asked
// for; otherwise a fresh pick, then cached. Inline, so a frame's hit is one
// comparison.
inline std::optional<std::uint32_t> loading_art_cached(LoadingArtCache& cache, std::uint32_t level_id,
                                                       std::uint32_t& state) {
    if (cache.state != LoadingArtCache::EMPTY && cache.level_id == level_id)
        return cache.state == LoadingArtCache::PICTURE ? std::optional(cache.picture) : std::nullopt;
    return loading_art_pick_into(cache, level_id, state);
}

}  // namespace gw::app
