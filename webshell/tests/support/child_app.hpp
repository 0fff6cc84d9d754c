#pragma once
// Runs one application of the web-view layer in a child process: real windows,
// real web views, pages served from embedded assets, and a command dispatch of
// the test's own. The child ends with what run() came back with; its status
// is the scenario's verdict.

#include "webshell/builder.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace layer_test {

struct ChildPage {
    std::string path; // "/main.html"
    std::string html;
};

struct ChildWindow {
    std::string label; // also its title, so the test can find it
    std::string page;  // "main.html"
};

struct ChildApp {
    std::vector<ChildPage> pages;
    std::vector<ChildWindow> windows;
    std::vector<std::string> commands; // program commands the pages may call, besides "report"
    webshell::CommandDispatch dispatch;
    // Set in the child before the application starts.
    std::vector<std::pair<std::string, std::string>> environment;
    // The child's exit status from what run() came back with; by default that code.
    std::function<int(int code)> after_run;
};

// Forks; the child sets DISPLAY to `display` and runs `body`, which ends the
// process. The child's exit status, or nullopt when it had not ended after
// `timeout` (it is then killed with everything it started).
std::optional<int> run_in_child(const std::string& display, const std::function<void()>& body,
                                std::chrono::seconds timeout = std::chrono::seconds(40));

// run_in_child with `make()`'s application as the body.
std::optional<int> run_child_app(const std::string& display, const std::function<ChildApp()>& make,
                                 std::chrono::seconds timeout = std::chrono::seconds(40));

// The page API's global and schemes of the test applications.
inline constexpr webshell::PageNames page_names{"layerHost", "layer-app", "layer-call"};

// Page script prelude: `report(ok, detail)` ends the application with 0 or 1.
inline constexpr const char* report_script =
    "const shell = window.layerHost;\n"
    "const report = (ok, detail) => shell.invoke('report', { ok, detail: String(detail) });\n";

// Runs `task` on the loop thread after `delay`; from any thread.
void on_loop(std::function<void()> task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
// The top-level window titled `title`; loop thread.
GtkWindow* window_titled(const std::string& title);
WebKitWebView* view_of(GtkWindow* window);
// Runs `body` as an async function in the page's own world; `done` gets its
// JSON-encoded result, or the exception's text. Loop thread.
void evaluate(WebKitWebView* view, const std::string& body, std::function<void(std::string)> done);

// A flag that one thread raises and another waits for.
class Flag {
public:
    void raise()
    {
        {
            std::lock_guard guard(mutex_);
            raised_ = true;
        }
        changed_.notify_all();
    }
    bool raised() const
    {
        std::lock_guard guard(mutex_);
        return raised_;
    }
    bool wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, timeout, [this] { return raised_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

} // namespace layer_test
