/*
 * Draws and presents one complete frame by itself while a level loads. The picture archive is read
 * on the first call that needs it and kept in the App, and later calls look the picture up by the
 * level's backdrop texture. The overlay is built on the CPU before a surface image is acquired,
 * then both go through the shared renderer in one encode, submit and present. Without a usable GPU
 * or surface image the call returns and no frame is shown.
 */
#include "app/draw/loading_screen.hpp"

#include <chrono>

#include "app/app.hpp"
#include "app/draw/window_tables.hpp"
#include "formats/disc/filelist.hpp"
#include "render/gpu_device.hpp"
#include "scene/scene.hpp"
#include "ui/loading_overlay.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t LEVEL_VARIANT_MASK = 0xFF00FFFFu;
constexpr std::uint32_t FRONT_END_BACKDROP = 0x07000048u;
constexpr std::uint32_t BORROWING_LEVEL = 0x07000018u;
constexpr std::uint32_t LENT_PICTURE_LEVEL = 0x0700001Bu;
constexpr float SCREEN_OFFSET_X_UNITS = 2560.0f;
constexpr float SCREEN_OFFSET_Y_UNITS = 448.0f;
constexpr std::uint64_t LOADING_PICTURE_KEY = std::uint64_t{1} << 32;

}  // namespace

std::uint32_t loading_picture_level(std::uint32_t level_id) {
    // The mask serves the comparison alone: 0x07120018 matches and gives 0x0700001B, while
    // 0x07120019 comes back with its bits 16 to 23 intact.
    return (level_id & LEVEL_VARIANT_MASK) == BORROWING_LEVEL ? LENT_PICTURE_LEVEL : level_id;
}

float loading_aspect(std::uint32_t width, std::uint32_t height) {
    return static_cast<float>(width) / static_cast<float>(height == 0 ? 1 : height);
}

std::uint32_t loading_seed(std::chrono::system_clock::time_point now) {
    const auto since = now.time_since_epoch();
    if (since < std::chrono::system_clock::duration::zero()) return 1;
    // A time of 5.000000124 seconds leaves 124, and the low bit makes it 125, so the seed is never
    // zero.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000;
    return static_cast<std::uint32_t>(nanos) | 1u;
}

render::DrawFrame2d draw_menu_overlay(const scene::Scene* scene, const TextTable* texts, float aspect,
                                     std::uint32_t picture_level, std::uint32_t phase) {
    // Gives the font reference something to bind to when there is no scene or no HUD tables.
    static const HudFont NO_FONT;
    const HudFont& font = scene && scene->hud_sprites ? scene->hud_sprites->fonts[0] : NO_FONT;
    const std::vector<render::HudSprite> sprites =
        scene ? render::hud_sprite_table(*scene) : std::vector<render::HudSprite>{};
    return ui::draw_loading_screen(font, texts, sprites, aspect, picture_level, 0, 0, phase);
}

void App::draw_loading_screen(std::uint32_t loading_level, std::uint32_t phase) {
    if ((loading_level & LEVEL_VARIANT_MASK) == FRONT_END_BACKDROP) return;
    if (!loading_pictures) {
        std::optional<std::vector<std::uint8_t>> bytes = read_files_bin_entry(image_path, LOADING_ARCHIVE);
        // A failed read stores an empty set, which still counts as loaded, so the archive is not
        // tried again on every frame.
        loading_pictures = bytes ? load_loading_screen_owned(std::move(*bytes)) : LoadingPictures{};
    }
    if (!gpu || gpu->zero_size || !gpu->surface || !gpu->device || !gpu->queue || !gpu->renderer) return;

    const std::uint32_t picture_level = loading_picture_level(loading_level);
    const auto found = loading_pictures->find(level_backdrop_texture(picture_level));
    const LoadingPicture* picture = found == loading_pictures->end() ? nullptr : &found->second;
    const float aspect = loading_aspect(gpu->config.width, gpu->config.height);

    loading_art_state = loading_seed(std::chrono::system_clock::now());
    // The pick is cached for the pages that show it behind them.
    loading_art_cached(loading_art, picture_level, loading_art_state);
    // The App's own table wins over the scene's; with neither, the overlay gets a null table.
    const TextTable* texts = text_table ? &*text_table : scene && scene->text_table ? &*scene->text_table : nullptr;
    const render::DrawFrame2d overlay =
        draw_menu_overlay(scene ? &scene->scene : nullptr, texts, aspect, picture_level, phase);

    std::expected<gpu::SurfaceFrame, gpu::AcquireError> acquired = gpu->surface->acquire();
    if (!acquired) return;

    render::Renderer& renderer = *gpu->renderer;
    // The renderer is shared with other drawing, so aspect and shake are set here before encoding.
    renderer.aspect = aspect;
    const std::array<std::int32_t, 2> offset = front_end ? front_end->screen_offset : screen_offset;
    // The offset becomes a fraction of the unit range: 256 across gives 0.1 and 224 down gives
    // 0.5.
    renderer.screen_shake = {static_cast<float>(offset[0]) / SCREEN_OFFSET_X_UNITS,
                             static_cast<float>(offset[1]) / SCREEN_OFFSET_Y_UNITS};

    render::FrameInputs frame;
    frame.target = {gpu->device->create_view(acquired->texture), gpu->config.width, gpu->config.height};
    frame.depth_view = gpu->depth;
    // The frame holds a pointer to the local overlay, which has to stay alive until the frame is
    // encoded.
    frame.ui = &overlay;
    // The pictures don't change once read, so the texture id names the texels
    // and the picture is written once while frames repeat it.
    if (picture != nullptr)
        frame.movie_picture = render::MoviePicture{picture->width, picture->height, picture->rgba,
                                                   LOADING_PICTURE_KEY | found->first};
    std::unique_ptr<gpu::CommandEncoder> encoder = renderer.encode_frame(*gpu->device, *gpu->queue, frame);
    render::submit_commands(*gpu->queue, encoder->finish());
    // Presenting comes after the submit, since the commands draw into the acquired image.
    gpu->surface->present();
}

}  // namespace gw::app
