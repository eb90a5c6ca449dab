// The quick match through the App on the demo disc: the scenario page's
// first row and Accept on the confirm page ask for the first arena with
// three bots; the demo disc has no such arena, so the load fails and the
// front end stays up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/app/app_kit.hpp"
#include "support/app/demo_disc.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu_state.hpp"

namespace gw::app {
namespace quick_match_test {

TEST(QuickMatch, TheDemoDiscsFrontEndAsksForTheFirstArenaWithThreeBots) {
    test::TempDir dir;
    const test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    test::AppKit k(std::nullopt);
    k.app.config_folder = dir.path();
    k.app.image_path = test::write_demo_disc(dir);
    ui::MenuState& m = k.app.front_end.emplace(ui::MenuState::reset(false));
    m.page = ui::Page::MpScenario;
    m.fade = 0;
    m.scenario_cursor = 0;

    k.app.menu_input(ui::MenuAction::Accept);
    ASSERT_EQ(k.app.front_end->page, ui::Page::MpConfirm);
    k.app.menu_input(ui::MenuAction::Accept);
    k.app.apply_menu_actions();
    ASSERT_EQ(k.app.pending_level, 0x07000024u);
    ASSERT_TRUE(k.app.mp_setup);
    EXPECT_EQ(k.app.mp_setup->arena, 0x07000024u);
    EXPECT_EQ(k.app.mp_setup->bots, 3u);
    EXPECT_EQ(k.app.mp_setup->humans, 1u);
    EXPECT_EQ(k.app.mp_setup->slots[0].name, "Player 1");

    testing::internal::CaptureStderr();
    // The load runs on its worker in real time: frames go on until it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int f = 0; (k.app.pending_level || k.app.pending_load || f == 0) && std::chrono::steady_clock::now() < deadline;
         ++f) {
        k.frame(1.0f / 60.0f);
        if (k.app.pending_load) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::size_t loading = err.find("level: loading 07000024.bin");
    ASSERT_NE(loading, std::string::npos) << err;
    EXPECT_NE(err.find("level: failed to load 07000024.bin", loading), std::string::npos) << err;
    EXPECT_TRUE(k.app.front_end.has_value());
    EXPECT_FALSE(k.app.scene.has_value());
}

}  // namespace quick_match_test
}  // namespace gw::app
