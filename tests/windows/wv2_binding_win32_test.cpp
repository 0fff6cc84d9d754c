// The binding to the system web view, driven under Wine through the vendor
// header's interfaces: fakes stand in for the runtime's objects, and the
// runtime's side of our own COM objects is called through their vtables.

#include "main/generated_context.hpp"
#include "win32/w32_browser_keys.hpp"
#include "win32/w32_network_watch.hpp"
#include "win32/w32_scheme_origins.hpp"
#include "win32/w32_user_data_folder.hpp"
#include "win32/wv2_call_channel.hpp"
#include "win32/wv2_environment_options.hpp"
#include "win32/wv2_page_recovery.hpp"
#include "win32/wv2_view.hpp"
#include "win32/windows_test_support.hpp"
#include "fake_network_list.hpp"
#include "wv2_fake_webview.hpp"
#include "wv2_fakes.hpp"

#include "webshell/call_request.hpp"
#include "webshell/policy.hpp"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using kelva::test::FakeEnvironment;
using kelva::test::FakeRequestedArgs;
using webshell::ComPtr;

const webshell::AppContext& context() { return kelva::generated::app_context(); }

// Reads the list as a COM caller does: the callee allocates both the array and its strings. Each
// string goes to take_com_string as it is read, which leaves just the array for CoTaskMemFree.
std::vector<std::wstring> registered_origins(ICoreWebView2CustomSchemeRegistration* registration)
{
    // With a count of zero and a null array, a failed call gives an empty result: the loop does
    // not run, and CoTaskMemFree accepts null. EXPECT is used because ASSERT cannot return from a
    // function that has a value to give.
    UINT32 count = 0;
    LPWSTR* origins = nullptr;
    EXPECT_EQ(registration->GetAllowedOrigins(&count, &origins), S_OK);
    std::vector<std::wstring> out;
    for (UINT32 i = 0; i < count; ++i) out.push_back(webshell::take_com_string(origins[i]));
    CoTaskMemFree(origins);
    return out;
}

// What the runtime reads from the options object, read the way it reads it.
TEST(EnvironmentOptions, CustomSchemesCarryThePolicysOrigins)
{
    const auto& names = context().page_names;
    std::vector<std::wstring> origins;
    for (const auto& origin : webshell::call_scheme_origins(context().policy, names))
        origins.push_back(webshell::wide(origin));
    // Whole vectors are compared, so the order counts and an extra origin fails as surely as a
    // lost one. The application's own origin comes first, then those the policy names, the
    // wildcard among them kept as written.
    EXPECT_EQ(origins, (std::vector<std::wstring>{L"kelva-app://localhost", L"https://panel.kelva.io",
                                                  L"https://kelva.io", L"https://*.kelva.io"}));

    // The two schemes are given different origin lists on purpose, one empty and one full. Reading
    // them back below shows that each registration keeps its own list and that an empty one stays
    // empty.
    auto options = webshell::make_environment_options(
        {{L"kelva-app", {}}, {L"kelva-ipc", origins}}, L"131.0.2903.40");
    ComPtr<ICoreWebView2EnvironmentOptions4> schemes;
    ASSERT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4,
                                      reinterpret_cast<void**>(schemes.GetAddressOf())),
              S_OK);
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
    ASSERT_EQ(schemes->GetCustomSchemeRegistrations(&count, &registrations), S_OK);
    ASSERT_EQ(count, 2u);
    const std::vector<std::wstring> expected_names{L"kelva-app", L"kelva-ipc"};
    for (UINT32 i = 0; i < count; ++i) {
        LPWSTR name = nullptr;
        ASSERT_EQ(registrations[i]->get_SchemeName(&name), S_OK);
        EXPECT_EQ(webshell::take_com_string(name), expected_names[i]);
        // Both flags start FALSE, so a getter that fails without writing its result fails the
        // expectations as well, although its HRESULT is not looked at.
        BOOL secure = FALSE, authority = FALSE;
        registrations[i]->get_TreatAsSecure(&secure);
        registrations[i]->get_HasAuthorityComponent(&authority);
        EXPECT_TRUE(secure);
        EXPECT_TRUE(authority);
    }
    EXPECT_TRUE(registered_origins(registrations[0]).empty());
    EXPECT_EQ(registered_origins(registrations[1]), origins);
    // Each pointer in the returned array carries a reference that belongs to the caller. They are
    // released one by one before the array goes, because freeing the array alone would leak the
    // registration objects.
    for (UINT32 i = 0; i < count; ++i) registrations[i]->Release();
    CoTaskMemFree(registrations);

    LPWSTR version = nullptr;
    ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&version), S_OK);
    EXPECT_EQ(webshell::take_com_string(version), L"131.0.2903.40");
    ComPtr<IUnknown> other;
    // An interface the object does not implement has to be refused with E_NOINTERFACE. A caller
    // that got S_OK here would go on to call through a vtable laid out for something else.
    EXPECT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions2,
                                      reinterpret_cast<void**>(other.GetAddressOf())),
              E_NOINTERFACE);
}

// The runtime releases a handler when its view is closed: then the handler
// goes, with what it holds (a page's recovery, the environment), no later.
TEST(ComHandlers, AHandlerAndWhatItHoldsGoWithItsLastReference)
{
    using Ended = webshell::Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                                     ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
    // The shared integer stands for whatever a handler captures. The weak pointer watches it
    // without keeping it alive, so its expiry tells exactly when the last owner went.
    auto held = std::make_shared<int>(1);
    const std::weak_ptr<int> watched = held;
    // The pointer that make returns is a temporary and lets go at the end of this statement. From
    // then on runtime_slot holds the handler's one reference, as the runtime would after
    // registration.
    ComPtr<ICoreWebView2ProcessFailedEventHandler> runtime_slot =
        Ended::make([held](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) { return S_OK; }).Get();
    // Dropping the test's own copy leaves the handler's lambda as the sole owner. Without this
    // step the integer would live on whatever the handler did, and the last expectation could not
    // hold.
    held.reset();
    EXPECT_FALSE(watched.expired());
    runtime_slot.Reset();
    EXPECT_TRUE(watched.expired()) << "the handler outlived its last reference";
}

TEST(UserDataFolder, UnderLocalAppDataByIdentifier)
{
    PWSTR base = nullptr;
    // KF_FLAG_DONT_VERIFY asks for the path without requiring that the folder exists. The returned
    // string belongs to the caller, so it is copied first and then freed with CoTaskMemFree.
    SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &base);
    const std::wstring local = base;
    CoTaskMemFree(base);
    const auto folder = webshell::user_data_folder("io.kelva.desktop.workspace-admin");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, local + L"\\io.kelva.desktop.workspace-admin\\WebView2");
    EXPECT_FALSE(std::filesystem::exists(*folder)) << "made before the runtime runs";

    // The identifier becomes a single folder name, so whatever could lead elsewhere or cannot be
    // such a name is refused with an error, not repaired: empty text, dots, either separator, a
    // drive prefix as in "c:x", a trailing dot, a control character, a question mark.
    for (const char* hostile : {"", ".", "..", "a\\b", "a/b", "..\\..\\x", "c:x", "name.", "a\nb", "con?"})
        EXPECT_FALSE(webshell::user_data_folder(hostile)) << hostile;
}

// A caller in the window `label` whose window and view tell nothing more.
webshell::CallerView in_window(std::string_view label)
{
    // One label serves as both window and view label. Title, maximized state and address are
    // callables, read on demand, and these stubs give fixed empty answers; tests that care about
    // the real values go through ViewStart instead.
    return {.window_label = label,
            .webview_label = label,
            .title = [] { return std::string(); },
            .maximized = [] { return false; },
            .address = [] { return std::string(); }};
}

// Runs this thread's messages until `done` or `longest`.
template <class Done>
bool pump_until(Done done, std::chrono::seconds longest = std::chrono::seconds(10))
{
    // The steady clock keeps the limit right even when the system's time is changed while a test
    // waits.
    const auto deadline = std::chrono::steady_clock::now() + longest;
    MSG message;
    // The condition is looked at before any message is run, so a call whose condition already
    // holds dispatches nothing. The deadline is checked only between rounds, after the queue has
    // been drained, so a slow message handler can overrun it.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        // A short sleep keeps the wait from using a whole processor, at the price of noticing a
        // change up to about 5 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more, so a condition that became true in the last round counts even though the
    // deadline has passed by then.
    return done();
}

// Gives the value of the first header line that begins with the name, a colon and a space, or an
// empty string when there is none. The comparison is case-sensitive, so a header must be asked for
// in the spelling the binding writes.
std::string header_line(const std::wstring& headers, const std::wstring& name)
{
    for (std::size_t at = 0; at < headers.size();) {
        std::size_t end = headers.find(L"\r\n", at);
        // The last line may come without a CRLF; its end is then the end of the text.
        if (end == std::wstring::npos) end = headers.size();
        const std::wstring line = headers.substr(at, end - at);
        // The value starts after the name and two more characters: for "Content-Type:
        // application/json" that is 12 + 2, so from index 14. A wchar_t is one UTF-16 unit on
        // Windows, which makes the copy into a u16string lossless.
        if (line.starts_with(name + L": ")) return webshell::utf16_to_utf8(
            std::u16string(line.begin() + static_cast<long>(name.size()) + 2, line.end()));
        // Steps over the CRLF. After a last line without one this lands past the end of the text,
        // which is what ends the loop.
        at = end + 2;
    }
    return {};
}

// Sets up a call channel with a fake environment and a small command handler, so that a test can
// fill in one request, serve it and read the reply. The order of the members matters: the channel
// is given the queue and a pointer to the application, so both are declared before it and
// destroyed after it.
class CallChannelTest : public testing::Test {
protected:
    CallChannelTest() : calls(context(), queue)
    {
        // Plays the application's own commands. Each command that gets this far is recorded, which
        // lets the refusal tests show that nothing was dispatched. tts_speak echoes its arguments,
        // so a reply proves that the body arrived intact; other commands give nullopt.
        calls.dispatch = [this](webshell::AppHandle&, std::string_view command, const webshell::Json& args)
            -> std::optional<webshell::Outcome> {
            dispatched.emplace_back(command);
            if (command == "tts_speak") return webshell::Outcome::result(args);
            return std::nullopt;
        };
        calls.app = &app;
    }

    struct NoApp final : webshell::AppHandle {
        void emit(std::string_view, const webshell::Json&) override {}
        void exit(int) override {}
        webshell::ManagedState& state() override { return managed; }
        webshell::ManagedState managed;
    };

    // Fills the shared args and must run before serve_call. An empty origin adds no Origin header
    // at all, which is a different case from a header with the text "null". The method is left as
    // the fake has it, so a test that wants another one sets it afterwards.
    void request(const std::wstring& command, const std::wstring& origin, std::string body = R"({"args":{}})")
    {
        args.request.uri = L"kelva-ipc://localhost/" + command;
        if (!origin.empty()) args.request.headers.values[L"Origin"] = origin;
        args.request.body = std::move(body);
    }

    // Needs a response to be there, since it dereferences args.response. After a deferred call
    // that means pumping first.
    webshell::Json reply() const { return webshell::Json::parse(args.response->body); }

    webshell::MainQueue queue;
    NoApp app;
    FakeEnvironment environment;
    // Before the channel: a request it still holds when a test ends must outlive it.
    std::vector<std::unique_ptr<FakeRequestedArgs>> requests;
    webshell::CallChannel calls;
    FakeRequestedArgs args;
    std::vector<std::string> dispatched;
};

// Follows a program command all the way: serve_call returns with a deferral taken, the outcome
// arrives while this thread's messages run, and completing the deferral tells the runtime that the
// response is in place.
TEST_F(CallChannelTest, AdmittedProgramCallAnsweredThroughTheDeferralWithItsBodyAndCors)
{
    request(L"tts_speak", L"https://panel.kelva.io", R"({"args":{"text":"salaam"}})");
    ASSERT_EQ(webshell::serve_call(calls, &environment, &args, in_window("main")), S_OK);
    EXPECT_EQ(args.deferrals_taken, 1);
    // The answer must be waited for here. Reading the response straight after serve_call would
    // race with the command's outcome.
    ASSERT_TRUE(pump_until([&] { return args.deferral.completed > 0; }));
    ASSERT_NE(args.response, nullptr);
    EXPECT_EQ(args.response->status, 200);
    EXPECT_EQ(reply()["ok"], true);
    EXPECT_EQ(reply()["value"]["text"], "salaam");
    EXPECT_EQ(header_line(args.response->headers, L"Access-Control-Allow-Origin"), "https://panel.kelva.io");
    EXPECT_EQ(header_line(args.response->headers, L"Content-Type"), "application/json");
    EXPECT_EQ(dispatched, std::vector<std::string>{"tts_speak"});
}

// The fixture's handler knows nothing of app.version, so the value must come from the channel
// itself. The response is there when serve_call returns, hence no deferral and no pumping.
TEST_F(CallChannelTest, BuiltInCallAnsweredAtOnce)
{
    request(L"app.version", L"kelva-app://localhost");
    ASSERT_EQ(webshell::serve_call(calls, &environment, &args, in_window("main")), S_OK);
    ASSERT_NE(args.response, nullptr);
    EXPECT_EQ(args.deferrals_taken, 0);
    EXPECT_EQ(reply()["value"], "1.0.0");
    EXPECT_EQ(header_line(args.response->headers, L"Access-Control-Allow-Origin"), "kelva-app://localhost");
}

// Other origins, frames of other origins (their Origin header is theirs),
// sandboxed frames ("null"), no header, views of no window of ours: the
// policy's refusal, and the body is never read.
TEST_F(CallChannelTest, RefusedCallersGetThePolicysTextUnread)
{
    // The rows are near misses. The second origin begins with an admitted one and would pass a
    // prefix comparison, the http row differs only in its scheme and the 8443 row only in its
    // port. The last two have an admitted origin, so it is the window label that gets them
    // refused.
    const struct {
        const wchar_t* origin;
        const char* window;
    } cases[] = {
        {L"https://evil.example", "main"},      {L"https://panel.kelva.io.evil.example", "main"},
        {L"null", "main"},                      {L"", "main"},
        {L"http://panel.kelva.io", "main"},     {L"https://panel.kelva.io:8443", "main"},
        {L"https://panel.kelva.io", ""},        {L"https://panel.kelva.io", "popup"},
    };
    for (const auto& each : cases) {
        // Fresh arguments for each row, so the counts of body reads and deferrals start from zero
        // and cannot hide behind an earlier row.
        FakeRequestedArgs refused;
        refused.request.uri = L"kelva-ipc://localhost/tts_speak";
        // The row with an empty origin sends no header, so a missing Origin is tested as its own
        // case.
        if (*each.origin) refused.request.headers.values[L"Origin"] = each.origin;
        refused.request.body = R"({"args":{}})";
        ASSERT_EQ(webshell::serve_call(calls, &environment, &refused, in_window(each.window)), S_OK);
        ASSERT_NE(refused.response, nullptr);
        const auto body = webshell::Json::parse(refused.response->body);
        EXPECT_EQ(body["ok"], false);
        EXPECT_EQ(body["error"], webshell::refusal_text("tts_speak"));
        EXPECT_EQ(refused.request.content_reads, 0) << "body read for a refused caller";
        EXPECT_EQ(refused.deferrals_taken, 0);
    }
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(CallChannelTest, NotAPostIsMalformed)
{
    request(L"tts_speak", L"https://panel.kelva.io");
    // Set after request(), with origin and window both admitted, so the method is the one thing
    // left to refuse. The call is answered as malformed and never reaches the command handler.
    args.request.method = L"GET";
    ASSERT_EQ(webshell::serve_call(calls, &environment, &args, in_window("main")), S_OK);
    EXPECT_EQ(reply()["error"], webshell::malformed_call("calls are POST requests to /<command>"));
    EXPECT_TRUE(dispatched.empty());
}

// Serves one call of `command` from `origin` in window "main"; the response, once there.
struct Served {
    // A borrowed pointer; the fixture's requests vector owns the arguments. Body and type are read
    // at the moment they are asked for, so the same Served shows empty text while a poll is held
    // and the answer once it has come.
    FakeRequestedArgs* args;
    std::string body() const { return args->response ? args->response->body : std::string(); }
    std::string type() const
    {
        return args->response ? header_line(args->response->headers, L"Content-Type") : std::string();
    }
};

// Adds event streams to the call fixture. Several calls can be open at once here, so each has its
// own arguments instead of the shared args.
class EventStreamTest : public CallChannelTest {
protected:
    Served call(const std::wstring& command, const webshell::Json& body,
                const std::wstring& origin = L"https://panel.kelva.io")
    {
        // The vector holds pointers, not the arguments themselves, because the channel may keep a
        // held poll's arguments after this function returns. Growing the vector then moves only
        // the pointers, and the addresses the channel knows stay valid.
        Served served{requests.emplace_back(std::make_unique<FakeRequestedArgs>()).get()};
        served.args->request.uri = L"kelva-ipc://localhost/" + command;
        served.args->request.headers.values[L"Origin"] = origin;
        served.args->request.body = body.dump();
        EXPECT_EQ(webshell::serve_call(calls, &environment, served.args, in_window("main")), S_OK);
        return served;
    }
    // Opens a stream and returns its id, taken from a JSON line that ends in a newline. That line
    // counts as number 1 of the stream, which is why the polls that follow start with "after" at
    // 1.
    std::string open_stream()
    {
        const Served opened = call(L"event.stream", {{"args", {{"frame", "top"}}}});
        EXPECT_EQ(opened.type(), "application/x-ndjson");
        const auto line = webshell::Json::parse(opened.body());
        EXPECT_TRUE(opened.body().ends_with("\n"));
        return line.at("stream").get<std::string>();
    }
};

// The page API's polled form end to end through the binding: the id line,
// a listener, an event line numbered 2, a held poll answered by the next
// event, a poll that waited in vain answered empty.
TEST_F(EventStreamTest, PolledStreamInTheWireForm)
{
    const std::string id = open_stream();
    const Served listened = call(L"event.listen", {{"args", {{"event", "app://progress"}, {"stream", id}}}});
    const auto listener = webshell::Json::parse(listened.body());
    ASSERT_EQ(listener["ok"], true) << listened.body();

    calls.streams.emit("app://progress", {{"done", 5}});
    const Served first = call(L"event.next", {{"args", {{"stream", id}, {"after", 1}}}});
    EXPECT_EQ(first.args->deferral.completed, 1);
    EXPECT_EQ(first.type(), "application/x-ndjson");
    // The answer is lines of JSON, each ended by a newline: first the number of the last line and
    // whether the stream is closed, then one line for the event with the ids of the listeners it
    // is meant for.
    EXPECT_EQ(first.body(), "{\"last\":2,\"closed\":false}\n{\"event\":\"app://progress\",\"listeners\":[" +
                                listener["value"].dump() + "],\"payload\":{\"done\":5}}\n");

    const Served held = call(L"event.next", {{"args", {{"stream", id}, {"after", 2}}}});
    EXPECT_EQ(held.args->deferral.completed, 0);
    EXPECT_EQ(held.args->response, nullptr);
    calls.streams.emit("app://other", nullptr);
    EXPECT_EQ(held.args->deferral.completed, 0) << "answered by an event it does not listen to";
    calls.streams.emit("app://progress", "again");
    // The held poll is completed inside emit, on this thread, so the expectation needs no pumping.
    EXPECT_EQ(held.args->deferral.completed, 1);
    EXPECT_NE(held.body().find("{\"last\":3,"), std::string::npos) << held.body();
    EXPECT_NE(held.body().find("\"payload\":\"again\""), std::string::npos);

    // A call that names the stream counts its lines, so the page waits for them.
    const Served counted = call(L"app.version", {{"args", webshell::Json::object()}, {"stream", id}});
    EXPECT_EQ(webshell::Json::parse(counted.body())["stream_lines"], 3);

    // Shortened so that the test does not wait out the normal hold. Nothing comes within the 50
    // ms, and the answer repeats the page's own position, 3, with no event line, so the page can
    // simply ask again from there.
    calls.poll_hold_ms = 50;
    const Served idle = call(L"event.next", {{"args", {{"stream", id}, {"after", 3}}}});
    ASSERT_TRUE(pump_until([&] { return idle.args->deferral.completed > 0; }));
    EXPECT_EQ(idle.body(), "{\"last\":3,\"closed\":false}\n");
}

// Another origin, even one the policy admits for events, neither reads nor
// subscribes a stream that is not its own; a page cannot pass for the application.
TEST_F(EventStreamTest, StreamsBelongToTheirOriginAndNativeEventsToTheApplication)
{
    const std::string id = open_stream();
    const std::wstring other = L"https://team.kelva.io";
    const Served poll = call(L"event.next", {{"args", {{"stream", id}, {"after", 1}}}}, other);
    EXPECT_EQ(webshell::Json::parse(poll.body())["error"], "unknown event stream");
    // The foreign poll is refused at once and is not left waiting, so no later event can reach it.
    EXPECT_EQ(poll.args->deferral.completed, 0);
    const Served listen = call(L"event.listen", {{"args", {{"event", "app://x"}, {"stream", id}}}}, other);
    EXPECT_EQ(webshell::Json::parse(listen.body())["error"], "unknown event stream");
    // Here origin and stream are right, so the refusal can only come from the space in the event's
    // name.
    const Served bad_name = call(L"event.listen", {{"args", {{"event", "a b"}, {"stream", id}}}});
    EXPECT_EQ(webshell::Json::parse(bad_name.body())["ok"], false);

    // Names with this prefix are reserved from here on. The forging call comes from an admitted
    // origin, which shows that being allowed to emit events does not extend to the application's
    // own.
    calls.native_event_prefixes = {"native://"};
    const Served forged = call(L"event.emit", {{"args", {{"event", "native://update"}, {"payload", 1}}}});
    EXPECT_EQ(webshell::Json::parse(forged.body())["error"], "event native://update is emitted only by the application");
}

TEST(NavigationGuard, CallSchemeNeverAndAssetsNotInFrames)
{
    const auto& names = context().page_names;
    // The same asset address appears twice: it may load in the top frame and is cancelled in any
    // other. The upper-case KELVA-IPC row holds the comparison of schemes to ignoring case;
    // otherwise a change of spelling would get past the guard.
    const struct {
        const wchar_t* uri;
        bool top_frame;
        bool cancelled;
    } cases[] = {
        {L"https://panel.kelva.io/app", true, false},   {L"kelva-app://localhost/index.html", true, false},
        {L"kelva-ipc://localhost/tts_speak", true, true}, {L"KELVA-IPC://localhost/x", false, true},
        {L"kelva-app://localhost/index.html", false, true}, {L"https://panel.kelva.io/frame", false, false},
    };
    for (const auto& each : cases) {
        kelva::test::FakeNavigationArgs navigation;
        navigation.uri = each.uri;
        EXPECT_EQ(webshell::guard_navigation(names, &navigation, each.top_frame), S_OK);
        EXPECT_EQ(navigation.cancelled != FALSE, each.cancelled) << kelva::test::utf8_path(each.uri);
    }
}

TEST(ViewPlan, PageApiThenTopFrameScriptsAndTheAddress)
{
    webshell::WindowOptions options;
    options.label = "main";
    options.content = {webshell::WindowContent::Kind::asset, "index.html"};
    options.top_frame_scripts = {"bridge();"};
    options.background = "#102030";
    const auto plan = webshell::plan_view(context(), options, "pageApi();");
    EXPECT_EQ(plan.first_address, L"kelva-app://localhost/index.html");
    ASSERT_EQ(plan.scripts.size(), 2u);
    EXPECT_EQ(plan.scripts[0], L"pageApi();");
    // The top-frame script is wrapped in a test for the top window, since a registered script is
    // run in frames too. The page API stands unwrapped before it, so the bridge can count on it
    // being there.
    EXPECT_EQ(plan.scripts[1], L"if (window === window.top) {\nbridge();\n}\n");
    // "#102030" is read as three pairs of hex digits: 0x10 is 16 for red, 0x20 is 32 for green,
    // 0x30 is 48 for blue. The text gives no alpha, and the result is opaque, 255.
    EXPECT_EQ(plan.background.R, 0x10);
    EXPECT_EQ(plan.background.G, 0x20);
    EXPECT_EQ(plan.background.B, 0x30);
    EXPECT_EQ(plan.background.A, 255);
}

// Builds a complete view plan and replaces what would reach the user or the system, the outside
// handler, the save dialog and the notices, with recorders. A test may still change the plan, the
// fakes or save_choice before start(), then plays the runtime by invoking the handlers the binding
// registered on the fake view.
class ViewStart : public testing::Test {
protected:
    ViewStart() : calls(context(), queue)
    {
        webshell::WindowOptions options;
        options.label = "main";
        options.content = {webshell::WindowContent::Kind::external, "https://panel.kelva.io/app"};
        options.top_frame_scripts = {"bridge();", "second();"};
        // Differs from the window label so that a command answering with the wrong one of the two
        // is noticed.
        options.webview_label = "panel-view";
        plan = webshell::plan_view(context(), options, "pageApi();");
        plan.open_outside = [this](const std::wstring& uri) { opened.push_back(uri); };
        // Reads save_choice when the dialog would open, so a test can set another answer for each
        // download. An empty optional stands for a dialog the user dismissed.
        plan.choose_save = [this](HWND, const std::wstring& proposed) -> std::optional<webshell::SaveChoice> {
            proposals.push_back(proposed);
            return save_choice;
        };
        plan.notify_download = [this](HWND, const std::string& title, const webshell::DownloadNotice& notice) {
            notices.push_back(title + "|" + (notice.failed ? "error" : "info") + "|" + notice.text + "|" + notice.detail);
        };
    }

    // Two ways to fail are kept apart: an error from start_view itself is returned here, while a
    // script registration that fails later is reported through the callback into failures.
    HRESULT start()
    {
        auto started = webshell::start_view(&webview, &environment, calls, plan,
                                            [this](HRESULT result) { failures.push_back(result); });
        if (!started) return started.error();
        // Kept because the network and key tests ask the recovery for a retry from outside, as the
        // application does.
        recovery = *started;
        return S_OK;
    }

    webshell::MainQueue queue;
    webshell::CallChannel calls;
    FakeEnvironment environment;
    kelva::test::FakeWebView webview;
    webshell::ViewPlan plan;
    std::vector<HRESULT> failures;
    std::vector<std::wstring> opened; // handed to the system
    std::vector<std::wstring> proposals; // names the save dialog was given
    std::optional<webshell::SaveChoice> save_choice;
    std::vector<std::string> notices; // "title|kind|text|detail" of each the user was shown
    std::shared_ptr<webshell::PageRecovery> recovery;
};

// Scripts added later would miss the first document: the first navigation
// waits until the runtime has confirmed every registration.
TEST_F(ViewStart, FirstNavigationOnlyAfterEveryScriptIsRegistered)
{
    ASSERT_EQ(start(), S_OK);
    // One page API script and the plan's two top-frame scripts. The fake leaves every registration
    // open until finish_script is called for its index.
    ASSERT_EQ(webview.scripts.size(), 3u);
    EXPECT_EQ(webview.scripts[0], L"pageApi();");
    EXPECT_TRUE(webview.navigations.empty());
    // Confirmed out of order, as 2, 0, 1. A binding that waited only for the last script it added
    // would navigate after the first of these, with two still pending.
    webview.finish_script(2, S_OK);
    webview.finish_script(0, S_OK);
    EXPECT_TRUE(webview.navigations.empty()) << "navigated with a script still pending";
    webview.finish_script(1, S_OK);
    ASSERT_EQ(webview.navigations, std::vector<std::wstring>{L"https://panel.kelva.io/app"});
    EXPECT_EQ(webview.scripts_done_at_navigation, 3u);
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(webview.settings.web_messages);
}

TEST_F(ViewStart, FailedRegistrationNeverNavigates)
{
    ASSERT_EQ(start(), S_OK);
    webview.finish_script(0, S_OK);
    webview.finish_script(1, E_FAIL);
    // A success that comes after the failure must not bring the navigation back, and the failure
    // is reported once.
    webview.finish_script(2, S_OK);
    EXPECT_TRUE(webview.navigations.empty());
    EXPECT_EQ(failures, std::vector<HRESULT>{E_FAIL});
}

// Requests from every frame and worker reach the binding, and they are
// judged as the calls of this view's window.
TEST_F(ViewStart, FiltersForEveryFrameAndCallsJudgedAsTheWindows)
{
    ASSERT_EQ(start(), S_OK);
    ASSERT_EQ(webview.filters.size(), 2u);
    for (const auto& filter : webview.filters) {
        // The widest context and source kinds are needed for calls from frames and workers to be
        // seen at all; a request outside the filter never reaches the handler.
        EXPECT_EQ(filter.context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        EXPECT_EQ(filter.kinds, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    }
    EXPECT_EQ(webview.filters[0].uri, L"kelva-ipc://*");
    EXPECT_EQ(webview.filters[1].uri, L"kelva-app://*");
    ASSERT_TRUE(webview.resource_requested);

    FakeRequestedArgs call;
    call.request.uri = L"kelva-ipc://localhost/app.version";
    call.request.headers.values[L"Origin"] = L"https://panel.kelva.io";
    call.request.body = R"({"args":{}})";
    // Goes through the handler the binding registered, not through serve_call. The call is
    // admitted because the plan's window label, "main", travels with it.
    ASSERT_EQ(webview.resource_requested->Invoke(&webview, &call), S_OK);
    ASSERT_NE(call.response, nullptr);
    EXPECT_EQ(webshell::Json::parse(call.response->body)["value"], "1.0.0");

    kelva::test::FakeNavigationArgs into_calls;
    into_calls.uri = L"kelva-ipc://localhost/app.version";
    ASSERT_TRUE(webview.navigation_starting);
    webview.navigation_starting->Invoke(&webview, &into_calls);
    EXPECT_TRUE(into_calls.cancelled);
    kelva::test::FakeNavigationArgs framed_asset;
    framed_asset.uri = L"kelva-app://localhost/index.html";
    ASSERT_TRUE(webview.frame_navigation_starting);
    webview.frame_navigation_starting->Invoke(&webview, &framed_asset);
    EXPECT_TRUE(framed_asset.cancelled);
}

std::string narrow_text(const std::wstring& text)
{
    return webshell::utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

// The window and view commands read the caller's own window and view as
// they are now; the view's full address only for its own document's origin.
TEST_F(ViewStart, WindowAndViewCommandsReadTheCallersOwnWindowAndView)
{
    // A real window, since title and maximized state are read from the system. The title is beyond
    // ASCII, so the reply also checks the conversion from UTF-16 to UTF-8.
    HWND window = CreateWindowExW(0, L"STATIC", L"\u067e\u0646\u0644 \u2713", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    // Must be set before start(), which is when the binding is given the plan.
    plan.owner = window;
    webview.source = L"https://panel.kelva.io/app#token=s3cret";
    ASSERT_EQ(start(), S_OK);
    ASSERT_TRUE(webview.resource_requested);
    // Sends one call through the registered handler and returns the whole reply. A call left
    // unanswered gives a null value, so the comparison fails instead of dereferencing a missing
    // response.
    const auto ask = [&](const wchar_t* command, const wchar_t* origin) {
        FakeRequestedArgs call;
        call.request.uri = std::wstring(L"kelva-ipc://localhost/") + command;
        call.request.headers.values[L"Origin"] = origin;
        call.request.body = R"({"args":{}})";
        EXPECT_EQ(webview.resource_requested->Invoke(&webview, &call), S_OK);
        if (!call.response) return webshell::Json();
        auto reply = webshell::Json::parse(call.response->body);
        // Removed so that the expected replies need to hold only "ok" with "value" or "error".
        reply.erase("stream_lines");
        return reply;
    };
    const webshell::Json top_refused = {{"ok", false},
                                        {"error", "webview.url is answered only to the top document's origin"}};
    // The three webview.url rows have the same view address and differ in the caller. Only the
    // exact origin of the top document gets it, fragment included; a subdomain and the
    // application's own scheme are refused with the same text.
    const struct {
        const wchar_t* command;
        const wchar_t* origin;
        webshell::Json reply;
    } cases[] = {
        {L"window.label", L"https://panel.kelva.io", {{"ok", true}, {"value", "main"}}},
        {L"window.title", L"https://panel.kelva.io", {{"ok", true}, {"value", "\u067e\u0646\u0644 \u2713"}}},
        {L"window.is_maximized", L"https://panel.kelva.io", {{"ok", true}, {"value", true}}},
        {L"webview.label", L"https://panel.kelva.io", {{"ok", true}, {"value", "panel-view"}}},
        {L"webview.url", L"https://panel.kelva.io", {{"ok", true}, {"value", "https://panel.kelva.io/app#token=s3cret"}}},
        {L"webview.url", L"https://sub.panel.kelva.io", top_refused},
        {L"webview.url", L"kelva-app://localhost", top_refused},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ask(each.command, each.origin), each.reply) << narrow_text(each.command) << " from "
                                                               << narrow_text(each.origin);

    // Changing the window and asking again shows that the answers are read at each call, not kept
    // from the start.
    ShowWindow(window, SW_RESTORE);
    SetWindowTextW(window, L"renamed");
    EXPECT_EQ(ask(L"window.is_maximized", L"https://panel.kelva.io")["value"], false);
    EXPECT_EQ(ask(L"window.title", L"https://panel.kelva.io")["value"], "renamed");
    // The top document is now about:blank, so the origin that was answered before is refused: the
    // check goes by the view's address at the moment of the call.
    webview.source = L"about:blank";
    EXPECT_EQ(ask(L"webview.url", L"https://panel.kelva.io"), top_refused);
    DestroyWindow(window);
}


// A page whose process ends comes back twice; the third end within a minute
// gives the error page, which waits for the user. Other processes' ends are
// not the page's.
TEST_F(ViewStart, CrashedPageReloadedThenTheErrorPage)
{
    ASSERT_EQ(start(), S_OK);
    ASSERT_TRUE(webview.process_failed);
    kelva::test::FakeProcessFailedArgs gpu;
    gpu.kind = COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED;
    webview.process_failed->Invoke(&webview, &gpu);
    EXPECT_EQ(webview.reloads, 0);

    kelva::test::FakeProcessFailedArgs render;
    // The three ends come within moments of each other, well inside the minute. The first two each
    // give a reload; the third leaves the count at 2 and shows the error page instead.
    webview.process_failed->Invoke(&webview, &render);
    webview.process_failed->Invoke(&webview, &render);
    EXPECT_EQ(webview.reloads, 2);
    EXPECT_TRUE(webview.shown_html.empty());
    webview.process_failed->Invoke(&webview, &render);
    EXPECT_EQ(webview.reloads, 2);
    ASSERT_EQ(webview.shown_html.size(), 1u);
    const std::string page = narrow_text(webview.shown_html[0]);
    EXPECT_NE(page.find("data-kind=\"crashed\""), std::string::npos);
    EXPECT_NE(page.find("https://panel.kelva.io/app"), std::string::npos);
}

// A failed navigation gets the error page with its retry link to the address;
// the error page's own completion and a navigation stopped on purpose do not.
TEST_F(ViewStart, FailedNavigationGivesTheErrorPageWithRetry)
{
    ASSERT_EQ(start(), S_OK);
    ASSERT_TRUE(webview.navigation_completed);
    kelva::test::FakeNavigationCompletedArgs cancelled;
    cancelled.status = COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
    webview.navigation_completed->Invoke(&webview, &cancelled);
    EXPECT_TRUE(webview.shown_html.empty());

    // Quotes and a tag in the address would break out of the link's attribute if copied as they
    // are. In the page the quote becomes &quot; and the brackets &lt; and &gt;, so the plain text
    // "<b>" must not occur anywhere.
    webview.source = L"https://panel.kelva.io/app?x=\"<b>\"";
    kelva::test::FakeNavigationCompletedArgs unreachable;
    unreachable.status = COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED;
    webview.navigation_completed->Invoke(&webview, &unreachable);
    ASSERT_EQ(webview.shown_html.size(), 1u);
    const std::string page = narrow_text(webview.shown_html[0]);
    EXPECT_NE(page.find("data-kind=\"no-answer\""), std::string::npos) << page.substr(0, 200);
    EXPECT_NE(page.find("class=\"again\" href=\"https://panel.kelva.io/app?x=&quot;&lt;b&gt;&quot;\""),
              std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos) << "the address went in unescaped";

    // Showing the error page is a navigation too and completes successfully. Were it taken for
    // anything but its own completion, the page could be shown again or the failure forgotten.
    kelva::test::FakeNavigationCompletedArgs error_page_done;
    error_page_done.success = TRUE;
    webview.navigation_completed->Invoke(&webview, &error_page_done);
    EXPECT_EQ(webview.shown_html.size(), 1u);

    const auto certificate = webshell::failed_navigation_page(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, "a");
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->kind, webshell::LoadFailure::certificate);
}

// A page that cannot be reached is tried again by itself, at growing
// intervals, until it shows; a refused certificate waits for the user, and a
// retry still waiting when the page is back is void.
TEST_F(ViewStart, ErrorPageRetriesByItselfUntilThePageIsBack)
{
    ASSERT_EQ(start(), S_OK);
    ASSERT_TRUE(webview.navigation_completed);
    const auto complete = [&](BOOL success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
        kelva::test::FakeNavigationCompletedArgs args;
        args.success = success;
        args.status = status;
        webview.navigation_completed->Invoke(&webview, &args);
    };
    // One failure takes two completions: the failed load, then the error page that the binding
    // puts in its place. Leaving out the second would keep the recovery waiting for its error
    // page.
    const auto fail_and_show = [&](COREWEBVIEW2_WEB_ERROR_STATUS status) {
        complete(FALSE, status);
        complete(TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN); // the error page's own
    };
    const std::wstring address = L"https://panel.kelva.io/app";
    webview.source = address;
    fail_and_show(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
    ASSERT_EQ(webview.shown_html.size(), 1u);
    EXPECT_TRUE(webview.navigations.empty()) << "retried before its interval";
    ASSERT_TRUE(pump_until([&] { return webview.navigations.size() == 1; }));
    EXPECT_EQ(webview.navigations[0], address);
    fail_and_show(COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED);
    ASSERT_TRUE(pump_until([&] { return webview.navigations.size() == 2; })) << "no second retry";
    EXPECT_EQ(webview.navigations[1], address);

    // Back (the user's Try again): the retry on its way (after 4 s) is void.
    const auto retried = [&] { return webview.navigations.size() > 2; };
    // The third failure in a row, with its retry due after 4 s. The success sent next is the page
    // itself, not the error page, and cancels that retry; pumping for 6 s goes past the time at
    // which it would have fired.
    fail_and_show(COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
    complete(TRUE, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
    EXPECT_FALSE(pump_until(retried, std::chrono::seconds(6))) << "retried a page that was back";
    fail_and_show(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED);
    EXPECT_FALSE(pump_until(retried, std::chrono::seconds(3))) << "retried a refused certificate";
}

// The system's word that the network is back retries the address that
// failed (never the error page itself) at once; words that come while the
// error page is on its way give one load once it is in, and a disconnection
// retries nothing. Changes in a row leave one load that completes.
TEST_F(ViewStart, TheNetworkBackRetriesTheFailedAddress)
{
    kelva::test::FakeNetworkList system;
    ASSERT_EQ(start(), S_OK);
    // The watch gets the fake manager, the queue and the action to run when a connection is back.
    // Its sink hands the news to the queue, so a change has no effect until this thread's messages
    // run.
    auto watch = webshell::NetworkWatch::start(&system, queue, [this] { recovery->network_back(); });
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(system.point.events) << "no sink advised for connectivity events";
    // Reports a change and waits until the sink's work is done. The marker is posted after it and
    // the queue keeps its order, so once the marker has run, so has all that the change caused;
    // this makes "nothing happened" testable without a fixed wait.
    const auto change = [&](NLM_CONNECTIVITY now) {
        system.point.change(now);
        bool passed = false; // what the sink posted runs first
        queue.post([&] { passed = true; });
        ASSERT_TRUE(pump_until([&] { return passed; }));
    };
    const std::wstring address = L"https://panel.kelva.io/app/reports";
    webview.change_source(address);
    webview.complete(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED);
    ASSERT_EQ(webview.shown_html.size(), 1u);

    change(NLM_CONNECTIVITY_IPV4_INTERNET);
    change(NLM_CONNECTIVITY_IPV4_LOCALNETWORK);
    EXPECT_TRUE(webview.navigations.empty()) << "a load while the error page was on its way";
    // The view's address is about:blank while the error page shows. The load that follows must
    // therefore use the address remembered from the failure, not the one the view has now.
    webview.source = L"about:blank";
    webview.complete(TRUE); // the error page's own
    EXPECT_EQ(webview.navigations, std::vector<std::wstring>{address});

    change(NLM_CONNECTIVITY_DISCONNECTED);
    // Both protocols are present but without traffic. The value is not zero, so a comparison with
    // DISCONNECTED alone would take it for a connection.
    change(static_cast<NLM_CONNECTIVITY>(NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_NOTRAFFIC));
    EXPECT_EQ(webview.navigations.size(), 1u) << "retried without a connection";

    change(NLM_CONNECTIVITY_IPV6_INTERNET);
    change(NLM_CONNECTIVITY_IPV4_INTERNET);
    // Three loads in all: the one made when the error page came in, and one for each of the two
    // changes just reported.
    EXPECT_EQ(webview.navigations, std::vector<std::wstring>(3, address));
    webview.complete(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED); // the earlier, replaced
    webview.change_source(address);
    webview.complete(TRUE);
    EXPECT_EQ(webview.shown_html.size(), 1u);
    change(NLM_CONNECTIVITY_IPV4_INTERNET);
    EXPECT_EQ(webview.navigations.size(), 3u) << "retried a page that was back";

    // Ending the watch must take the sink back from the connection point, exactly once; otherwise
    // the system could go on calling an object whose owner has gone.
    watch.reset();
    EXPECT_EQ(system.point.unadvised, 1);
}

// Where the system's manager cannot be had or refuses the sink, there is no
// watch and the timed retries go on; the system's own (Wine makes none) is
// taken or refused without harm.
TEST_F(ViewStart, WithoutTheNetworkListTheTimedRetryRemains)
{
    kelva::test::FakeNetworkList refusing;
    refusing.point.refuse_advice = true;
    EXPECT_EQ(webshell::NetworkWatch::start(&refusing, queue, [] {}), nullptr);
    EXPECT_EQ(webshell::NetworkWatch::start(nullptr, queue, [] {}), nullptr);
    // Any COM object that lacks the wanted interface will do here; start has to find that out by
    // asking and give no watch.
    kelva::test::FakeWebView other_interface; // no connection points
    EXPECT_EQ(webshell::NetworkWatch::start(&other_interface, queue, [] {}), nullptr);
    // Nothing is expected of the result, which may be null or a watch. The lines only check that
    // starting and ending do no harm on the system at hand.
    auto system = webshell::NetworkWatch::start(webshell::network_list_manager().Get(), queue, [] {});
    system.reset();

    ASSERT_EQ(start(), S_OK);
    webview.complete(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
    webview.complete(TRUE);
    ASSERT_TRUE(pump_until([&] { return webview.navigations.size() == 1; }));
    EXPECT_EQ(webview.navigations[0], L"https://panel.kelva.io/app");
}

// F5 (and Ctrl+R) on the error page load the address that failed, as on
// Linux, not the error page again; at the moment of failure the load waits
// for the error page; on a page of its own it is a reload.
TEST_F(ViewStart, ReloadOnTheErrorPageRetriesTheFailedAddress)
{
    ASSERT_EQ(start(), S_OK);
    kelva::test::FakeController controller;
    controller.webview = &webview;
    // Each press has its own arguments, and the key must be marked handled, which keeps the engine
    // from acting on it a second time.
    const auto press_f5 = [&] {
        kelva::test::FakeKeyArgs key;
        EXPECT_EQ(webshell::run_browser_key(&controller, &key, *recovery), S_OK);
        EXPECT_TRUE(key.handled);
    };
    press_f5();
    EXPECT_EQ(webview.reloads, 1);

    const std::wstring address = L"https://panel.kelva.io/app/settings";
    webview.change_source(address);
    webview.complete(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
    // Pressed between the failure and the arrival of the error page. The wish is kept, not lost:
    // no load is made yet, and the completion below triggers exactly one.
    press_f5();
    EXPECT_TRUE(webview.navigations.empty());
    webview.source = L"about:blank";
    webview.complete(TRUE);
    EXPECT_EQ(webview.navigations, std::vector<std::wstring>{address});

    webview.source = address; // the retry, refused this time
    webview.complete(FALSE, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED);
    webview.source = L"about:blank";
    webview.complete(TRUE);
    press_f5();
    // The second load comes from the key. A refused certificate is not retried by itself, but the
    // user may still ask for it.
    EXPECT_EQ(webview.navigations, std::vector<std::wstring>(2, address));
    EXPECT_EQ(webview.reloads, 1) << "reloaded the error page";
}

// New windows as on Linux: web addresses to the browser on the user's word,
// script popups with features open (a sign-in flow), what the engine cannot
// show to the system's handler; never a handler the page could abuse.
TEST_F(ViewStart, NewWindowsGoToTheBrowserOrOpenAsPopups)
{
    ASSERT_EQ(start(), S_OK);
    ASSERT_TRUE(webview.new_window_requested);
    // A request marked handled opens no window in the engine; "opened" says whether the address
    // also went to the system. The sign-in row alone is left to the engine, because of its window
    // features. The https address without a user's action is dropped, and so are about:blank, the
    // asset scheme, file and the ms- and search- schemes, even with one.
    const struct {
        const wchar_t* uri;
        bool user;
        bool features;
        bool handled;
        bool opened;
    } cases[] = {
        {L"https://docs.example/help", true, false, true, true},
        {L"https://docs.example/help", false, false, true, false},
        {L"https://sso.example/login", false, true, false, false},
        {L"mailto:desk@kelva.io", true, false, true, true},
        {L"about:blank", true, false, true, false},
        {L"kelva-app://localhost/index.html", true, false, true, false},
        {L"ms-msdt:/id PCWDiagnostic", true, false, true, false},
        {L"search-ms:query=x", true, false, true, false},
        {L"file:///C:/Windows/System32/calc.exe", true, false, true, false},
    };
    for (const auto& each : cases) {
        opened.clear();
        kelva::test::FakeNewWindowArgs args;
        args.uri = each.uri;
        args.user_initiated = each.user;
        args.features.has_size = each.features;
        webview.new_window_requested->Invoke(&webview, &args);
        EXPECT_EQ(args.handled != FALSE, each.handled) << narrow_text(each.uri);
        EXPECT_EQ(opened, each.opened ? std::vector<std::wstring>{each.uri} : std::vector<std::wstring>{})
            << narrow_text(each.uri);
    }
}

TEST_F(ViewStart, OutsideSchemesLeaveThePageWhereItIs)
{
    ASSERT_EQ(start(), S_OK);
    // A web address goes on in the view. tel: never navigates, and reaches the system only on the
    // user's action. The last two rows are cancelled and opened nowhere, whoever started them.
    const struct {
        const wchar_t* uri;
        bool user;
        bool cancelled;
        bool opened;
    } cases[] = {
        {L"https://panel.kelva.io/next", true, false, false},
        {L"tel:+98210000", true, true, true},
        {L"tel:+98210000", false, true, false},
        {L"ms-settings:privacy", true, true, false},
        {L"kelva-ipc://localhost/app.version", true, true, false},
    };
    for (const auto& each : cases) {
        opened.clear();
        kelva::test::FakeNavigationArgs args;
        args.uri = each.uri;
        args.user_initiated = each.user;
        webview.navigation_starting->Invoke(&webview, &args);
        EXPECT_EQ(args.cancelled != FALSE, each.cancelled) << narrow_text(each.uri);
        EXPECT_EQ(opened, each.opened ? std::vector<std::wstring>{each.uri} : std::vector<std::wstring>{})
            << narrow_text(each.uri);
    }
}

// Returns an empty string for a file that is not there, which lets the tables use "" for "nothing
// under this name". Binary mode keeps the bytes as they were written.
std::string file_text(const std::filesystem::path& path)
{
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char piece[256];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;) text.append(piece, got);
        std::fclose(file);
    }
    return text;
}

void write_file(const std::filesystem::path& path, const std::string& text)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    // ASSERT leaves only this helper, not the test that called it; the failure is still recorded.
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

TEST_F(ViewStart, DownloadsFromPagesThePolicyDoesNotAdmitAreRefused)
{
    ASSERT_EQ(start(), S_OK);
    ASSERT_TRUE(webview.download_starting);
    for (const wchar_t* page : {L"https://evil.example/", L"http://panel.kelva.io/", L"data:text/html,x", L""}) {
        // The page is judged by the view's current address, so the fake's source is set before
        // each download. The rows cover another host, the right host over http, a data: page and
        // an empty address.
        webview.source = page;
        kelva::test::FakeDownloadStartingArgs args;
        args.result_path = L"C:\\users\\me\\Downloads\\file.txt";
        webview.download_starting->Invoke(&webview, &args);
        EXPECT_TRUE(args.cancelled) << narrow_text(page);
        // Whatever the binding posted runs while its event's objects live.
        pump_until([&] { return args.cancelled || args.deferral.completed > 0; });
    }
    EXPECT_TRUE(proposals.empty()) << "the save dialog came for a refused page";
}

// The dialog gets a cleaned name; the file is written under a hidden
// temporary name beside the chosen one, and only moved there when complete,
// never over a file the user did not agree to replace. The user is told,
// in the application's words and after the runtime's handler has returned,
// when it was saved under another name or not at all.
TEST_F(ViewStart, DownloadsAskWhereAndNeverReplaceUnasked)
{
    ASSERT_EQ(start(), S_OK);
    kelva::test::ScratchDirectory folder;
    const auto chosen = folder.path() / L"report.txt";
    // Each row says what was at the chosen name before, whether the user agreed to replace it and
    // how the download ended. In the second row the old file stays as it was, the new one goes to
    // "report (1).txt" and an info notice follows.
    const struct {
        const char* name;
        bool existed;
        bool confirmed;
        COREWEBVIEW2_DOWNLOAD_STATE end;
        const char* at_chosen;   // what the chosen name holds afterwards ("" for nothing)
        const char* at_numbered; // what "report (1).txt" holds afterwards
        const char* told;        // the notice's kind, "" for none
    } cases[] = {
        {"new file", false, false, COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, "fresh", "", ""},
        {"taken, not agreed", true, false, COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, "old", "fresh",
         "info"},
        {"taken, agreed", true, true, COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED, "fresh", "", ""},
        {"interrupted", false, false, COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED, "", "",
         "error"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The folder is made anew for each row, so a numbered file left by one cannot change the
        // name the next one gets.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        if (each.existed) write_file(chosen, "old");
        proposals.clear();
        notices.clear();
        save_choice = webshell::SaveChoice{chosen.wstring(), each.confirmed};

        kelva::test::FakeDownloadStartingArgs args;
        // A name the dialog must not be given as it is. The leading dots go and the control
        // character becomes an underscore, so "..hidden\x01name.txt" is proposed as
        // "hidden_name.txt".
        args.result_path = L"C:\\users\\me\\Downloads\\..hidden\x01name.txt";
        webview.download_starting->Invoke(&webview, &args);
        // The dialog is asked after the event handler has returned, under a deferral; the
        // arguments hold the binding's decision only once that is completed.
        ASSERT_TRUE(pump_until([&] { return args.deferral.completed > 0; }));
        EXPECT_EQ(proposals, std::vector<std::wstring>{L"hidden_name.txt"});
        EXPECT_FALSE(args.cancelled);
        // Marked as handled so that the runtime does not show its own download UI.
        EXPECT_TRUE(args.handled);
        const std::filesystem::path partial(args.result_path);
        EXPECT_EQ(partial.parent_path(), folder.path());
        EXPECT_TRUE(partial.filename().wstring().starts_with(L".report.txt.")) << kelva::test::utf8_path(partial);
        EXPECT_TRUE(partial.filename().wstring().ends_with(L".part"));

        args.download.reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED;
        // The test plays the runtime here and writes to the path the binding put into the
        // arguments. The file is then moved or removed by the handler during the change of state
        // below.
        write_file(partial, "fresh");
        EXPECT_EQ(file_text(chosen), each.existed ? "old" : "") << "moved before it was complete";
        args.download.change(each.end);
        EXPECT_FALSE(std::filesystem::exists(partial));
        EXPECT_EQ(file_text(chosen), each.at_chosen);
        EXPECT_EQ(file_text(folder.path() / L"report (1).txt"), each.at_numbered);
        EXPECT_TRUE(notices.empty()) << "told inside the runtime's handler";
        bool passed = false; // the queue runs in order: what the handler posted runs first
        queue.post([&] { passed = true; });
        ASSERT_TRUE(pump_until([&] { return passed; }));
        const auto& words = webshell::dialog_words_of(context());
        const std::string title(context().identity.name);
        // Built for every row but compared only where a notice is expected, so the error text it
        // makes for the silent rows has no meaning.
        const std::string told = std::string(each.told) == "info"
                                     ? title + "|info|" + webshell::dialog_text(words.saved_as, "report.txt", "report (1).txt") +
                                           "|" + std::string(words.name_taken)
                                     : title + "|error|" + webshell::dialog_text(words.not_downloaded, "report.txt") +
                                           "|The network failed";
        EXPECT_EQ(notices, *each.told ? std::vector<std::string>{told} : std::vector<std::string>{});
    }
}

// The user has no download UI: an interruption the runtime can resume is
// resumed by the binding, three times at most; past that, or when it cannot
// be resumed, the download is cancelled, its partial file removed and the
// user told, once. A pause keeps the file, whatever CanResume says.
TEST_F(ViewStart, InterruptedDownloadsResumedAFewTimesElseCancelledRemovedAndTold)
{
    ASSERT_EQ(start(), S_OK);
    kelva::test::ScratchDirectory folder;
    const auto chosen = folder.path() / L"report.txt";
    // One change of state as the runtime reports it, with what must hold straight after it. The
    // resume count is a running total for the download, not for the step.
    struct Step {
        COREWEBVIEW2_DOWNLOAD_STATE state;
        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason;
        BOOL can_resume;
        bool kept;   // the partial file, after this step
        int resumed; // the binding's Resume() calls so far
    };
    constexpr auto interrupted = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    constexpr auto running = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    constexpr auto completed = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
    constexpr auto none = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    constexpr auto paused = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED;
    constexpr auto network = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED;
    constexpr auto timeout = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT;
    const struct {
        // In the second row each interruption uses up one resume, counting 1, 2, 3, and running
        // again in between does not reset the count. The fourth interruption finds none left: the
        // count stays at 3, the partial file goes and the download is cancelled. Where the runtime
        // refuses, the attempt itself still counts as 1.
        const char* name;
        std::vector<Step> steps;
        HRESULT resume_result;
        bool cancelled; // by the binding, so that the runtime writes nothing more
        const char* at_chosen;
        const char* failure; // the notice's reason, "" for no notice
    } cases[] = {
        {"a passing network failure, resumed, completed",
         {{interrupted, network, TRUE, true, 1}, {running, none, FALSE, true, 1}, {completed, none, FALSE, false, 1}},
         S_OK, false, "fresh", ""},
        {"interrupted again after each resume: three resumes, then the end",
         {{interrupted, network, TRUE, true, 1},
          {running, none, FALSE, true, 1},
          {interrupted, timeout, TRUE, true, 2},
          {running, none, FALSE, true, 2},
          {interrupted, network, TRUE, true, 3},
          {running, none, FALSE, true, 3},
          {interrupted, network, TRUE, false, 3}},
         S_OK, true, "", "The network failed"},
        {"the runtime cannot resume it",
         {{interrupted, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN, FALSE, false, 0}}, S_OK, true, "",
         "The server did not send the file"},
        {"the runtime refuses the resume", {{interrupted, network, TRUE, false, 1}}, E_FAIL, true, "",
         "The network failed"},
        {"paused by the user (whatever CanResume says), taken up, completed",
         {{interrupted, paused, TRUE, true, 0}, {running, none, FALSE, true, 0}, {completed, none, FALSE, false, 0}},
         S_OK, false, "fresh", ""},
        {"paused, then cancelled",
         {{interrupted, paused, TRUE, true, 0},
          {interrupted, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED, FALSE, false, 0}},
         S_OK, true, "", "The download was stopped"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        notices.clear();
        save_choice = webshell::SaveChoice{chosen.wstring(), false};
        kelva::test::FakeDownloadStartingArgs args;
        args.download.resume_result = each.resume_result;
        args.result_path = L"C:\\users\\me\\Downloads\\report.txt";
        webview.download_starting->Invoke(&webview, &args);
        ASSERT_TRUE(pump_until([&] { return args.deferral.completed > 0; }));
        const std::filesystem::path partial(args.result_path);
        write_file(partial, "fresh");
        for (const Step& step : each.steps) {
            // Reason and resumability are set before the state changes, because change() calls the
            // binding's handler, which reads them there and then.
            args.download.reason = step.reason;
            args.download.can_resume = step.can_resume;
            args.download.change(step.state);
            EXPECT_EQ(std::filesystem::exists(partial), step.kept) << "after state " << step.state;
            EXPECT_EQ(args.download.resumes, step.resumed) << "after state " << step.state;
        }
        EXPECT_EQ(args.download.cancels > 0, each.cancelled);
        EXPECT_EQ(file_text(chosen), each.at_chosen);
        // No row has a file at the chosen name, so a numbered one here would mean that a name was
        // wrongly taken for used.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / L"report (1).txt"));
        bool passed = false;
        queue.post([&] { passed = true; });
        ASSERT_TRUE(pump_until([&] { return passed; }));
        const std::string told = std::string(context().identity.name) + "|error|" +
                                 webshell::dialog_text(webshell::dialog_words_of(context()).not_downloaded,
                                                       "report.txt") +
                                 "|" + each.failure;
        EXPECT_EQ(notices, *each.failure ? std::vector<std::string>{told} : std::vector<std::string>{});
    }
}

TEST_F(ViewStart, DeclinedSaveDialogCancelsTheDownload)
{
    ASSERT_EQ(start(), S_OK);
    save_choice.reset();
    kelva::test::FakeDownloadStartingArgs args;
    args.result_path = L"C:\\users\\me\\Downloads\\file.txt";
    webview.download_starting->Invoke(&webview, &args);
    // The deferral has to be completed for a refusal too; the runtime waits for it before it acts
    // on the cancellation.
    ASSERT_TRUE(pump_until([&] { return args.deferral.completed > 0; }));
    EXPECT_TRUE(args.cancelled);
}

TEST(BrowserKeys, TheLinuxSetByVirtualKey)
{
    using webshell::BrowserKey;
    // The three flags are Ctrl, Shift and Alt, in that order. Ctrl with Alt is tested apart
    // because Windows reports AltGr as that pair, so on many layouts it is ordinary typing and not
    // a shortcut.
    const webshell::KeyModifiers none{false, false, false}, ctrl{true, false, false}, ctrl_shift{true, true, false},
        alt{false, false, true}, ctrl_alt{true, false, true};
    // Keys that give none are left to others, among them Ctrl+P, Ctrl+F and Ctrl+Shift+I.
    // Modifiers must match what the action allows: Ctrl+R reloads with or without Shift, whereas
    // Ctrl+0 resets the zoom only without it. Zooming in works from the main plus key and from the
    // one on the number pad.
    const struct {
        UINT key;
        webshell::KeyModifiers held;
        BrowserKey action;
    } cases[] = {
        {VK_F5, none, BrowserKey::reload},          {'R', ctrl, BrowserKey::reload},
        {'R', ctrl_shift, BrowserKey::reload},      {'R', none, BrowserKey::none},
        {'R', ctrl_alt, BrowserKey::none},          {VK_LEFT, alt, BrowserKey::back},
        {VK_RIGHT, alt, BrowserKey::forward},       {VK_LEFT, none, BrowserKey::none},
        {VK_BROWSER_BACK, none, BrowserKey::back},  {VK_OEM_PLUS, ctrl, BrowserKey::zoom_in},
        {VK_ADD, ctrl, BrowserKey::zoom_in},        {VK_OEM_MINUS, ctrl, BrowserKey::zoom_out},
        {'0', ctrl, BrowserKey::zoom_reset},        {'0', ctrl_shift, BrowserKey::none},
        {VK_OEM_PLUS, none, BrowserKey::none},      {'P', ctrl, BrowserKey::none},
        {'F', ctrl, BrowserKey::none},              {'I', ctrl_shift, BrowserKey::none},
    };
    for (const auto& each : cases) EXPECT_EQ(webshell::browser_key(each.key, each.held), each.action) << each.key;
}

} // namespace
