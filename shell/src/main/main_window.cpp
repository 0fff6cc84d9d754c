#include "main/main_window.hpp"

#include "main/fatal.hpp"
#include "main/generated_context.hpp"
#include "main/panel_address.hpp"

namespace kelva {

std::expected<void, std::string> open_main_window(webshell::App& app, const std::string& panel_url,
                                                  const std::string& title)
{
    auto address = read_panel_address(panel_url);
    if (!address) fatal("invalid KELVA_PANEL_URL", address.error());

    webshell::WindowOptions options;
    options.label = main_window_label;
    options.webview_label = main_window_label;
    options.content = std::move(address->content);
    options.title = title;
    options.inner_size = {1280, 800};
    options.min_inner_size = webshell::Size{480, 360};
    options.maximized = true;
    options.top_frame_scripts.emplace_back(generated::bridge_script());
    return app.create_window(options);
}

} // namespace kelva
