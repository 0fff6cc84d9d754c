// The example application of examples/greeter, run whole under the private
// Xvfb: its page reaches its one command through its own global and schemes,
// and its policy refuses every other command and every other origin.

#include "support/child_app.hpp"
#include "greeter_app.hpp"
#include "support/xvfb_display.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

using layer_test::evaluate;

// Unordered: the engine lists an object's keys in an order of its own.
using Json = nlohmann::json;

// One check of the run: what the page answered against what it should have.
bool judged(const char* what, const std::string& seen, const Json& expected)
{
    // With exceptions off, text that is not JSON gives a discarded value. It does not equal the
    // expected one, so a malformed answer fails the check and is still printed.
    const Json got = Json::parse(seen, nullptr, false);
    const bool ok = got == expected;
    std::fprintf(stderr, "%s %s: %s\n", ok ? "as expected" : "UNEXPECTED", what, seen.c_str());
    return ok;
}

// Steps of the scenario, each on the loop thread once the one before is done.
struct Scenario {
    webshell::App* app;
    WebKitWebView* view = nullptr;
    // Counts unsuccessful looks at the greeting.
    int polls = 0;

    // The code given to `exit` comes back from `run` and becomes the child's exit status.
    void fail() { app->exit(1); }

    // The page's own script calls `greet` on load and shows the answer.
    void wait_for_greeting()
    {
        // The result arrives as JSON text, so the expected greeting carries its own quotation
        // marks.
        evaluate(view, "return document.getElementById('greeting').textContent;", [this](std::string text) {
            if (text == R"("Hello, world!")") return from_the_page();
            // The hundredth miss gives up. With 100 ms between looks that is 99 pauses, or about
            // ten seconds plus the evaluations.
            if (++polls == 100) return std::fprintf(stderr, "the page shows %s\n", text.c_str()), fail();
            // Looking again from a later loop turn leaves the loop free to run the page's script
            // and deliver its answer in between.
            layer_test::on_loop([this] { wait_for_greeting(); }, std::chrono::milliseconds(100));
        });
    }

    void from_the_page()
    {
        // `outcome` turns a rejection into an ordinary value, so an expected refusal does not
        // abort the script and its message can be compared. The name of 101 letters is one over
        // the limit. `farewell` has no handler, yet it is the policy that answers, because the
        // refusal comes before dispatch.
        evaluate(view, R"(
            const outcome = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
            return {
              names: [typeof window.greeterHost, typeof window.kelvaShell, location.origin],
              greet: await outcome(greeterHost.invoke('greet', { name: 'test' })),
              tooLong: await outcome(greeterHost.invoke('greet', { name: 'x'.repeat(101) })),
              notGranted: await outcome(greeterHost.invoke('app.name')),
              unknown: await outcome(greeterHost.invoke('farewell')),
            };)",
                 [this](std::string seen) {
                     // The JSON library reads a braced list of pairs that start with a string as
                     // an object, hence the double braces around a single `value` or `error`. The
                     // three strings of `names` stay an array.
                     const Json expected = {
                         {"names", {"object", "undefined", "greeter-app://localhost"}},
                         {"greet", {{"value", "Hello, test!"}}},
                         {"tooLong", {{"error", "invalid args `name` for command `greet`: longer than 100 bytes"}}},
                         {"notGranted", {{"error", "Command app.name not allowed by ACL"}}},
                         {"unknown", {{"error", "Command farewell not allowed by ACL"}}},
                     };
                     // Stopping here keeps a failed first check from being hidden by the exit code
                     // of the second.
                     if (!judged("calls of the embedded page", seen, expected)) return fail();
                     from_another_origin();
                 });
    }

    // The same window on a document of another origin: the global is there, the
    // policy admits none of its calls.
    void from_another_origin()
    {
        // Connected only now, so the loads of the embedded page do not trigger it, and before the
        // new load starts, so its end is not missed. The lambda must capture nothing to convert to
        // a C callback; the scenario travels in `data`.
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            // The signal also fires for earlier stages of the load, when the new document may not
            // be ready for the script.
            if (event != WEBKIT_LOAD_FINISHED) return;
            auto* scenario = static_cast<Scenario*>(data);
            evaluate(scenario->view, R"(
                return [location.origin, typeof greeterHost,
                        await greeterHost.invoke('greet', { name: 'x' }).then((value) => ({ value }), (error) => ({ error }))];)",
                     [scenario](std::string seen) {
                         const Json expected = {"https://elsewhere.example", "object",
                                                {{"error", "Command greet not allowed by ACL"}}};
                         // The last check decides the result: 0 when both checks passed, otherwise
                         // 1.
                         scenario->app->exit(judged("a call of another origin", seen, expected) ? 0 : 1);
                     });
        }), this);
        // The base address given with the text sets the document's origin, so no server has to be
        // reached.
        webkit_web_view_load_html(view, "<!doctype html><p>elsewhere</p>", "https://elsewhere.example/");
    }
};

TEST(GreeterExample, ItsPageReachesItsCommandAndItsPolicyRefusesTheRest)
{
    ASSERT_TRUE(layer_test::display && !layer_test::display->name().empty()) << "Xvfb did not start";
    const auto status = layer_test::run_in_child(layer_test::display->name(), [] {
        webshell::Builder builder;
        builder.dispatch(&greeter::dispatch).setup([](webshell::App& app) -> std::expected<void, std::string> {
            // The window has to exist before it can be looked up by its title below. An error is
            // handed back so that `run` reports it.
            if (auto opened = greeter::open_window(app); !opened) return opened;
            // Lives on the heap because the callbacks hold its address and run after this setup
            // function has returned.
            auto* scenario = new Scenario{&app};
            scenario->view = layer_test::view_of(layer_test::window_titled("Greeter"));
            scenario->wait_for_greeting();
            return {};
        });
        const auto ran = builder.run(greeter::app_context());
        if (!ran) std::fprintf(stderr, "the greeter did not start: %s\n", ran.error().message.c_str());
        // _exit skips the flushing of stdio buffers, so messages still held there would be lost.
        std::fflush(nullptr);
        // 99 tells a failed start apart from the scenario's 0 and 1.
        _exit(ran ? *ran : 99);
    });
    ASSERT_TRUE(status.has_value()) << "the greeter did not end: a call was never answered";
    EXPECT_EQ(*status, 0);
}

// Checked before anything starts: a name that cannot serve stops the start with its reason.
TEST(GreeterExample, PageNamesThatCannotServeStopTheStartWithTheReason)
{
    ASSERT_TRUE(layer_test::display && !layer_test::display->name().empty()) << "Xvfb did not start";
    struct Row {
        webshell::PageNames names;
        std::string reason;
    };
    // The first two rows break the spelling of one name, the third takes a well-formed scheme that
    // the engine already uses, and the last uses one valid scheme twice.
    const Row rows[] = {
        {{"greeter-host", "greeter-app", "greeter-call"},
         "invalid page names: page API global: `greeter-host` is not a JavaScript identifier (ASCII letters, digits, "
         "`_` and `$`; no reserved word)"},
        {{"greeterHost", "greeter app", "greeter-call"},
         "invalid page names: asset scheme: `greeter app` is not a URI scheme of lower-case ASCII (a letter, then "
         "letters, digits, `+`, `-`, `.`)"},
        {{"greeterHost", "greeter-app", "https"}, "invalid page names: call scheme: `https` is a scheme of the web engine"},
        {{"greeterHost", "greeter-app", "greeter-app"},
         "invalid page names: asset scheme and call scheme are both `greeter-app`"},
    };
    for (const Row& row : rows) {
        const auto status = layer_test::run_in_child(layer_test::display->name(), [&row] {
            // A copy is changed because the shared context is const. The rest of it stays valid,
            // so the names are the only reason to refuse.
            webshell::AppContext context = greeter::app_context();
            context.page_names = row.names;
            webshell::Builder builder;
            builder.setup(&greeter::open_window).dispatch(&greeter::dispatch);
            const auto ran = builder.run(context);
            // Both the code and the whole message must match; a start that failed for another
            // reason also exits with 1.
            const bool refused = !ran && ran.error().code == webshell::ErrorCode::invalid_page_names &&
                                 ran.error().message == row.reason;
            if (!ran) std::fprintf(stderr, "the greeter did not start: %s\n", ran.error().message.c_str());
            std::fflush(nullptr);
            _exit(refused ? 0 : 1);
        }, std::chrono::seconds(20));
        // Nothing in this child closes the window, so if the names were accepted it would run
        // until the 20 seconds are over and leave no status.
        ASSERT_TRUE(status.has_value()) << "started with names that cannot serve: " << row.reason;
        EXPECT_EQ(*status, 0) << row.reason;
    }
}

} // namespace
