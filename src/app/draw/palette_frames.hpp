// The skin palette between ticks: built only on frames in which the
// simulation advanced, the last two builds kept, and every frame a third list
// uploaded whose changed rows slide from the previous build toward the
// current one. Rows of guards in cels the renderer cannot see are hidden for
// one frame and put back at the start of the next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/draw/frame_timing.hpp"
#include "core/console_math.hpp"
#include "render/camera.hpp"
#include "render/collect.hpp"
#include "render/renderer.hpp"
#include "scene/frame_state.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

using PaletteColour = std::array<float, 4>;

// What the capture and the blend ask of the scene.
class PaletteQueries {
public:
    virtual ~PaletteQueries() = default;
    // Refills both lists (their storage reused).
    virtual void skin_palette(float time, const scene::ViewRecord& view, std::vector<Mat4>& matrices,
                              std::vector<PaletteColour>& colours) = 0;
    virtual bool has_sim() const = 0;
    // The simulation's two effect stamp counters; (0, 0) without one.
    virtual std::array<std::uint32_t, 2> stamp_counters() const = 0;
    // Palette rows of effects and of effect nodes stamped at `since` or later.
    virtual std::vector<std::uint32_t> new_effect_rows(std::uint32_t since) = 0;
    virtual std::vector<std::uint32_t> new_effect_node_rows(std::uint32_t since) = 0;
    virtual std::vector<scene::GuardRow> guard_refs() = 0;
    // Rows of the instances drawn in the camera's space.
    virtual std::vector<std::uint64_t> camera_space_instances() = 0;
    // The held weapon's character rows and its instances' rows, when the
    // player's own first-person view is drawn; empty otherwise.
    virtual std::vector<std::uint64_t> view_model_rows() = 0;
    virtual bool cut_scene_camera() const = 0;
    virtual std::vector<std::uint32_t> hide_unseen_guard_attachments(std::span<Mat4> matrices,
                                                                     std::span<const scene::GuardRow> guards,
                                                                     std::span<const std::uint8_t> visible) = 0;
    // The object-row words of this frame (morph weights); empty writes nothing.
    virtual std::vector<std::uint32_t> object_rows() = 0;
};

// Where the palette goes.
class PaletteSink {
public:
    virtual ~PaletteSink() = default;
    virtual void upload_palette(std::span<const Mat4> matrices, std::span<const PaletteColour> colours) = 0;
    virtual void write_object_rows(std::span<const std::uint32_t> words) = 0;
};

struct CapturedPalette {
    std::vector<Mat4> matrices;
    std::vector<PaletteColour> colours;
};

// The frame's inputs to the blend.
struct BlendInputs {
    bool interpolate = false;
    float t = 1.0f;  // the factor `interpolate_camera` gave
    std::optional<render::CameraPose> previous_camera, current_camera;
    render::CameraPose drawn_camera;
    std::optional<std::span<const std::uint8_t>> visible;  // one flag per cel
};

struct PaletteFrames {
    std::optional<CapturedPalette> current, previous;
    std::vector<std::optional<CapturedPalette>> spares;
    std::vector<Mat4> blended;
    std::vector<std::uint32_t> changed_rows;
    std::optional<std::array<std::uint32_t, 2>> stamp_counters;
    std::vector<scene::GuardRow> guard_refs;
    std::vector<std::uint32_t> restore_rows;
    std::vector<std::uint64_t> camera_instances;
    std::vector<std::uint32_t> stamped_rows;  // the capture's scratch
    std::vector<std::uint8_t> stamped_marks;  // one per row, all 0 between captures

    // Builds the palette when none exists or the simulation advanced: true
    // when it did. Buffers are recycled, so a steady capture allocates nothing
    // beyond what the scene's lists need.
    bool capture_palette(PaletteQueries& scene, bool sim_advanced, float time, const scene::ViewRecord& view);
    // The frame's blend and upload; `captured` is whether this frame captured.
    void blend_and_upload(PaletteQueries& scene, PaletteSink& sink, const BlendInputs& in, bool captured);
    // A new scene: the next frame captures afresh.
    void reset();
};

// The scene's own queries.
class ScenePaletteQueries final : public PaletteQueries {
public:
    explicit ScenePaletteQueries(const scene::Scene& scene) : scene_(scene), layout_(scene.palette_layout()) {}
    void skin_palette(float time, const scene::ViewRecord& view, std::vector<Mat4>& matrices,
                      std::vector<PaletteColour>& colours) override;
    bool has_sim() const override { return scene_.sim.has_value(); }
    std::array<std::uint32_t, 2> stamp_counters() const override;
    std::vector<std::uint32_t> new_effect_rows(std::uint32_t since) override {
        return scene_.new_effect_rows(layout_, since);
    }
    std::vector<std::uint32_t> new_effect_node_rows(std::uint32_t since) override {
        return scene_.new_effect_node_rows(layout_, since);
    }
    std::vector<scene::GuardRow> guard_refs() override { return render::scene_live_guard_refs(scene_, layout_); }
    std::vector<std::uint64_t> camera_space_instances() override {
        return render::collect_kind_indices(scene_.instances, layout_.attach_row_base);
    }
    std::vector<std::uint64_t> view_model_rows() override { return scene::view_model_rows(scene_, layout_); }
    bool cut_scene_camera() const override;
    std::vector<std::uint32_t> hide_unseen_guard_attachments(std::span<Mat4> matrices,
                                                             std::span<const scene::GuardRow> guards,
                                                             std::span<const std::uint8_t> visible) override {
        return scene_.hide_unseen_guard_attachments(matrices, guards, visible);
    }
    std::vector<std::uint32_t> object_rows() override;

private:
    const scene::Scene& scene_;
    scene::PaletteLayout layout_;
};

// The renderer's palette upload through the queue.
class RendererPaletteSink final : public PaletteSink {
public:
    RendererPaletteSink(render::Renderer& renderer, platform::gpu::Queue& queue) : renderer_(renderer), queue_(queue) {}
    void upload_palette(std::span<const Mat4> matrices, std::span<const PaletteColour> colours) override;
    void write_object_rows(std::span<const std::uint32_t> words) override;

private:
    render::Renderer& renderer_;
    platform::gpu::Queue& queue_;
};

}  // namespace gw::app
