// Child processes: starting a program with chosen arguments, working folder
// and standard streams, waiting for it, and the path of the running program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/io_error.hpp"

namespace gw::platform {

// How a child ended: its exit code, or the signal that ended it.
struct ChildEnd {
    std::optional<int> exit_code;
    std::optional<int> signal;
    bool operator==(const ChildEnd&) const = default;
};

// A started child. Waiting is optional: a child nobody waits for is left to
// finish on its own.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid() const { return pid_; }
    // Blocks until the child ends: its exit code, or 128 + the signal that ended it.
    std::expected<int, IoError> wait();
    // Asks without waiting: none while the child runs, else how it ended.
    // Once the end is known every later poll answers the same.
    std::expected<std::optional<ChildEnd>, IoError> poll();

private:
    pid_t pid_;
    std::optional<ChildEnd> end_;
};

// Where the child's standard output and error go.
enum class ChildOutput {
    Null,     // the null device
    Inherit,  // this process's own streams
};

struct ChildSpec {
    std::filesystem::path program;  // a path; a bare name is looked up on PATH
    std::vector<std::string> args;  // after the program's own name
    std::optional<std::filesystem::path> working_folder;
    // Both streams into one file, created (with its missing parent folders,
    // readable by the user alone) or emptied; when it cannot be created, `output` applies instead.
    std::optional<std::filesystem::path> log;
    ChildOutput output = ChildOutput::Null;
    // For `run_child_capture` only: keep the standard error too (in
    // `ChildRun::error`, with the same cap as the output) instead of sending
    // it to the null device.
    bool capture_errors = false;
};

// Why a child did not start: the log's second descriptor could not be made,
// or the system refused to start the program.
struct SpawnError {
    enum class Kind { Duplicate, Start };
    Kind kind = Kind::Start;
    IoError io;
};

// Starts the child with its standard input on the null device.
std::expected<ChildProcess, SpawnError> spawn_child(const ChildSpec& spec);

// Runs the child to its end with its standard output captured (at most
// `max_bytes` are kept; the rest is read and dropped) and its error stream on
// the null device, or captured the same way with `capture_errors`. Both pipes
// are read together, so a child that fills one never stalls on it. The child
// inherits no descriptor beyond its three streams.
struct ChildRun {
    int exit_code = 0;  // 128 + the signal when a signal ended the child
    std::optional<int> signal;  // the signal that ended the child; none when it exited
    std::string output;
    std::string error;
};
std::expected<ChildRun, SpawnError> run_child_capture(const ChildSpec& spec, std::size_t max_bytes);

// The program's path on PATH (a name with a "/" is taken as it is); none when
// no executable file of that name is found.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Makes a write to a pipe without a reader fail with EPIPE instead of ending
// the process (children started above get the default action back).
void ignore_broken_pipes();

// The full path of the running executable.
std::expected<std::filesystem::path, IoError> executable_path();

}  // namespace gw::platform
