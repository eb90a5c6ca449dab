#include "platform/stdio_relay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/thread.hpp"

namespace gw::platform {
namespace {

constexpr int RELAY_PIPE_BYTES = 65536;
constexpr std::size_t RELAY_BUFFER_BYTES = 4096;

// How many relays run, so that a process about to end can wait for them.
struct RelayCount {
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
    bool relayed[3] = {false, false, false};  // by descriptor
};
RelayCount& relay_count() {
    static RelayCount* count = new RelayCount;  // never freed: relays may outlive static destruction
    return *count;
}

// Copies until the private pipe has no writer left. A failed write (the
// reader has gone) makes every later read be dropped, so the pipe never fills
// and the process's writes never block. Touches only its two descriptors.
void copy_loop(int from, int to) {
    char buffer[RELAY_BUFFER_BYTES];
    bool broken = false;
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t done = 0; !broken && done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) broken = true;
            else done += put;
        }
    }
}

void flush_streams(int fd) {
    // Whatever the C and C++ streams still hold was written before the switch
    // and belongs to the old stream.
    if (fd == 1) {
        std::cout.flush();
        std::fflush(stdout);
    } else {
        std::cerr.flush();
        std::fflush(stderr);
    }
}

}  // namespace

bool relay_std_stream(StdStream stream) {
    const int fd = stream == StdStream::Out ? 1 : 2;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // A smaller pipe than asked for still relays: only the size call failed.
    (void)::fcntl(ends[1], F_SETPIPE_SZ, RELAY_PIPE_BYTES);
    const int old = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    flush_streams(fd);
    if (old < 0 || ::dup2(ends[1], fd) < 0) {
        if (old >= 0) ::close(old);
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[1]);
    RelayCount& count = relay_count();
    {
        const std::lock_guard hold(count.lock);
        ++count.running;
        count.relayed[fd] = true;
    }
    const int from = ends[0];
    try {
        std::thread([from, old, &count] {
            set_thread_name("stdio-relay");
            copy_loop(from, old);
            ::close(from);
            ::close(old);
            const std::lock_guard hold(count.lock);
            --count.running;
            count.ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        (void)::dup2(old, fd);
        ::close(old);
        ::close(from);
        const std::lock_guard hold(count.lock);
        --count.running;
        count.relayed[fd] = false;
        return false;
    }
    return true;
}

void finish_std_relays() {
    RelayCount& count = relay_count();
    std::unique_lock hold(count.lock);
    for (const int fd : {1, 2}) {
        if (!count.relayed[fd]) continue;
        flush_streams(fd);
        // The last write end of the private pipe goes: the relay reads what is
        // left, then the end of the pipe.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            (void)::dup2(null, fd);
            ::close(null);
        }
        count.relayed[fd] = false;
    }
    count.ended.wait_for(hold, std::chrono::seconds(2), [&] { return count.running == 0; });
}

}  // namespace gw::platform
