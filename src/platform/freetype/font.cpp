/*
 * Turns the bytes of a font file into a face that FreeType measures and draws. Parsing opens a
 * FreeType library and a face over the bytes and hands all three to one object, which releases
 * them together. Metrics, outline boxes and drawing go through a common glyph load that leaves its
 * result in the face's single glyph slot, so each query reads the slot straight after its own
 * load. Glyphs are loaded unscaled, and scaling happens only when an outline is rasterised.
 */
#include "platform/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <cmath>
#include <limits>

namespace gw::platform {
namespace {

// A 26.6 fixed-point coordinate, saturated to what FreeType's positions hold.
FT_Pos to_26_6(float v) {
    // There are 64 steps to a pixel: 1.5 becomes 96.
    const float f = std::round(v * 64.0f);
    // Tested before the clamp, because fmin and fmax ignore a NaN operand and would turn it into
    // LIMIT.
    if (std::isnan(f)) return 0;
    constexpr float LIMIT = 1.0e9f;  // far beyond any box, within FT_Pos
    return static_cast<FT_Pos>(std::fmax(-LIMIT, std::fmin(LIMIT, f)));
}

// Even the const queries overwrite the face's glyph slot, so one face must not be queried from two
// threads at once.
class FreeTypeFace final : public FontFace {
public:
    FreeTypeFace(std::vector<std::uint8_t> bytes, FT_Library library, FT_Face face)
        : bytes_(std::move(bytes)), library_(library), face_(face) {}
    ~FreeTypeFace() override {
        // The face belongs to the library, so it goes first; `bytes_` is destroyed only after this
        // body has run.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    // A copy would release the same FreeType handles a second time.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    bool set_variation(std::uint32_t tag, float value) override {
        if (!FT_HAS_MULTIPLE_MASTERS(face_)) return false;
        FT_MM_Var* axes = nullptr;
        if (FT_Get_MM_Var(face_, &axes) != 0) return false;
        std::vector<FT_Fixed> coords(axes->num_axis);
        bool found = false;
        // Starts from the current coordinates, so setting one axis keeps what earlier calls set on
        // the others.
        if (FT_Get_Var_Design_Coordinates(face_, axes->num_axis, coords.data()) == 0) {
            for (FT_UInt i = 0; i < axes->num_axis; ++i)
                if (axes->axis[i].tag == tag) {
                    // Design coordinates are 16.16 fixed point: a weight of 400 is stored as
                    // 26214400.
                    coords[i] = static_cast<FT_Fixed>(std::lround(value * 65536.0f));
                    found = true;
                }
            if (found) found = FT_Set_Var_Design_Coordinates(face_, axes->num_axis, coords.data()) == 0;
        }
        FT_Done_MM_Var(library_, axes);
        return found;
    }
    std::int32_t ascender() const override { return face_->ascender; }
    std::int32_t descender() const override { return face_->descender; }
    std::uint32_t glyph(char32_t code) const override {
        return static_cast<std::uint32_t>(FT_Get_Char_Index(face_, static_cast<FT_ULong>(code)));
    }
    std::optional<std::int32_t> advance(std::uint32_t glyph) const override {
        if (!load(glyph)) return std::nullopt;
        return static_cast<std::int32_t>(face_->glyph->metrics.horiAdvance);
    }
    std::int32_t kerning(std::uint32_t left, std::uint32_t right) const override {
        FT_Vector k{};
        if (!FT_HAS_KERNING(face_) || FT_Get_Kerning(face_, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
        return static_cast<std::int32_t>(k.x);
    }
    std::optional<GlyphBox> outline_box(std::uint32_t glyph) const override {
        if (!load(glyph) || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face_->glyph->outline.n_points == 0)
            return std::nullopt;
        FT_BBox box{};
        // The control box also encloses the curves' off-curve points, so it can be larger than the
        // visible shape but never cuts it.
        FT_Outline_Get_CBox(&face_->glyph->outline, &box);
        return GlyphBox{static_cast<std::int32_t>(box.xMin), static_cast<std::int32_t>(box.yMin),
                        static_cast<std::int32_t>(box.xMax), static_cast<std::int32_t>(box.yMax)};
    }
    std::vector<float> rasterise(std::uint32_t glyph, float scale, float offset_x, float offset_y, std::uint32_t box_w,
                                 std::uint32_t box_h) const override {
        // Widened before multiplying: 65536 x 65536 in 32 bits would wrap to 0.
        std::vector<float> coverage(static_cast<std::size_t>(box_w) * box_h, 0.0f);
        if (coverage.empty() || box_w > std::numeric_limits<int>::max() / 2 ||
            box_h > std::numeric_limits<int>::max() / 2)
            return coverage;
        if (!load(glyph) || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return coverage;
        // The points are transformed in a copy, which leaves the glyph slot's own outline in font
        // units.
        FT_Outline outline{};
        const FT_Outline& source = face_->glyph->outline;
        if (source.n_points == 0 ||
            FT_Outline_New(library_, static_cast<FT_UInt>(source.n_points), source.n_contours, &outline) != 0)
            return coverage;
        (void)FT_Outline_Copy(&source, &outline);
        // FreeType's bitmap has y up from its bottom edge: a box row counted
        // from the top is box_h minus it.
        const float flip = static_cast<float>(box_h);
        for (short i = 0; i < outline.n_points; ++i) {
            const float u = static_cast<float>(source.points[i].x), v = static_cast<float>(source.points[i].y);
            outline.points[i].x = to_26_6(offset_x + u * scale);
            // With box_h 20, offset_y 15 and scale 0.01, a point at v = 700 lies 8 below the top,
            // so 12 above the bottom, stored as 768.
            outline.points[i].y = to_26_6(flip - (offset_y - v * scale));
        }
        std::vector<unsigned char> gray(coverage.size(), 0);
        FT_Bitmap bitmap{};
        bitmap.rows = box_h;
        bitmap.width = box_w;
        // A positive pitch puts the top row first in the buffer, which gives the raster order
        // callers expect.
        bitmap.pitch = static_cast<int>(box_w);
        bitmap.buffer = gray.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        // If drawing fails, the coverage stays all zeros and the outline is still released below.
        if (FT_Outline_Get_Bitmap(library_, &outline, &bitmap) == 0)
            for (std::size_t i = 0; i < gray.size(); ++i) coverage[i] = static_cast<float>(gray[i]) / 255.0f;
        FT_Outline_Done(library_, &outline);
        return coverage;
    }

private:
    bool load(std::uint32_t glyph) const {
        // Without scaling, advances and points come in font units and no pixel size has to be set
        // beforehand.
        return FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
    }

    std::vector<std::uint8_t> bytes_;  // FreeType reads the face from them for its whole life
    FT_Library library_;
    FT_Face face_;
};

}  // namespace

std::unique_ptr<FontFace> FontFace::parse(std::vector<std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max())) return nullptr;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0 ||
        !FT_IS_SCALABLE(face)) {
        // A face that opened but is not scalable gets here non-null and needs releasing before its
        // library.
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    // Moving the vector hands over its heap block unchanged, so the pointer FreeType was given
    // stays valid; a copy would leave it dangling.
    return std::make_unique<FreeTypeFace>(std::move(bytes), library, face);
}

}  // namespace gw::platform
