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
    static Outcome result(Json value) { return Outcome(true, std::move(value)); }
    static Outcome error(std::string text) { return Outcome(false, Json(std::move(text))); }

    bool ok() const { return ok_; }
    // The result when ok(), otherwise the error text as a JSON string.
    const Json& value() const { return value_; }
    std::string error_text() const { return ok_ ? std::string() : value_.get<std::string>(); }

private:
    Outcome(bool ok, Json value) : ok_(ok), value_(std::move(value)) {}
    bool ok_;
    Json value_;
};

} // namespace webshell
