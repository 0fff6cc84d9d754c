/*
 * Checks how calls from a page are judged and answered, with plain strings in place of a running
 * web view. A fixed policy goes through the gate, which either admits a call under its command
 * name or answers it at once with an error. The navigation guard and the reply builders are
 * checked by themselves. The stream tests work on numbered lines: a poll names the last line the
 * page has, which frees the lines up to it, and is then answered or held. In those tests the order
 * of calls matters, since later steps build on the lines left waiting by earlier ones.
 */
#include "core/call_reply.hpp"
#include "win32/w32_call_gate.hpp"
#include "win32/w32_polled_stream.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using webshell::GateVerdict;
using webshell::InterceptedCall;

constexpr std::array<webshell::RemotePattern, 2> patterns{{
    {"https", "panel.example.org", false},
    {"https", "example.org", true},
}};
// Local pages have no remote pattern, hence -1. Just the window "main" is granted, which is why
// the rows with "other" or an empty window are refused even from a good origin.
constexpr std::array<webshell::Grant, 3> main_grants{{
    {"main", webshell::PageContext::local, -1},
    {"main", webshell::PageContext::remote, 0},
    {"main", webshell::PageContext::remote, 1},
}};
constexpr std::array<webshell::CommandGrants, 1> commands{{{"tts_speak", main_grants}}};
constexpr webshell::Policy policy{patterns, commands};

// Names of the test's own: the gate knows only what the application names.
constexpr webshell::PageNames names{"testHost", "test-app", "test-call"};

// Written out rather than built with refusal_text, so that a change to the wording itself fails
// the test.
constexpr const char* refusal = "Command tts_speak not allowed by ACL";

// The gate judges only what the engine reports: the request's Origin header
// and the window of the calling view; everything the page wrote is ignored.
TEST(WebViewCallGate, JudgesTheEngineReportedCaller)
{
    // The answer is compared just for calls that are not admitted; admitted rows leave it empty.
    struct Row {
        InterceptedCall call;
        GateVerdict::Kind kind;
        std::string answer; // error text when answered at once
    };
    const std::string malformed = "malformed call: calls are POST requests to /<command>";
    // The command is the decoded path without its query: %73 is "s", so tts_%73peak?x=1 becomes
    // tts_speak. A cut-off escape such as a%4 makes the call malformed, whereas a%00b decodes to a
    // three-byte name, which needs the explicit length 3 to survive the NUL.
    const Row rows[] = {
        {{"test-call://localhost/tts_speak", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::admitted, ""},
        {{"test-call://localhost/tts_speak", "POST", "https://a.b.example.org", "main"}, GateVerdict::Kind::admitted, ""},
        {{"test-call://localhost/tts_speak", "POST", "test-app://localhost", "main"}, GateVerdict::Kind::admitted, ""},
        {{"test-call://localhost/tts_%73peak?x=1", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::admitted, ""},
        // Callers the policy does not name, or that the engine could not name.
        {{"test-call://localhost/tts_speak", "POST", "https://evilexample.org", "main"}, GateVerdict::Kind::answer_now, refusal},
        {{"test-call://localhost/tts_speak", "POST", "null", "main"}, GateVerdict::Kind::answer_now, refusal},
        {{"test-call://localhost/tts_speak", "POST", "", "main"}, GateVerdict::Kind::answer_now, refusal},
        {{"test-call://localhost/tts_speak", "POST", "https://panel.example.org", "other"}, GateVerdict::Kind::answer_now, refusal},
        {{"test-call://localhost/tts_speak", "POST", "https://panel.example.org", ""}, GateVerdict::Kind::answer_now, refusal},
        {{"test-call://localhost/tts_speak", "POST", "https://user@panel.example.org", "main"}, GateVerdict::Kind::answer_now, refusal},
        // Not a call at all.
        {{"test-call://localhost/tts_speak", "GET", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now, malformed},
        {{"test-call://localhost/tts_speak", "OPTIONS", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now, malformed},
        // Every name is refused by name, the empty one and one with a NUL included.
        {{"test-call://localhost/", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now,
         webshell::refusal_text("")},
        {{"test-call://localhost/a%00b", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now,
         webshell::refusal_text(std::string("a\0b", 3))},
        {{"test-call://localhost/a%4", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now, malformed},
        {{"test-call://evil/tts_speak", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now, malformed},
        {{"test-app://localhost/tts_speak", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now, malformed},
        {{"example-ipc://localhost/tts_speak", "POST", "https://panel.example.org", "main"}, GateVerdict::Kind::answer_now, malformed},
    };
    for (const Row& row : rows) {
        const GateVerdict verdict = webshell::judge_intercepted_call(policy, names, row.call);
        EXPECT_EQ(verdict.kind, row.kind) << row.call.uri << " " << row.call.method << " " << row.call.origin_header;
        if (row.kind == GateVerdict::Kind::admitted) {
            // Compares the decoded name, so the row with %73 shows that the verdict carries the
            // plain form and not the text of the URI.
            EXPECT_EQ(verdict.command, "tts_speak");
        } else {
            EXPECT_EQ(verdict.answer.error_text(), row.answer) << row.call.uri << " " << row.call.origin_header;
        }
    }
}

// event.next is the poll of the page's polled event stream: whoever may open a
// stream may poll it, and nobody else.
TEST(WebViewCallGate, PollsAreAdmittedWhereOpeningAStreamIs)
{
    // Grants event.stream and says nothing of event.next, so an admitted poll below can rest on no
    // other grant.
    static constexpr std::array<webshell::CommandGrants, 1> stream_grants{{{"event.stream", main_grants}}};
    static constexpr webshell::Policy with_streams{patterns, stream_grants};
    // The policy is a parameter so that the same call can be judged with and without the stream
    // grant.
    const auto verdict = [](const webshell::Policy& judged, const char* command, const char* origin, const char* window) {
        return webshell::judge_intercepted_call(judged, names, {std::string("test-call://localhost/") + command, "POST", origin, window});
    };
    for (const char* command : {"event.stream", "event.next"}) {
        const GateVerdict admitted = verdict(with_streams, command, "https://panel.example.org", "main");
        EXPECT_EQ(admitted.kind, GateVerdict::Kind::admitted) << command;
        // The verdict keeps the name that was asked for; a poll is not turned into event.stream,
        // though it is judged by that grant.
        EXPECT_EQ(admitted.command, command);
        EXPECT_EQ(verdict(with_streams, command, "https://evilexample.org", "main").kind, GateVerdict::Kind::answer_now) << command;
        EXPECT_EQ(verdict(with_streams, command, "https://panel.example.org", "other").kind, GateVerdict::Kind::answer_now) << command;
        // The first policy grants neither command, and the refusal of a poll names event.next
        // itself.
        EXPECT_EQ(verdict(policy, command, "https://panel.example.org", "main").answer.error_text(), webshell::refusal_text(command));
    }
}

// The last argument decides for the app scheme alone: true lets it through, false refuses it. The
// call scheme is refused with both values, and other schemes pass with both.
TEST(WebViewCallGate, NavigationGuards)
{
    // Schemes are matched without regard to case, and the match needs no "//" after the colon.
    for (const char* uri : {"test-call://localhost/tts_speak", "TEST-CALL://localhost/x", "Test-Call:foo"}) {
        EXPECT_TRUE(webshell::navigation_refused(names, uri, true)) << uri;
        EXPECT_TRUE(webshell::navigation_refused(names, uri, false)) << uri;
    }
    EXPECT_FALSE(webshell::navigation_refused(names, "test-app://localhost/index.html", true));
    EXPECT_TRUE(webshell::navigation_refused(names, "test-app://localhost/index.html", false));
    EXPECT_TRUE(webshell::navigation_refused(names, "TEST-APP://localhost/", false));
    // test-callx and test-cal differ from the call scheme by one letter at the end, so a prefix
    // comparison in either direction would fail here.
    for (const char* uri : {"https://panel.example.org/", "about:blank", "test-callx://a", "test-cal:x", "example-ipc://localhost/x"}) {
        EXPECT_FALSE(webshell::navigation_refused(names, uri, true)) << uri;
        EXPECT_FALSE(webshell::navigation_refused(names, uri, false)) << uri;
    }
}

TEST(WebViewReply, BodyAndHeaders)
{
    // The byte FF is not valid UTF-8 and comes out as EF BF BD, the replacement character U+FFFD,
    // which keeps the body valid JSON.
    EXPECT_EQ(webshell::call_reply_body(webshell::Outcome::result(5), 2), R"({"ok":true,"value":5,"stream_lines":2})");
    EXPECT_EQ(webshell::call_reply_body(webshell::Outcome::error("bad \xFF"), 0),
              "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD\",\"stream_lines\":0}");
    using Headers = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(webshell::call_reply_headers("https://panel.example.org", "application/json"),
              (Headers{{"Content-Type", "application/json"},
                       {"Access-Control-Allow-Origin", "https://panel.example.org"},
                       {"Cache-Control", "no-store"},
                       {"X-Content-Type-Options", "nosniff"}}));
    // With no origin to echo, the Access-Control-Allow-Origin header is left out rather than sent
    // empty.
    EXPECT_EQ(webshell::call_reply_headers("", "application/json"),
              (Headers{{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}));
}

// One answer as the stream gave it: the lines handed over and the number the page acknowledges in
// its next poll.
struct Answer {
    std::vector<std::string> lines;
    std::uint64_t last;
};

TEST(PolledStream, LinesWaitForThePollThatAcknowledgesThem)
{
    webshell::PolledStream stream;
    std::vector<Answer> answers;
    auto record = [&](std::vector<std::string> lines, std::uint64_t last) { answers.push_back({std::move(lines), last}); };

    stream.poll(0, record); // nothing yet: held
    EXPECT_TRUE(answers.empty());
    // The held poll is answered inside append, so the answer is there as soon as the call returns,
    // without a timer or message loop.
    ASSERT_TRUE(stream.append("a"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].lines, std::vector<std::string>{"a"});
    EXPECT_EQ(answers[0].last, 1u);

    // Lines that come between polls are kept, and a repeated poll sees them again.
    stream.append("b");
    stream.append("c");
    stream.poll(1, record);
    EXPECT_EQ(answers[1].lines, (std::vector<std::string>{"b", "c"}));
    stream.poll(1, record);
    EXPECT_EQ(answers[2].lines, (std::vector<std::string>{"b", "c"}));
    stream.poll(3, record); // acknowledged: held again
    EXPECT_EQ(answers.size(), 3u);

    // A newer poll answers the older one empty; the timer does the same.
    stream.poll(3, record);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(answers[3].lines.empty());
    // An empty answer still carries the last number, so the page keeps its place for the next
    // poll.
    EXPECT_EQ(answers[3].last, 3u);
    stream.expire();
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(answers[4].lines.empty());
    // No poll is held any more, so a second expiry answers nothing.
    stream.expire();
    EXPECT_EQ(answers.size(), 5u);
}

TEST(PolledStream, AFrameThatStopsPollingIsCutOffAtTheBound)
{
    // The bound counts lines not yet acknowledged. Three may wait; the fourth closes the stream.
    webshell::PolledStream stream(3);
    std::vector<Answer> answers;
    auto record = [&](std::vector<std::string> lines, std::uint64_t last) { answers.push_back({std::move(lines), last}); };
    for (const char* line : {"1", "2", "3"}) EXPECT_TRUE(stream.append(line));
    stream.poll(2, record);
    EXPECT_EQ(answers.back().lines, std::vector<std::string>{"3"});
    stream.poll(3, record); // held
    for (const char* line : {"4"}) EXPECT_TRUE(stream.append(line));
    EXPECT_EQ(answers.back().lines, std::vector<std::string>{"4"});
    EXPECT_TRUE(stream.append("5"));
    EXPECT_TRUE(stream.append("6"));
    EXPECT_FALSE(stream.append("7")); // four waiting: closed
    EXPECT_TRUE(stream.closed());
    EXPECT_FALSE(stream.append("8"));
    stream.poll(4, record); // a late poll is answered at once, empty
    EXPECT_TRUE(answers.back().lines.empty());
}

// The page API reads this form (tests/js/page_api_harness.mjs writes the same).
TEST(PolledStream, AnswersCarryTheLastNumberAndWhetherTheStreamIsClosed)
{
    webshell::PolledStream stream(2);
    std::vector<std::string> bodies;
    // Reads closed() while the answer is being given, so the body shows the state of the stream at
    // that moment.
    const auto answer = [&](std::vector<std::string> lines, std::uint64_t last) {
        bodies.push_back(webshell::poll_answer(lines, last, stream.closed()));
    };
    stream.append(R"({"stream":"s1"})");
    stream.append(R"({"event":"tick","listeners":[1],"payload":1})");
    stream.poll(1, answer);
    EXPECT_EQ(bodies.back(), "{\"last\":2,\"closed\":false}\n{\"event\":\"tick\",\"listeners\":[1],\"payload\":1}\n");
    stream.append("3");
    stream.append("4"); // three unacknowledged past the bound of two: closed
    stream.poll(2, answer);
    EXPECT_EQ(bodies.back(), "{\"last\":4,\"closed\":true}\n");
}

} // namespace
