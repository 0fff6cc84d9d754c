#pragma once
// The call scheme's requests as the runtime hands them over: judged by the
// call gate from the engine's Origin header and the calling view's window,
// before the body is read; answered at once, or through the request's
// deferral once the command ran (on the UI thread, where the runtime wants
// deferrals completed).

#include "core/main_queue.hpp"
#include "core/serial_worker.hpp"
#include "core/view_queries.hpp"
#include "win32/w32_event_streams.hpp"

#include "webshell/app_context.hpp"
#include "webshell/app_handle.hpp"
#include "webshell/base64_arguments.hpp"
#include "webshell/builder.hpp"

#include <WebView2.h>

#include <memory>
#include <string>
#include <vector>
#include <string_view>

namespace webshell {

struct CallChannel {
    CallChannel(const AppContext& context, MainQueue& main_queue) : context(context), main_queue(main_queue) {}
    CallChannel(const CallChannel&) = delete;
    CallChannel& operator=(const CallChannel&) = delete;

    const AppContext& context;
    MainQueue& main_queue;
    AppHandle* app = nullptr; // what program commands are handed
    CommandDispatch dispatch;
    Base64Arguments base64_arguments;
    std::vector<std::string> native_event_prefixes;
    PolledStreams streams;
    // How long a poll is held when no line comes.
    UINT poll_hold_ms = 20000;
    // Held polls' timers check it: none outlives the channel.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    SerialWorker worker; // last: its thread ends before the rest goes
};

// Serves one request of the call scheme made by the view `caller` (its window
// label empty: a view of no window of ours). `environment` makes the
// responses. UI thread only.
HRESULT serve_call(CallChannel& calls, ICoreWebView2Environment* environment,
                   ICoreWebView2WebResourceRequestedEventArgs* args, const CallerView& caller);

} // namespace webshell
