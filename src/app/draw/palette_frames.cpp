/*
 * Builds the skin palette when the simulation advances and sends the renderer a blend of the last
 * two builds on every frame. capture_palette must run before blend_and_upload in a frame: it moves
 * the current build to previous, fills blended with the new one and lists the rows that differ.
 * blend_and_upload then recomputes those rows for the frame's factor, re-anchors the rows held to
 * the camera, hides guard attachments and uploads. Scene and renderer are reached only through
 * PaletteQueries and PaletteSink, whose concrete versions close the file.
 */
#include "app/draw/palette_frames.hpp"

#include <algorithm>
#include <cstring>

#include "app/draw/frame_timing.hpp"
#include "game/sim/sim.hpp"
#include "render/interpolation.hpp"
#include "scene/visibility.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw::app {
namespace {

// Copies `now` into `out` and says whether it equals `before` exactly in all
// 16 elements; a NaN element never equals. The row is read once for both, and
// all 16 are compared at once, four to a vector compare, without a branch per
// element.
bool copy_and_compare_row(const Mat4& before, const Mat4& now, Mat4& out) {
#if defined(__SSE2__)
    // Comparing zero with itself sets every bit of all four lanes, the neutral start for the AND
    // below.
    __m128 same = _mm_set1_ps(0.0f);
    same = _mm_cmpeq_ps(same, same);
    for (std::size_t i = 0; i < 4; ++i) {
        const __m128 v = _mm_loadu_ps(now[i].data());
        same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(before[i].data()), v));
        _mm_storeu_ps(out[i].data(), v);
    }
    // The mask has one bit per column, so 0xF means that no column differed in any of the four
    // vectors. Positive and negative zero count as equal here, as they do in the scalar branch.
    return _mm_movemask_ps(same) == 0xF;
#else
    // An equal pair gives -1 (all bits set) and an unequal one 0, so a single difference clears
    // the result for good.
    int same = -1;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) same &= -static_cast<int>(before[i][j] == now[i][j]);
    out = now;
    return same != 0;
#endif
}

}  // namespace

bool PaletteFrames::capture_palette(PaletteQueries& scene, bool sim_advanced, float time,
                                    const scene::ViewRecord& view) {
    // Without a current build, as at the start or after reset, a capture is made even if the
    // simulation stood still.
    if (current && !sim_advanced) return false;
    palette_capture_counter().fetch_add(1, std::memory_order_relaxed);
    const FrameInstant t0 = steady_frame_clock().now();

    // The palette before the previous one (or a spare) is refilled in place.
    std::optional<CapturedPalette> fresh = std::move(previous);
    // A moved-from optional still holds a value, here one with emptied vectors, so it has to be
    // reset to count as absent.
    previous.reset();
    // The first two captures after a reset find no previous build and take a spare if there is
    // one; from the third on, the build before the previous one is recycled.
    if (!fresh && !spares.empty()) {
        fresh = std::move(spares.back());
        spares.pop_back();
    }
    if (!fresh) fresh.emplace();
    scene.skin_palette(time, view, fresh->matrices, fresh->colours);
    prof_add_time(PROF_PALETTE_BUILD, steady_frame_clock().now() - t0);

    // With builds A and B kept, a third capture refills A's buffers as C, and B becomes the
    // previous build.
    previous = std::move(current);
    current.reset();

    changed_rows.clear();
    const std::array<std::uint32_t, 2> counters = scene.stamp_counters();
    // The first capture has no stored counters and uses the present ones as its lower bound. Later
    // captures ask for what was stamped since the counters stored by the capture before.
    const std::array<std::uint32_t, 2> since = stamp_counters.value_or(counters);
    stamped_rows = scene.new_effect_rows(since[0]);
    const std::vector<std::uint32_t> node_rows = scene.new_effect_node_rows(since[1]);
    stamped_rows.insert(stamped_rows.end(), node_rows.begin(), node_rows.end());
    stamp_counters = counters;

    guard_refs = scene.has_sim() ? scene.guard_refs() : std::vector<scene::GuardRow>{};

    // Rows are compared by index, so both builds need the same number of them. Otherwise
    // changed_rows stays empty and blended is simply the new build.
    if (previous && previous->matrices.size() == fresh->matrices.size()) {
        // Rows of effects new since the last capture show the current tick at
        // once: they are marked in a flag per row, set here and cleared after.
        const std::vector<Mat4>& before = previous->matrices;
        const std::vector<Mat4>& now = fresh->matrices;
        const std::size_t rows = now.size();
        // The marks only ever grow, and clearing just the rows that were set keeps the cost tied
        // to the number of stamped rows, not to the palette's size.
        if (stamped_marks.size() < rows) stamped_marks.resize(rows, 0);
        for (const std::uint32_t r : stamped_rows)
            if (r < rows) stamped_marks[r] = 1;
        // The blended list starts as the new build: it is filled in the same
        // pass that compares, so each new row is read once.
        blended.resize(rows);
        // The copying call has to stay left of the mark test: with the two swapped, a stamped row
        // would skip the copy and blended would keep its old matrix.
        for (std::size_t i = 0; i < rows; ++i)
            if (!copy_and_compare_row(before[i], now[i], blended[i]) && stamped_marks[i] == 0)
                changed_rows.push_back(static_cast<std::uint32_t>(i));
        for (const std::uint32_t r : stamped_rows)
            if (r < rows) stamped_marks[r] = 0;
    } else {
        blended.assign(fresh->matrices.begin(), fresh->matrices.end());
    }
    current = std::move(fresh);
    camera_instances = scene.camera_space_instances();
    return true;
}

void PaletteFrames::blend_and_upload(PaletteQueries& scene, PaletteSink& sink, const BlendInputs& in,
                                     bool captured) {
    const FrameInstant start = steady_frame_clock().now();
    if (current) {
        const std::vector<Mat4>& now = current->matrices;
        if (blended.size() == now.size())
            for (const std::uint32_t r : restore_rows)
                if (r < now.size()) blended[r] = now[r];
        // The list must be emptied even if nothing was put back, or rows hidden in an earlier
        // frame would be restored again later.
        restore_rows.clear();

        const bool has_visible = in.visible.has_value() && !guard_refs.empty();
        if (!in.interpolate || !previous) {
            if (has_visible && blended.size() == now.size()) {
                blended.assign(now.begin(), now.end());
                (void)scene.hide_unseen_guard_attachments(blended, guard_refs, *in.visible);
                sink.upload_palette(blended, current->colours);
            } else {
                // With nothing to blend or hide, the kept build is uploaded directly and no copy
                // is made.
                sink.upload_palette(now, current->colours);
            }
        } else {
            const std::vector<std::uint64_t> view_rows = scene.view_model_rows();
            const std::vector<Mat4>& before = previous->matrices;
            if (before.size() == now.size()) {
                if (blended.size() == now.size()) {
                    render::interpolate_transforms(blended, before, now, changed_rows, view_rows, in.t);
                } else {
                    // A capture leaves blended as long as the current build, so this full blend is
                    // a fallback for a list of another length.
                    blended.resize(now.size());
                    for (std::size_t i = 0; i < now.size(); ++i)
                        blended[i] = render::blend_row(before[i], now[i], in.t);
                }
            } else {
                // Builds of different lengths have no matching rows to slide between, so the
                // current one is shown as it is.
                blended.assign(now.begin(), now.end());
            }
            // Re-anchoring needs the camera poses of both builds, since the drawn camera lies at
            // its own place between or beyond them.
            if (!scene.cut_scene_camera() && !view_rows.empty() && in.previous_camera && in.current_camera) {
                render::reanchor_view_rows(blended, before, now, in.t, *in.previous_camera, *in.current_camera,
                                           in.drawn_camera, view_rows);
                render::reanchor_camera_instances(blended, before, now, in.t, *in.previous_camera,
                                                  *in.current_camera, in.drawn_camera, camera_instances);
            }
            // Hiding comes after blending and re-anchoring so that neither overwrites a hidden row
            // before the upload. The returned rows are put back at the start of the next blend.
            if (has_visible) restore_rows = scene.hide_unseen_guard_attachments(blended, guard_refs, *in.visible);
            sink.upload_palette(blended, current->colours);
        }
        // With a simulation the object rows are sent only on frames that captured; without one
        // they are sent on each frame that has a palette.
        if (captured || !scene.has_sim()) {
            const std::vector<std::uint32_t> words = scene.object_rows();
            if (!words.empty()) sink.write_object_rows(words);
        }
    }
    prof_add_time(PROF_BLEND_UPLOAD, steady_frame_clock().now() - start);
}

// Both builds go to the spares so that the next scene reuses their storage. The stamp counters are
// dropped because they belong to the old scene's effects.
void PaletteFrames::reset() {
    if (previous) spares.push_back(std::move(previous));
    if (current) spares.push_back(std::move(current));
    previous.reset();
    current.reset();
    stamp_counters.reset();
    restore_rows.clear();
    changed_rows.clear();
}

void ScenePaletteQueries::skin_palette(float time, const scene::ViewRecord& view, std::vector<Mat4>& matrices,
                                       std::vector<PaletteColour>& colours) {
    scene_.skin_palette(layout_, 0, 0, time, view, matrices, colours);
}

bool ScenePaletteQueries::cut_scene_camera() const {
    return scene_.sim && scene::cutscene_camera(*scene_.sim).has_value();
}

std::array<std::uint32_t, 2> ScenePaletteQueries::stamp_counters() const {
    if (!scene_.sim) return {0, 0};
    // The nodes count by serial, the flying pieces by their render-slot stamp.
    const objects::Effects& effects = scene_.sim->drones.effects;
    return {effects.next_serial, effects.stamp_counter};
}

std::vector<std::uint32_t> ScenePaletteQueries::object_rows() {
    const std::vector<float> weights = scene_.morph_weights(layout_);
    std::vector<std::uint32_t> words(weights.size());
    // The bits of each float are copied, not its value converted: a weight of 1.0 becomes the word
    // 0x3F800000. The test for an empty list avoids handing memcpy a null pointer.
    if (!weights.empty()) std::memcpy(words.data(), weights.data(), weights.size() * sizeof(float));
    return words;
}

void RendererPaletteSink::upload_palette(std::span<const Mat4> matrices, std::span<const PaletteColour> colours) {
    static_assert(sizeof(Mat4) == sizeof(render::Matrix), "a palette row is one 4 × 4 float matrix either way");
    // Both are 16 floats in the same order, so the rows are passed as they lie.
    renderer_.upload_palette(queue_, {reinterpret_cast<const render::Matrix*>(matrices.data()), matrices.size()},
                             colours);
}

void RendererPaletteSink::write_object_rows(std::span<const std::uint32_t> words) {
    if (!renderer_.morph_weights) return;
    // Words that do not fit in the buffer are left out.
    const std::size_t bytes = std::min<std::size_t>(words.size() * sizeof(std::uint32_t), renderer_.morph_weights->size);
    queue_.write_buffer(renderer_.morph_weights, 0, {reinterpret_cast<const std::uint8_t*>(words.data()), bytes});
}

}  // namespace gw::app
