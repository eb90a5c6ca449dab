#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/fake_brain.hpp"

namespace gw::ai {
namespace {

// CTest runs this suite once with GW_AILOG set and once without it.
TEST(AiLog, StateRequestsWriteTheirLineOnlyWhileTheSwitchIsSet) {
    const bool on = switch_present("GW_AILOG");
    if (on != ailog_on())
        GTEST_SKIP() << "GW_AILOG changed after this process first read it; run this test as the CTest entries "
                        "game.ai_log_on and game.ai_log_off";
    objects::Drone guard = test::brain_guard(0x10);
    guard.id = 7;
    const DroneAnimTables tables = test::anim_tables({0x19});
    guard.anim_state = 0x19;

    testing::internal::CaptureStderr();
    request_state(guard, 0x2E);
    request_state(guard, 0);  // asks for nothing and says nothing
    guard.state = 0xA4;
    request_state(guard, 0x56);
    request_anim_state(guard, tables, 0x19, 0, 0x3C, DroneMsg::None);  // plays already: the completion is asked
    request_anim_state(guard, tables, 0x19, 0, 0, DroneMsg::AnimDone);
    const std::string text = testing::internal::GetCapturedStderr();

    EXPECT_EQ(text, on ? "[ailog] guard 7 state 0x10 -> 0x2e\n"
                         "[ailog] guard 7 state 0xa4 -> 0x56\n"
                         "[ailog] guard 7 state 0xa4 -> 0x3c\n"
                       : "");
    EXPECT_EQ(guard.state_request, std::optional<std::uint8_t>{0x3C});
}

}  // namespace
}  // namespace gw::ai
