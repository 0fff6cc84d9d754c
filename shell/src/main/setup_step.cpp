#include "main/setup_step.hpp"

#include "main/main_window.hpp"
#include "update/download_slot.hpp"

#include <memory>

namespace kelva {

webshell::SetupStep make_setup_step(std::string panel_url, std::string window_title)
{
    return [panel_url = std::move(panel_url), window_title = std::move(window_title)](webshell::App& app) {
        app.state().manage(std::make_shared<DownloadSlot>());
        return open_main_window(app, panel_url, window_title);
    };
}

} // namespace kelva
