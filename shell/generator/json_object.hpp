#pragma once
// Strict reading of one JSON object: every key required, typed, and known.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::tools {

class JsonObject {
public:
    // `key_path` names the object inside `file` ("" for the top level).
    JsonObject(std::string file, std::string key_path, const nlohmann::json& value);

    static JsonObject load(const std::filesystem::path& file);

    std::string string(std::string_view key);
    std::string non_empty_string(std::string_view key);
    bool boolean(std::string_view key);
    std::vector<std::string> strings(std::string_view key);
    JsonObject object(std::string_view key);
    std::vector<JsonObject> objects(std::string_view key);
    // For settings the shell supports in one form only.
    void require(std::string_view key, const nlohmann::json& only, std::string_view why);

    // Fails on the first key that was never taken.
    void reject_unknown_keys() const;

    std::string key_of(std::string_view key) const;
    std::string element_of(std::string_view key, std::size_t index) const;
    [[noreturn]] void fail(const std::string& key, std::string_view problem) const;
    const std::string& file() const { return file_; }

private:
    const nlohmann::json& take(std::string_view key);

    std::string file_;
    std::string key_path_;
    nlohmann::json value_;
    std::set<std::string, std::less<>> taken_;
};

} // namespace kelva::tools
