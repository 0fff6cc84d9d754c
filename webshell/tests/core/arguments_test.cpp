/*
 * Checks how arguments are taken out of a call's JSON object: as a required string, an optional
 * string, an optional float or an optional unsigned 64-bit number. Each taker returns the value or
 * an error text, and the two helpers below tell the two kinds of error apart: a missing key and a
 * value of the wrong type.
 */
#include "webshell/arguments.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using webshell::Json;

std::string missing(const std::string& command, const std::string& key)
{
    return "invalid args `" + key + "` for command `" + command + "`: command " + command + " missing required key " + key;
}

// Only the start of the text is fixed, so the rest may word the type problem freely, as long as it
// does not report a missing key.
bool is_type_error(const std::string& text, const std::string& command, const std::string& key)
{
    return text.rfind("invalid args `" + key + "` for command `" + command + "`: ", 0) == 0 &&
           text.find("missing required key") == std::string::npos;
}

TEST(Arguments, RequiredString)
{
    EXPECT_EQ(webshell::take_string(Json::parse(R"({"text":"hi"})"), "tts_speak", "text").value(), "hi");
    // An empty string is a value, not a missing one.
    EXPECT_EQ(webshell::take_string(Json::parse(R"({"text":""})"), "tts_speak", "text").value(), "");
    EXPECT_EQ(webshell::take_string(Json::object(), "tts_speak", "text").error(), missing("tts_speak", "text"));
    // Keys match exactly: another case is another key.
    EXPECT_EQ(webshell::take_string(Json::parse(R"({"Text":"hi"})"), "tts_speak", "text").error(),
              missing("tts_speak", "text"));
    // A null under a required key is a type error, not a missing key; the optional takers below
    // read it as absent.
    for (const char* value : {"null", "1", "true", "[]", "{}"}) {
        auto taken = webshell::take_string(Json::parse(std::string(R"({"text":)") + value + "}"), "tts_speak", "text");
        // Ends the test if a value was taken, because error() may only be called on a failed
        // result.
        ASSERT_FALSE(taken) << value;
        EXPECT_TRUE(is_type_error(taken.error(), "tts_speak", "text")) << taken.error();
    }
}

TEST(Arguments, OptionalString)
{
    // An absent key and a null both give an empty optional, while "" stays a string that was
    // given.
    EXPECT_EQ(webshell::take_optional_string(Json::object(), "tts_speak", "lang").value(), std::nullopt);
    EXPECT_EQ(webshell::take_optional_string(Json::parse(R"({"lang":null})"), "tts_speak", "lang").value(), std::nullopt);
    EXPECT_EQ(webshell::take_optional_string(Json::parse(R"({"lang":""})"), "tts_speak", "lang").value(), "");
    auto number = webshell::take_optional_string(Json::parse(R"({"lang":5})"), "tts_speak", "lang");
    ASSERT_FALSE(number);
    EXPECT_TRUE(is_type_error(number.error(), "tts_speak", "lang"));
}

TEST(Arguments, RateIsAnyNumberAsFloat)
{
    struct Row {
        const char* json;
        float expected;
    };
    // The last two rows fit a double but not a float, whose largest value is about 3.4e38; they
    // become infinities instead of errors.
    const Row rows[] = {{"1", 1.0f}, {"-3", -3.0f}, {"1.135", 1.135f}, {"1e10", 1e10f}, {"0", 0.0f},
                      {"1e300", std::numeric_limits<float>::infinity()},
                      {"-1e300", -std::numeric_limits<float>::infinity()}};
    for (const auto& row : rows) {
        auto taken = webshell::take_optional_float(Json::parse(std::string(R"({"rate":)") + row.json + "}"),
                                                   "tts_speak", "rate");
        ASSERT_TRUE(taken) << row.json;
        EXPECT_EQ(taken->value(), row.expected) << row.json;
    }
    EXPECT_EQ(webshell::take_optional_float(Json::parse(R"({"rate":null})"), "tts_speak", "rate").value(), std::nullopt);
    // No conversion takes place: a number inside quotes is still a string, and true does not
    // become 1.
    for (const char* value : {R"("1.5")", "true", "[1]", "{}"}) {
        auto taken = webshell::take_optional_float(Json::parse(std::string(R"({"rate":)") + value + "}"), "tts_speak", "rate");
        ASSERT_FALSE(taken) << value;
        EXPECT_TRUE(is_type_error(taken.error(), "tts_speak", "rate")) << taken.error();
    }
}

TEST(Arguments, TotalIsAWholeNumberWrittenWithoutFractionOrExponent)
{
    // The last row is 2^64 - 1, the largest value there is. It would lose digits on a way through
    // double, so the results are compared as text.
    const char* accepted[][2] = {{"0", "0"}, {"5", "5"}, {"18446744073709551615", "18446744073709551615"}};
    for (const auto& row : accepted) {
        auto taken = webshell::take_optional_u64(Json::parse(std::string(R"({"total":)") + row[0] + "}"),
                                                 "app_update_begin", "total");
        ASSERT_TRUE(taken) << row[0];
        EXPECT_EQ(std::to_string(taken->value()), row[1]);
    }
    EXPECT_EQ(webshell::take_optional_u64(Json::object(), "app_update_begin", "total").value(), std::nullopt);
    EXPECT_EQ(webshell::take_optional_u64(Json::parse(R"({"total":null})"), "app_update_begin", "total").value(),
              std::nullopt);
    // The way the number is written decides: 5.0 and 1e3 are whole but refused, and so is -0 for
    // its sign. 18446744073709551616 is one more than the type can hold.
    for (const char* value : {"5.0", "5.5", "1e3", "-1", "-0", "18446744073709551616", R"("100")", "true", "[]"}) {
        auto taken = webshell::take_optional_u64(Json::parse(std::string(R"({"total":)") + value + "}"),
                                                 "app_update_begin", "total");
        ASSERT_FALSE(taken) << value;
        EXPECT_TRUE(is_type_error(taken.error(), "app_update_begin", "total")) << taken.error();
    }
}

} // namespace
