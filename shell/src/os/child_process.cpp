#include "os/child_process.hpp"

#include <glib.h>

#include <memory>

#include <sys/wait.h>

namespace kelva {
namespace {

struct ArgvHolder {
    explicit ArgvHolder(const std::vector<std::string>& argv)
    {
        pointers.reserve(argv.size() + 1);
        for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
        pointers.push_back(nullptr);
    }
    std::vector<char*> pointers;
};

GSpawnFlags flags_for(const ChildSpec& spec)
{
    // GLib closes every descriptor above stderr in the child.
    int flags = G_SPAWN_SEARCH_PATH | G_SPAWN_CHILD_INHERITS_STDIN;
    if (spec.output == ChildOutput::null_device) flags |= G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL;
    return static_cast<GSpawnFlags>(flags);
}

} // namespace

std::optional<int> run_and_wait(const ChildSpec& spec)
{
    if (spec.argv.empty()) return std::nullopt;
    ArgvHolder argv(spec.argv);
    int wait_status = 0;
    if (!g_spawn_sync(nullptr, argv.pointers.data(), nullptr, flags_for(spec), nullptr, nullptr, nullptr, nullptr,
                      &wait_status, nullptr))
        return std::nullopt;
    if (!WIFEXITED(wait_status)) return std::nullopt;
    return WEXITSTATUS(wait_status);
}

std::optional<std::string> start_detached(const ChildSpec& spec)
{
    if (spec.argv.empty()) return std::string("no program to start");
    ArgvHolder argv(spec.argv);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib starts the program through an
    // intermediate child that exits at once, so init adopts and reaps it.
    if (!g_spawn_async(nullptr, argv.pointers.data(), nullptr, flags_for(spec), nullptr, nullptr, nullptr, &error)) {
        std::unique_ptr<GError, decltype(&g_error_free)> owned(error, g_error_free);
        return std::string(owned->message);
    }
    return std::nullopt;
}

} // namespace kelva
