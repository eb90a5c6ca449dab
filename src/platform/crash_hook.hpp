// What happens when the program fails for good: a chain of failure hooks
// that the program raises itself (a fatal error, a failed check, an escaping
// exception), newest first, each handing on to the one installed before it
// and the last to the default report on standard error; then the process
// ends (a fatal error with exit code 1, anything else by aborting). A fault the program did not raise (a bad memory access, a stray
// abort) cannot run code that allocates: it only gets the crash log written
// with the calls a signal handler may make.
#pragma once

#include <filesystem>
#include <functional>
#include <source_location>
#include <string>

namespace gw::platform {

struct Failure {
    std::source_location location;
    std::string message;
    // "file:line:column", then a line feed and the message when there is one.
    std::string describe() const;
};

// The hook installed before, and the default report at the end of the chain.
using PreviousHook = std::function<void(const Failure&)>;
// Takes the failure and the hook before it; a hook hands on by calling it.
using FailureHook = std::function<void(const Failure&, const PreviousHook& previous)>;

// Puts `hook` at the head of the process-wide chain. The first call also
// routes `std::terminate` (an escaping exception) and the core's fatal
// errors into the chain. Installed at start-up, before other threads run.
void install_failure_hook(FailureHook hook);

// Runs the chain once; the caller ends the process. A failure raised while
// the chain already ran or runs (on any thread) aborts at once.
void run_failure_hooks(const Failure& failure);
// Runs the chain and aborts.
[[noreturn]] void raise_failure(const Failure& failure);

// The calling thread's stack, one numbered frame per line ("0: ..."), names
// demangled where they are known; the frames of the capture itself left out.
std::string capture_stack_trace();

// On SIGSEGV, SIGBUS, SIGILL, SIGFPE and an abort that the chain did not
// raise: writes "fatal signal <NAME>" and the raw frames to `log` (its path
// kept from now on), then lets the signal end the process as it would have.
// Runs on a stack of its own, so a stack overflow is logged too.
void install_signal_crash_log(const std::filesystem::path& log);

}  // namespace gw::platform
