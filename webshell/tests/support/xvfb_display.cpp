/*
 * Starts a private Xvfb and learns its display number from the server itself. The constructor
 * gives Xvfb the write end of a pipe through -displayfd and reads the number back; the destructor
 * terminates the server and reaps it.
 */
#include "support/xvfb_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace layer_test {

XvfbDisplay::XvfbDisplay()
{
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 3);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", nullptr);
        _exit(127);
    }
    ::close(fds[1]);
    std::string text;
    pollfd wait{fds[0], POLLIN, 0};
    // The newline marks a complete number: "99\n" becomes ":99". If Xvfb cannot be started, the
    // child's exit closes the pipe, read returns 0 and no name is set.
    while (text.find('\n') == std::string::npos && poll(&wait, 1, 15000) > 0) {
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (const auto end = text.find('\n'); end != std::string::npos) name_ = ":" + text.substr(0, end);
}

XvfbDisplay::~XvfbDisplay()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace layer_test
