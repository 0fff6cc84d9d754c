// The GTK and WebKit half of the layer, driven through real web views under a
// private Xvfb: each case runs one application in a child process whose pages
// and commands play the case out and report through the exit status.

#include "child_app.hpp"
#include "xvfb_display.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using layer_test::ChildApp;
using layer_test::Flag;
using webshell::Json;
using webshell::Outcome;

// Set by main for the length of the run, and null outside it.
layer_test::XvfbDisplay* display = nullptr;

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case goes on to
        // start an application without a display.
        if (!display || display->name().empty()) GTEST_FAIL() << "Xvfb did not start";
    }
    // Exit status 0 is the page's and the commands' verdict of success.
    void expect_success(const std::function<ChildApp()>& make)
    {
        const auto status = layer_test::run_child_app(display->name(), make);
        // The assertion returns from this helper when there is no status, which keeps the next
        // line from reading an empty optional.
        ASSERT_TRUE(status.has_value()) << "the application did not end: a call or the exit was never answered";
        EXPECT_EQ(*status, 0);
    }
};

// The report script comes first, so the case's own script can call report() as soon as it runs.
// The script is pasted in raw: a closing script tag inside it, even in a string, would end the
// element early.
std::string page(const std::string& script) { return "<!doctype html><script>" + std::string(layer_test::report_script) + script + "</script>"; }

// The answer of commands that have nothing to tell the page; it is a success, unlike the empty
// optional of an unknown command.
Outcome null() { return Outcome::result(nullptr); }

// Calls queued behind a slow one, whose caller goes away while they wait.
struct Orphans {
    // Counts only the record calls that ran once gone was raised; one that ran earlier had a
    // living caller and is no failure.
    std::atomic<int> ran_after_leaving{0};
    Flag gone;
};

// The first command holds up the queue until its own window is destroyed, with two record calls
// waiting behind it. A second window outlives the first and asks for the verdict, since the closed
// one no longer can.
TEST_F(LayerTest, CallsOfAWindowThatClosedMidCallRunNoCommand)
{
    expect_success([] {
        // Shared ownership, because the dispatch function and the closures sent to the loop use
        // this after the factory has returned; a reference to a local would dangle.
        auto orphans = std::make_shared<Orphans>();
        ChildApp app;
        // None of the three calls is awaited, so the page sends the record calls while close_me is
        // still running.
        app.pages = {{"/main.html", page("shell.invoke('close_me'); shell.invoke('record'); shell.invoke('record');")},
                     {"/other.html", page("setInterval(() => shell.invoke('finish'), 100);")}};
        app.windows = {{"main", "main.html"}, {"other", "other.html"}};
        app.commands = {"close_me", "record", "finish"};
        app.dispatch = [orphans](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command == "close_me") {
                // Let the two calls behind this one arrive, then close their window.
                std::this_thread::sleep_for(300ms);
                // GTK widgets belong to the loop thread, so the window is destroyed there and not
                // on the thread running this command. The flag goes up after the destroy call
                // returns, so a record that sees it raised surely ran too late.
                layer_test::on_loop([orphans] {
                    gtk_widget_destroy(GTK_WIDGET(layer_test::window_titled("main")));
                    orphans->gone.raise();
                });
                // Keeps the command unfinished, and the queue behind it waiting, until the window
                // is gone. It can wait for the loop only because commands run on another thread.
                // After a timeout the flag stays down, finish never exits, and the case fails for
                // want of a status.
                orphans->gone.wait(10s);
                return null();
            }
            if (command == "record") {
                if (orphans->gone.raised()) ++orphans->ran_after_leaving;
                return null();
            }
            if (command == "finish" && orphans->gone.raised()) {
                // Served in arrival order: both orphaned calls have had their turn.
                const int ran = orphans->ran_after_leaving;
                std::fprintf(stderr, "commands run for the closed window: %d\n", ran);
                handle.exit(ran == 0 ? 0 : 1);
            }
            return null();
        };
        return app;
    });
}

// The same race with the window left open: only its page changes, so the layer has to tell the old
// page's calls from the new one's. The new page sends finish just once, since it cannot run before
// it has replaced the old page.
TEST_F(LayerTest, CallsOfAPageThatWasReplacedMidCallRunNoCommand)
{
    expect_success([] {
        auto orphans = std::make_shared<Orphans>();
        ChildApp app;
        app.pages = {{"/main.html", page("shell.invoke('navigate_me'); shell.invoke('record'); shell.invoke('record');")},
                     {"/next.html", page("shell.invoke('finish');")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"navigate_me", "record", "finish"};
        app.dispatch = [orphans](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command == "navigate_me") {
                std::this_thread::sleep_for(300ms);
                // The signal is connected before the load is started, so the commit cannot slip by
                // unseen.
                layer_test::on_loop([orphans] {
                    WebKitWebView* view = layer_test::view_of(layer_test::window_titled("main"));
                    // Connected after the layer's own handler, so it runs after it.
                    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                        // Committed is the moment the new document takes the old one's place; on
                        // the earlier load events the old page is still there. The handler holds a
                        // raw pointer and owns nothing: the dispatch function's copy of the shared
                        // pointer keeps the object alive.
                        if (event == WEBKIT_LOAD_COMMITTED) static_cast<Orphans*>(data)->gone.raise();
                    }), orphans.get());
                    webkit_web_view_load_uri(view, "kelva-app://localhost/next.html");
                });
                orphans->gone.wait(10s);
                return null();
            }
            if (command == "record") {
                if (orphans->gone.raised()) ++orphans->ran_after_leaving;
                return null();
            }
            if (command == "finish") {
                const int ran = orphans->ran_after_leaving;
                std::fprintf(stderr, "commands run for the replaced page: %d\n", ran);
                // A count of zero alone proves nothing if the wait above timed out, so the flag
                // must be up as well.
                handle.exit(orphans->gone.raised() && ran == 0 ? 0 : 1);
            }
            return null();
        };
        return app;
    });
}

// The calls are awaited one after another, so the second and third also show that the exception
// before them did not stop the serving of commands.
TEST_F(LayerTest, ACommandThatThrowsIsAnsweredAndTheNextCallsStillAre)
{
    expect_success([] {
        ChildApp app;
        // The helper turns both a resolved and a rejected call into a plain object, so a failure
        // does not break the await chain and the three outcomes can be compared as one JSON text.
        app.pages = {{"/main.html", page(R"(
            const outcome = (command) => shell.invoke(command).then((value) => ({ value }), (error) => ({ error }));
            (async () => {
              const seen = [await outcome('throws'), await outcome('throws_other'), await outcome('fine')];
              const expected = [{ error: 'internal error: a command failed' },
                                { error: 'internal error: an exception of unknown type' }, { value: 7 }];
              report(JSON.stringify(seen) === JSON.stringify(expected), JSON.stringify(seen));
            })();)")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"throws", "throws_other", "fine"};
        app.dispatch = [](webshell::AppHandle&, std::string_view command, const Json&) -> std::optional<Outcome> {
            // The exception's own message reaches the page after the "internal error: " prefix.
            if (command == "throws") throw std::runtime_error("a command failed");
            // An int does not derive from std::exception, so there is no message to read and the
            // page gets the fixed text for unknown types.
            if (command == "throws_other") throw 42;
            if (command == "fine") return Outcome::result(7);
            return std::nullopt;
        };
        return app;
    });
}

TEST_F(LayerTest, AStreamWhoseReaderFallsBehindIsClosedAndItsListenersMoveToANewOne)
{
    expect_success([] {
        ChildApp app;
        // The handler keeps the page busy while a flood of events comes: the
        // stream's backlog passes its bound. The listener must hear later events.
        app.pages = {{"/main.html", page(R"(
            let seen = 0;
            let last = null;
            shell.event.listen('flood', (event) => {
              seen += 1;
              last = event.payload.n;
              if (seen === 1) { const until = Date.now() + 3000; while (Date.now() < until) {} }
            }).then(async () => {
              await shell.invoke('flood');
              // Once the page API has subscribed again, one more event must come through.
              for (let tries = 0; tries < 100; tries += 1) {
                await shell.invoke('one_more');
                await new Promise((resolve) => setTimeout(resolve, 100));
                if (last === -1) return report(true, `events seen: ${seen}`);
              }
              report(false, `no event after the flood; events seen: ${seen}, last: ${last}`);
            }, (error) => report(false, error));)")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"flood", "one_more"};
        app.dispatch = [](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command == "flood") {
                // 2000 events of 16 KiB each make over 31 MiB of payload, sent without waiting for
                // the reader. With a smaller flood the backlog might stay within the bound and the
                // case would no longer test the closing.
                const std::string filler(16 * 1024, 'x');
                for (int n = 0; n < 2000; ++n) handle.emit("flood", Json{{"n", n}, {"filler", filler}});
                return null();
            }
            if (command == "one_more") {
                handle.emit("flood", Json{{"n", -1}});
                return null();
            }
            return std::nullopt;
        };
        return app;
    });
}

TEST_F(LayerTest, EventsAndTheExitArePostedFromEveryThread)
{
    expect_success([] {
        ChildApp app;
        // The payloads are sorted before joining because the case does not fix the order of
        // arrival. The third event triggers the verdict; if one is lost, no exit is asked for and
        // the case fails for want of a status.
        app.pages = {{"/main.html", page(R"(
            const from = [];
            shell.event.listen('ping', (event) => {
              from.push(event.payload);
              if (from.length === 3) shell.invoke('exit_from_loop', { seen: from.sort().join(',') });
            }).then(() => shell.invoke('ping_from_every_thread'), (error) => report(false, error));)")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"ping_from_every_thread", "exit_from_loop"};
        app.dispatch = [](webshell::AppHandle& handle, std::string_view command, const Json& args) -> std::optional<Outcome> {
            if (command == "ping_from_every_thread") {
                handle.emit("ping", "worker");
                // Joined at once, so the thread cannot outlive the command whose handle it holds
                // by reference.
                std::thread([&handle] { handle.emit("ping", "thread"); }).join();
                layer_test::on_loop([&handle] { handle.emit("ping", "loop"); });
                return null();
            }
            if (command == "exit_from_loop") {
                // A missing key reads as an empty string, which does not match, so it ends in exit
                // status 1.
                const bool all = args.value("seen", std::string()) == "loop,thread,worker";
                std::fprintf(stderr, "events came from: %s\n", args.value("seen", std::string()).c_str());
                // From the loop thread itself, the way a window's handler would end the application.
                layer_test::on_loop([&handle, all] { handle.exit(all ? 0 : 1); });
                return null();
            }
            return std::nullopt;
        };
        return app;
    });
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // One server serves all cases. It lives on this stack frame, so the pointer the cases use
    // stays valid throughout the run.
    layer_test::XvfbDisplay server;
    display = &server;
    // The status is kept rather than returned directly, so that the pointer is cleared before the
    // server is destroyed.
    const int status = RUN_ALL_TESTS();
    display = nullptr;
    return status;
}
