/*
 * Collects 2-D quads in a DrawList2d and turns them into the vertex and batch arrays of a
 * DrawFrame2d. Sprites, panels and text all end as six-vertex items already in normalized device
 * coordinates, so the window's aspect must be right when an item is added, not when the list is
 * submitted. An item's key is its sprite's position in the table plus one, with 0 for untextured
 * panels, so the table must keep its order from the first quad until the frame is drawn.
 * submit_draw_list then empties the list, sorting stably by layer; within a layer the order of the
 * calls decides what covers what.
 */
#include "render/draw_list_2d.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "scene/scene.hpp"

namespace gw::render {

// The base is read before the insertion, since afterwards the size would include the tail's own
// vertices. With 12 vertices here, a tail batch starting at 6 starts at 18 after the join. Batches
// that meet at the seam stay separate even when their key and blend agree.
void DrawFrame2d::join(const DrawFrame2d& tail) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), tail.vertices.begin(), tail.vertices.end());
    batches.reserve(batches.size() + tail.batches.size());
    for (DrawBatch2d batch : tail.batches) {
        batch.first += base;
        batches.push_back(batch);
    }
}

std::vector<HudSprite> hud_sprite_table(const scene::Scene& scene) {
    std::vector<HudSprite> out;
    out.reserve(scene.named_textures.size());
    for (const auto& [id, texture] : scene.named_textures) out.push_back({id, texture.width, texture.height});
    return out;
}

// A linear search, so a duplicate id resolves to its earliest entry. Callers add one to the
// position to get an item's key, because key 0 is taken by untextured quads.
std::optional<std::size_t> find_sprite(std::span<const HudSprite> sprites, std::uint32_t id) {
    for (std::size_t i = 0; i < sprites.size(); ++i)
        if (sprites[i].id == id) return i;
    return std::nullopt;
}

// The texture rectangle and the layer are reinterpreted as signed 16-bit values: a stored layer
// word of 0xFFFF becomes layer -1, which sorts in front of layer 0.
SpriteElement sprite_element(const SprInfo& info) {
    SpriteElement e;
    for (std::size_t i = 0; i < 4; ++i) e.tex_rect[i] = static_cast<std::int16_t>(info.tex_rect[i]);
    e.colour = info.colour;
    e.sprite_id = info.sprite_id;
    e.layer = static_cast<std::int16_t>(info.aux_b);
    e.flags = info.aux_c;
    e.screen = {info.x, info.y, info.w, info.h};
    return e;
}

namespace {

// ⌊v⌋ as an integer, saturating; NaN gives 0.
std::int64_t floor_int(float v) {
    // NaN is the one value unequal to itself. It has to leave here, because std::clamp would pass
    // it through and converting it to an integer is undefined.
    if (!(v == v)) return 0;
    const double f = std::floor(static_cast<double>(v));
    // 2^62 is exact as a double and fits the integer with room to spare, so a caller can still add
    // 1 without overflow. The largest int64 would round up to 2^63 as a double and no longer fit.
    constexpr double LIMIT = 0x1p62;
    return static_cast<std::int64_t>(std::clamp(f, -LIMIT, LIMIT));
}

// Left may exceed right, and top may exceed bottom: that is how a mirrored quad is expressed.
struct Uv {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Texel positions over a texture's size (a texture of no size counts one
// texel, so nothing divides by zero). A power of two has an exact inverse,
// which gives the quotient's very bits for a product.
struct TexelScale {
    float size, inverse;
    bool exact;
    // The inverse is computed from size, so size must stay declared before it. A 256-texel side
    // multiplies by 0.00390625; a side of 0 is not a power of two and divides by 1.
    explicit TexelScale(std::uint32_t texels)
        : size(static_cast<float>(std::max(texels, 1u))), inverse(1.0f / size), exact(std::has_single_bit(texels)) {}
    float operator()(float t) const { return exact ? t * inverse : t / size; }
};

// The texture rectangle across the sprite's whole texture.
Uv uv_of(const TexRect& tex, const TexelScale& sx, const TexelScale& sy) {
    // A rectangle at x 32, 16 wide, on a 64-texel texture spans u 0.5 to 0.75. Nothing is clamped,
    // so a rectangle larger than the texture gives coordinates above 1.
    return {sx(tex.x), sy(tex.y), sx(tex.x + tex.width), sy(tex.y + tex.height)};
}
Uv uv_of(const TexRect& tex, const HudSprite& sprite) {
    return uv_of(tex, TexelScale(sprite.width), TexelScale(sprite.height));
}

Vertex2d corner(float x, float y, float u, float v, Rgba c) { return {x, y, u, v, c.r, c.g, c.b, c.a}; }

// Virtual y runs downwards from 0 at the top (1) to 448 at the bottom (-1). No anchor or aspect
// enters here, so every layout fills the window's height.
float ndc_y(float y) { return 1.0f - y / 224.0f; }

// The anchor's mapping of x with its scale worked out once.
struct AnchorMap {
    ScreenAnchor anchor;
    float r;
    // The constant is 1/192, so at 4:3 one virtual unit is 1/256 and 512 units span the full width
    // of 2. At 16:9 the centred range 0 to 512 covers -0.75 to 0.75. The lower bound on the aspect
    // keeps a zero or negative one from dividing by zero or mirroring the picture.
    AnchorMap(ScreenAnchor a, float aspect) : anchor(a), r(0.0052083335f / std::max(aspect, 0.001f)) {}
    float operator()(float x) const {
        switch (anchor) {
            case ScreenAnchor::Left: return x * r - 1.0f;
            case ScreenAnchor::Centre: return (x - 256.0f) * r;
            case ScreenAnchor::Right: return 1.0f - (512.0f - x) * r;
            // Leaves the switch for the return below, which ignores r and so does not depend on
            // the aspect.
            case ScreenAnchor::Stretch: break;
        }
        return x / 512.0f * 2.0f - 1.0f;
    }
};

// One quad from its edges in normalized device coordinates (inlined: a
// text adds one per glyph).
[[gnu::always_inline]] inline void add_ndc_quad(DrawList2d& list, std::int32_t layer, std::uint64_t key,
                                                BlendMode2d blend, float left, float top, float right, float bottom,
                                                Uv uv, Rgba c) {
    // The two corners on the shared diagonal are built once and used by both triangles. The
    // arguments that follow the vertices must keep the field order of DrawItem2d: key, layer,
    // blend.
    const Vertex2d tl = corner(left, top, uv.left, uv.top, c), br = corner(right, bottom, uv.right, uv.bottom, c);
    list.items.emplace_back(std::array<Vertex2d, 6>{tl, corner(right, top, uv.right, uv.top, c), br, tl, br,
                                                    corner(left, bottom, uv.left, uv.bottom, c)},
                            key, layer, blend);
}

// One quad from its virtual-screen edges.
void add_quad(DrawList2d& list, ScreenAnchor anchor, std::int32_t layer, std::uint64_t key, BlendMode2d blend,
              float left_x, float top_y, float right_x, float bottom_y, Uv uv, Rgba c) {
    const AnchorMap map(anchor, list.aspect);
    add_ndc_quad(list, layer, key, blend, map(left_x), ndc_y(top_y), map(right_x), ndc_y(bottom_y), uv, c);
}

// An untextured panel of the front end, its corners in the 640 × 480 space.
void add_panel(DrawList2d& list, std::int32_t layer, float x0, float y0, float x1, float y1, Rgba colour) {
    // Scales x by 0.8 and y by 448/480 before the usual mapping: the band's x from 50 to 590
    // becomes 40 to 472. Key 0 selects the white texture, so the empty uv does no harm and the
    // vertex colour alone shows.
    add_quad(list, ScreenAnchor::Centre, layer, 0, BlendMode2d::Normal, x0 * 512.0f / 640.0f, y0 * 448.0f / 480.0f,
             x1 * 512.0f / 640.0f, y1 * 448.0f / 480.0f, {}, colour);
}

constexpr Rgba PANEL_COLOUR = {0.02f, 0.02f, 0.03f, 0.62f};
constexpr Rgba THUMB_COLOUR = {0.55f, 0.5f, 0.38f, 0.9f};
// The largest alpha packed_colour can produce, from 0xFF halved to 127.
constexpr float OPAQUE_ALPHA = 0.9921875f;
// Lists up to this long are sorted by insertion.
constexpr std::size_t INSERTION_SORT_MAX = 20;
// The glyphs a text lays out on the stack.
constexpr std::size_t TEXT_ROOM = 64;

}  // namespace

Rgba black_shadow(Rgba colour) { return {0, 0, 0, std::min(colour.a, OPAQUE_ALPHA)}; }

float DrawList2d::ndc_x(ScreenAnchor anchor, float x) const { return AnchorMap(anchor, aspect)(x); }

void DrawList2d::push_rect(std::int32_t layer, const std::array<Vertex2d, 6>& corners, Rgba colour) {
    const std::optional<std::size_t> sheet = find_sprite(sprites, HUD_TEXT_SHEET);
    if (!sheet) return;
    // The item holds a copy of the corners, so the caller's array is untouched; the loop below
    // replaces whatever colours the corners carried.
    DrawItem2d item{corners, *sheet + 1, layer, BlendMode2d::Normal};
    for (Vertex2d& v : item.vertices) {
        v.r = colour.r;
        v.g = colour.g;
        v.b = colour.b;
        v.a = colour.a;
    }
    items.push_back(item);
}

// Layer 1 puts the band behind the boxes and scroll bars, which use layer -1, whatever the order
// of the calls.
void DrawList2d::push_band(Rgba colour) { add_panel(*this, 1, 50, 82, 590, 158, colour); }

// The height goes in as the box's y. Since a box starts at 64 and ends at y + 64, that value is
// its height.
void DrawList2d::push_quad(float x, float width, float height) { box(x, width, height, PANEL_COLOUR); }

void DrawList2d::box(float x, float width, float y, Rgba colour) {
    add_panel(*this, -1, x, 64, x + width, y + 64, colour);
}

void DrawList2d::push_scroll_bar(float x, float y, float height, std::uint32_t first, std::uint32_t visible,
                                 std::uint32_t total) {
    // Besides hiding a bar that has nothing to scroll, this keeps the unsigned total - visible
    // below from being zero or wrapping round.
    if (total <= visible) return;
    // Track and thumb share a layer, so the track must be pushed first to lie behind the thumb.
    add_panel(*this, -1, x, y, x + 3, y + height, PANEL_COLOUR);
    // With 10 of 40 rows visible and a height of 200 the thumb is 50 high; first = 15 puts it 75
    // below y, and first = 30 puts it at 150, flush with the end. The caller keeps first at or
    // below total - visible for it to stay on the track.
    const float thumb = std::max(static_cast<float>(visible) * height / static_cast<float>(total), 8.0f);
    const float top = y + static_cast<float>(first) * (height - thumb) / static_cast<float>(total - visible);
    add_panel(*this, -1, x, top, x + 3, top + thumb, THUMB_COLOUR);
}

void draw_sprite(DrawList2d& list, ScreenAnchor anchor, std::int32_t layer, std::uint32_t sprite_id, BlendMode2d blend,
                 float x, float y, float width, float height, TexRect tex, bool flip_x, bool flip_y, Rgba colour) {
    // The comparisons are negated so that a NaN size or alpha is refused as well as zero and
    // negative ones.
    if (!(width > 0) || !(height > 0) || !(colour.a > 0)) return;
    const std::optional<std::size_t> at = find_sprite(list.sprites, sprite_id);
    if (!at) return;
    Uv uv = uv_of(tex, list.sprites[*at]);
    // Mirroring swaps texture coordinates and leaves the positions alone, so the order of the
    // corners does not change.
    if (flip_x) std::swap(uv.left, uv.right);
    if (flip_y) std::swap(uv.top, uv.bottom);
    add_quad(list, anchor, layer, *at + 1, blend, x, y, x + width, y + height, uv, colour);
}

void draw_sprite_tiled(DrawList2d& list, ScreenAnchor anchor, std::int32_t layer, std::uint32_t sprite_id, float x,
                       float y, float width, float height, TexRect tex, std::uint16_t flags, Rgba colour) {
    // Additive wins when both blend flags are set.
    const BlendMode2d blend = (flags & TILE_ADDITIVE) != 0   ? BlendMode2d::Additive
                              : (flags & TILE_SUBTRACT) != 0 ? BlendMode2d::Subtract
                                                             : BlendMode2d::Normal;
    const std::int64_t tex_width = floor_int(tex.width), tex_height = floor_int(tex.height);
    std::int64_t columns = 1, rows = 1;
    if ((flags & TILE_REPEAT) != 0) {
        const std::optional<std::size_t> at = find_sprite(list.sprites, sprite_id);
        if (at && list.sprites[*at].width != 0 && list.sprites[*at].height != 0) {
            // The added 1 lets a rectangle one texel short still count as a full repeat: on a
            // 64-texel sprite, widths 127 and 128 both give 2 columns. The lower bound of 1 also
            // keeps the divisions and shifts below valid.
            columns = std::clamp<std::int64_t>((tex_width + 1) / list.sprites[*at].width, 1, 16);
            rows = std::clamp<std::int64_t>((tex_height + 1) / list.sprites[*at].height, 1, 16);
        }
    }
    const float tile_width = width / static_cast<float>(columns), tile_height = height / static_cast<float>(rows);
    if (!(tile_width > 0) || !(tile_height > 0) || !(colour.a > 0) || list.sprites.empty()) return;
    // Two tiles sample half the rectangle, three or four a quarter.
    const TexRect tile_tex{tex.x, tex.y, static_cast<float>(tex_width >> (columns - 1)),
                           static_cast<float>(tex_height >> (rows - 1))};
    // Without the mirror flag the even tiles are plain and the odd ones flipped; with it the roles
    // change places. A single tile is column 0 and row 0, so there the flags simply mirror the
    // sprite.
    for (std::int64_t c = 0; c < columns; ++c) {
        const bool even_column = c % 2 == 0;
        for (std::int64_t r = 0; r < rows; ++r) {
            const bool even_row = r % 2 == 0;
            draw_sprite(list, anchor, layer, sprite_id, blend, x + static_cast<float>(c) * tile_width,
                        y + static_cast<float>(r) * tile_height, tile_width, tile_height, tile_tex,
                        (flags & TILE_MIRROR_X) != 0 ? even_column : !even_column,
                        (flags & TILE_MIRROR_Y) != 0 ? even_row : !even_row, colour);
        }
    }
}

void draw_sprite_element(DrawList2d& list, ScreenAnchor anchor, float dx, float dy, const SpriteElement& element,
                         Rgba colour) {
    TexRect tex{static_cast<float>(element.tex_rect[0]), static_cast<float>(element.tex_rect[1]),
                static_cast<float>(element.tex_rect[2]), static_cast<float>(element.tex_rect[3])};
    float width = element.screen[2], height = element.screen[3];
    // An id missing from the table leaves the rectangle and size as given; draw_sprite looks the
    // id up again and then draws nothing.
    if (const std::optional<std::size_t> at = find_sprite(list.sprites, element.sprite_id)) {
        const HudSprite& sprite = list.sprites[*at];
        // Both the width and the height must be 0 for the whole texture to stand in, whereas a
        // zero screen width and height are replaced independently below.
        if (element.tex_rect[2] == 0 && element.tex_rect[3] == 0 && sprite.width != 0 && sprite.height != 0)
            tex = {0, 0, static_cast<float>(sprite.width), static_cast<float>(sprite.height)};
        if (width == 0) width = static_cast<float>(sprite.width);
        if (height == 0) height = static_cast<float>(sprite.height);
    }
    draw_sprite_tiled(list, anchor, element.layer, element.sprite_id, dx + element.screen[0], dy + element.screen[1],
                      width, height, tex, element.flags, colour);
}

void draw_sprite_elements(DrawList2d& list, std::span<const SprInfo> elements, std::uint32_t first_colour,
                          std::uint16_t first_tex_y, std::size_t index, bool replace_width, std::uint16_t width) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SpriteElement e = sprite_element(elements[i]);
        if (i == 0) {
            e.colour = first_colour;
            e.tex_rect[1] = static_cast<std::int16_t>(first_tex_y);
        } else if (replace_width && i == index) {
            e.screen[2] = static_cast<std::int16_t>(width);
            e.tex_rect[2] = static_cast<std::int16_t>(width);
        }
        // Chosen after the replacement, so a replaced width of 512 or more also stretches. A width
        // of 0 counts as centred here, even if the texture that later supplies the size is wide.
        const ScreenAnchor anchor = e.screen[2] >= 512 ? ScreenAnchor::Stretch : ScreenAnchor::Centre;
        draw_sprite_element(list, anchor, 0, 0, e, packed_colour(e.colour));
    }
}

namespace {

// The glyphs of a layout whose pen started at (0, laid_y), with the pen
// moved to (x, y): the shadow pass first, then the text's.
void draw_placements(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer,
                     std::uint32_t sheet_id, std::span<const GlyphPlacement> placements, float laid_y, float x, float y,
                     Rgba colour, std::optional<Rgba> shadow, float scale) {
    const std::optional<std::size_t> at = find_sprite(list.sprites, sheet_id);
    if (!at || placements.empty()) return;
    const HudSprite& sheet = list.sprites[*at];
    struct Pass {
        Rgba colour;
        float offset;
    };
    // The order in this array is the drawing order: the shadow goes in first, so the stable sort
    // keeps it behind the text on the same layer.
    std::array<Pass, 2> passes{};
    std::size_t pass_count = 0;
    if (shadow && shadow->a > 0) passes[pass_count++] = {*shadow, scale};
    if (colour.a > 0) passes[pass_count++] = {colour, 0.0f};
    list.items.reserve(list.items.size() + pass_count * placements.size());
    const AnchorMap map(anchor, list.aspect);
    const TexelScale sheet_x(sheet.width), sheet_y(sheet.height);
    for (std::size_t p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[p];
        // Most glyphs of a text share their row: its edges are kept from the last glyph.
        float row_y = NAN, row_height = NAN, row_top = 0, row_bottom = 0;
        for (const GlyphPlacement& placement : placements) {
            // The glyph number indexes the font directly, so the placements must come from a
            // layout by this same font.
            const Glyph& glyph = font.glyphs()[placement.glyph];
            const float width = static_cast<float>(glyph.width) * scale;
            const float height = static_cast<float>(glyph.height) * scale;
            if (!(width > 0) || !(height > 0)) continue;
            if (placement.y != row_y || height != row_height) {
                // Taking off laid_y leaves the offset within the text, so only that offset is
                // scaled and the pen position is not.
                const float top = y + (placement.y - laid_y) * scale + pass.offset;
                row_y = placement.y;
                row_height = height;
                row_top = ndc_y(top);
                row_bottom = ndc_y(top + height);
            }
            const float left = x + placement.x * scale + pass.offset;
            const TexRect tex{static_cast<float>(glyph.u), static_cast<float>(glyph.v), static_cast<float>(glyph.width),
                              static_cast<float>(glyph.height)};
            add_ndc_quad(list, layer, *at + 1, BlendMode2d::Normal, map(left), row_top, map(left + width), row_bottom,
                         uv_of(tex, sheet_x, sheet_y), pass.colour);
        }
    }
}

}  // namespace

void draw_text(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer, std::uint32_t sheet_id,
               std::string_view text, float x, float y, bool right_aligned, Rgba colour, std::optional<Rgba> shadow,
               float scale) {
    if (!(scale > 0)) return;
    // A line of the menus or the HUD fits the room on the stack; a longer
    // text is laid out on the heap.
    std::array<GlyphPlacement, TEXT_ROOM> room;
    float text_width = 0;
    const std::size_t count = font.layout_into(text, 0, y, room, text_width);
    // Declared outside the condition because the span below may point into it until the drawing is
    // done.
    LaidOutText long_text;
    if (count > room.size()) long_text = font.layout(text, 0, y);
    const std::span<const GlyphPlacement> placements =
        count > room.size() ? std::span<const GlyphPlacement>(long_text.placements) : std::span(room.data(), count);
    // Moves the pen left by the scaled width: a text 40 wide at scale 1.5 that ends at x = 300
    // starts at 240.
    if (right_aligned) x -= text_width * scale;
    draw_placements(list, anchor, font, layer, sheet_id, placements, y, x, y, colour, shadow, scale);
}

void draw_laid_text(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer,
                    std::uint32_t sheet_id, const LaidOutText& laid, float x, float y, Rgba colour,
                    std::optional<Rgba> shadow, float scale) {
    if (!(scale > 0)) return;
    draw_placements(list, anchor, font, layer, sheet_id, laid.placements, 0.0f, x, y, colour, shadow, scale);
}

void draw_hud_text(DrawList2d& list, ScreenAnchor anchor, const HudFont& font, std::int32_t layer,
                   std::string_view text, float x, float y, bool right_aligned, Rgba colour, bool shadow) {
    if (!(colour.a > 0)) return;
    std::optional<Rgba> black;
    if (shadow) black = black_shadow(colour);
    draw_text(list, anchor, font, layer, HUD_TEXT_SHEET, text, x, y, right_aligned, colour, black, 1.0f);
}

DrawFrame2d submit_draw_list(DrawList2d&& list) {
    struct Order {
        std::int32_t layer;
        std::uint32_t item;
    };
    const std::size_t n = list.items.size();
    std::vector<Order> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = {list.items[i].layer, static_cast<std::uint32_t>(i)};
    // Strictly greater, so equal layers never count as out of order; both sorts below rely on this
    // to keep the order of the calls.
    const auto further_back = [](const Order& a, const Order& b) { return a.layer > b.layer; };
    if (n >= 2 && n <= INSERTION_SORT_MAX) {
        // Each entry moves forward past smaller layers and stops at an equal one. Layers 0, 1, -1,
        // 1 come out as items 1, 3, 0, 2.
        for (std::size_t i = 1; i < n; ++i) {
            const Order moving = order[i];
            std::size_t j = i;
            for (; j > 0 && further_back(moving, order[j - 1]); --j) order[j] = order[j - 1];
            order[j] = moving;
        }
    } else if (n > INSERTION_SORT_MAX) {
        std::stable_sort(order.begin(), order.end(), further_back);  // a merge sort
    }

    DrawFrame2d frame;
    frame.vertices.reserve(n * 6);
    for (const Order& o : order) {
        const DrawItem2d& item = list.items[o.item];
        const auto first = static_cast<std::uint32_t>(frame.vertices.size());
        frame.vertices.insert(frame.vertices.end(), item.vertices.begin(), item.vertices.end());
        // Only neighbours may merge, as joining batches across another would change what is drawn
        // over what. Keys 5, 5, 0, 5 with one blend give three batches of 12, 6 and 6 vertices.
        if (!frame.batches.empty() && frame.batches.back().key == item.key && frame.batches.back().blend == item.blend)
            frame.batches.back().count += 6;
        else
            frame.batches.push_back({item.key, first, item.blend, 6});
    }
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<DrawItem2d>().swap(list.items);
    return frame;
}

}  // namespace gw::render
