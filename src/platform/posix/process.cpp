/*
 * Starts other programs with posix_spawn, follows them to their end and finds program files on
 * disk. A child's streams are described as a list of file actions, which are carried out in the
 * child in the order they were added. spawn_child hands back a running child that the caller later
 * asks through poll() or wait(), while run_child_capture starts one on pipes, reads them to their
 * end and only then collects the status. The system gives out a child's status once, so poll()
 * remembers the end it saw.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

extern char** environ;

namespace gw::platform {
namespace {

// A descriptor closed when it goes out of scope.
class ChildFd {
public:
    ChildFd() = default;
    explicit ChildFd(int fd) : fd_(fd) {}
    // Two owners would close the same number twice, and the second close could hit a descriptor
    // opened in between.
    ChildFd(const ChildFd&) = delete;
    ChildFd& operator=(const ChildFd&) = delete;
    ~ChildFd() { reset(); }
    int get() const { return fd_; }
    // Closes the old descriptor before taking the new one. -1 stands for none, so reset() without
    // an argument just closes, and calling it again does nothing.
    void reset(int fd = -1) {
        if (fd_ >= 0) (void)::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Owns the list of steps the child takes before the program runs. Additions return nothing;
// start_child asks error() once, after the last of them.
class SpawnFileActions {
public:
    SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnFileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    // The first failing call's error number is kept; later calls are skipped.
    void open(int fd, const char* path, int flags) { note(posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0)); }
    void dup2(int from, int to) { note(posix_spawn_file_actions_adddup2(&actions_, from, to)); }
    void chdir(const char* path) { note(posix_spawn_file_actions_addchdir_np(&actions_, path)); }
    void close_from(int fd) { note(posix_spawn_file_actions_addclosefrom_np(&actions_, fd)); }
    // A failed init reads as ENOMEM, whatever the additions recorded.
    int error() const { return ok_ ? error_ : ENOMEM; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    // The first nonzero result stays, so error() names the earliest cause even when later
    // additions succeed.
    void note(int err) {
        if (error_ == 0) error_ = err;
    }
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
    int error_ = 0;
};

SpawnError spawn_start_error(int err) { return SpawnError{SpawnError::Kind::Start, IoError::from_errno(err)}; }

// Starts the child once its file actions are set; `out_pipe` (when ≥ 0)
// becomes its standard output, `err_pipe` (when ≥ 0) its standard error.
std::expected<ChildProcess, SpawnError> start_child(const ChildSpec& spec, int out_pipe, int err_pipe = -1) {
    SpawnFileActions actions;
    actions.open(0, "/dev/null", O_RDONLY);
    ChildFd log, log_copy;
    if (out_pipe >= 0) {
        actions.dup2(out_pipe, 1);
        if (err_pipe >= 0) actions.dup2(err_pipe, 2);
        else actions.open(2, "/dev/null", O_WRONLY);
        // A captured run is a tool asked one thing (curl, a file chooser): it
        // gets its three streams and nothing else, even a descriptor some
        // other part of the process opened without close-on-exec.
        actions.close_from(3);
    } else {
        // The log is opened here and not in the child, so a relative path starts from this
        // process's folder, not from working_folder. If it can't be opened the child still starts:
        // its output goes to /dev/null for ChildOutput::Null, and otherwise to the streams it
        // inherits.
        if (spec.log) {
            std::error_code ignored;
            if (spec.log->has_parent_path()) std::filesystem::create_directories(spec.log->parent_path(), ignored);
            log.reset(::open(spec.log->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            if (log.get() >= 0) {
                // Both descriptors refer to one open file and share its write position, so output
                // and errors follow one another in the log instead of overwriting each other.
                log_copy.reset(::fcntl(log.get(), F_DUPFD_CLOEXEC, 0));
                if (log_copy.get() < 0) return std::unexpected(SpawnError{SpawnError::Kind::Duplicate, IoError::from_errno(errno)});
            }
        }
        if (log.get() >= 0) {
            actions.dup2(log_copy.get(), 1);
            actions.dup2(log.get(), 2);
        } else if (spec.output == ChildOutput::Null) {
            actions.open(1, "/dev/null", O_WRONLY);
            actions.dup2(1, 2);
        }
    }
    // The program is executed after the file actions, so a relative program path with a slash in
    // it is looked up from this folder.
    if (spec.working_folder) actions.chdir(spec.working_folder->c_str());
    if (actions.error() != 0) return std::unexpected(spawn_start_error(actions.error()));

    // The child starts with the default action for a broken pipe: this
    // process ignores it, and an ignored signal would be inherited.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return std::unexpected(spawn_start_error(ENOMEM));
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    (void)posix_spawnattr_setsigdefault(&attributes, &defaults);
    (void)posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> owned;
    // argv points into these strings, so its pointers are taken only once the vector is complete:
    // a reallocation would move short strings that keep their bytes inside the object.
    owned.reserve(spec.args.size() + 1);
    owned.push_back(spec.program.string());
    owned.insert(owned.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const std::string& program = owned.front();
    // As in a shell, a bare name such as "curl" is searched for in PATH, while "./curl" or
    // "/usr/bin/curl" is used as it stands.
    const bool search = program.find('/') == std::string::npos;
    const int err = search ? posix_spawnp(&pid, program.c_str(), actions.get(), &attributes, argv.data(), environ)
                           : posix_spawn(&pid, program.c_str(), actions.get(), &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (err != 0) return std::unexpected(spawn_start_error(err));
    return ChildProcess(pid);
}

// The regular-file test matters because folders usually carry the execute bit too. stat follows
// symbolic links, so a link to a program counts.
bool is_program_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

namespace {

// The raw status of the child's end.
std::expected<int, IoError> wait_status(pid_t pid) {
    int status = 0;
    for (;;) {
        // Without WUNTRACED a child that is merely stopped isn't reported, so a returned status is
        // that of an ended child.
        if (::waitpid(pid, &status, 0) == pid) return status;
        if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
}

// Follows the shell's convention: exit(3) gives 3, and a child ended by SIGKILL (9) gives 128 + 9
// = 137. A program may itself exit with 137, so the number alone doesn't prove a signal.
int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 128;
}

}  // namespace

std::expected<int, IoError> ChildProcess::wait() {
    // An end that poll() saw has already been collected, and waitpid would no longer know the pid.
    // The answer is rebuilt from the stored end by the same rule as exit_code_of.
    if (end_) return end_->exit_code ? *end_->exit_code : 128 + end_->signal.value_or(0);
    const std::expected<int, IoError> status = wait_status(pid_);
    if (!status) return std::unexpected(status.error());
    return exit_code_of(*status);
}

// Never blocks: an empty optional means the child is still running. Once the end is known, later
// calls return the stored copy without asking the system.
std::expected<std::optional<ChildEnd>, IoError> ChildProcess::poll() {
    if (end_) return end_;
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == 0) return std::nullopt;
        if (got == pid_) break;
        if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
    ChildEnd end;
    if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    else end.exit_code = 128;
    end_ = end;
    return end_;
}

std::expected<ChildProcess, SpawnError> spawn_child(const ChildSpec& spec) { return start_child(spec, -1); }

// Blocks until the child has ended and its pipes have closed. A process the child leaves behind
// with the same output stream keeps the pipe open, and so keeps this call waiting. spec.log and
// spec.output play no part here, because the pipes take their place.
std::expected<ChildRun, SpawnError> run_child_capture(const ChildSpec& spec, std::size_t max_bytes) {
    int out_ends[2];
    if (::pipe2(out_ends, O_CLOEXEC) != 0) return std::unexpected(spawn_start_error(errno));
    ChildFd out_read(out_ends[0]), out_write(out_ends[1]);
    ChildFd err_read, err_write;
    if (spec.capture_errors) {
        int err_ends[2];
        if (::pipe2(err_ends, O_CLOEXEC) != 0) return std::unexpected(spawn_start_error(errno));
        err_read.reset(err_ends[0]);
        err_write.reset(err_ends[1]);
    }
    std::expected<ChildProcess, SpawnError> child = start_child(spec, out_write.get(), err_write.get());
    // This process must give up its write ends before reading: a pipe reports its end only when
    // the last writer has closed it, so the loop below would otherwise wait forever.
    out_write.reset();
    err_write.reset();
    if (!child) return std::unexpected(child.error());
    ChildRun run;
    // Until both pipes are at their end: whichever has data is read, so a
    // child writing much to one stream never waits on the other.
    ChildFd* const reads[2] = {&out_read, &err_read};
    std::string* const kept[2] = {&run.output, &run.error};
    char buffer[4096];
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (reads[i]->get() >= 0) {
                fds[count] = pollfd{reads[i]->get(), POLLIN, 0};
                // The poll list is packed, so `which` leads back from a slot to its stream. Once
                // output has ended, slot 0 holds the error pipe and which[0] is 1.
                which[count++] = i;
            }
        if (count == 0) break;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t k = 0; k < count; ++k) {
            // A hang-up sets revents as well, even though only POLLIN was asked for; the read then
            // returns the remaining data or 0 for the end.
            if (fds[k].revents == 0) continue;
            const int i = which[k];
            const ssize_t n = ::read(reads[i]->get(), buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                reads[i]->reset();
                continue;
            }
            // Beyond max_bytes the data is still read but dropped, so the child doesn't block on a
            // full pipe. With a limit of 5000 and 4096 bytes kept, room is 904 and the rest of the
            // next read is lost. The limit holds for each stream separately.
            const std::size_t room = max_bytes - kept[i]->size();
            kept[i]->append(buffer, std::min(room, static_cast<std::size_t>(n)));
        }
    }
    out_read.reset();
    err_read.reset();
    const std::expected<int, IoError> status = wait_status(child->pid());
    if (!status) return std::unexpected(SpawnError{SpawnError::Kind::Start, status.error()});
    run.exit_code = exit_code_of(*status);
    if (WIFSIGNALED(*status)) run.signal = WTERMSIG(*status);
    return run;
}

// A name with a slash is checked directly; any other is tried in the PATH folders in order, and
// the first match wins.
std::optional<std::filesystem::path> find_program(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (is_program_file(name)) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty PATH entry means the current folder by old custom: "/a::/b" tries "/a", "." and
        // "/b".
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (is_program_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

// Acts on the whole process: writing to a closed pipe then fails with EPIPE instead of ending the
// program. start_child restores the default for its children.
void ignore_broken_pipes() { (void)::signal(SIGPIPE, SIG_IGN); }

std::expected<std::filesystem::path, IoError> executable_path() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::unexpected(IoError::from_errno(errno));
        // readlink cuts silently and adds no terminating zero, so only a result shorter than the
        // buffer is known to be whole. Exactly 256 bytes in the first buffer leads to another try
        // with 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return std::filesystem::path(buffer);
        }
        // Cut off: a path of PATH_MAX and more is possible, so grow and ask again.
        if (buffer.size() >= (std::size_t{1} << 20)) return std::unexpected(IoError::from_errno(ENAMETOOLONG));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace gw::platform
