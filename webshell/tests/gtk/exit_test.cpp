// How an application of the layer ends: run() comes back with the code, the
// application's own code runs after it, and nothing of the run stays behind.

#include "support/child_app.hpp"
#include "support/xvfb_display.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using layer_test::ChildApp;
using webshell::Json;
using webshell::Outcome;

std::string page(const std::string& script)
{
    return "<!doctype html><script>" + std::string(layer_test::report_script) + script + "</script>";
}

std::vector<std::string> entries_of(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

class Exit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!layer_test::display || layer_test::display->name().empty()) GTEST_FAIL() << "Xvfb did not start";
    }
    std::optional<int> run(const std::function<ChildApp()>& make)
    {
        return layer_test::run_child_app(layer_test::display->name(), make);
    }
};

// The page asks for `how` once it has loaded: an exit with a code, or its window closed.
ChildApp ending(const std::string& how, std::function<int(int)> after_run)
{
    ChildApp app;
    app.pages = {{"/main.html", page("addEventListener('load', () => shell.invoke('end', { how: '" + how + "' }));")}};
    app.windows = {{"main", "main.html"}};
    app.commands = {"end"};
    app.dispatch = [](webshell::AppHandle& handle, std::string_view command, const Json& args) -> std::optional<Outcome> {
        if (command != "end") return std::nullopt;
        if (args.value("how", std::string()) == "exit 7") {
            // The first request counts.
            handle.exit(7);
            handle.exit(8);
        } else {
            layer_test::on_loop([] {
                if (GtkWindow* window = layer_test::window_titled("main")) gtk_widget_destroy(GTK_WIDGET(window));
            });
        }
        return Outcome::result(nullptr);
    };
    app.after_run = std::move(after_run);
    return app;
}

TEST_F(Exit, RunComesBackWithTheExitRequestsCodeAndTheApplicationGoesOn)
{
    // 0 only when run() came back with 7 and this code ran after it.
    const auto status = run([] { return ending("exit 7", [](int code) { return code == 7 ? 0 : 20 + code; }); });
    ASSERT_TRUE(status.has_value()) << "the application did not end";
    EXPECT_EQ(*status, 0) << (*status == 7 ? "the layer ended the process itself" : "run() came back with another code");
}

TEST_F(Exit, AClosedWindowComesBackWithZeroAndLeavesNoSandboxFolder)
{
    char runtime_template[] = "/tmp/layer-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime_template), nullptr);
    const std::string runtime = runtime_template;
    const auto status = run([&runtime] {
        ChildApp app = ending("close", [](int code) { return code == 0 ? 0 : 20 + code; });
        app.environment = {{"XDG_RUNTIME_DIR", runtime}};
        return app;
    });
    ASSERT_TRUE(status.has_value()) << "the application did not end";
    EXPECT_EQ(*status, 0);

    // The engine made its folder there: the check below looks in the right place.
    struct stat info {};
    EXPECT_EQ(stat((runtime + "/.flatpak").c_str(), &info), 0) << "the web process ran without its sandbox folder";
    const auto left = entries_of(runtime + "/.flatpak");
    EXPECT_TRUE(left.empty()) << "left behind: " << testing::PrintToString(left);
    std::filesystem::remove_all(runtime);
}

bool a_dialog_is_open()
{
    GList* windows = gtk_window_list_toplevels();
    bool found = false;
    for (GList* item = windows; item; item = item->next) found = found || GTK_IS_MESSAGE_DIALOG(item->data);
    g_list_free(windows);
    return found;
}

// The exit a program asks for while the page holds a dialog open, as after
// an installer was handed off: the dialog is answered as cancelled and the
// run ends with the code asked for.
TEST_F(Exit, AnOpenPageDialogDoesNotHoldBackTheExit)
{
    for (const std::string dialog : {"alert('hold on')", "confirm('leave?')", "prompt('name?', 'x')"}) {
        SCOPED_TRACE(dialog);
        const auto status = layer_test::run_child_app(
            layer_test::display->name(),
            [&dialog] {
                ChildApp app;
                app.pages = {{"/main.html", page("addEventListener('load', () => shell.invoke('exit_later').then(() => " +
                                                 dialog + "));")}};
                app.windows = {{"main", "main.html"}};
                app.commands = {"exit_later"};
                app.dispatch = [](webshell::AppHandle& handle, std::string_view command,
                                  const Json&) -> std::optional<Outcome> {
                    if (command != "exit_later") return std::nullopt;
                    layer_test::on_loop([&handle] { handle.exit(a_dialog_is_open() ? 5 : 6); },
                                        std::chrono::milliseconds(700));
                    return Outcome::result(nullptr);
                };
                app.after_run = [](int code) { return code == 5 ? 0 : 20 + code; };
                return app;
            },
            std::chrono::seconds(15));
        ASSERT_TRUE(status.has_value()) << "the dialog held the exit back";
        EXPECT_EQ(*status, 0) << (*status == 26 ? "no dialog was open when the exit came" : "another code");
    }
}

} // namespace
