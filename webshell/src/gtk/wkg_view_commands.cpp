/*
 * Answers the built-in commands that need the calling view. run_view_command tries the read-only
 * queries first, then the event and resource commands; an unknown name yields nullopt so that the
 * caller can look elsewhere. Bad arguments come back as error outcomes.
 */
#include "gtk/wkg_view_commands.hpp"

#include "core/event_arguments.hpp"
#include "core/view_queries.hpp"

#include "webshell/arguments.hpp"

#include <glib.h>

namespace webshell {
namespace {

// The listener is tied to the calling view and origin along with its stream, and the page gets
// back the id that unlisten needs.
Outcome listen(CallChannel& calls, const ViewCaller& caller, const Json& args)
{
    auto event = take_event_name(args, "event.listen");
    if (!event) return Outcome::error(event.error());
    auto stream = take_string(args, "event.listen", "stream");
    if (!stream) return Outcome::error(stream.error());
    auto id = calls.streams.listen(*stream, caller.view, caller.origin, *event);
    if (!id) return Outcome::error(id.error());
    return Outcome::result(*id);
}

// Serves two commands that differ only in the argument's name, "id" or "rid". View and origin go
// along with the id, so a listener is looked up as the caller's own.
Outcome unlisten(CallChannel& calls, const ViewCaller& caller, std::string_view command, std::string_view key,
                 const Json& args)
{
    auto id = take_id(args, command, key);
    if (!id) return Outcome::error(id.error());
    if (!calls.streams.unlisten(*id, caller.view, caller.origin)) return Outcome::error("unknown listener");
    return Outcome::result(nullptr);
}

Outcome emit(CallChannel& calls, const Json& args)
{
    auto event = take_event_name(args, "event.emit");
    if (!event) return Outcome::error(event.error());
    // A page must not pass for the application to its listeners.
    for (const auto& prefix : calls.native_event_prefixes)
        if (event->starts_with(prefix)) return Outcome::error("event " + *event + " is emitted only by the application");
    // A missing payload is emitted as JSON null, not treated as an error.
    auto payload = args.find("payload");
    calls.app->emit(*event, payload == args.end() ? Json(nullptr) : *payload);
    return Outcome::result(nullptr);
}

} // namespace

std::optional<Outcome> run_view_command(CallChannel& calls, const ViewCaller& caller, std::string_view command,
                                        const Json& args)
{
    // Title, maximized state and address are callables, read only if a query asks for them. They
    // borrow the caller, which must outlive this call.
    const CallerView view{
        .window_label = caller.entry->window_label,
        .webview_label = caller.entry->webview_label,
        .title = [&caller] {
            const char* title = gtk_window_get_title(caller.entry->window);
            return std::string(title ? title : "");
        },
        .maximized = [&caller] { return static_cast<bool>(gtk_window_is_maximized(caller.entry->window)); },
        .address = [&caller] {
            const char* uri = webkit_web_view_get_uri(caller.view);
            return std::string(uri ? uri : "");
        },
    };
    if (auto answered = run_view_query(view, caller.origin, command)) return answered;
    if (command == "event.listen") return listen(calls, caller, args);
    if (command == "event.unlisten") return unlisten(calls, caller, command, "id", args);
    if (command == "resources.close") return unlisten(calls, caller, command, "rid", args);
    if (command == "event.emit") return emit(calls, args);
    return std::nullopt;
}

} // namespace webshell
