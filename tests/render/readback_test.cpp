// Saving a picture the GPU drew: the row pitch, the writer's packing and
// channel fix-up checked by decoding the PNG it writes, the asynchronous
// mapping on the fake device (refusals, failures, writer threads joined),
// the fatal map of the off-screen shots, and the spot shot on lavapipe
// against the same frame read back directly.
#include "render/readback.hpp"

#include <gtest/gtest.h>

#include "render/spot_shot.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/render/render_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::render {
namespace {

// With this as view-projection, the quads' coordinates in the spot shot test are already clip
// coordinates, so the test needs no camera.
constexpr Matrix IDENTITY_MATRIX{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(ReadbackRows, RoundFourBytesAPixelUpToWholeBlocksOf256) {
    const struct {
        std::uint32_t width, row_bytes;
    } cases[] = {{1, 256}, {63, 256}, {64, 256}, {65, 512}, {100, 512}, {128, 512}, {1280, 5120}, {1281, 5376}};
    for (const auto& c : cases) {
        // The plain rule: the smallest multiple of 256 that holds the row.
        std::uint32_t expected = 0;
        // Counting up in steps keeps the check independent of the arithmetic in
        // readback_row_bytes. Width 65 needs 260 bytes, so the loop passes 256 and stops at 512;
        // width 64 needs exactly 256 and takes no further block.
        while (expected < c.width * 4)
            expected += 256;
        // Checks the table itself against the rule, so a wrong row in it is not mistaken for a
        // fault of the function.
        EXPECT_EQ(expected, c.row_bytes);
        EXPECT_EQ(readback_row_bytes(c.width), c.row_bytes) << c.width;
    }
}

TEST(ReadbackRows, KnowsTheFormatsThatHoldBlueFirst) {
    EXPECT_TRUE(is_bgra(gpu::TextureFormat::Bgra8Unorm));
    EXPECT_TRUE(is_bgra(gpu::TextureFormat::Bgra8UnormSrgb));
    EXPECT_FALSE(is_bgra(gpu::TextureFormat::Rgba8Unorm));
    EXPECT_FALSE(is_bgra(gpu::TextureFormat::Rgba8UnormSrgb));
}

// Padded rows where pixel (x, y) holds (x, y, 7, y * 10 + x) in the surface's
// channel order, and junk in the padding.
std::vector<std::uint8_t> padded_picture(std::uint32_t width, std::uint32_t height, bool bgra) {
    const std::uint32_t row_bytes = readback_row_bytes(width);
    // The junk is what exposes a writer that copies whole strides: at width 100 the pixels take
    // 400 of the 512 bytes, and the other 112 would show up as 0xEE in the next row.
    std::vector<std::uint8_t> bytes(std::size_t{row_bytes} * height, 0xEE);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are row_bytes apart, not width * 4. At width 5, pixel (2, 1) starts at 256 + 8
            // = 264.
            std::uint8_t* p = &bytes[std::size_t{y} * row_bytes + x * 4];
            const std::uint8_t r = static_cast<std::uint8_t>(x), g = static_cast<std::uint8_t>(y), b = 7;
            // Red and blue trade places between the two orders while green and alpha stay put.
            // Pixel (9, 2) is stored as 7, 2, 9, 29 for BGRA and as 9, 2, 7, 29 for RGBA.
            p[0] = bgra ? b : r;
            p[1] = g;
            p[2] = bgra ? r : b;
            // Alpha differs from pixel to pixel and stays below 255 for the sizes used here (at
            // most 2 * 10 + 99 = 119), so an opaque result can come only from the writer.
            p[3] = static_cast<std::uint8_t>(y * 10 + x);
        }
    return bytes;
}

// Expects the colours of padded_picture after the channel fix-up. Coordinates are compared with
// single bytes, so width and height must not exceed 256. A failed ASSERT leaves this helper but
// not the test that called it.
void expect_picture(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    const auto png = test::decode_png(test::read_bytes(path));
    ASSERT_TRUE(png) << path;
    ASSERT_EQ(png->width, width);
    ASSERT_EQ(png->height, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Decoded rows are tightly packed, so the step is width pixels here and not the padded
            // stride used to build the input.
            const std::uint8_t* p = &png->rgba[(std::size_t{y} * width + x) * 4];
            ASSERT_EQ(p[0], x) << x << "," << y;
            ASSERT_EQ(p[1], y) << x << "," << y;
            ASSERT_EQ(p[2], 7) << x << "," << y;
            ASSERT_EQ(p[3], 255) << x << "," << y;
        }
}

// The stride must come from the same function that padded_picture uses to lay out its rows; with
// any other value the writer would read pixels from the wrong offsets.
ScreenshotJob job_of(std::uint32_t width, std::uint32_t height, bool bgra, std::filesystem::path path) {
    return {.pixels = padded_picture(width, height, bgra),
            .path = std::move(path),
            .width = width,
            .height = height,
            .stride = readback_row_bytes(width),
            .bgra = bgra};
}

// Widths whose rows are padded (100, 5) and one that fills its stride (64);
// pixel (0, 0) has alpha 0.
TEST(ScreenshotFile, PacksTheRowsFixesTheChannelsAndMakesEveryPixelOpaque) {
    const struct {
        std::uint32_t width, height;
        bool bgra;
    } cases[] = {{100, 3, true}, {64, 2, true}, {100, 3, false}, {5, 4, false}};
    for (const auto& c : cases) {
        // A new directory for each case, so a picture left by the case before cannot pass for this
        // one.
        test::TempDir dir;
        const auto path = dir.path() / "shot.png";
        testing::internal::CaptureStderr();
        write_screenshot(job_of(c.width, c.height, c.bgra, path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrote " + path.string() + "\n");
        expect_picture(path, c.width, c.height);
    }
}

TEST(ScreenshotFile, ReplacesAnEarlierFile) {
    test::TempDir dir;
    // The old file is far longer than a 3 by 2 picture needs, and its text is no PNG, so decoding
    // succeeds only if the new picture took over from the first byte.
    const auto path = dir.write_text("shot.png", std::string(5000, 'x'));
    testing::internal::CaptureStderr();
    write_screenshot(job_of(3, 2, true, path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrote " + path.string() + "\n");
    expect_picture(path, 3, 2);
}

TEST(ScreenshotFile, SaysWhyAFileCannotBeWritten) {
    test::TempDir dir;
    // The parent directory is not created, which makes opening the file fail. The writer must
    // report that and return; the last check makes sure it did not create the directory either.
    const auto path = dir.path() / "missing" / "shot.png";
    testing::internal::CaptureStderr();
    write_screenshot(job_of(2, 2, false, path));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(out.starts_with("screenshot: ")) << out;
    // The first newline must also be the last character, which rules out a second line as well as
    // a missing line end.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;  // one line
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

struct FakeReadback : testing::Test {
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    test::TempDir dir;

    // Builds a capture whose buffer already holds the picture, as if the GPU copy had run. The
    // buffer's size, the picture's rows and the stride passed on all follow from one row_bytes, so
    // they agree.
    ScreenshotCapture capture(gpu::Device& device, const std::string& name, std::uint32_t width,
                              std::uint32_t height, bool bgra) {
        const std::uint32_t row_bytes = readback_row_bytes(width);
        auto buffer = device.create_buffer({"spot shot", std::uint64_t{row_bytes} * height,
                                            gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
        // The cast is valid only for buffers of the fake device; a real device's buffer must not
        // be passed through this helper.
        static_cast<test::FakeBuffer&>(*buffer).bytes = padded_picture(width, height, bgra);
        return {dir.path() / name, buffer, std::uint64_t{row_bytes} * height, width, height, row_bytes, bgra};
    }
};

TEST_F(FakeReadback, WritesEveryRequestedPictureOnceTheWritersAreJoined) {
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    testing::internal::CaptureStderr();
    for (const char* name : {"001-07000048.png", "002-07000048.png", "003-07000048.png"})
        request_screenshot_readback(*device, capture(*device, name, 100, 3, true));
    // Nothing happens before the device is polled: the frame does not wait.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "001-07000048.png"));
    // Polling delivers the finished maps, and the files are then written on other threads. The
    // join has to come before the output and the files are looked at, or the test would race with
    // the writers.
    ASSERT_TRUE(device->poll(false));
    join_screenshot_writers();
    const std::string out = testing::internal::GetCapturedStderr();
    for (const char* name : {"001-07000048.png", "002-07000048.png", "003-07000048.png"}) {
        // Each line is searched for on its own, because the writers run side by side and may print
        // in any order.
        EXPECT_NE(out.find("wrote " + (dir.path() / name).string() + "\n"), std::string::npos) << out;
        expect_picture(dir.path() / name, 100, 3);
    }
}

TEST_F(FakeReadback, RefusesASecondRequestOnABufferWhoseMapIsPending) {
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    ScreenshotCapture first = capture(*device, "first.png", 64, 2, false);
    // The copy refers to the same buffer as the first capture, and only the path differs. That
    // shared buffer is what makes the second request collide.
    ScreenshotCapture second = first;
    second.path = dir.path() / "second.png";
    testing::internal::CaptureStderr();
    request_screenshot_readback(*device, first);
    request_screenshot_readback(*device, second);
    // The refusal is reported during the request itself, before any poll, and names the second
    // picture. The first request stays pending and is completed below.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "screenshot: map failed for " + second.path.string() + "\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(device->poll(false));
    join_screenshot_writers();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrote " + first.path.string() + "\n");
    expect_picture(first.path, 64, 2);
    EXPECT_FALSE(std::filesystem::exists(second.path));

    // Once the first map is over, the buffer may be asked again.
    testing::internal::CaptureStderr();
    // This succeeds only if the first readback gave up its mapping and the refused request left
    // nothing pending on the buffer.
    request_screenshot_readback(*device, second);
    ASSERT_TRUE(device->poll(false));
    join_screenshot_writers();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrote " + second.path.string() + "\n");
}

TEST_F(FakeReadback, AFailedMapCostsOnlyThatPicture) {
    // The last argument makes maps on this device fail with that text. The failure arrives at the
    // poll, not at the request, and the poll itself still returns true.
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27}, "device lost");
    ScreenshotCapture shot = capture(*device, "lost.png", 4, 4, false);
    // Copied first, because the capture is moved into the request and its path may not be read
    // afterwards.
    const auto path = shot.path;
    testing::internal::CaptureStderr();
    request_screenshot_readback(*device, std::move(shot));
    ASSERT_TRUE(device->poll(false));
    join_screenshot_writers();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "screenshot: map failed for " + path.string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ShotMap, AFailingMapStopsTheProcessAndASuccessfulOneDoesNothing) {
    // In this style the child process runs the test again from its start instead of forking in the
    // middle, which matters in a program that may have other threads. The successful map below
    // therefore runs in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto log = std::make_shared<test::FakeGpuLog>();
    auto good = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    auto buffer = good->create_buffer({"", 256, gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
    request_buffer_map(*good, buffer, 256);
    EXPECT_TRUE(good->poll(true));
    // The block runs in the child, so the exit does not end the test program. The child must stop
    // with a failure status and its stderr must contain the message with the device's reason.
    EXPECT_DEATH(
        {
            auto bad = test::make_fake_device(log, {}, {8192, 500000, 1u << 27}, "out of memory");
            auto b = bad->create_buffer({"", 256, gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
            request_buffer_map(*bad, b, 256);
            (void)bad->poll(true);
        },
        "map screenshot buffer: out of memory");
}

// The same frame drawn for the window and read back by the spot shot, and
// drawn into a target read back at once: the files match the direct picture,
// whatever the surface's channel order and row padding.
TEST(SpotShot, SavesTheFramesPictureAsTheScreenShowsIt) {
    if (auto missing = test::lavapipe_missing())
        GTEST_SKIP() << *missing;
    auto lavapipe = test::open_lavapipe();
    ASSERT_TRUE(lavapipe);
    gpu::Device& device = *lavapipe->device;
    test::RenderKit kit;
    // The two quads overlap and lie off centre, so a flipped, mirrored or shifted picture would
    // not match the direct one.
    kit.add_quad({.rect = {-0.5f, -0.5f, 0.5f, 0.9f}, .z = 0.5f, .colour = {200, 40, 90, 128}});
    kit.add_quad({.rect = {-1.0f, -1.0f, 0.2f, 0.1f}, .z = 0.6f, .colour = {30, 140, 60, 128}});
    // Four combinations: both channel orders, each with padded rows (100 * 4 = 400 in 512) and
    // with rows that fill their stride (64 * 4 = 256).
    for (const gpu::TextureFormat format : {gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Rgba8Unorm})
        for (const std::uint32_t width : {100u, 64u}) {
            const std::uint32_t height = 48;
            // A renderer is built for one target format, so the surface's format needs its own,
            // apart from the RGBA one that draws the reference.
            auto renderer = Renderer::create(device, device.queue(), format, kit.scene, {});
            // The direct picture on an RGBA target of the same frame.
            auto direct_renderer = Renderer::create(device, device.queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
            test::Targets targets = test::make_targets(device, width, height);
            FrameInputs frame;
            frame.depth_view = targets.depth_view;
            frame.view_proj = IDENTITY_MATRIX;
            frame.sky_view_proj = IDENTITY_MATRIX;
            // Only the direct frame names a target. The spot shot gets its format and size through
            // the context given to take_spot_shot.
            FrameInputs direct_frame = frame;
            direct_frame.target = {targets.colour_view, width, height};
            const std::vector<std::uint8_t> direct =
                test::read_back(device, targets.colour,
                                direct_renderer->encode_frame(device, device.queue(), direct_frame));

            test::TempDir dir;
            const auto path = dir.path() / "001-07000048.png";
            testing::internal::CaptureStderr();
            take_spot_shot({device, device.queue(), *renderer, format, width, height}, path, frame);
            // Polling with true waits for the GPU work, so the map has been delivered before the
            // join. Joining first could find no writer to wait for.
            ASSERT_TRUE(device.poll(true));
            join_screenshot_writers();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "wrote " + path.string() + "\n");
            const auto png = test::decode_png(test::read_bytes(path));
            ASSERT_TRUE(png);
            ASSERT_EQ(png->width, width);
            ASSERT_EQ(png->height, height);
            // Both pictures are read with the same index below, so their sizes must agree first.
            ASSERT_EQ(png->rgba.size(), direct.size());
            // The quads show: the picture is not one colour.
            bool varied = false;
            // Compares the RGB of each pixel with that of the first and stops at a difference.
            // Without this, two blank pictures would match and the test would pass with nothing
            // drawn.
            for (std::size_t i = 4; i < direct.size() && !varied; i += 4)
                varied = !std::equal(direct.begin(), direct.begin() + 3, direct.begin() + static_cast<long>(i));
            ASSERT_TRUE(varied);
            int worst = 0;
            bool opaque = true;
            for (std::size_t i = 0; i < direct.size(); ++i) {
                // Every fourth byte is alpha. The file must hold 255 there whatever the target
                // holds, so alpha stays out of the colour comparison.
                if (i % 4 == 3) {
                    opaque = opaque && png->rgba[i] == 255;
                    continue;
                }
                worst = std::max(worst, std::abs(int{png->rgba[i]} - int{direct[i]}));
            }
            // One step of difference per channel is allowed: 128 against 129 passes, 128 against
            // 130 does not.
            EXPECT_LE(worst, 1) << test::format_name(format) << " " << width;
            EXPECT_TRUE(opaque);
        }
    // Read once at the end, so an error reported by the device in any of the four combinations
    // fails the test.
    EXPECT_TRUE(lavapipe->errors->take().empty());
}

}  // namespace
}  // namespace gw::render
