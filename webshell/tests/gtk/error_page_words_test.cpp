// The error page in a real view: an application that gives no words of its
// own gets the layer's neutral English, and the engine's message, which comes
// in one language, is shown once.

#include "support/child_app.hpp"
#include "support/xvfb_display.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using layer_test::ChildApp;
using webshell::Json;
using webshell::Outcome;

// An address on the loopback interface where nothing listens (a port just
// let go of): the engine reports the refused connection in its own words.
std::string refused_address()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the kernel picks a free one, and getsockname then writes it back
    // into address. The socket never listens, and closing it gives the port up before the URL is
    // used.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// What the error page shows, read on the loop thread every 200 ms until it shows.
struct Watch : std::enable_shared_from_this<Watch> {
    Watch(webshell::AppHandle* app, std::string address) : app(app), address(std::move(address)) {}
    webshell::AppHandle* app;
    std::string address;
    int polls = 0;

    // One round: load the address if it is the first, ask the page what it shows, then either exit
    // with the verdict or schedule another round 200 ms later. The status is 0 for the expected
    // page, 1 for a different one, and 2 when the window is missing or 100 rounds, about 20
    // seconds, have passed.
    void poll()
    {
        GtkWindow* window = layer_test::window_titled("main");
        if (!window || ++polls > 100) return app->exit(2);
        // Only the first round navigates; loading again on later ones would restart the navigation
        // being watched.
        if (polls == 1) webkit_web_view_load_uri(layer_test::view_of(window), address.c_str());
        // Gives null until the root element carries a data-kind. Splitting the text on the message
        // yields one piece more than its occurrences: "A m B m C" split on "m" has three pieces,
        // so times is 2. An empty message counts as 0, since splitting on an empty string would
        // cut between the characters instead.
        layer_test::evaluate(layer_test::view_of(window), R"(
            const html = document.documentElement;
            if (!html.dataset.kind) return null;
            const text = document.body.textContent;
            const message = document.querySelector('[lang=en] .reason')?.textContent ?? '';
            return { kind: html.dataset.kind, sections: document.querySelectorAll('section').length,
                     message, times: message ? text.split(message).length - 1 : 0,
                     persian: /[\u0600-\u06ff]/.test(text) };)",
                             [self = shared_from_this()](std::string seen) {
                                 // Parsing with exceptions off turns unreadable text into a
                                 // discarded value, which is not an object and so leads to another
                                 // round, just as null does. The captured self keeps the Watch
                                 // alive until the answer arrives.
                                 const Json page = Json::parse(seen, nullptr, false);
                                 if (std::getenv("LAYER_TEST_TRACE")) std::fprintf(stderr, "seen %s\n", seen.c_str());
                                 if (!page.is_object()) {
                                     layer_test::on_loop([self] { self->poll(); }, std::chrono::milliseconds(200));
                                     return;
                                 }
                                 std::fprintf(stderr, "error page: %s\n", seen.c_str());
                                 const bool ok = page["kind"] == "no-answer" && page["sections"] == 1 &&
                                                 !page["message"].get<std::string>().empty() && page["times"] == 1 &&
                                                 page["persian"] == false;
                                 self->app->exit(ok ? 0 : 1);
                             });
    }
};

TEST(ErrorPageWords, WithoutWordsOfItsOwnTheApplicationGetsNeutralEnglishAndTheEnginesMessageOnce)
{
    ASSERT_TRUE(layer_test::display && !layer_test::display->name().empty()) << "Xvfb did not start";
    const std::string address = refused_address();
    const auto status = layer_test::run_child_app(layer_test::display->name(), [&address] {
        ChildApp app;
        app.pages = {{"/main.html", "<!doctype html><script>" + std::string(layer_test::report_script) +
                                        "shell.invoke('watch');</script>"}};
        app.windows = {{"main", "main.html"}};
        app.commands = {"watch"};
        app.dispatch = [address](webshell::AppHandle& handle, std::string_view command, const Json&) -> std::optional<Outcome> {
            if (command != "watch") return std::nullopt;
            auto watch = std::make_shared<Watch>(&handle, address);
            // The loop task keeps the Watch alive once dispatch has returned. The delay leaves
            // time for the command to answer, because the first round replaces the page that
            // called it.
            layer_test::on_loop([watch] { watch->poll(); }, std::chrono::milliseconds(200));
            return Outcome::result(nullptr);
        };
        return app;
    });
    ASSERT_TRUE(status.has_value()) << "the application did not end";
    EXPECT_EQ(*status, 0) << (*status == 2 ? "the error page never showed" : "the page said otherwise (see its line above)");
}

} // namespace
