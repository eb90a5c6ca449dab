// The sound manager's log: with GW_SOUND_LOG present (any value, read once per
// process) each decision that shapes what is heard is one "[snd]" line on
// standard error.
#pragma once

#include <cstdio>
#include <string_view>

#include "core/switches.hpp"

namespace gw::audio {

inline bool sound_log_on() {
    static const OnceSwitch log = env_flag_once("GW_SOUND_LOG");
    return log.on();
}

inline void sound_log(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace gw::audio
