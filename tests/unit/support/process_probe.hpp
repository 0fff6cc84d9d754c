#pragma once
// What the tests read about this process's children and descriptors from /proc.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace support {

// A process may end between the opening of its /proc file and the read, which
// then fails with ESRCH: such a process is gone, not an error of the test.
inline std::string read_proc_file(const std::filesystem::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// Children of this process that have ended but were never waited for, as
// "pid (name)" for readable failures.
inline std::vector<std::string> zombie_children()
{
    std::vector<std::string> zombies;
    const pid_t self = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_proc_file(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto name_end = stat.rfind(')');
        if (name_end == std::string::npos) continue;
        std::istringstream fields(stat.substr(name_end + 1));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == self && state == 'Z') zombies.push_back(stat.substr(0, name_end + 1));
    }
    return zombies;
}

inline std::size_t open_descriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

} // namespace support
