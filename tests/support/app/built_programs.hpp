#pragma once
// Where this build put the programs that the application's tests start. The
// paths are written into one generated file of the build folder: a build
// folder's path in every test file's flags would make each of them miss the
// compiler cache in a clone in another folder.

namespace gw::test {

extern const char* const GAME_PROGRAM;           // glasswingport
extern const char* const MPNET_PEER_PROGRAM;     // gw-mpnet-peer
extern const char* const FAKE_GAME_PROGRAM;      // gw-fake-game
extern const char* const WINDOW_PROBE_CHECK;     // gw-window-probe-check
extern const char* const SWITCH_REPORT_PROGRAM;  // gw-switch-report
extern const char* const RELAY_CHECK_PROGRAM;    // gw-relay-check
extern const char* const UPDATE_PAYLOAD;         // gw-update-payload
extern const char* const CRASH_CHILD_PROGRAM;    // gw-crash-child
extern const char* const STUB_GAME_PROGRAM;      // gw-stub-game

}  // namespace gw::test
