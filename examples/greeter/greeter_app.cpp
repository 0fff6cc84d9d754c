/*
 * Supplies what the builder needs to run the greeter: the context with its embedded page and
 * grants, the command handler and the window setup. The window label, the grants and the command
 * name are matched as plain strings, so they must change together.
 */
#include "greeter_app.hpp"

#include "webshell/arguments.hpp"

#include <array>

namespace greeter {
namespace detail {
std::string_view index_html();
}

namespace {

constexpr std::array<webshell::Grant, 1> main_window_pages{{{"main", webshell::PageContext::local, -1}}};
constexpr std::array<webshell::CommandGrants, 1> grants{{{"greet", main_window_pages}}};

// A name longer than this is refused rather than echoed.
constexpr std::size_t longest_name = 100;

} // namespace

const webshell::AppContext& app_context()
{
    // Built once, in this order, on the first call; the returned reference stays valid until the
    // program exits.
    static const std::string_view page = detail::index_html();
    static const std::array<webshell::Asset, 1> assets{
        {{"/index.html", "text/html", {reinterpret_cast<const unsigned char*>(page.data()), page.size()}}}};
    static const webshell::AppContext context{
        {"Greeter", "0.1.0", "org.example.Greeter"}, assets, {0, 0, {}}, {{}, grants}, true, page_names,
    };
    return context;
}

std::optional<webshell::Outcome> dispatch(webshell::AppHandle&, std::string_view command, const webshell::Json& args)
{
    // An empty optional says the command is not handled here, which differs from an error outcome.
    if (command != "greet") return std::nullopt;
    auto name = webshell::take_string(args, command, "name");
    if (!name) return webshell::Outcome::error(name.error());
    // The size counts bytes: 100 pass and 101 are refused, and so are 60 two-byte letters, at 120.
    if (name->size() > longest_name)
        return webshell::Outcome::error(webshell::argument_error(command, "name", "longer than 100 bytes"));
    return webshell::Outcome::result("Hello, " + *name + "!");
}

std::expected<void, std::string> open_window(webshell::App& app)
{
    webshell::WindowOptions options;
    options.label = "main";
    options.webview_label = "main";
    options.title = "Greeter";
    options.content = {webshell::WindowContent::Kind::asset, "index.html"};
    options.inner_size = {480, 320};
    return app.create_window(options);
}

} // namespace greeter
