#pragma once
// Wires an application together and runs its event loop on the calling thread.

#include "webshell/app.hpp"
#include "webshell/app_context.hpp"
#include "webshell/base64_arguments.hpp"
#include "webshell/error.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell {

// Runs once on the loop thread when the loop is ready, before any window exists.
using SetupStep = std::function<std::expected<void, std::string>(App&)>;

// Serves every admitted call of a command that is not built in; runs on the
// command thread, one call at a time in arrival order. nullopt: unknown name.
using CommandDispatch = std::function<std::optional<Outcome>(AppHandle&, std::string_view command, const Json& args)>;

// Runs on the loop thread each time a web view of a window finishes loading a
// page; gets the window's label.
using LoadObserver = std::function<void(std::string_view window_label)>;

class Builder {
public:
    Builder& setup(SetupStep step);
    Builder& dispatch(CommandDispatch dispatch);
    // Arguments that are Base64 text in which the application's decoder skips
    // exactly `skipped` (white space): the page may decode them and send the
    // bytes, which the command then finds as a JSON binary (their text form
    // still works). A text holding white space that the engine's decoder
    // skips and the application's does not travels as text.
    Builder& base64_arguments(Base64Arguments declared, std::string skipped);
    // Event names that start with `prefix` belong to the application: only
    // native code emits them, a page's emit of one is refused.
    Builder& native_event_prefix(std::string prefix);
    // For measurements: the moment each page has loaded, as the engine reports it.
    Builder& on_load_finished(LoadObserver observer);

    // Runs the event loop until the last window closes or App::exit is asked,
    // and comes back with the exit code (0 on close); a second instance comes
    // back with 0 once it has handed over to the first. An error when the
    // application could not start.
    std::expected<int, Error> run(const AppContext& context);

private:
    SetupStep setup_;
    CommandDispatch dispatch_;
    Base64Arguments base64_arguments_;
    std::string base64_skipped_;
    std::vector<std::string> native_event_prefixes_;
    LoadObserver load_finished_;
};

} // namespace webshell
