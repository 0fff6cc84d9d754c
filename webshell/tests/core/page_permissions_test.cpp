#include "core/page_permissions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using webshell::PagePermission;
using webshell::PermissionMemory;
using webshell::PermissionStep;

constexpr std::string_view local_origin = "app-asset://localhost";
constexpr std::array<webshell::RemotePattern, 1> patterns{{{"https", "panel.example.org", false}}};
constexpr std::array<webshell::Grant, 2> grants{{
    {"main", webshell::PageContext::remote, 0},
    {"main", webshell::PageContext::local, -1},
}};
constexpr std::array<webshell::CommandGrants, 1> commands{{{"ping", grants}}};
constexpr webshell::Policy policy{patterns, commands};

PermissionStep step(std::string_view window, std::string_view origin, std::vector<std::string> frames,
                    const PermissionMemory& memory = {}, PagePermission permission = PagePermission::clipboard)
{
    return webshell::permission_step(policy, local_origin, {permission, window, origin, frames}, memory);
}

TEST(PagePermissions, OnlyAdmittedPagesWithoutForeignFramesAreAsked)
{
    struct Row {
        std::string window;
        std::string origin;
        std::vector<std::string> frames;
        PermissionStep expected;
    };
    const Row rows[] = {
        {"main", "https://panel.example.org", {}, PermissionStep::ask},
        {"main", "https://panel.example.org:443", {}, PermissionStep::ask},
        {"main", "app-asset://localhost", {}, PermissionStep::ask},
        // Frames of the page's own origin, however the engine writes it.
        {"main", "https://panel.example.org", {"https://panel.example.org", "https://PANEL.example.org:443"},
         PermissionStep::ask},
        // A frame of any other origin might be the one asking.
        {"main", "https://panel.example.org", {"https://panel.example.org", "https://foreign.test"},
         PermissionStep::refuse},
        {"main", "https://panel.example.org", {"https://x.panel.example.org"}, PermissionStep::refuse},
        {"main", "https://panel.example.org", {"https://panel.example.org:8443"}, PermissionStep::refuse},
        {"main", "https://panel.example.org", {"null"}, PermissionStep::refuse},
        {"main", "https://panel.example.org", {""}, PermissionStep::refuse},
        // Pages and windows the policy does not admit are never asked about.
        {"main", "https://foreign.test", {}, PermissionStep::refuse},
        {"main", "http://panel.example.org", {}, PermissionStep::refuse},
        {"main", "https://panel.example.org.foreign.test", {}, PermissionStep::refuse},
        {"main", "https://panel.example.org:8443", {}, PermissionStep::refuse},
        {"popup", "https://panel.example.org", {}, PermissionStep::refuse},
        {"main", "null", {}, PermissionStep::refuse},
        {"main", "", {}, PermissionStep::refuse},
    };
    for (const auto& row : rows)
        EXPECT_EQ(step(row.window, row.origin, row.frames), row.expected) << row.window << " " << row.origin;
}

TEST(PagePermissions, ARememberedAnswerStandsForItsPermissionAndOriginOnly)
{
    PermissionMemory memory;
    ASSERT_TRUE(memory.remember(PagePermission::clipboard, "https://panel.example.org:443", true));
    ASSERT_TRUE(memory.remember(PagePermission::notifications, "https://panel.example.org", false));
    EXPECT_EQ(step("main", "https://panel.example.org", {}, memory), PermissionStep::allow);
    EXPECT_EQ(step("main", "https://panel.example.org", {}, memory, PagePermission::notifications),
              PermissionStep::refuse);
    EXPECT_EQ(step("main", "https://panel.example.org", {}, memory, PagePermission::camera), PermissionStep::ask);
    // Not even an answer kept for an origin lets a foreign frame or window through.
    EXPECT_EQ(step("main", "https://panel.example.org", {"https://foreign.test"}, memory), PermissionStep::refuse);
    EXPECT_EQ(step("popup", "https://panel.example.org", {}, memory), PermissionStep::refuse);
    memory.remember(PagePermission::clipboard, "https://foreign.test", true);
    EXPECT_EQ(step("main", "https://foreign.test", {}, memory), PermissionStep::refuse);
}

TEST(PagePermissions, TheQuestionNamesTheHostAndWhatItWants)
{
    const webshell::DialogWords& neutral = webshell::neutral_dialog_words();
    EXPECT_EQ(webshell::permission_question(PagePermission::clipboard, "panel.example.org", neutral),
              "panel.example.org wants to paste what you copied.");
    EXPECT_EQ(webshell::permission_question(PagePermission::notifications, "panel.example.org", neutral),
              "panel.example.org wants to show notifications on your desktop.");
    // An application's own words, and a host that holds a marker stays as it is.
    webshell::DialogWords own = neutral;
    own.wants_camera = "دوربین برای {name}?";
    EXPECT_EQ(webshell::permission_question(PagePermission::camera, "{name}.example.org", own), "دوربین برای {name}.example.org?");
}

TEST(PermissionMemoryText, ReadsBackWhatItWrites)
{
    PermissionMemory memory;
    memory.remember(PagePermission::clipboard, "https://panel.example.org", true);
    memory.remember(PagePermission::notifications, "https://panel.example.org", false);
    memory.remember(PagePermission::camera_and_microphone, "https://x.example.org:8443", true);
    memory.remember(PagePermission::clipboard, "https://panel.example.org", false); // changed mind
    const PermissionMemory read = PermissionMemory::from_text(memory.text());
    EXPECT_EQ(read.text(), memory.text());
    EXPECT_EQ(read.answer(PagePermission::clipboard, "https://panel.example.org"), false);
    EXPECT_EQ(read.answer(PagePermission::notifications, "https://panel.example.org"), false);
    EXPECT_EQ(read.answer(PagePermission::camera_and_microphone, "https://x.example.org:8443"), true);
    EXPECT_EQ(read.origins(PagePermission::camera_and_microphone, true), std::vector<std::string>{"https://x.example.org:8443"});
}

TEST(PermissionMemoryText, HostileLinesAreSkippedAndConflictsDeny)
{
    using namespace std::string_view_literals;
    const std::string_view text = "allow clipboard https://panel.example.org\n"
                             "allow notifications https://panel.example.org\n"
                             "deny notifications https://panel.example.org\n" // both answers: denied
                             "allow notifications https://panel.example.org\n"
                             "allow camera https://PANEL.example.org\n"        // not canonical
                             "allow camera https://panel.example.org:443\n"    // not canonical
                             "allow  camera https://panel.example.org\n"
                             "allow camera https://panel.example.org \n"
                             "allow camera https://panel.example.org\r\n"
                             "allow camera https://user@panel.example.org\n"
                             "allow camera https://panel.example.org/path\n"
                             "allow camera null\n"
                             "allow everything https://panel.example.org\n"
                             "grant camera https://panel.example.org\n"
                             "allow camera\n"
                             "allow\n"
                             "\n"
                             "allow microphone https://panel.example.org\0 x\n"
                             "allow location https://x.example.org"sv; // last line without a newline
    const PermissionMemory memory = PermissionMemory::from_text(text);
    EXPECT_EQ(memory.text(), "allow clipboard https://panel.example.org\n"
                             "deny notifications https://panel.example.org\n"
                             "allow location https://x.example.org\n");
}

TEST(PermissionMemoryText, SizeAndEntriesAreBounded)
{
    std::string many;
    for (std::size_t i = 0; i < PermissionMemory::max_entries + 10; ++i)
        many += "allow clipboard https://h" + std::to_string(i) + ".example.org\n";
    ASSERT_LE(many.size(), PermissionMemory::max_text_size);
    EXPECT_EQ(PermissionMemory::from_text(many).origins(PagePermission::clipboard, true).size(),
              PermissionMemory::max_entries);

    std::string large = "allow clipboard https://panel.example.org\n";
    large.resize(PermissionMemory::max_text_size + 1, '\n');
    EXPECT_EQ(PermissionMemory::from_text(large).text(), "");
}

} // namespace
