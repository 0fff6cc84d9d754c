// The GTK and WebKit half of the layer, driven through real web views under a
// private Xvfb: each case runs one application in a child process whose pages
// and commands play the case out and report through the exit status.

#include "support/child_app.hpp"
#include "support/xvfb_display.hpp"

// The body reader is private to the layer; these cases drive it directly.
#include "gtk/wkg_body_reader.hpp"
#include "gtk/wkg_error_page.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <gio/gunixinputstream.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using layer_test::ChildApp;
using layer_test::Flag;
using webshell::Json;
using webshell::Outcome;

using layer_test::display;

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display || display->name().empty()) GTEST_FAIL() << "Xvfb did not start";
    }
    // Exit status 0 is the page's and the commands' verdict of success.
    void expect_success(const std::function<ChildApp()>& make)
    {
        const auto status = layer_test::run_child_app(display->name(), make);
        ASSERT_TRUE(status.has_value()) << "the application did not end: a call or the exit was never answered";
        EXPECT_EQ(*status, 0);
    }
};

std::string page(const std::string& script) { return "<!doctype html><script>" + std::string(layer_test::report_script) + script + "</script>"; }

Outcome null() { return Outcome::result(nullptr); }

// Calls queued behind a slow one, whose caller goes away while they wait.
struct Orphans {
    std::atomic<int> ran_after_leaving{0};
    Flag gone;
};

TEST_F(LayerTest, CallsOfAWindowThatClosedMidCallRunNoCommand)
{
    expect_success([] {
        auto orphans = std::make_shared<Orphans>();
        ChildApp app;
        app.pages = {{"/main.html", page("shell.invoke('close_me'); shell.invoke('record'); shell.invoke('record');")},
                     {"/other.html", page("setInterval(() => shell.invoke('finish'), 100);")}};
        app.windows = {{"main", "main.html"}, {"other", "other.html"}};
        app.commands = {"close_me", "record", "finish"};
        app.dispatch = [orphans](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command == "close_me") {
                // Let the two calls behind this one arrive, then close their window.
                std::this_thread::sleep_for(300ms);
                layer_test::on_loop([orphans] {
                    gtk_widget_destroy(GTK_WIDGET(layer_test::window_titled("main")));
                    orphans->gone.raise();
                });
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
                layer_test::on_loop([orphans] {
                    WebKitWebView* view = layer_test::view_of(layer_test::window_titled("main"));
                    // Connected after the layer's own handler, so it runs after it.
                    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                        if (event == WEBKIT_LOAD_COMMITTED) static_cast<Orphans*>(data)->gone.raise();
                    }), orphans.get());
                    webkit_web_view_load_uri(view, "layer-app://localhost/next.html");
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
                handle.exit(orphans->gone.raised() && ran == 0 ? 0 : 1);
            }
            return null();
        };
        return app;
    });
}

TEST_F(LayerTest, ACommandThatThrowsIsAnsweredAndTheNextCallsStillAre)
{
    expect_success([] {
        ChildApp app;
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
            if (command == "throws") throw std::runtime_error("a command failed");
            if (command == "throws_other") throw 42;
            if (command == "fine") return Outcome::result(7);
            return std::nullopt;
        };
        return app;
    });
}

// Puts the calling thread on `cpu`, and below every ordinary thread there when `idle`.
bool run_on(int cpu, bool idle)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) return false;
    const sched_param priority{};
    return !idle || pthread_setschedparam(pthread_self(), SCHED_IDLE, &priority) == 0;
}

// The command thread held back: on the loop thread's processor and at idle
// priority, it runs on only while the loop thread waits, so each call's answer
// has gone out before the command thread lets go of the task that posted it.
// What that task still holds must be safe to drop there (the layer asserts
// that a call's engine objects go on the loop thread).
TEST_F(LayerTest, CallsAnsweredBeforeTheCommandThreadLetsGoAreReleasedOnTheLoopThread)
{
    expect_success([] {
        ChildApp app;
        app.pages = {{"/main.html", page(R"(
            (async () => {
              await shell.invoke('hold_back_command_thread');
              const seen = [];
              for (let n = 0; n < 20; n += 1) seen.push(await shell.invoke('echo', { n }));
              report(seen.every((value, n) => value === n), JSON.stringify(seen));
            })().catch((error) => report(false, error));)")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"hold_back_command_thread", "echo"};
        app.dispatch = [](webshell::AppHandle&, std::string_view command, const Json& args) -> std::optional<Outcome> {
            if (command == "hold_back_command_thread") {
                auto cpu = std::make_shared<std::atomic<int>>(-1);
                auto pinned = std::make_shared<Flag>();
                layer_test::on_loop([cpu, pinned] {
                    if (const int here = sched_getcpu(); here >= 0 && run_on(here, false)) *cpu = here;
                    pinned->raise();
                });
                if (!pinned->wait(10s) || *cpu < 0 || !run_on(*cpu, true))
                    return Outcome::error("the threads could not be placed");
                return null();
            }
            if (command == "echo") return Outcome::result(args.value("n", -1));
            return std::nullopt;
        };
        return app;
    });
}

// A server on the loopback that drops each connection until it is told to serve
// a page titled "served". Connections are served on threads of their own: the
// engine may open one long before it sends a request on it.
class FlakyServer {
public:
    FlakyServer()
    {
        GSocketAddress* wanted = g_inet_socket_address_new_from_string("127.0.0.1", 0);
        GSocketAddress* bound = nullptr;
        if (g_socket_listener_add_address(G_SOCKET_LISTENER(service_), wanted, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr)) {
            port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            g_object_unref(bound);
        }
        g_object_unref(wanted);
        g_signal_connect(service_, "run", G_CALLBACK(&FlakyServer::run), this);
        g_socket_service_start(service_);
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void serve() { serving_ = true; }

private:
    static gboolean run(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data)
    {
        if (static_cast<FlakyServer*>(data)->serving_) {
            GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
            std::string head;
            char buffer[1024];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const gssize got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
                if (got <= 0) break;
                head.append(buffer, static_cast<std::size_t>(got));
            }
            const std::string body = "<!doctype html><title>served</title>";
            const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\n\r\n" + body;
            g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), response.data(),
                                      response.size(), nullptr, nullptr, nullptr);
        }
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        return TRUE;
    }

    GSocketService* service_ = g_threaded_socket_service_new(4);
    guint16 port_ = 0;
    std::atomic<bool> serving_{false};
};

// A retry that starts at the moment a load fails, before the error page is in:
// F5 then, or the network monitor reporting changes in a row as a connection
// comes up. The retry must load, or leave the next timed one armed: the server
// answers only later, and the page must come by itself.
TEST_F(LayerTest, ARetryAtTheMomentOfFailureStillBringsThePageBack)
{
    for (const std::string how : {"reload", "network"}) {
        SCOPED_TRACE(how);
        const auto status = layer_test::run_child_app(display->name(), [how] {
            ChildApp app;
            app.pages = {{"/main.html", page("shell.invoke('fail_and_retry');")}};
            app.windows = {{"main", "main.html"}};
            app.commands = {"fail_and_retry"};
            app.dispatch = [how](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
                if (command != "fail_and_retry") return std::nullopt;
                layer_test::on_loop([&handle, how] {
                    struct Scene {
                        webshell::AppHandle& handle;
                        std::string how;
                        FlakyServer server;
                        bool started = false; // the load of the server's address
                        bool retried = false;
                    };
                    auto* scene = new Scene{handle, how, {}};
                    WebKitWebView* view = layer_test::view_of(layer_test::window_titled("main"));
                    // Connected after the layer's own handlers. The first load of the server's
                    // address to end has failed, and its error page is on its way, not in yet.
                    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                        auto* scene = static_cast<Scene*>(data);
                        if (event == WEBKIT_LOAD_STARTED) scene->started = true;
                        if (event != WEBKIT_LOAD_FINISHED || !scene->started || scene->retried) return;
                        scene->retried = true;
                        if (scene->how == "reload")
                            webshell::reload_page(view, false);
                        else
                            for (int change = 0; change < 3; ++change)
                                g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", TRUE);
                        layer_test::on_loop([scene] { scene->server.serve(); }, 1500ms);
                    }), scene);
                    g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer data) {
                        if (const char* title = webkit_web_view_get_title(view); title && std::string(title) == "served") {
                            std::fprintf(stderr, "the page came back\n");
                            static_cast<Scene*>(data)->handle.exit(0);
                        }
                    }), scene);
                    webkit_web_view_load_uri(view, scene->server.address().c_str());
                });
                return null();
            };
            return app;
        }, std::chrono::seconds(20));
        EXPECT_EQ(status, std::optional<int>(0)) << "no status: the page did not come back";
    }
}

// What screen readers announce: GLib's application name, which otherwise
// falls back to the program name, the identifier.
TEST_F(LayerTest, TheApplicationNameIsTheProductNameNotTheIdentifier)
{
    expect_success([] {
        ChildApp app;
        app.pages = {{"/main.html", page("shell.invoke('app_name').then((name) => report(name === 'Layer test', name));")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"app_name"};
        app.dispatch = [](webshell::AppHandle&, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command == "app_name") return Outcome::result(std::string(g_get_application_name()));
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
                // Fewer than were sent: the shell dropped the backlog rather than holding all of it.
                if (last === -1) return report(seen < 2001, `events seen: ${seen} of 2001`);
              }
              report(false, `no event after the flood; events seen: ${seen}, last: ${last}`);
            }, (error) => report(false, error));)")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"flood", "one_more"};
        app.dispatch = [](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command == "flood") {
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
                std::thread([&handle] { handle.emit("ping", "thread"); }).join();
                layer_test::on_loop([&handle] { handle.emit("ping", "loop"); });
                return null();
            }
            if (command == "exit_from_loop") {
                const bool all = args.value("seen", std::string()) == "loop,thread,worker";
                std::fprintf(stderr, "events came from: %s\n", args.value("seen", std::string()).c_str());
                // From the loop thread itself, the way a window's handler would end the
                // application, once the replies before it have gone out.
                layer_test::on_loop([&handle, all] { handle.exit(all ? 0 : 1); }, 300ms);
                return null();
            }
            return std::nullopt;
        };
        return app;
    });
}

// Runs `body` in a child process (GLib's threads stay out of the children that
// the other cases fork); its return value is the exit status.
int in_child(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads `stream` under a running loop, at most 10 s; `held`, when given, gets
// the bytes the budget held as the body came.
std::optional<webshell::BodyReads::Body> read_whole(webshell::BodyReads& reads, GInputStream* stream,
                                                    std::size_t* held = nullptr)
{
    std::optional<webshell::BodyReads::Body> got;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const auto ticket = reads.enter();
    reads.read(stream, ticket, [&](webshell::BodyReads::Body body) {
        if (held) *held = reads.held();
        got = std::move(body);
        g_main_loop_quit(loop);
    });
    const guint timer = g_timeout_add(10000, [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }, loop);
    if (!got) g_main_loop_run(loop);
    if (got) g_source_remove(timer);
    g_main_loop_unref(loop);
    reads.leave(ticket);
    return got;
}

// Smooth scrolling with Ctrl held, as a touchpad sends it: tenths and
// twentieths of a notch. They add up; only a whole notch is a zoom step.
void turn_wheel_smoothly(double delta, int times)
{
    GtkWindow* window = layer_test::window_titled("main");
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(layer_test::view_of(window)));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target)));
    for (int turn = 0; turn < times; ++turn) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(target));
        event->scroll.time = GDK_CURRENT_TIME;
        event->scroll.x = event->scroll.y = 100;
        event->scroll.state = GDK_CONTROL_MASK;
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_y = delta;
        gdk_event_set_device(event, pointer);
        gdk_event_set_source_device(event, pointer);
        gdk_event_put(event);
        gdk_event_free(event);
    }
}

TEST_F(LayerTest, CtrlWithSmoothScrollingZoomsByWholeNotchesOnly)
{
    char data_home[] = "/tmp/layer-zoom-XXXXXX";
    ASSERT_NE(mkdtemp(data_home), nullptr);
    expect_success([&data_home] {
        // The zoom is kept in the data directory: a private one, not the user's.
        setenv("XDG_DATA_HOME", data_home, 1);
        ChildApp app;
        app.pages = {{"/main.html", page(R"(
            const zoom = (base) => base / innerWidth;
            const settle = () => new Promise((resolve) => setTimeout(resolve, 1000));
            (async () => {
              await new Promise((resolve) => addEventListener('load', resolve));
              const base = innerWidth;
              await shell.invoke('turn', { delta: -0.05, times: 6 });
              await settle();
              const fraction = zoom(base);
              await shell.invoke('turn', { delta: -0.05, times: 14 });
              await settle();
              const notch = zoom(base);
              report(Math.abs(fraction - 1) < 0.02 && Math.abs(notch - 1.1) < 0.02,
                     `after 0.3 of a notch: ${fraction}, after a whole one: ${notch}`);
            })();)")}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"turn"};
        app.dispatch = [](webshell::AppHandle&, std::string_view command, const Json& args) -> std::optional<Outcome> {
            if (command != "turn") return std::nullopt;
            const double delta = args.value("delta", 0.0);
            const int times = args.value("times", 0);
            layer_test::on_loop([delta, times] { turn_wheel_smoothly(delta, times); });
            return null();
        };
        return app;
    });
    std::filesystem::remove_all(data_home);
}

TEST(CallBodies, ABodyThatCannotBeReadIsAnsweredWithTheReason)
{
    EXPECT_EQ(in_child([] {
        webshell::MainQueue queue;
        webshell::BodyReads reads(queue, 1024 * 1024);
        // Reading a directory fails the way a body cut off by the engine does.
        GInputStream* broken = g_unix_input_stream_new(::open("/", O_RDONLY | O_DIRECTORY), TRUE);
        const auto got = read_whole(reads, broken);
        g_object_unref(broken);
        if (!got) return std::fprintf(stderr, "the reader never finished\n"), 1;
        if (*got) return std::fprintf(stderr, "read %zu bytes from a directory\n", (*got)->size()), 1;
        std::fprintf(stderr, "%s\n", got->error().c_str());
        return got->error().starts_with("malformed call: body could not be read: ") ? 0 : 1;
    }), 0);
}

// A hand-off sends megabytes per call: the buffer must not double again just
// to find the end of the body.
TEST(CallBodies, ABodyHoldsAtMostTwiceItsSizeWhileRead)
{
    EXPECT_EQ(in_child([] {
        webshell::MainQueue queue;
        webshell::BodyReads reads(queue, 64 * 1024 * 1024);
        for (const std::size_t size : {std::size_t{1}, std::size_t{100 * 1000}, std::size_t{1536 * 1024},
                                       std::size_t{3 * 1000 * 1000}}) {
            const std::string body(size, 'b');
            GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(size), nullptr);
            std::size_t held = 0;
            const auto got = read_whole(reads, stream, &held);
            g_object_unref(stream);
            if (!got || !*got || **got != body) return std::fprintf(stderr, "%zu bytes: not read whole\n", size), 1;
            if (held > std::max<std::size_t>(2 * size, 16 * 1024))
                return std::fprintf(stderr, "%zu bytes held %zu while read\n", size, held), 1;
        }
        return reads.held() == 0 ? 0 : 1;
    }), 0);
}

TEST(CallBodies, BodiesPastTheBudgetWaitForTheOlderOnesAndAreNotDropped)
{
    EXPECT_EQ(in_child([] {
        webshell::MainQueue queue;
        webshell::BodyReads reads(queue, 256 * 1024);
        const std::string big(1024 * 1024, 'b');
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        std::vector<std::pair<int, std::size_t>> finished;
        std::vector<webshell::BodyBudget::Ticket> tickets;
        for (int body = 0; body < 3; ++body) {
            GInputStream* stream = g_memory_input_stream_new_from_data(big.data(), static_cast<gssize>(big.size()), nullptr);
            tickets.push_back(reads.enter());
            reads.read(stream, tickets.back(), [&, body](webshell::BodyReads::Body got) {
                finished.push_back({body, got ? got->size() : 0});
                // Held until the call is done with it, as a command would.
                reads.leave(tickets[static_cast<std::size_t>(body)]);
                if (finished.size() == 3) g_main_loop_quit(loop);
            });
            g_object_unref(stream);
        }
        g_timeout_add(10000, [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        }, loop);
        g_main_loop_run(loop);
        const std::vector<std::pair<int, std::size_t>> expected{{0, big.size()}, {1, big.size()}, {2, big.size()}};
        if (finished != expected) return std::fprintf(stderr, "%zu bodies finished, or out of order\n", finished.size()), 1;
        return reads.held() == 0 ? 0 : 1;
    }), 0);
}

} // namespace
