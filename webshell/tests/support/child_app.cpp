/*
 * Runs a test application in a forked child and turns its end into a status for the test.
 * run_child_app hands run_in_this_process to run_in_child, which forks, waits up to a deadline and
 * kills the child's process group. In the child, build_context turns the description into an
 * application context, and the builder opens the windows and serves commands until a page's report
 * ends the run. The remaining helpers work on the GTK loop: delayed tasks, finding a window and
 * its view, and evaluating script in a page.
 */
#include "support/child_app.hpp"

#include "webshell/facilities.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

namespace layer_test {
namespace {

using webshell::Json;
using webshell::Outcome;

// Everything the application context points into; lives as long as the child.
struct ContextData {
    // The context holds views into these strings. Appending to a deque leaves existing elements
    // where they are; a growing vector would move them and leave views of short strings dangling.
    std::deque<std::string> texts;
    std::vector<webshell::Asset> assets;
    std::vector<webshell::Grant> grants;
    std::vector<webshell::CommandGrants> commands;
    webshell::AppContext context{};

    std::string_view keep(std::string text) { return texts.emplace_back(std::move(text)); }
};

ContextData& build_context(const ChildApp& app)
{
    // Not freed: the context refers to it until the child leaves through _exit.
    auto* data = new ContextData;
    for (const auto& page : app.pages) {
        const std::string_view html = data->keep(page.html);
        data->assets.push_back({data->keep(page.path), "text/html",
                                {reinterpret_cast<const unsigned char*>(html.data()), html.size()}});
    }
    std::vector<std::string> names = app.commands;
    names.push_back("report");
    for (const auto& facility : webshell::builtin_facilities())
        for (auto command : facility.default_commands) names.emplace_back(command);
    for (const auto& window : app.windows)
        data->grants.push_back({data->keep(window.label), webshell::PageContext::local, -1});
    // The grants must be complete by now, since each command receives the whole list: every window
    // may call every command.
    for (const auto& name : names) data->commands.push_back({data->keep(name), data->grants});
    // The pid gives children that run at the same time different identities.
    data->context.identity = {"Layer test", "0.0.1", data->keep("org.example.LayerTest" + std::to_string(getpid()))};
    data->context.assets = data->assets;
    data->context.window_icon = {0, 0, {}};
    data->context.policy = {{}, data->commands};
    data->context.global_api = true;
    data->context.page_names = page_names;
    return *data;
}

// `make` is called after the fork, so what it builds exists in the child alone. The status is
// after_run's answer or run()'s own code, and 99 when the application did not start.
[[noreturn]] void run_in_this_process(const std::function<ChildApp()>& make)
{
    const ChildApp app = make();
    for (const auto& [name, value] : app.environment) setenv(name.c_str(), value.c_str(), 1);
    const webshell::AppContext& context = build_context(app).context;

    webshell::Builder builder;
    builder
        .setup([windows = app.windows](webshell::App& running) -> std::expected<void, std::string> {
            for (const auto& window : windows) {
                webshell::WindowOptions options;
                options.label = window.label;
                options.webview_label = window.label;
                options.title = window.label;
                options.content = {webshell::WindowContent::Kind::asset, window.page};
                // The first window that cannot be made ends the setup with its error.
                if (auto made = running.create_window(options); !made) return made;
            }
            return {};
        })
        .dispatch([dispatch = app.dispatch](webshell::AppHandle& handle, std::string_view command,
                                            const Json& args) -> std::optional<Outcome> {
            // A case that hangs shows how far it came.
            if (std::getenv("LAYER_TEST_TRACE")) std::fprintf(stderr, "call %.*s\n", static_cast<int>(command.size()), command.data());
            // Handled before the test's own dispatch, which therefore never sees a report. A
            // report without `ok` counts as a failure and exits with 1.
            if (command == "report") {
                const bool ok = args.value("ok", false);
                std::fprintf(stderr, "page reports %s: %s\n", ok ? "success" : "failure",
                             args.value("detail", std::string()).c_str());
                handle.exit(ok ? 0 : 1);
                return Outcome::result(nullptr);
            }
            return dispatch ? dispatch(handle, command, args) : std::nullopt;
        });
    const auto ran = builder.run(context);
    if (ran) {
        const int status = app.after_run ? app.after_run(*ran) : *ran;
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the test program; it
        // also skips flushing stdio, hence the flush before it.
        _exit(status);
    }
    std::fprintf(stderr, "the application did not start: %s\n", ran.error().message.c_str());
    std::fflush(nullptr);
    _exit(99);
}

} // namespace

std::optional<int> run_child_app(const std::string& display, const std::function<ChildApp()>& make,
                                 std::chrono::seconds timeout)
{
    return run_in_child(display, [&make] { run_in_this_process(make); }, timeout);
}

std::optional<int> run_in_child(const std::string& display, const std::function<void()>& body,
                                std::chrono::seconds timeout)
{
    // Output still buffered here would be copied by the fork and could appear twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child leads a process group whose id is its pid, which is what lets kill(-child)
        // reach the processes it starts.
        setpgid(0, 0);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("WAYLAND_DISPLAY");
        body();
        std::fflush(nullptr);
        // 98 marks a body that returned instead of ending the process.
        _exit(98);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // With WNOHANG, 0 means the child is still running, so the loop can check the deadline every
    // 20 ms.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-child, SIGKILL);
            // Reaps the killed child, so no zombie is left behind.
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The web processes the child started go with it.
    kill(-child, SIGKILL);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Death by a signal is reported the way shells do it: SIGSEGV, 11, gives 139.
    return 128 + WTERMSIG(status);
}

void on_loop(std::function<void()> task, std::chrono::milliseconds delay)
{
    // The timeout owns the heap copy of the task. G_SOURCE_REMOVE ends it after one run, and the
    // destroy callback then deletes the copy.
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    }, new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GtkWindow* window_titled(const std::string& title)
{
    // The list is the caller's to free, but the windows in it are not. If several share the title,
    // the last one listed is returned.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* its = gtk_window_get_title(window);
        if (its && title == its) found = window;
    }
    g_list_free(windows);
    return found;
}

// The view is the window's child, or the child of the overlay that is.
WebKitWebView* view_of(GtkWindow* window)
{
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    return WEBKIT_WEB_VIEW(GTK_IS_OVERLAY(child) ? gtk_bin_get_child(GTK_BIN(child)) : child);
}

void evaluate(WebKitWebView* view, const std::string& body, std::function<void(std::string)> done)
{
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the callback allocated below, so it is freed on the error path too.
            std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                (*done)(std::string("exception: ") + error->message);
                g_error_free(error);
                return;
            }
            // A null result is passed on as the text undefined; g_free accepts null.
            char* json = jsc_value_to_json(value, 0);
            (*done)(json ? json : "undefined");
            g_free(json);
            g_object_unref(value);
        },
        new std::function<void(std::string)>(std::move(done)));
}


} // namespace layer_test
