/*
 * Builds the page API script for one window by replacing markers in a template with JSON values.
 * Each marker includes the literal after its comment, so the value takes the place of both.
 */
#include "core/page_api_source.hpp"

#include "webshell/outcome.hpp"

#include <stdexcept>
#include <string_view>

namespace webshell {
namespace detail {
std::string_view page_api_script();
}

namespace {

void fill_in(std::string& source, std::string_view marker, const Json& value)
{
    // Only the first occurrence is replaced. A marker that no longer matches the script to the
    // letter throws instead of leaving its default in place.
    const auto at = source.find(marker);
    if (at == std::string::npos) throw std::logic_error("the page API script has no " + std::string(marker));
    source.replace(at, marker.size(), value.dump());
}

} // namespace

std::string page_api_source(const PageNames& names, const Base64Arguments& declared, std::string_view skipped,
                            StreamDelivery delivery)
{
    std::string source(detail::page_api_script());
    // As JSON strings: the names were checked, and the quoting is JSON's own.
    fill_in(source, "/*GLOBAL_NAME*/ ''", std::string(names.global));
    fill_in(source, "/*CALL_ENDPOINT*/ ''", names.call_address_prefix());
    Json table = Json::object();
    // A command declared with no arguments gets no entry, since table[command] is touched only in
    // the inner loop.
    for (const auto& [command, arguments] : declared)
        for (const auto& argument : arguments) table[command][argument] = true;
    fill_in(source, "/*BASE64_ARGUMENTS*/ {}", table);
    fill_in(source, "/*BASE64_SKIPPED*/ ''", std::string(skipped));
    fill_in(source, "/*POLLED_STREAMS*/ false", delivery == StreamDelivery::polled);
    return source;
}

} // namespace webshell
