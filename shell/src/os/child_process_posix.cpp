#include "os/child_process.hpp"

#include "webshell/launch_environment.hpp"
#include "webshell/errno_text.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelva {
namespace {

// Everything the child needs, prepared before fork: after fork only
// async-signal-safe calls are allowed.
struct PreparedChild {
    std::vector<std::string> candidates; // paths to try, in order
    std::vector<char*> argv;
    bool null_output;
    std::vector<std::string> environment; // what the user started us with
    std::vector<char*> envp;
};

PreparedChild prepare(const ChildSpec& spec)
{
    PreparedChild child{{}, {}, spec.output == ChildOutput::null_device, webshell::environment_for_launched_programs(), {}};
    const std::string& program = spec.argv.front();
    if (program.find('/') != std::string::npos) {
        child.candidates.push_back(program);
    } else {
        const char* path = std::getenv("PATH");
        const std::string search = path ? path : "/usr/local/bin:/usr/bin:/bin";
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = search.find(':', start);
            std::string directory = search.substr(start, end == std::string::npos ? std::string::npos : end - start);
            child.candidates.push_back((directory.empty() ? std::string(".") : directory) + "/" + program);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    for (const auto& arg : spec.argv) child.argv.push_back(const_cast<char*>(arg.c_str()));
    child.argv.push_back(nullptr);
    for (auto& entry : child.environment) child.envp.push_back(entry.data());
    child.envp.push_back(nullptr);
    return child;
}

void close_descriptors_from(int first, int keep)
{
    if (keep > first && close_range(static_cast<unsigned>(first), static_cast<unsigned>(keep - 1), 0) != 0)
        for (int fd = first; fd < keep; ++fd) close(fd);
    const int after = keep >= first ? keep + 1 : first;
    if (close_range(static_cast<unsigned>(after), ~0u, 0) != 0)
        for (int fd = after; fd < 65536; ++fd) close(fd);
}

// Runs in the child. Unlike execvp, a file the kernel will not run is never
// handed to /bin/sh: no command interpreter is ever involved.
[[noreturn]] void exec_child(const PreparedChild& child, int report_fd)
{
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    if (child.null_output) {
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
        }
    }
    close_descriptors_from(STDERR_FILENO + 1, report_fd);

    int failure = ENOENT;
    for (const auto& candidate : child.candidates) {
        execve(candidate.c_str(), child.argv.data(), child.envp.data());
        if (errno == EACCES) failure = EACCES; // as a shell would, keep looking
        else if (errno != ENOENT && errno != ENOTDIR) {
            failure = errno;
            break;
        }
    }
    const ssize_t ignored = write(report_fd, &failure, sizeof failure);
    (void)ignored;
    _exit(127);
}

std::string start_failure(const std::string& program, int error)
{
    return "failed to start " + program + ": " + webshell::errno_text(error);
}

// The exec failure that the child reported, or 0 once the program runs.
int read_report(int report_fd)
{
    int failure = 0;
    ssize_t got;
    do {
        got = read(report_fd, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report_fd);
    return got == static_cast<ssize_t>(sizeof failure) ? failure : 0;
}

// The wait status of `pid` once it has ended; nullopt when it cannot be waited for.
std::optional<int> wait_status(pid_t pid)
{
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) return std::nullopt;
    return status;
}

} // namespace

std::optional<int> run_and_wait(const ChildSpec& spec)
{
    if (spec.argv.empty()) return std::nullopt;
    const PreparedChild child = prepare(spec);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) exec_child(child, report[1]);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return std::nullopt;
    }
    const int failure = read_report(report[0]);
    const auto status = wait_status(pid);
    if (failure != 0 || !status || !WIFEXITED(*status)) return std::nullopt;
    return WEXITSTATUS(*status);
}

std::optional<std::string> start_detached(const ChildSpec& spec)
{
    if (spec.argv.empty()) return std::string("no program to start");
    const PreparedChild child = prepare(spec);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return start_failure(spec.argv.front(), errno);
    // An intermediate child starts the program and exits at once, so that
    // init adopts the program: we never wait for it and it never lingers as our zombie.
    const pid_t intermediate = fork();
    if (intermediate == 0) {
        const pid_t program = fork();
        if (program == 0) exec_child(child, report[1]);
        _exit(program < 0 ? 1 : 0);
    }
    close(report[1]);
    if (intermediate < 0) {
        close(report[0]);
        return start_failure(spec.argv.front(), errno);
    }
    const auto status = wait_status(intermediate);
    const int failure = read_report(report[0]);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return start_failure(spec.argv.front(), EAGAIN);
    if (failure != 0) return start_failure(spec.argv.front(), failure);
    return std::nullopt;
}

} // namespace kelva
