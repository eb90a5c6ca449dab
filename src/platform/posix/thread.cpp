/*
 * Names threads, starts detached ones and counts the processors available to the caller.
 */
#include "platform/thread.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace gw::platform {

void set_thread_name(std::string_view name) {
    // The system keeps 15 bytes and the terminator.
    const std::string cut(name.substr(0, 15));
    (void)pthread_setname_np(pthread_self(), cut.c_str());
}

bool spawn_detached(std::string_view name, std::move_only_function<void()> body) {
    try {
        // The name is copied because the caller's view may be gone before the detached thread
        // reads it. An exception leaving the body would end the process, since the catch below
        // covers only the start.
        std::thread thread([thread_name = std::string(name), run = std::move(body)]() mutable {
            set_thread_name(thread_name);
            run();
        });
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        // The lambda (and with it the body) was destroyed by the failed start.
        return false;
    }
}

std::optional<std::size_t> available_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask comes first: a thread pinned to 2 of 8 processors gets 2, where the online
    // count would say 8.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<std::size_t>(n);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) return static_cast<std::size_t>(online);
    return std::nullopt;
}

}  // namespace gw::platform
