// The 2-D draw list every layer drawn over the world fills (the HUD, the
// front-end pages, the overlays, the developer panel): quads placed in the
// console's 512 × 448 virtual screen, sorted by layer and turned into the
// frame the renderer's 2-D pass draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/exe/hud.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::render {

// The 32-byte vertex of the 2-D pass: normalized device coordinates, uv
// across the sprite's whole texture, colour on the game's scale (1.0 is the
// texture's own intensity).
struct Vertex2d {
    float x = 0, y = 0, u = 0, v = 0;
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Vertex2d&) const = default;
};
static_assert(sizeof(Vertex2d) == 32);

enum class BlendMode2d : std::uint8_t {
    Normal = 0,    // premultiplied source over destination
    Additive = 1,  // source added
    Subtract = 2,  // source taken from the destination
};

struct DrawBatch2d {
    std::uint64_t key = 0;  // into the renderer's `hud_groups`; 0 is the white texture
    std::uint32_t first = 0;
    BlendMode2d blend = BlendMode2d::Normal;
    std::uint32_t count = 0;
    bool operator==(const DrawBatch2d&) const = default;
};

// What the renderer's 2-D pass draws: the batches in order, each over what
// was drawn before.
struct DrawFrame2d {
    std::vector<Vertex2d> vertices;
    std::vector<DrawBatch2d> batches;

    // Draws `tail` over this frame: its vertices after ours, each of its
    // batches' first vertex raised by our vertex count before the join.
    void join(const DrawFrame2d& tail);
    void clear() {
        vertices.clear();
        batches.clear();
    }
};

// How a virtual-screen x reaches the window: the first three keep the 4:3
// shape (left edge, centred, right edge on the window's), Stretch fills the
// window's width.
enum class ScreenAnchor : std::uint8_t { Left = 0, Centre = 1, Right = 2, Stretch = 3 };

// One quad: top-left, top-right, bottom-right, top-left, bottom-right,
// bottom-left. Larger layers are drawn first (further back).
struct DrawItem2d {
    std::array<Vertex2d, 6> vertices{};
    std::uint64_t key = 0;  // 0 untextured, else the sprite's table position + 1
    std::int32_t layer = 0;
    BlendMode2d blend = BlendMode2d::Normal;
};

// A rectangle of a texture in texels.
struct TexRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TexRect&) const = default;
};

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Rgba&) const = default;
};

// The shadow of a text in `colour`: black, as opaque as the text but never
// above 0.9921875 (127/128).
Rgba black_shadow(Rgba colour);

// A packed 0xRRGGBBAA colour of the game's HUD data: (RR/128, GG/128, BB/128,
// (AA >> 1)/128), so an alpha byte of 0xFF is 127/128. Inline, and the four
// channels in one conversion: the radar and the sprite lists convert one per
// item, every frame. (Times 1/128 is the division by 128 to the bit.)
inline Rgba packed_colour(std::uint32_t packed) {
    const std::uint32_t halved = (packed & 0xFFFFFF00u) | ((packed & 0xFFu) >> 1);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(halved));  // lowest lane: the alpha byte
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    const __m128i rgba = _mm_shuffle_epi32(words, _MM_SHUFFLE(0, 1, 2, 3));
    const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(rgba), _mm_set1_ps(1.0f / 128.0f));
    alignas(16) float channels[4];
    _mm_store_ps(channels, v);
    return {channels[0], channels[1], channels[2], channels[3]};
#else
    return {static_cast<float>(halved >> 24) / 128.0f, static_cast<float>((halved >> 16) & 0xFF) / 128.0f,
            static_cast<float>((halved >> 8) & 0xFF) / 128.0f, static_cast<float>(halved & 0xFF) / 128.0f};
#endif
}

// One entry of the HUD sprite table: a 2-D texture's id and size in texels.
struct HudSprite {
    std::uint32_t id = 0;
    std::uint32_t width = 0, height = 0;
    bool operator==(const HudSprite&) const = default;
};

// The scene's named 2-D textures in their order, so an item's key (position
// + 1) is the renderer's `hud_groups` index of the same texture.
std::vector<HudSprite> hud_sprite_table(const scene::Scene& scene);

// The position of the first entry with the id, searched from the start.
std::optional<std::size_t> find_sprite(std::span<const HudSprite> sprites, std::uint32_t id);

// An element of the game's HUD layouts as the drawing reads it.
struct SpriteElement {
    std::array<std::int16_t, 4> tex_rect{};  // x, y, width, height in texels; width and height 0: the whole texture
    std::uint32_t colour = 0;                // packed 0xRRGGBBAA
    std::uint32_t sprite_id = 0;
    std::int16_t layer = 0;
    std::uint16_t flags = 0;               // see `draw_sprite_tiled`
    std::array<std::int16_t, 4> screen{};  // x, y, width, height in virtual units; 0 takes the texture's size
    bool operator==(const SpriteElement&) const = default;
};

// The one mapping of the executable's record onto the element: layer and
// flags are the record's two 16-bit words that sit next to each other.
SpriteElement sprite_element(const SprInfo& info);

// The sheet the fixed-sheet text and the plain rectangles draw from.
inline constexpr std::uint32_t HUD_TEXT_SHEET = 0x3000003;

// Flags of `draw_sprite_tiled`.
inline constexpr std::uint16_t TILE_MIRROR_X = 0x40, TILE_MIRROR_Y = 0x80, TILE_ADDITIVE = 0x100, TILE_SUBTRACT = 0x200,
                               TILE_REPEAT = 0x400;

// A frame's list: created per frame from the sprite table (which outlives
// it) and the window's aspect, filled, and consumed by `submit_draw_list`.
struct DrawList2d {
    std::vector<DrawItem2d> items;
    std::span<const HudSprite> sprites;
    float aspect = 4.0f / 3.0f;

    DrawList2d(std::span<const HudSprite> sprite_table, float window_aspect)
        : sprites(sprite_table), aspect(window_aspect) {}

    // The window's x of a virtual-screen x through the anchor.
    float ndc_x(ScreenAnchor anchor, float x) const;

    // One item of the six vertices' positions and uv, all in `colour`, on
    // the text sheet (nothing without it in the table), blend Normal.
    void push_rect(std::int32_t layer, const std::array<Vertex2d, 6>& corners, Rgba colour);
    // The front end's fixed untextured panels, from the 640 × 480 space.
    void push_band(Rgba colour);
    void push_quad(float x, float width, float height);
    // A box of the front end's pages, layer -1: from (x, 64) to (x + width,
    // y + 64) of the 640 × 480 space (the list panel is a box in the panel colour).
    void box(float x, float width, float y, Rgba colour);
    void push_scroll_bar(float x, float y, float height, std::uint32_t first, std::uint32_t visible,
                         std::uint32_t total);
};

// A sprite's quad: nothing for a missing id, a size or alpha not above 0.
void draw_sprite(DrawList2d& list, ScreenAnchor anchor, std::int32_t layer, std::uint32_t sprite_id, BlendMode2d blend,
                 float x, float y, float width, float height, TexRect tex, bool flip_x, bool flip_y, Rgba colour);

// The HUD layouts' general form: blend from the flags, and with TILE_REPEAT
// up to 16 × 16 tiles, neighbours mirrored.
void draw_sprite_tiled(DrawList2d& list, ScreenAnchor anchor, std::int32_t layer, std::uint32_t sprite_id, float x,
                       float y, float width, float height, TexRect tex, std::uint16_t flags, Rgba colour);

void draw_sprite_element(DrawList2d& list, ScreenAnchor anchor, float dx, float dy, const SpriteElement& element,
                         Rgba colour);

// A whole layout in order, each element in its own colour, except the first
// (in `first_colour`, its texture y `first_tex_y`); with `replace_width` the
// element at `index` (never 0) takes `width` as screen and texture width.
void draw_sprite_elements(DrawList2d& list, std::span<const SprInfo> elements, std::uint32_t first_colour,
                          std::uint16_t first_tex_y, std::size_t index, bool replace_width, std::uint16_t width);

// A text in a HUD font whose glyphs lie on sheet `sheet_id`: the shadow
// first, `scale` units right and down, then the text when its alpha is above
// 0. Right-aligned texts end at x.
void draw_text(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer, std::uint32_t sheet_id,
               std::string_view text, float x, float y, bool right_aligned, Rgba colour, std::optional<Rgba> shadow,
               float scale);
// A text the caller laid out already with `font.layout(text, 0, 0)` (to
// measure it first), drawn left-aligned with its pen at (x, y): the glyphs
// `draw_text` would draw there, to the bit for a whole-numbered y.
void draw_laid_text(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer,
                    std::uint32_t sheet_id, const LaidOutText& laid, float x, float y, Rgba colour,
                    std::optional<Rgba> shadow, float scale);

// A text on the HUD's text sheet at scale 1, with a black shadow when asked;
// nothing at all when the colour's alpha is not above 0.
void draw_hud_text(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer,
                   std::string_view text, float x, float y, bool right_aligned, Rgba colour, bool shadow);

// Sorts the items by layer, larger first and stable, and merges neighbours of
// one key and blend into batches. The list's items are released.
DrawFrame2d submit_draw_list(DrawList2d&& list);

}  // namespace gw::render
