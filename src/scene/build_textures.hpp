// The scene's decoded textures: those its draws use, those the level's
// effects name by id, and the fixed set the HUD, the front end and the
// effects look up by name id.
#pragma once

#include <array>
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

// The scene's model ids: the further sprite and texture name ids the models
// and effects of every level may carry, ascending and without repeats.
inline constexpr std::array<std::uint32_t, 110> SCENE_MODEL_IDS{
    0x3000086, 0x300008B, 0x3000099, 0x300009A, 0x300009B, 0x300009C, 0x300009D, 0x300009E,
    0x300009F, 0x30000A0, 0x30000A1, 0x30000A2, 0x30000A3, 0x30000A4, 0x30000B5, 0x30000B7,
    0x30000B8, 0x30000B9, 0x30000BA, 0x30000DF, 0x30000E0, 0x30000E1, 0x30000E2, 0x30000E6,
    0x30000F3, 0x30000FA, 0x3000102, 0x3000107, 0x3000108, 0x3000109, 0x300010A, 0x300010B,
    0x300010C, 0x300010D, 0x300010E, 0x300010F, 0x3000110, 0x3000111, 0x3000112, 0x3000113,
    0x3000114, 0x3000115, 0x3000116, 0x3000117, 0x3000118, 0x3000119, 0x300011A, 0x300011B,
    0x300011C, 0x300011D, 0x300011E, 0x3000129, 0x300012A, 0x300012B, 0x300012C, 0x300012D,
    0x300012E, 0x300012F, 0x3000130, 0x3000131, 0x3000132, 0x3000133, 0x3000134, 0x3000136,
    0x3000137, 0x3000138, 0x3000139, 0x300013A, 0x3000147, 0x3000148, 0x300014B, 0x3000152,
    0x3000153, 0x3000154, 0x3000155, 0x3000156, 0x3000157, 0x3000158, 0x3000159, 0x300015A,
    0x300015B, 0x300015C, 0x300015D, 0x300015E, 0x3000160, 0x3000161, 0x3000162, 0x3000163,
    0x3000164, 0x3000165, 0x3000166, 0x3000167, 0x3000168, 0x3000169, 0x300016A, 0x300016B,
    0x300016C, 0x3000194, 0x3000195, 0x3000196, 0x3000197, 0x3000198, 0x3000199, 0x300019D,
    0x300019E, 0x300019F, 0x30001A0, 0x30001A1, 0x30001A2, 0x30001A3,
};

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
