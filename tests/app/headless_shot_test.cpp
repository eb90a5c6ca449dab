// The pieces of the headless shot that act on the level before its picture:
// the page's animated picture and the keypad presses.
#include "app/headless_shot.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/sim/sim.hpp"
#include "render/renderer.hpp"

namespace gw::app {
namespace {

// Checks the steps a headless shot applies to a loaded level or a simulation, without starting the
// program or drawing a frame. The cases build small levels, locks and debris by hand, call one
// function, and read the changed state back. The animated picture made here has frames that differ
// from step to step, so a wrong number of steps shows in the pixels. Rows that must be refused are
// checked for unchanged state as well as for their result.
render::Woman plain_woman() {
    std::vector<std::array<std::uint8_t, 4>> palette(4, {0, 0, 0, 0});
    palette[1] = {10, 20, 30, 255};
    palette[2] = {40, 50, 60, 255};
    // Runs that rewrite the frame with index 2, so the frames differ.
    return render::Woman::create(std::vector<std::uint8_t>(64, 2), std::vector<std::uint8_t>(render::Woman::FRAME_SIZE, 1),
                                 palette);
}

TEST(HeadlessShot, APageDrawsTheAnimatedPictureIntoItsTextureWhenTheSizesMatch) {
    struct Row {
        const char* page;
        bool with_picture;
        std::size_t texture_bytes;
        bool replaced;
    };
    // The texture must hold exactly 4 bytes per picture pixel. One pixel less leaves it alone, as
    // does a page outside the first three or a level without a picture.
    const std::vector<Row> rows = {
        {"results", true, 4 * render::Woman::FRAME_SIZE, true},
        {"failed", true, 4 * render::Woman::FRAME_SIZE, true},
        {"pause", true, 4 * render::Woman::FRAME_SIZE, true},
        {"pause", false, 4 * render::Woman::FRAME_SIZE, false},
        {"results", true, 4 * render::Woman::FRAME_SIZE - 4, false},
        {"title", true, 4 * render::Woman::FRAME_SIZE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.page) + (row.with_picture ? " with" : " without"));
        LoadedLevel level;
        const std::vector<std::uint8_t> before(row.texture_bytes, 7);
        scene::DecodedTexture texture;
        texture.pixels = before;
        // The first texture has the same size but another id, so it shows that the replacement
        // goes by id and not by size or position.
        level.scene.named_textures = {{0x030000DAu, texture}, {render::WOMAN_TEXTURE_ID, texture}};
        if (row.with_picture) level.woman = plain_woman();
        animate_page_picture(level, row.page, 3);

        render::Woman expected = plain_woman();
        // Three steps match the 3 passed to animate_page_picture.
        for (int i = 0; i < 3; ++i) expected.step();
        EXPECT_EQ(level.scene.named_textures[0].second.pixels, before);
        EXPECT_EQ(level.scene.named_textures[1].second.pixels, row.replaced ? expected.to_rgba() : before);
    }
}

TEST(HeadlessShot, AKeypadPressNeedsAKindZeroLockAndDigitsAndOpensItWithItsCode) {
    struct Row {
        std::uint32_t lock;
        std::string digits;
        std::string error;  // empty: pressed
        bool opened;
    };
    // Wrong digits such as 1111 are still a valid press: no error comes back and the lock stays
    // shut. Lock 1 exists but has kind 1, and lock 5 is past the end of the two-entry list; both
    // give the same error.
    const std::vector<Row> rows = {
        {0, "1234", "", true}, {0, "", "", true},   {0, "1111", "", false}, {0, "12a4", "--keypad: digits only", false},
        {1, "1", "no such kind-0 lock", false},  {5, "1", "no such kind-0 lock", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.lock) + ":" + row.digits);
        sim::Sim s;
        objects::Lock keypad;
        keypad.code = 1234;
        objects::Lock other;
        other.lock_kind = 1;
        s.drones.locks.locks = {keypad, other};
        const std::expected<void, Error> pressed = press_keypad(s, row.lock, row.digits);
        // Success is turned into an empty string, so one comparison covers both outcomes.
        EXPECT_EQ(pressed ? std::string() : pressed.error().message(), row.error);
        EXPECT_EQ(s.drones.locks.locks[0].opened, row.opened);
    }
}

TEST(HeadlessShot, TheDebrisProbeLinesItsModelsUpAcrossThePointWithItsFade) {
    struct Row {
        std::optional<std::string> models, fade;
        std::vector<std::uint32_t> want_models;
        std::uint8_t want_fade;
    };
    const std::vector<std::uint32_t> defaults = {0x02000414, 0x02000415, 0x02000416, 0x0200041B};
    // Model ids are read as hexadecimal with or without 0x, and a space after the comma is
    // accepted. One unreadable entry discards the whole list, so zz also loses the valid id before
    // it. A fade outside 0 to 255 becomes 255.
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt, defaults, 255},
        {"0x02000500, 02000501", "80", {0x02000500, 0x02000501}, 80},
        {"0x02000500,zz", "256", defaults, 255},
        {"", "-1", defaults, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.models.value_or("(unset)"));
        EXPECT_EQ(debris_probe_models(row.models), row.want_models);
        EXPECT_EQ(debris_probe_fade(row.fade), row.want_fade);
    }
    sim::Sim s;
    place_debris_probe(s, {1.0f, 2.0f, 3.0f}, defaults, 90);
    // Stops here on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(s.drones.effects.debris.size(), 4u);
    // The models stand 0.3 apart and are centred on x = 1: the first is at 1 - 1.5 * 0.3 = 0.55
    // and the last at 1 + 0.45 = 1.45.
    const std::vector<float> xs = {0.55f, 0.85f, 1.15f, 1.45f};
    for (std::size_t i = 0; i < 4; ++i) {
        const objects::Debris& d = s.drones.effects.debris[i];
        EXPECT_NEAR(d.position.x, xs[i], 1e-6f);
        EXPECT_EQ(d.position.y, 2.0f);
        EXPECT_EQ(d.position.z, 3.0f);
        EXPECT_EQ(d.model, defaults[i]);
        EXPECT_EQ(d.alpha, 90);
    }
}

}  // namespace
}  // namespace gw::app
