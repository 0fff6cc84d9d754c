#include "core/download_name.hpp"
#include "core/download_notice.hpp"
#include "core/download_origin.hpp"

#include "webshell/policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using webshell::DownloadRequest;

TEST(DownloadName, OnlyTheLastComponentOfAnOutsideNameIsProposed)
{
    const struct {
        std::string suggested, proposed;
    } rows[] = {
        {"report-2026.csv", "report-2026.csv"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"dir\\evil.exe", "evil.exe"},
        {".profile", "profile"},
        {"...", "download"},
        {"", "download"},
        {"a/", "download"},
        {"tab\there\nline", "tab_here_line"},
        {"\xD9\x85\xDB\x8C\xD8\xB2.txt", "\xD9\x85\xDB\x8C\xD8\xB2.txt"},
        {"bad\xFFutf8", "bad\xEF\xBF\xBDutf8"},
        // Each ill-formed sequence (its maximal part) is one U+FFFD: a cut-off euro sign, a surrogate, an overlong "/".
        {"cut\xE2\x82", "cut\xEF\xBF\xBD"},
        {"s\xED\xA0\x80", "s\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"over\xC0\xAFlong", "over\xEF\xBF\xBD\xEF\xBF\xBDlong"},
        // C0, DEL and C1 controls (U+0085), but not the no-break space U+00A0.
        {std::string("nul\0del\x7F", 8) + "c1\xC2\x85nbsp\xC2\xA0", "nul_del_c1_nbsp\xC2\xA0"},
        // A replacement character that would pass the limit is left out whole.
        {std::string(253, 'a') + "\xFF", std::string(253, 'a')},
        {std::string(300, 'a'), std::string(255, 'a')},
        // Cut at a character boundary: 127 two-byte letters fit, the 128th does not.
        {"x" + [] { std::string s; for (int i = 0; i < 128; ++i) s += "\xD8\xA7"; return s; }(),
         "x" + [] { std::string s; for (int i = 0; i < 127; ++i) s += "\xD8\xA7"; return s; }()},
    };
    for (const auto& row : rows) EXPECT_EQ(webshell::proposed_download_name(row.suggested), row.proposed) << row.suggested;
}

std::string times(int n, std::string_view text)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

const std::string fa = "\xD9\x81"; // one two-byte letter

TEST(DownloadName, ALongNameIsCutByWholeCharactersAndKeepsItsExtension)
{
    const struct {
        std::string name;
        std::size_t name_max;
        std::string fitted;
    } rows[] = {
        {"report.pdf", 255, "report.pdf"},
        {times(121, fa) + ".pdf", 255, times(121, fa) + ".pdf"},
        {"x" + times(125, fa) + ".pdf", 255, "x" + times(125, fa) + ".pdf"},
        {"x" + times(200, fa) + ".pdf", 255, "x" + times(125, fa) + ".pdf"},
        {times(200, fa) + ".pdf", 255, times(125, fa) + ".pdf"},
        {std::string(300, 'n') + ".tar.gz", 255, std::string(252, 'n') + ".gz"},
        {"abcdef.txt", 8, "abcd.txt"},
        // Without room for a character before it, the extension goes as the rest does.
        {"a." + std::string(300, 'e'), 255, "a." + std::string(253, 'e')},
        {std::string(300, 'a'), 255, std::string(255, 'a')},
    };
    for (const auto& row : rows) EXPECT_EQ(webshell::fitted_file_name(row.name, row.name_max), row.fitted) << row.name;
    // The proposal fits the folder's limit after it has taken the name apart.
    EXPECT_EQ(webshell::proposed_download_name("../\t" + times(200, fa) + ".pdf", 255), "_" + times(125, fa) + ".pdf");
    EXPECT_EQ(webshell::proposed_download_name("/etc/" + std::string(20, 'b') + ".conf", 12), "bbbbbbb.conf");
}

TEST(DownloadName, VariantsAndPartialNamesFitTheLimitToo)
{
    const struct {
        std::string name;
        unsigned n;
        std::string numbered;
    } variants[] = {
        {"clash.pdf", 1, "clash (1).pdf"},
        {"a.pdf", 10, "a (10).pdf"},
        {"archive.tar.gz", 2, "archive.tar (2).gz"},
        {"README", 3, "README (3)"},
        {"x" + times(125, fa) + ".pdf", 1, "x" + times(123, fa) + " (1).pdf"},
    };
    for (const auto& row : variants)
        EXPECT_EQ(webshell::numbered_file_name(row.name, row.n, 255), row.numbered) << row.name;

    // The partial's own start is cut, so that a name that fits can always be written.
    EXPECT_EQ(webshell::partial_file_name("report.pdf", "0123abcd", 255), ".report.pdf.0123abcd.part");
    const std::string partial = webshell::partial_file_name(times(121, fa) + ".pdf", "0123abcd", 244);
    EXPECT_EQ(partial, "." + times(114, fa) + ".0123abcd.part");
    EXPECT_EQ(partial.size(), 243u);
}

TEST(DownloadOrigin, OriginsOfAddresses)
{
    const struct {
        std::string address, origin;
    } rows[] = {
        {"https://panel.example.org/app?x=1#y", "https://panel.example.org"},
        {"HTTPS://Panel.Example.ORG/", "https://panel.example.org"},
        {"https://panel.example.org:8443/x", "https://panel.example.org:8443"},
        {"example-app://localhost/index.html", "example-app://localhost"},
        {"https://user:secret@panel.example.org/", "https://panel.example.org"},
        {"https://panel.example.org:0443/", "https://panel.example.org:443"},
        {"https://panel.example.org:/", "https://panel.example.org"},
        {"https://[::1]:8443/x", "https://[::1]:8443"},
        // What the engine would never hand over names no origin: escaped, non-ASCII or spaced hosts, bad escapes.
        {"https://%70anel.example.org/", ""},
        {"https://h\xC3\xA9.test/", ""},
        {"https://panel.example.org x", ""},
        {"https://panel.example.org/%zz", ""},
        {"https://panel.example.org:65536/", ""},
        {"file:///etc/passwd", ""},
        {"data:text/plain,hi", ""},
        {"about:blank", ""},
        {"not an address", ""},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(webshell::origin_of_address(row.address), row.origin) << row.address;
}

TEST(DownloadOrigin, TheInitiatorIsWhatTheEngineNamed)
{
    using std::nullopt;
    const struct {
        const char* what;
        DownloadRequest request;
        std::string initiator;
    } rows[] = {
        {"a link of the panel", {"https://panel.example.org/dl", "https://panel.example.org/app", "same-origin"}, "https://panel.example.org"},
        {"the panel links to another host", {"https://files.example/dl", "https://panel.example.org/", "cross-site"}, "https://panel.example.org"},
        {"a foreign frame's own link", {"https://foreign.test/dl", "https://foreign.test/page", "same-origin"}, "https://foreign.test"},
        {"<a download> of its own origin", {"https://foreign.test/file.txt", "https://foreign.test/page", nullopt}, "https://foreign.test"},
        {"no referrer, same origin", {"https://foreign.test/dl", nullopt, "same-origin"}, "https://foreign.test"},
        {"no referrer, no fetch site", {"https://foreign.test/dl", nullopt, nullopt}, "https://foreign.test"},
        {"no referrer, made by the user", {"https://panel.example.org/dl", nullopt, "none"}, "https://panel.example.org"},
        // A foreign page that hides itself cannot borrow the address's origin.
        {"no referrer, cross-site", {"https://panel.example.org/dl", nullopt, "cross-site"}, ""},
        {"no referrer, same-site", {"https://panel.example.org/dl", nullopt, "same-site"}, ""},
        {"empty referrer, cross-site", {"https://panel.example.org/dl", "", "cross-site"}, ""},
        {"blob of the panel", {"blob:https://panel.example.org/4f1c", nullopt, nullopt}, "https://panel.example.org"},
        {"blob of a foreign frame", {"blob:https://foreign.test/4f1c", "https://panel.example.org/", nullopt}, "https://foreign.test"},
        {"blob of the embedded page", {"blob:example-app://localhost/4f1c", nullopt, nullopt}, "example-app://localhost"},
        {"data: tells nothing", {"data:text/plain,hi", "https://panel.example.org/", nullopt}, ""},
        {"blob of nothing", {"blob:null/4f1c", nullopt, nullopt}, ""},
        {"other schemes", {"ftp://panel.example.org/f", "https://panel.example.org/", nullopt}, ""},
    };
    for (const auto& row : rows) EXPECT_EQ(webshell::download_initiator(row.request), row.initiator) << row.what;
}

TEST(DownloadOrigin, APageIsAdmittedWhenAnyGrantNamesItsOriginAndWindow)
{
    using webshell::Grant;
    using webshell::PageContext;
    static constexpr webshell::RemotePattern patterns[] = {{"https", "panel.example.org", false}, {"https", "example.org", true}};
    static constexpr Grant grants[] = {
        {"main", PageContext::local, -1}, {"main", PageContext::remote, 0}, {"main", PageContext::remote, 1}};
    static constexpr webshell::CommandGrants commands[] = {{"tts_stop", grants}};
    const webshell::Policy policy{patterns, commands};
    const struct {
        std::string window, origin;
        bool admitted;
    } rows[] = {
        {"main", "https://panel.example.org", true},
        {"main", "https://a.b.example.org", true},
        {"main", "example-app://localhost", true},
        {"main", "https://example.org", false},
        {"main", "https://panel.example.org:8443", false},
        {"main", "http://panel.example.org", false},
        {"main", "https://foreign.test", false},
        {"main", "", false},
        {"popup", "https://panel.example.org", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(webshell::admits_page(policy, "example-app://localhost", {row.window, row.origin}), row.admitted)
            << row.window << " " << row.origin;
    const webshell::Policy empty{patterns, {}};
    EXPECT_FALSE(webshell::admits_page(empty, "example-app://localhost", {"main", "https://panel.example.org"}));
}

// What the user is told at a download's end, in the application's words.
TEST(DownloadNotice, FailuresAndAnotherNameAreTold)
{
    webshell::DialogWords words = webshell::neutral_dialog_words();
    words.not_downloaded = "lost {name}";
    words.kept_as = "kept in {name}";
    words.saved_as = "{name} went to {other}";
    words.name_taken = "taken";
    const struct {
        const char* case_name;
        webshell::DownloadEnd end;
        std::optional<webshell::DownloadNotice> told;
    } rows[] = {
        {"saved as chosen", {"a.txt", std::nullopt, std::nullopt, ".a.txt.1.part", "a.txt"}, std::nullopt},
        {"another name", {"a.txt", std::nullopt, std::nullopt, ".a.txt.1.part", "a (1).txt"},
         webshell::DownloadNotice{false, "a.txt went to a (1).txt", "taken"}},
        {"did not arrive", {"a.txt", "Network gone", std::nullopt, ".a.txt.1.part", ""},
         webshell::DownloadNotice{true, "lost a.txt", "Network gone"}},
        {"not moved", {"a.txt", std::nullopt, "Access denied", ".a.txt.1.part", ""},
         webshell::DownloadNotice{true, "lost a.txt", "Access denied. kept in .a.txt.1.part"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.case_name);
        const auto told = webshell::download_notice(words, row.end);
        ASSERT_EQ(told.has_value(), row.told.has_value());
        if (!told) continue;
        EXPECT_EQ(told->failed, row.told->failed);
        EXPECT_EQ(told->text, row.told->text);
        EXPECT_EQ(told->detail, row.told->detail);
    }
}

} // namespace
