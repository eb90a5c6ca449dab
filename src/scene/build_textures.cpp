// Phase b7 of the scene build: the textures the draws, the effects and the
// 2-D drawers need, decoded once; the HUD's own set; the static vertex count.
#include "scene/build_textures.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ranges>

#include <fmt/core.h>

#include "scene/scene_builder.hpp"

namespace gw::scene {

namespace {

// The first fixed table of name ids the 2-D drawers look textures up by.
constexpr std::array<std::uint32_t, 48> NAMED_TABLE_A{
    0x300005B, 0x300005A, 0x3000026, 0x300007A, 0x3000128, 0x300018D, 0x300018E, 0x3000003,
    0x3000034, 0x3000002, 0x3000173, 0x3000174, 0x300017F, 0x300017D, 0x3000055, 0x3000056,
    0x3000057, 0x3000090, 0x3000141, 0x3000066, 0x3000067, 0x300006A, 0x300005E, 0x300004A,
    0x300005F, 0x300005C, 0x300005D, 0x3000059, 0x3000177, 0x3000178, 0x3000179, 0x300017A,
    0x300017B, 0x300004C, 0x30000AA, 0x30000AB, 0x30000AC, 0x30000AD, 0x30000DC, 0x30000DE,
    0x3000146, 0x3000098, 0x300017E, 0x300004F, 0x3000050, 0x3000051, 0x3000052, 0x3000082,
};

// The second fixed table; `texture_name_ids` leaves these out, so an id of it
// stands only here.
constexpr std::array<std::uint32_t, 42> NAMED_TABLE_B{
    0x3000042, 0x3000074, 0x30000B3, 0x30000BF, 0x3000084, 0x30000B6, 0x30000C4, 0x30000A5,
    0x300016D, 0x300014C, 0x3000075, 0x3000085, 0x30000B0, 0x30000B2, 0x300008C, 0x300008E,
    0x300008D, 0x300008F, 0x30000AE, 0x30000AF, 0x3000151, 0x3000142, 0x3000070, 0x30000DB,
    0x3000140, 0x300013B, 0x3000135, 0x300019B, 0x300019C, 0x30000EE, 0x300013D, 0x3000005,
    0x30000A6, 0x30000A7, 0x300013E, 0x300013F, 0x3000121, 0x3000124, 0x3000123, 0x300011F,
    0x3000125, 0x30000D8,
};

// The keypad lock's second texture, looked up after every other name id.
constexpr std::uint32_t LAST_NAMED_ID = 0x300017C;

struct FoundTexture {
    std::uint64_t part = 0;
    const Texture* texture = nullptr;
};

// The first texture whose name id is `id`, in part order, then list order.
std::optional<FoundTexture> first_named(const Level& level, std::uint32_t id) {
    for (std::size_t p = 0; p < level.parts.size(); ++p)
        for (const Texture& texture : level.parts[p].textures.textures)
            if (texture.id == id) return FoundTexture{p, &texture};
    return std::nullopt;
}

}  // namespace

void decode_used_textures(std::span<const TextureKey> keys, const Level& level, std::vector<DecodedTexture>& out) {
    out.reserve(out.size() + keys.size());
    for (const TextureKey& key : keys) {
        const LevelPart& part = level.parts[checked_index(key.part, level.parts.size(), "level parts")];
        const std::vector<Texture>& textures = part.textures.textures;
        out.push_back(decode_texture(key.part, textures[checked_index(key.index, textures.size(), "part textures")]));
    }
}

std::map<std::uint32_t, std::uint64_t> build_texture_id_map(const Level& level, std::vector<DecodedTexture>& textures) {
    std::map<std::uint32_t, std::uint64_t> map;
    for (const LevelPart& part : level.parts) {
        for (const EffectDef& effect : part.effect_defs) {
            const std::uint32_t id = effect.draw_word;
            if (id == 0 || map.contains(id)) continue;
            const std::optional<FoundTexture> found = first_named(level, id);
            if (!found) continue;  // searched again should the id come back
            // A texture is the same one when it comes from the same part with
            // the same index, whichever step decoded it.
            const auto same = std::ranges::find_if(textures, [&](const DecodedTexture& t) {
                return t.archive == found->part && t.index == found->texture->index;
            });
            if (same != textures.end()) {
                map.emplace(id, static_cast<std::uint64_t>(same - textures.begin()));
            } else {
                textures.push_back(decode_texture(found->part, *found->texture));
                map.emplace(id, textures.size() - 1);
            }
        }
    }
    return map;
}

const std::vector<std::uint32_t>& texture_name_ids() {
    static_assert(std::ranges::adjacent_find(SCENE_MODEL_IDS, std::ranges::greater_equal{}) == SCENE_MODEL_IDS.end(),
                  "the scene's model ids are kept ascending and without repeats");
    static const std::vector<std::uint32_t> ids(SCENE_MODEL_IDS.begin(), SCENE_MODEL_IDS.end());
    return ids;
}

std::vector<std::uint32_t> named_texture_ids() {
    std::vector<std::uint32_t> ids(NAMED_TABLE_A.begin(), NAMED_TABLE_A.end());
    ids.insert(ids.end(), NAMED_TABLE_B.begin(), NAMED_TABLE_B.end());
    const std::vector<std::uint32_t>& further = texture_name_ids();
    ids.insert(ids.end(), further.begin(), further.end());
    ids.push_back(LAST_NAMED_ID);
    return ids;
}

std::vector<std::pair<std::uint32_t, DecodedTexture>> find_named_textures(std::span<const std::uint32_t> ids,
                                                                          const Level& level) {
    std::vector<std::pair<std::uint32_t, DecodedTexture>> named;
    for (const std::uint32_t id : ids)
        if (const std::optional<FoundTexture> found = first_named(level, id))
            named.emplace_back(id, decode_texture(found->part, *found->texture));
    return named;
}

std::optional<std::string> missing_texture_line(std::span<const DrawRecord> draws) {
    const auto missing = std::ranges::count_if(draws, [](const DrawRecord& d) { return d.texture_present == 0; });
    if (missing == 0) return std::nullopt;
    return fmt::format("render: {} of {} materials have no texture (white fallback)", missing, draws.size());
}

void SceneBuilder::decode_textures() {
    if (const std::optional<std::string> line = missing_texture_line(scene_.draws))
        std::fprintf(stderr, "%s\n", line->c_str());

    decode_used_textures(used_textures_, level_, scene_.decoded_textures);
    scene_.effect_texture_index = build_texture_id_map(level_, scene_.decoded_textures);
    scene_.named_textures = find_named_textures(named_texture_ids(), level_);

    if (tables_ && tables_->hud_sprites) scene_.hud_sprites = *tables_->hud_sprites;
    else scene_.hud_sprites.reset();

    // Without instance batches every vertex belongs to the static world.
    if (!instance_batch_met_) scene_.static_vertex_count = scene_.vertices.size();
}

}  // namespace gw::scene
