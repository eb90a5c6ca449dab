// The instance choice, the device request, the adapter description and the
// small GPU routines, on the recording fake.
#include "render/gpu_device.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/platform/fake_gpu.hpp"

namespace gw::render {
namespace {

using gpu::Backend;
using test::fake_adapter;

// Checks how a GPU instance is chosen, how a device is requested from it and how adapters and
// errors are described, without real hardware. Scripts tell the fake which adapter each numbered
// instance offers, and the fake records every step as a line of text that the tests compare word
// for word. This guard sets the environment variable for the length of one table row, or removes
// it when given a null pointer. It has to exist before create_gpu_surface is called, since the
// variable affects that choice.
struct IndirectValidationVariable {
    explicit IndirectValidationVariable(const char* value) {
        if (value)
            ::setenv("GW_INDIRECT_VALIDATION", value, 1);
        else
            ::unsetenv("GW_INDIRECT_VALIDATION");
    }
    // Unset after each row, so a value cannot reach the next row or a later test in the same
    // process.
    ~IndirectValidationVariable() { ::unsetenv("GW_INDIRECT_VALIDATION"); }
};

TEST(InstanceChoice, KeepsOrReplacesTheFirstInstanceAsTheAdaptersDecide) {
    using Script = std::function<std::optional<gpu::AdapterInfo>(int, const gpu::InstanceOptions&)>;
    const auto vulkan_x = fake_adapter("GPU X", Backend::Vulkan);
    // Offers an adapter on instance 1 only. It serves the row where the variable is set, in which
    // no adapter request may appear.
    const auto first_x = [=](int n, const gpu::InstanceOptions&) -> std::optional<gpu::AdapterInfo> {
        return n == 1 ? std::optional(vulkan_x) : std::nullopt;
    };
    // Builds a script in which instance 1 offers GPU X and any later instance offers the given
    // second answer, or nothing.
    auto then = [=](std::optional<gpu::AdapterInfo> second) -> Script {
        // Captures by copy, because the script is called long after this function has returned and
        // its parameter is gone.
        return [=](int n, const gpu::InstanceOptions&) { return n == 1 ? std::optional(vulkan_x) : second; };
    };
    // The number is the order of creation within one fake. Default instances are expected with
    // indirect validation on, the Vulkan-only one with it off.
    const std::string made_default_1 = "instance 1 vulkan only false indirect validation true";
    const std::string made_vulkan_2 = "instance 2 vulkan only true indirect validation false";
    const std::string made_default_3 = "instance 3 vulkan only false indirect validation true";
    struct Row {
        const char* name;
        const char* variable;
        Script script;
        std::vector<std::string> events;
        bool vulkan_only;
    };
    // Only a Vulkan adapter on instance 1 leads to a second instance. If instance 2 then offers
    // the same adapter, it is kept; with GPU Y, another device id or no adapter, it is released
    // and instance 3 is made with the default options. Instance 3 is not asked for an adapter.
    // Each old instance is released before the next is made.
    const Row rows[] = {
        {"the variable set, even empty, makes one instance and probes nothing", "", first_x, {made_default_1}, false},
        {"a Direct3D 12 adapter keeps the first instance", nullptr,
         [](int, const gpu::InstanceOptions&) { return std::optional(fake_adapter("D", Backend::Dx12)); },
         {made_default_1, "request adapter 1"}, false},
        {"an OpenGL adapter keeps the first instance", nullptr,
         [](int, const gpu::InstanceOptions&) { return std::optional(fake_adapter("G", Backend::Gl)); },
         {made_default_1, "request adapter 1"}, false},
        {"no adapter keeps the first instance", nullptr,
         [](int, const gpu::InstanceOptions&) { return std::optional<gpu::AdapterInfo>(); },
         {made_default_1, "request adapter 1"}, false},
        {"the same Vulkan adapter gives the Vulkan-only instance", nullptr, then(vulkan_x),
         {made_default_1, "request adapter 1", "release instance 1", made_vulkan_2, "request adapter 2"}, true},
        {"another adapter gives a fresh default instance", nullptr, then(fake_adapter("GPU Y", Backend::Vulkan)),
         {made_default_1, "request adapter 1", "release instance 1", made_vulkan_2, "request adapter 2",
          "release instance 2", made_default_3},
         false},
        {"the same name on another device id is another adapter", nullptr,
         then(fake_adapter("GPU X", Backend::Vulkan, 0x10de, 0x2205)),
         {made_default_1, "request adapter 1", "release instance 1", made_vulkan_2, "request adapter 2",
          "release instance 2", made_default_3},
         false},
        {"no adapter on the Vulkan-only instance gives a fresh default instance", nullptr, then(std::nullopt),
         {made_default_1, "request adapter 1", "release instance 1", made_vulkan_2, "request adapter 2",
          "release instance 2", made_default_3},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IndirectValidationVariable variable(row.variable);
        // A new fake for each row starts the instance numbers at 1 again, which the expected lines
        // rely on.
        test::FakeGpu fake(test::fake_script(row.script));
        auto instance = create_gpu_surface(fake.maker());
        ASSERT_TRUE(instance.has_value());
        // Compares the whole list, so an extra probe or a changed order fails too. The chosen
        // instance is still alive here, so its own release is not among the events.
        EXPECT_EQ(fake.log().events, row.events);
        EXPECT_EQ((*instance)->options().vulkan_only, row.vulkan_only);
        EXPECT_EQ((*instance)->options().validate_indirect, !row.vulkan_only);
    }
}

TEST(GpuDevice, RequestsTheOfferedShareOfTheRenderersFeaturesAndTheAdaptersLimits) {
    struct Row {
        const char* name;
        gpu::Features offered;
        std::string request;
    };
    // The flags stand in the order of the request text: binding arrays, first instance, multi
    // draw, timestamps. Timestamps are not requested even when offered, and the array limit is
    // 500000 in each row, with or without binding arrays.
    const Row rows[] = {
        {"everything", {true, true, true, true},
         "request device \"A\" binding arrays true first instance true multi draw true timestamps false array limit "
         "500000"},
        {"no binding arrays", {false, true, false, false},
         "request device \"A\" binding arrays false first instance true multi draw false timestamps false array "
         "limit 500000"},
        {"none", {}, "request device \"A\" binding arrays false first instance false multi draw false timestamps "
                     "false array limit 500000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto adapter = fake_adapter("A", Backend::Vulkan);
        adapter.features = row.offered;
        test::FakeGpu fake(test::fake_script([=](int, const gpu::InstanceOptions&) { return std::optional(adapter); }));
        // Makes the instance directly, without the probing of create_gpu_surface, so a single
        // instance is involved.
        auto instance = fake.maker()(default_instance_options());
        ASSERT_TRUE(instance.has_value());
        auto device = request_gpu_device(**instance);
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ(fake.log().events.back(), row.request);
        // The expected set is what was offered, flag by flag, minus timestamps: four true flags
        // become three true and one false.
        EXPECT_EQ(device->device->features(), (row.offered & gpu::Features{true, true, true, false}));
    }
}

TEST(GpuDevice, ReturnsTheApisErrorUnchanged) {
    // An empty script offers no adapter, yet the instance itself is still made; the failure
    // appears at the device request.
    test::FakeGpu no_adapter(test::FakeGpuScript{});
    auto instance = no_adapter.maker()(default_instance_options());
    auto missing = request_gpu_device(**instance);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "no adapter");

    // Here an adapter is found and the device request itself fails, with the text given to the
    // script.
    test::FakeGpu failing(test::fake_script(
        [](int, const gpu::InstanceOptions&) { return std::optional(fake_adapter("A", Backend::Vulkan)); },
        "out of device memory"));
    auto second = failing.maker()(default_instance_options());
    auto refused = request_gpu_device(**second);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "out of device memory");
}

TEST(GpuDevice, TheFirstAdapterOfTheProcessNamesTheDescription) {
    auto make = [](const char* name) {
        return test::FakeGpu(test::fake_script(
            [=](int, const gpu::InstanceOptions&) { return std::optional(fake_adapter(name, Backend::Vulkan)); }));
    };
    test::FakeGpu first = make("First");
    auto one = first.maker()(default_instance_options());
    // The description belongs to the process, so it must be read before this test's first request:
    // an earlier test may have set it already.
    const std::string before = gpu_description();
    ASSERT_TRUE(request_gpu_device(**one).has_value());
    const std::string set = gpu_description();
    // Run alone, this test sets the description itself and sees "First". After other tests have
    // requested devices, the older text must stay. Both cases are valid, so the result does not
    // depend on test order or filters.
    if (before.empty()) {
        EXPECT_EQ(set, "First (Vulkan; driver fake driver 1.0)");
    } else {
        EXPECT_EQ(set, before);
    }
    test::FakeGpu second = make("Second");
    auto two = second.maker()(default_instance_options());
    ASSERT_TRUE(request_gpu_device(**two).has_value());
    // A second adapter leaves the text as it was, whichever branch was taken above.
    EXPECT_EQ(gpu_description(), set);
}

TEST(GpuDevice, DescribesAnAdapterByItsDriversOwnWords) {
    auto adapter = fake_adapter("llvmpipe (LLVM 15.0.6, 256 bits)", Backend::Vulkan);
    adapter.driver = "llvmpipe";
    adapter.driver_info = "Mesa 22.3.6 (LLVM 15.0.6)";
    EXPECT_EQ(adapter_description(adapter),
              "llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan; driver llvmpipe Mesa 22.3.6 (LLVM 15.0.6))");
    adapter.name = "X";
    adapter.backend = Backend::Dx12;
    adapter.driver = "";
    adapter.driver_info = "";
    // The separators stay when the driver fields are empty, hence the two spaces before the
    // closing bracket.
    EXPECT_EQ(adapter_description(adapter), "X (Dx12; driver  )");
}

TEST(GpuDevice, ReportsAnUncapturedErrorOnOneLine) {
    testing::internal::CaptureStderr();
    on_gpu_error({"Validation Error: a buffer is missing"});
    // Reading the captured text also ends the capture, so it has to follow the call. The
    // comparison includes the line break at the end.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GPU error: Validation Error: a buffer is missing\n");
}

TEST(GpuDevice, MakesTheDepthTargetAndSubmits) {
    auto log = std::make_shared<test::FakeGpuLog>();
    auto device = test::make_fake_device(log, {}, {});
    auto depth = create_depth_target(*device, 1280, 720);
    ASSERT_EQ(log->textures.size(), 1u);
    // The returned view must belong to the one texture that was created.
    EXPECT_EQ(depth->texture, log->textures[0]);
    EXPECT_EQ(log->textures[0]->format, gpu::TextureFormat::Depth32Float);
    // An exact match: the depth target carries no usage beyond being a render attachment.
    EXPECT_EQ(log->textures[0]->usage, gpu::texture_usage::RENDER_ATTACHMENT);
    EXPECT_EQ(log->textures[0]->width, 1280u);
    EXPECT_EQ(log->textures[0]->height, 720u);
    // Both helpers return the queue's submission number, and they share one count: the empty
    // submission is 1, the one with a command buffer is 2.
    EXPECT_EQ(submit_nothing(device->queue()), 1u);
    EXPECT_EQ(submit_commands(device->queue(), device->create_command_encoder()->finish()), 2u);
    EXPECT_EQ(log->commands, (std::vector<std::string>{"submit 1 empty", "submit 2"}));
}

}  // namespace
}  // namespace gw::render
