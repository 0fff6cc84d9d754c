#include "update/delayed_exit.hpp"

#include <system_error>
#include <thread>

namespace kelva {

void exit_after(webshell::AppHandle& app, std::chrono::milliseconds delay, int code)
{
    try {
        std::thread([&app, delay, code] {
            std::this_thread::sleep_for(delay);
            app.exit(code);
        }).detach();
    } catch (const std::system_error&) {
        // The installer is already running and waits for the shell to go.
        app.exit(code);
    }
}

} // namespace kelva
