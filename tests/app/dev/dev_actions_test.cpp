// The developer panel's clicks and actions against a scripted panel: what a
// click selects and applies, what each part of an action's result does to
// the game (weapon, level, free camera, screenshot, view, renderer, status),
// and the free camera's respawn of the player's body.
#include "app/dev/dev_actions.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/draw/gpu_state.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/scripted_dev_panel.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/platform/fake_window.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace dev_actions_test {

using test::ScriptedDevPanel;

// The weapon record's model id: the u32 at byte 220.
void set_weapon_model(WeaponTable& table, std::size_t weapon, std::uint32_t model) {
    // Grows the table only when needed, so records set earlier keep their contents. The copy below
    // goes by bytes because the id sits at a fixed offset in a raw record, which must hold at
    // least 224 bytes.
    if (table.weapons.size() <= weapon) table.weapons.resize(weapon + 1);
    std::memcpy(table.weapons[weapon].data() + 220, &model, 4);
}

// An App on the kit's mission level with a scripted panel and, when asked,
// a fake GPU whose renderer was built for the level.
struct ActionRig {
    // Without a level the kit's app has no scene, which is how the tests reach the paths that must
    // cope without one.
    explicit ActionRig(bool with_gpu = false, bool with_level = true)
        : kit(with_level ? std::optional(test::mission_level()) : std::nullopt) {
        auto p = std::make_unique<ScriptedDevPanel>();
        // The app owns the panel; this pointer lets a test script it and read its records, and
        // holds only while the app keeps that panel.
        panel = p.get();
        app().dev_panel = std::move(p);
        if (with_gpu) {
            script = test::fake_script([](int, const gpu::InstanceOptions&) {
                return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan));
            });
            fake.emplace(script);
            GpuStart start;
            start.windows = &windows;
            start.make = fake->maker();
            start.scene = app().scene ? &app().scene->scene : nullptr;
            resume_gpu_state(app().gpu, start);
            // Marks the renderer as built for the current level. Without this `spot_command` could
            // take it for another level's and replace it in the middle of a test.
            app().gpu->renderer_level = app().scene ? app().level_id : 0;
        }
    }
    App& app() { return kit.app; }

    test::AppKit kit;
    ScriptedDevPanel* panel = nullptr;
    test::FakeGpuScript script;
    std::optional<test::FakeGpu> fake;
    test::FakeWindowSystem windows;
};

TEST(DevPanelClick, SelectsAndAppliesOnlyAnEntryWithAnAction) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> under_pointer;
        std::vector<DevEntry> rows;
        std::uint64_t selection;             // after the click
        std::optional<std::uint8_t> applied;  // the kind applied
    };
    // Every case starts from selection 5, so an untouched selection can be told from a chosen one.
    // Kind 255 marks a row without an action: it is selected but not applied. Entry 4 of a page
    // with two rows is likewise selected and then finds nothing to apply.
    const std::vector<Case> cases = {
        {"off every entry", std::nullopt, test::dev_rows({7, 8}), 5, std::nullopt},
        {"an entry", 1, test::dev_rows({7, 8}), 1, 8},
        {"an entry without an action", 1, test::dev_rows({7, 255}), 1, std::nullopt},
        {"past the page's entries", 4, test::dev_rows({7, 8}), 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionRig rig;
        rig.panel->under_pointer = c.under_pointer;
        rig.panel->rows = c.rows;
        rig.panel->selection = 5;
        rig.panel->pointer = {0.25f, -0.5f};
        rig.app().dev_panel_click();
        // The panel is asked what lies under the pointer on every click, even one that hits
        // nothing.
        ASSERT_EQ(rig.panel->selected.size(), 1u);
        EXPECT_EQ(rig.panel->selected[0].pointer, (std::array<float, 2>{0.25f, -0.5f}));
        EXPECT_FLOAT_EQ(rig.panel->selected[0].aspect, 1.0f);  // no window
        EXPECT_EQ(rig.panel->selection, c.selection);
        if (c.applied) {
            ASSERT_EQ(rig.panel->applied.size(), 1u);
            EXPECT_EQ(rig.panel->applied[0].action.kind, DevActionKind{*c.applied});
            // The action carries the number of its row: clicking entry 1 of kinds 7 and 8 applies
            // kind 8 with the value 1.
            EXPECT_EQ(rig.panel->applied[0].action.get<std::uint64_t>(), c.under_pointer.value_or(0));
        } else {
            EXPECT_TRUE(rig.panel->applied.empty());
        }
        // A click off every entry does not even build the page.
        EXPECT_EQ(rig.panel->pages_built, c.under_pointer ? 1u : 0u);
    }
}

TEST(DevPanelClick, UsesTheSurfaceAspectAndDoesNothingWithoutAPanel) {
    ActionRig rig(true);
    // A size that is not square, so the expected 1.78 cannot be confused with the 1.0 used when
    // there is no window.
    rig.app().gpu->config.width = 1600;
    rig.app().gpu->config.height = 900;
    rig.app().dev_panel_click();
    ASSERT_EQ(rig.panel->selected.size(), 1u);
    EXPECT_FLOAT_EQ(rig.panel->selected[0].aspect, 1600.0f / 900.0f);

    // Neither call may fail or leave a request behind when the app has no panel.
    test::AppKit bare;
    bare.app.dev_panel_click();
    bare.app.spot_command(DevAction{});
    EXPECT_FALSE(bare.app.pending_level);
    EXPECT_FALSE(bare.app.input.weapon_select_request);
}

TEST(SpotCommand, CarriesOutEachPartOfTheResult) {
    constexpr std::uint32_t HELD_MODEL = 0x02000301, MISSING_MODEL = 0x02000302;
    struct Case {
        const char* name;
        bool level;
        std::optional<std::uint8_t> weapon;
        std::optional<std::uint32_t> load;
        std::optional<std::uint8_t> select_request, model_request;
    };
    // The selection is requested for every weapon. The model is requested only when a level is
    // loaded, the weapon's model id is not 0 and no skinned model of the level has that id, which
    // leaves weapon 4 with a level as the one such case.
    const std::vector<Case> cases = {
        {"a weapon whose model the level holds", true, 3, std::nullopt, 3, std::nullopt},
        {"a weapon whose model is missing", true, 4, std::nullopt, 4, 4},
        {"a weapon without a model", true, 5, std::nullopt, 5, std::nullopt},
        {"a missing model without a level", false, 4, std::nullopt, 4, std::nullopt},
        {"a level", true, std::nullopt, 0x07000004u, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionRig rig(false, c.level);
        if (c.level) {
            sim::Sim& sim = rig.kit.sim();
            // The level may come without a weapon table, and the writes below need one.
            if (!sim.weapons) sim.weapons.emplace();
            set_weapon_model(*sim.weapons, 3, HELD_MODEL);
            set_weapon_model(*sim.weapons, 4, MISSING_MODEL);
            set_weapon_model(*sim.weapons, 5, 0);
            scene::SkinnedModel held;
            // The level counts as holding a model when the id of a skin matches, so an otherwise
            // empty model is enough.
            held.skin.id = HELD_MODEL;
            rig.app().scene->scene.skinned_models.push_back(held);
        }
        rig.panel->result.message = "did it";
        rig.panel->result.equip = c.weapon;
        rig.panel->result.level = c.load;
        rig.app().input.free_cam_pos = {1, 2, 3};
        rig.app().input.free_cam_yaw = 0.5f;
        DevAction action;
        // The effects come from the scripted result and not from the kind, so any kind will do; it
        // only has to reach the panel unchanged.
        action.kind = DevActionKind::ClearNpcs;
        rig.app().spot_command(action);

        ASSERT_EQ(rig.panel->applied.size(), 1u);
        EXPECT_EQ(rig.panel->applied[0].action, action);
        EXPECT_EQ(rig.panel->applied[0].free_cam_pos, (Vec3{1, 2, 3}));
        EXPECT_FLOAT_EQ(rig.panel->applied[0].free_cam_yaw, 0.5f);
        EXPECT_EQ(rig.app().input.weapon_select_request, c.select_request);
        EXPECT_EQ(rig.app().weapon_model_request, c.model_request);
        EXPECT_EQ(rig.app().pending_level, c.load);
        // The result says nothing about the free camera, and an absent value must leave it as it
        // was.
        EXPECT_FALSE(rig.app().input.noclip);
        EXPECT_EQ(rig.panel->status, "did it");
        EXPECT_EQ(rig.panel->status_timer, 180u);
    }
}

TEST(FreeCamera, TurningItOffPutsTheBodyUnderTheCamera) {
    struct Case {
        const char* name;
        bool through_action;
    };
    // The key and the panel must end in the same respawn, so both cases share the checks below.
    for (const Case c : {Case{"the N key", false}, Case{"a panel action", true}}) {
        SCOPED_TRACE(c.name);
        ActionRig rig;
        App& app = rig.app();
        // Far outside the level, where no ground stops the spawn's settling.
        app.input.free_cam_pos = {5000.0f, 10.0f, -40.0f};
        app.input.free_cam_yaw = 1.25f;
        app.input.noclip = true;
        if (c.through_action) {
            // A value of false is an order to turn the camera off, unlike an absent value, which
            // changes nothing.
            rig.panel->result.noclip = false;
            app.spot_command(DevAction{});
        } else {
            app.set_free_camera(false);
        }
        EXPECT_FALSE(app.input.noclip);
        ASSERT_TRUE(rig.kit.sim().local_slot.body);
        const world::Body& body = *rig.kit.sim().local_slot.body;
        EXPECT_FLOAT_EQ(body.position.x, 5000.0f);
        // The camera's height of 10.0 less 0.7: the camera stands for the eye, and the body is
        // placed below it. The other two coordinates and the heading are taken over as they are.
        EXPECT_FLOAT_EQ(body.position.y, 9.3f);
        EXPECT_FLOAT_EQ(body.position.z, -40.0f);
        EXPECT_FLOAT_EQ(body.heading, 1.25f);
    }
}

TEST(FreeCamera, TurningItOnMovesNothing) {
    ActionRig rig;
    // A copy, so that the later comparisons are made against the old place and not against the
    // body itself.
    const Vec3 before = rig.kit.sim().local_slot.body->position;
    rig.app().input.free_cam_pos = {5000.0f, 10.0f, -40.0f};
    rig.app().set_free_camera(true);
    EXPECT_TRUE(rig.app().input.noclip);
    EXPECT_EQ(rig.kit.sim().local_slot.body->position, before);

    rig.panel->result.noclip = true;
    // Cleared again so that the action has to turn the camera on by itself and cannot pass on what
    // the direct call left behind.
    rig.app().input.noclip = false;
    rig.app().spot_command(DevAction{});
    EXPECT_TRUE(rig.app().input.noclip);
    EXPECT_EQ(rig.kit.sim().local_slot.body->position, before);

    // Without a level there is no body to move.
    ActionRig empty(false, false);
    // Turning the camera off is the direction that moves the body, so it is the one to try without
    // a level.
    empty.app().set_free_camera(false);
    EXPECT_FALSE(empty.app().scene);
}

TEST(FreeCamera, RespawnMakesTheRendererForgetTheEyeCel) {
    ActionRig rig(true);
    render::Renderer& r = *rig.app().gpu->renderer;
    // Every field gets a value other than its default, so that each check below can see the reset.
    r.eye_state = {1, 7, Vec3{1, 2, 3}};
    r.eye_cel = 7;
    rig.app().set_free_camera(false);
    EXPECT_EQ(r.eye_state.valid, 0u);
    EXPECT_EQ(r.eye_state.cel, 0u);
    EXPECT_EQ(r.eye_state.last_eye, Vec3{});
    EXPECT_FALSE(r.eye_cel);
}

// Every flag at once: the camera goes off (the body moves under it) before
// the screenshot, whose note places the player at the new body, and the view
// is reset after both.
TEST(SpotCommand, AppliesEveryFlagOfOneResultInItsOrder) {
    test::TempDir dir;
    // The temporary folder is declared first, so it outlives the variable that names it.
    const test::ScopedVariable config("GW_CONFIG_DIR", dir.path().c_str());
    ActionRig rig(true);
    App& app = rig.app();
    app.input.free_cam_pos = {5000.0f, 10.0f, -40.0f};
    app.input.noclip = true;
    render::Renderer& r = *app.gpu->renderer;
    r.eye_state = {1, 7, Vec3{1, 2, 3}};
    // The four parts are set in one result, so the order in which they take effect is the
    // command's own and not that of these lines.
    rig.panel->result.noclip = false;
    rig.panel->result.screenshot = true;
    rig.panel->result.moved = true;
    rig.panel->result.message = "all of it";

    // Only the command runs inside the capture, so the text searched below can come from nowhere
    // else.
    testing::internal::CaptureStderr();
    app.spot_command(DevAction{});
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(app.input.noclip);
    EXPECT_NE(err.find("[spot] saved "), std::string::npos) << err;
    // The height proves the order: the camera is at 10.00 and the body goes to 9.30, so a note
    // written before the move would give the player's earlier place.
    EXPECT_NE(err.find("--player-at 5000.00,9.30,-40.00"), std::string::npos) << err;
    ASSERT_TRUE(app.spot_request);  // a window: the next frame is the picture
    EXPECT_EQ(r.eye_state.valid, 0u);
    EXPECT_EQ(rig.panel->status, "all of it");
}

TEST(SpotCommand, RebuildsARendererMadeForAnotherLevel) {
    ActionRig rig(true);
    App& app = rig.app();
    const render::Renderer* first = app.gpu->renderer.get();
    app.spot_command(DevAction{});
    // Equal level numbers must leave the renderer alone, since a rebuild on every action would be
    // needless work.
    EXPECT_EQ(app.gpu->renderer.get(), first);  // built for this level: kept

    // Only the recorded number changes while the scene stays the same, so the mismatch alone must
    // cause the rebuild. Afterwards the number is brought back in step with the app's level, or
    // each further action would rebuild again.
    app.gpu->renderer_level = app.level_id + 1;
    app.spot_command(DevAction{});
    EXPECT_NE(app.gpu->renderer.get(), first);
    EXPECT_EQ(app.gpu->renderer_level, app.level_id);
}

}  // namespace dev_actions_test
}  // namespace gw::app
