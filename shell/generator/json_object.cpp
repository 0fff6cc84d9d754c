/*
 * Wraps a JSON object so that a wrong or missing value is reported with its file and full key
 * path. The typed readers go through `take`, which records the key, and nested objects get
 * wrappers with their own path and record. `reject_unknown_keys` compares against that record, so
 * it must follow the last read and be called on each nested object separately.
 */
#include "json_object.hpp"

#include "generator_error.hpp"
#include "text_file.hpp"

namespace kelva::tools {

JsonObject::JsonObject(std::string file, std::string key_path, const nlohmann::json& value)
    : file_(std::move(file)), key_path_(std::move(key_path)), value_(value)
{
    if (!value_.is_object())
        throw GeneratorError(file_, key_path_.empty() ? "(top level)" : key_path_, "expected an object");
}

JsonObject JsonObject::load(const std::filesystem::path& file)
{
    const std::string text = read_file(file);
    // With exceptions off, a syntax error comes back as a discarded value and can be reported in
    // the generator's own form.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) throw GeneratorError(file.string(), "(top level)", "not valid JSON");
    return JsonObject(file.string(), "", value);
}

// Key `url` in the first element of `remote` becomes `remote[0].url`; at the top level the key
// stands alone.
std::string JsonObject::key_of(std::string_view key) const
{
    return key_path_.empty() ? std::string(key) : key_path_ + "." + std::string(key);
}

std::string JsonObject::element_of(std::string_view key, std::size_t index) const
{
    return key_of(key) + "[" + std::to_string(index) + "]";
}

void JsonObject::fail(const std::string& key, std::string_view problem) const
{
    throw GeneratorError(file_, key, problem);
}

const nlohmann::json& JsonObject::take(std::string_view key)
{
    const auto found = value_.find(key);
    // `fail` throws, so the end iterator is never dereferenced.
    if (found == value_.end()) fail(key_of(key), "missing");
    // Recorded before the caller checks the type, since a key of the wrong type is still a known
    // one.
    taken_.emplace(key);
    return *found;
}

std::string JsonObject::string(std::string_view key)
{
    const auto& value = take(key);
    if (!value.is_string()) fail(key_of(key), "expected a string");
    return value.get<std::string>();
}

std::string JsonObject::non_empty_string(std::string_view key)
{
    std::string value = string(key);
    if (value.empty()) fail(key_of(key), "must not be empty");
    return value;
}

bool JsonObject::boolean(std::string_view key)
{
    const auto& value = take(key);
    if (!value.is_boolean()) fail(key_of(key), "expected true or false");
    return value.get<bool>();
}

std::vector<std::string> JsonObject::strings(std::string_view key)
{
    const auto& value = take(key);
    if (!value.is_array()) fail(key_of(key), "expected an array of strings");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The type test must come first, because get_ref throws on a value that is not a string.
        if (!value[i].is_string() || value[i].get_ref<const std::string&>().empty())
            fail(element_of(key, i), "expected a non-empty string");
        out.push_back(value[i].get<std::string>());
    }
    return out;
}

JsonObject JsonObject::object(std::string_view key) { return JsonObject(file_, key_of(key), take(key)); }

std::vector<JsonObject> JsonObject::objects(std::string_view key)
{
    const auto& value = take(key);
    if (!value.is_array()) fail(key_of(key), "expected an array of objects");
    std::vector<JsonObject> out;
    for (std::size_t i = 0; i < value.size(); ++i) out.emplace_back(file_, element_of(key, i), value[i]);
    return out;
}

// Accepts a single value for the key and quotes it in JSON spelling, so a required string appears
// with its quotation marks.
void JsonObject::require(std::string_view key, const nlohmann::json& only, std::string_view why)
{
    if (take(key) != only) fail(key_of(key), "must be " + only.dump() + ": " + std::string(why));
}

void JsonObject::reject_unknown_keys() const
{
    for (const auto& [key, value] : value_.items())
        if (!taken_.contains(key)) fail(key_of(key), "unknown key");
}

} // namespace kelva::tools
