#pragma once
// The one gate of every page call, and what serving calls needs: it lives as
// long as the application.

#include "core/main_queue.hpp"
#include "core/serial_worker.hpp"
#include "gtk/wkg_body_reader.hpp"
#include "gtk/wkg_event_streams.hpp"
#include "gtk/wkg_views.hpp"

#include "webshell/app_context.hpp"
#include "webshell/app_handle.hpp"
#include "webshell/base64_arguments.hpp"
#include "webshell/builder.hpp"

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace webshell {

class PendingCall;

// Bytes that the bodies of calls may hold at once, beyond the oldest one.
inline constexpr std::size_t call_bodies_held_at_once = 64u * 1024u * 1024u;

struct CallChannel {
    CallChannel(const AppContext& context, Views& views, MainQueue& main_queue)
        : context(context), views(views), main_queue(main_queue)
    {
    }
    CallChannel(const CallChannel&) = delete;
    CallChannel& operator=(const CallChannel&) = delete;

    const AppContext& context;
    Views& views;
    MainQueue& main_queue;
    AppHandle* app = nullptr; // what program commands are handed
    CommandDispatch dispatch;
    Base64Arguments base64_arguments;
    std::string base64_skipped; // the white space the application's Base64 decoder skips
    std::vector<std::string> native_event_prefixes;
    EventStreams streams;
    BodyReads body_reads{main_queue, call_bodies_held_at_once};
    // Calls whose program command is on the command thread, by number. The
    // engine's objects are not thread-safe: that thread gets the number and
    // plain data, and the call itself stays here. Loop thread only.
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> at_command_thread;
    std::uint64_t next_call_number = 1;
    SerialWorker worker; // last: its thread ends before the rest goes
};

// Judges the call scheme's `request` and answers it, now or once its command ran.
void serve_call(WebKitURISchemeRequest* request, CallChannel& calls);

} // namespace webshell
