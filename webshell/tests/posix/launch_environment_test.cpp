/*
 * Checks that variables set for the engine's sake reach this process but stay out of the
 * environment handed to launched programs. The test adds two variables, one unset and one the user
 * already has, and follows both through getenv, the list of added names and the launched
 * environment.
 */
#include "webshell/launch_environment.hpp"

#include "support/test_surroundings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool has_entry(const std::vector<std::string>& entries, const std::string& entry)
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool names(const std::vector<std::string>& entries, const std::string& name)
{
    // The "=" closes the name, so an entry for WEBSHELL_TEST_ENGINE_ONLY_NOT does not count as one
    // for WEBSHELL_TEST_ENGINE_ONLY.
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) { return entry.starts_with(name + "="); });
}

TEST(LaunchEnvironment, WhatTheEngineIsGivenStaysOutOfLaunchedPrograms)
{
    support::ScopedEnv user("WEBSHELL_TEST_USER_SETTING", "theirs");
    ::unsetenv("WEBSHELL_TEST_ENGINE_ONLY");
    webshell::add_engine_environment("WEBSHELL_TEST_ENGINE_ONLY", "1");
    // The user's own value wins and is passed on as it was.
    webshell::add_engine_environment("WEBSHELL_TEST_USER_SETTING", "ours");

    ASSERT_STREQ(std::getenv("WEBSHELL_TEST_ENGINE_ONLY"), "1");
    EXPECT_STREQ(std::getenv("WEBSHELL_TEST_USER_SETTING"), "theirs");
    const auto& added = webshell::added_engine_environment();
    // The added list holds bare names, while the launched environment holds NAME=value entries.
    EXPECT_TRUE(has_entry(added, "WEBSHELL_TEST_ENGINE_ONLY"));
    EXPECT_FALSE(has_entry(added, "WEBSHELL_TEST_USER_SETTING"));

    const auto launched = webshell::environment_for_launched_programs();
    EXPECT_FALSE(names(launched, "WEBSHELL_TEST_ENGINE_ONLY"));
    EXPECT_TRUE(has_entry(launched, "WEBSHELL_TEST_USER_SETTING=theirs"));
    // A name that merely starts like an added one is the user's.
    support::ScopedEnv longer("WEBSHELL_TEST_ENGINE_ONLY_NOT", "kept");
    // Asked for again, because `launched` was taken before this variable was set.
    EXPECT_TRUE(has_entry(webshell::environment_for_launched_programs(), "WEBSHELL_TEST_ENGINE_ONLY_NOT=kept"));
    ::unsetenv("WEBSHELL_TEST_ENGINE_ONLY");
}

} // namespace
