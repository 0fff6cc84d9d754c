#pragma once
// The names by which pages meet the application: the global of the page API
// and the schemes of the embedded assets and of the calls. Each application
// picks its own, so two built on this layer never share a name.

#include <optional>
#include <string>
#include <string_view>

namespace webshell {

struct PageNames {
    std::string_view global;       // window.<global>: a JavaScript identifier
    std::string_view asset_scheme; // <asset_scheme>://localhost/<asset path>
    std::string_view call_scheme;  // POST <call_scheme>://localhost/<command>

    // "<asset_scheme>://localhost": the serialised origin of the embedded assets.
    std::string asset_origin() const { return std::string(asset_scheme) + "://localhost"; }
    // "<call_scheme>://localhost/": what every call's address starts with.
    std::string call_address_prefix() const { return std::string(call_scheme) + "://localhost/"; }
};

// Why `name` cannot be the page API's global, or nullopt: it must be ASCII
// letters, digits, `_` and `$`, not start with a digit, and be no reserved
// word or name the language gives a meaning of its own.
std::optional<std::string> global_name_problem(std::string_view name);

// Why `scheme` cannot be one of the application's schemes, or nullopt: lower-case
// ASCII (a letter, then letters, digits, `+`, `-`, `.`), and none that the web
// engine already owns, such as "http" or "blob".
std::optional<std::string> scheme_problem(std::string_view scheme);

// Why `names` cannot serve, naming the culprit; nullopt when they can.
std::optional<std::string> page_names_problem(const PageNames& names);

} // namespace webshell
