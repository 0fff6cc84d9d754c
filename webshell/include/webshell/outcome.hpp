#pragma once
// The answer to one page call: a JSON result that fulfils the page's promise,
// or an error text that rejects it.

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace webshell {

// Ordered, so that payload keys reach the page in the order they were written.
using Json = nlohmann::ordered_json;

class Outcome {
public:
    static Outcome result(Json value) { return Outcome(true, std::move(value), {}); }
    static Outcome error(std::string text) { return Outcome(false, nullptr, std::move(text)); }

    bool ok() const { return ok_; }
    // The result; null for an error.
    const Json& value() const { return value_; }
    // The error text; empty for a result.
    std::string error_text() const { return error_; }

private:
    Outcome(bool ok, Json value, std::string error) : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}
    bool ok_;
    Json value_;
    std::string error_;
};

} // namespace webshell
