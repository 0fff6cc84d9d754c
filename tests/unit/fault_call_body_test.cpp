// Call bodies that are valid JSON text but that the JSON reader cannot hold:
// numbers past the range of a double. The reader throws something other than a
// parse error for them; the page must still get a "malformed call" text, and
// nothing may escape to the event loop (found by fuzzing).

#include "webshell/call_request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CallBodyFault, NumbersTooLargeForADoubleAreMalformedCalls)
{
    for (const std::string body : {R"({"args":{"rate":1e400}})", R"({"args":{"rate":-1e400}})",
                                   R"({"args":{"total":3e877}})", R"({"args":{"x":[1,{"y":[1e999]}]}})",
                                   R"({"args":{},"stream":"s","extra":1e400})"}) {
        std::expected<webshell::CallRequest, std::string> parsed = std::unexpected(std::string());
        ASSERT_NO_THROW(parsed = webshell::parse_call_body(body)) << body;
        ASSERT_FALSE(parsed) << body;
        EXPECT_TRUE(parsed.error().starts_with("malformed call: body is not JSON: ")) << parsed.error();
    }
}

} // namespace
