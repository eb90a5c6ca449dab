// The scene's decoded textures: those its draws use, those the level's
// effects name by id, and the fixed set the HUD, the front end and the
// effects look up by name id.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/level/level.hpp"
#include "scene/batch_map.hpp"
#include "scene/scene.hpp"

namespace gw::scene {

// Appends one decoded texture per key, in the keys' order (ascending, so the
// k-th smallest key gives the k-th texture appended). The keys come from this
// level's batches; one naming a part or texture the level lacks is a broken
// invariant and stops the process.
void decode_used_textures(std::span<const TextureKey> keys, const Level& level, std::vector<DecodedTexture>& out);

// Texture id -> position in `textures` for every non-zero texture id that
// the level's effect definitions name (their draw word) and some texture of
// the level carries as its name id: the first such texture in part order,
// then list order. A texture already decoded from the same part and index is
// reused; any other is decoded and appended. Ids no texture carries have no
// entry.
std::map<std::uint32_t, std::uint64_t> build_texture_id_map(const Level& level, std::vector<DecodedTexture>& textures);

// The further sprite and texture name ids that the HUD, front end and effects
// look up beside the two fixed tables: ascending, without repeats, built once
// per process.
const std::vector<std::uint32_t>& texture_name_ids();

// Every name id the scene decodes a named texture for, in lookup order: two
// fixed tables, `texture_name_ids()`, then the second keypad-lock texture.
// An id may stand twice.
std::vector<std::uint32_t> named_texture_ids();

// For each id in order, the first texture of the level (part order, then list
// order) whose name id equals it, decoded; ids with no texture give nothing,
// and an id met twice is decoded twice.
std::vector<std::pair<std::uint32_t, DecodedTexture>> find_named_textures(std::span<const std::uint32_t> ids,
                                                                          const Level& level);

// The line that reports draws without a texture (drawn white), without its
// line end; none when every draw has a texture.
std::optional<std::string> missing_texture_line(std::span<const DrawRecord> draws);

}  // namespace gw::scene
