#include "platform/crash_hook.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "core/diag.hpp"

namespace gw::platform {
namespace {

constexpr int MAX_FRAMES = 64;

struct Chain {
    std::mutex lock;
    std::vector<FailureHook> hooks;  // oldest first
    bool routed = false;
};
Chain& chain() {
    static Chain* c = new Chain;  // never freed: a failure may come during static destruction
    return *c;
}

std::atomic<bool> CHAIN_RUNNING{false};

[[noreturn]] void abort_now() {
    // The chain's own abort is no stray one: the signal log must not replace
    // the crash log the hooks just wrote.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void default_report(const Failure& failure) {
    const std::string text = failure.describe() + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) std::clearerr(stderr);
    std::fflush(stderr);
}

void run_from(const std::vector<FailureHook>& hooks, std::size_t count, const Failure& failure) {
    if (count == 0) {
        default_report(failure);
        return;
    }
    const PreviousHook previous = [&hooks, count](const Failure& f) { run_from(hooks, count - 1, f); };
    try {
        hooks[count - 1](failure, previous);
    } catch (...) {
        // A hook that fails hands on all the same: the older hooks and the
        // default report still run.
        previous(failure);
    }
}

void core_failure(std::string_view message, const std::source_location& where) {
    run_failure_hooks(Failure{where, std::string(message)});
}

void on_terminate() {
    std::string message = "std::terminate called";
    if (const std::exception_ptr escaping = std::current_exception()) {
        try {
            std::rethrow_exception(escaping);
        } catch (const std::exception& e) {
            message = fmt::format("uncaught exception: {}", e.what());
        } catch (...) {
            message = "uncaught exception of an unknown type";
        }
    }
    raise_failure(Failure{std::source_location::current(), std::move(message)});
}

// The name between "(" and "+" of a backtrace_symbols line, demangled.
std::string readable_frame(std::string_view raw) {
    const std::size_t open = raw.find('(');
    const std::size_t plus = open == std::string_view::npos ? open : raw.find('+', open);
    if (plus == std::string_view::npos || plus == open + 1) return std::string(raw);
    const std::string mangled(raw.substr(open + 1, plus - open - 1));
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                     &std::free);
    if (status != 0 || !name) return std::string(raw);
    return fmt::format("{}({}{}", raw.substr(0, open), name.get(), raw.substr(plus));
}

// The signal path's state, prepared at install time: a handler may not allocate.
char SIGNAL_LOG_PATH[4096] = {};
std::atomic<bool> SIGNAL_LOG_SET{false};
constexpr int LOGGED_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void write_all(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

extern "C" void on_fatal_signal(int sig) {
    // Only calls a signal handler may make; the action was reset to the
    // default as the handler was entered (SA_RESETHAND).
    const int fd = ::open(SIGNAL_LOG_PATH, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        write_all(fd, "fatal signal ");
        write_all(fd, signal_name(sig));
        write_all(fd, "\n");
        void* frames[MAX_FRAMES];
        const int n = ::backtrace(frames, MAX_FRAMES);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    ::raise(sig);
}

}  // namespace

std::string Failure::describe() const {
    std::string text = fmt::format("{}:{}:{}", location.file_name(), location.line(), location.column());
    if (!message.empty()) {
        text += '\n';
        text += message;
    }
    return text;
}

void install_failure_hook(FailureHook hook) {
    Chain& c = chain();
    const std::lock_guard lock(c.lock);
    c.hooks.push_back(std::move(hook));
    if (!c.routed) {
        c.routed = true;
        std::set_terminate(on_terminate);
        set_failure_handler(core_failure);
    }
}

void run_failure_hooks(const Failure& failure) {
    if (CHAIN_RUNNING.exchange(true)) abort_now();
    Chain& c = chain();
    // Installs happen at start-up; a chain whose lock is held is read as it stands.
    std::unique_lock lock(c.lock, std::try_to_lock);
    const std::vector<FailureHook>& hooks = c.hooks;
    run_from(hooks, hooks.size(), failure);
}

void raise_failure(const Failure& failure) {
    run_failure_hooks(failure);
    abort_now();
}

std::string capture_stack_trace() {
    void* frames[MAX_FRAMES];
    const int n = ::backtrace(frames, MAX_FRAMES);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
    std::string text;
    // Frame 0 is this function.
    for (int i = 1; i < n; ++i) {
        if (!text.empty()) text += '\n';
        const std::string_view raw = symbols ? std::string_view(symbols.get()[i]) : std::string_view("?");
        text += fmt::format("{}: {}", i - 1, readable_frame(raw));
    }
    return text;
}

void install_signal_crash_log(const std::filesystem::path& log) {
    const std::string path = log.string();
    if (path.size() >= sizeof(SIGNAL_LOG_PATH)) return;
    std::memcpy(SIGNAL_LOG_PATH, path.c_str(), path.size() + 1);
    if (SIGNAL_LOG_SET.exchange(true)) return;
    // The first backtrace loads the unwinder; in the handler it must already be there.
    void* warm[1];
    (void)::backtrace(warm, 1);
    static std::vector<char> alt_stack(std::size_t{1} << 16);
    stack_t stack{};
    stack.ss_sp = alt_stack.data();
    stack.ss_size = alt_stack.size();
    (void)::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int sig : LOGGED_SIGNALS) (void)::sigaction(sig, &action, nullptr);
}

}  // namespace gw::platform
