// Which desktop program a page's address may start, on a real view under the
// private Xvfb with a desktop of the test's own: the question names the
// program the desktop gives the scheme and the address, one question at a
// time, and only Open starts the program; a link click of an admitted page's
// frame starts it without asking, one of any other origin asks.

#include "support/child_app.hpp"
#include "support/xvfb_display.hpp"

#include "gtk/wkg_links.hpp"
#include "webshell/app_context.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void write_file(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// The addresses the stand-in program was started with, one a line.
std::vector<std::string> opened(const std::string& log)
{
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the loop for `duration`, or until `done` holds.
template <typename Done>
bool spin(std::chrono::milliseconds duration, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

std::vector<GtkMessageDialog*> questions()
{
    std::vector<GtkMessageDialog*> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found.push_back(GTK_MESSAGE_DIALOG(item->data));
    g_list_free(windows);
    return found;
}

std::string text_of(GtkMessageDialog* dialog, const char* property)
{
    gchar* text = nullptr;
    g_object_get(dialog, property, &text, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Each failed check ends the child with its own status.
#define CHECK(condition, status)                                                                                       \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s\n", #condition);                                                    \
            std::fflush(nullptr);                                                                                      \
            _exit(status);                                                                                             \
        }                                                                                                              \
    } while (false)

[[noreturn]] void play_out(const std::string& home)
{
    const std::string log = home + "/opened.log";
    mkdir((home + "/data").c_str(), 0700);
    mkdir((home + "/data/applications").c_str(), 0700);
    mkdir((home + "/config").c_str(), 0700);
    write_file(home + "/opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n", 0755);
    write_file(home + "/data/applications/test-opener.desktop",
               "[Desktop Entry]\nType=Application\nName=Test Opener\nExec=" + home +
                   "/opener %u\nNoDisplay=true\nMimeType=x-scheme-handler/x-layer-demo;\n");
    write_file(home + "/config/mimeapps.list", "[Default Applications]\nx-scheme-handler/x-layer-demo=test-opener.desktop\n");
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    CHECK(gtk_init_check(nullptr, nullptr), 90);

    // Pages of the embedded assets are admitted in "main".
    static const std::array<webshell::Grant, 1> grants{{{"main", webshell::PageContext::local, -1}}};
    static const std::array<webshell::CommandGrants, 1> commands{{{"report", grants}}};
    webshell::AppContext context{};
    context.identity = {"Layer test", "0.0.1", "org.example.LayerOutside"};
    context.policy = {{}, commands};
    context.page_names = layer_test::page_names;
    webshell::Views views{[](WebKitWebView*) {}};
    webshell::LinkRouting routing{context, views, std::string(layer_test::page_names.asset_scheme), {}, false};
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    views.add(view, webshell::ViewEntry{"main", "main", window});
    gtk_widget_show_all(GTK_WIDGET(window));

    // Addresses are the page's own; a quote or a line of its own stays text.
    const std::string asked = "x-layer-demo://data/start?text=%22quoted%22&line=%0Anext";
    webshell::open_outside(routing, view, asked.c_str(), true);
    CHECK(spin(5s, [] { return questions().size() == 1; }), 10);
    GtkMessageDialog* question = questions().front();
    CHECK(text_of(question, "text") == "Open this address with Test Opener?", 11);
    CHECK(text_of(question, "secondary-text") == asked, 12);
    CHECK(std::string(gtk_window_get_title(GTK_WINDOW(question))) == "Layer test", 13);
    // One at a time: a page cannot pile them up.
    webshell::open_outside(routing, view, "x-layer-demo://second", true);
    CHECK(!spin(300ms, [] { return questions().size() > 1; }), 14);

    gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
    CHECK(spin(5s, [] { return questions().empty(); }), 15);
    CHECK(!spin(1s, [&] { return !opened(log).empty(); }), 16);

    webshell::open_outside(routing, view, asked.c_str(), true);
    CHECK(spin(5s, [] { return questions().size() == 1; }), 20);
    gtk_dialog_response(GTK_DIALOG(questions().front()), GTK_RESPONSE_ACCEPT);
    CHECK(spin(10s, [&] { return opened(log).size() == 1; }), 21);
    CHECK(opened(log) == std::vector<std::string>{"x-layer-demo://data/start?text=%22quoted%22&line=%0Anext"}, 22);

    // Without the user's gesture nothing happens, not even a question.
    webshell::open_outside(routing, view, "x-layer-demo://unasked", false);
    CHECK(!spin(500ms, [] { return !questions().empty(); }), 30);

    // A click on a link of an admitted page's frame starts it at once.
    routing.clicks.record(context.page_names.asset_origin(), "x-layer-demo://admitted");
    webshell::open_outside(routing, view, "x-layer-demo://admitted", true);
    CHECK(spin(10s, [&] { return opened(log).size() == 2; }), 40);
    CHECK(questions().empty(), 41);
    CHECK(opened(log).back() == "x-layer-demo://admitted", 42);

    // The click is used up by its navigation; another frame's origin, or
    // another address, asks.
    routing.clicks.record("https://foreign.test", "x-layer-demo://foreign");
    routing.clicks.record(context.page_names.asset_origin(), "x-layer-demo://other");
    for (const char* address : {"x-layer-demo://admitted", "x-layer-demo://foreign", "x-layer-demo://elsewhere"}) {
        webshell::open_outside(routing, view, address, true);
        CHECK(spin(5s, [] { return questions().size() == 1; }), 50);
        CHECK(text_of(questions().front(), "secondary-text") == address, 51);
        gtk_dialog_response(GTK_DIALOG(questions().front()), GTK_RESPONSE_CANCEL);
        CHECK(spin(5s, [] { return questions().empty(); }), 52);
    }
    CHECK(opened(log).size() == 2, 53);

    std::fflush(nullptr);
    _exit(0);
}

TEST(OutsidePrograms, AskFirstNamingTheProgramAndTheAddressUnlessAnAdmittedPagesLinkWasClicked)
{
    ASSERT_TRUE(layer_test::display && !layer_test::display->name().empty()) << "Xvfb did not start";
    char made[] = "/tmp/layer-outside-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string home = made;
    const auto status = layer_test::run_in_child(layer_test::display->name(), [&home] { play_out(home); });
    std::filesystem::remove_all(home);
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    EXPECT_EQ(*status, 0) << "the check of that status failed (see its output)";
}

} // namespace
