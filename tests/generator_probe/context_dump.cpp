// Linked with one generated context source by the generator tests: prints what
// the compiled program holds, as JSON with every byte string in hex, so that
// the tests judge the context itself rather than the text that spells it.

#include "main/generated_context.hpp"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace {

// Builds a complete JSON string literal, quotes included, so callers can join the result straight
// into the output. Each byte becomes two lowercase digits, high half first: 0x0A gives "0a", and
// an empty span gives "". Only hex digits stand between the quotes, so nothing ever needs JSON
// escaping.
std::string hex(std::span<const unsigned char> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out + "\"";
}

// Takes its length from the view, so a NUL inside the text is dumped like the bytes around it. The
// cast to unsigned char matters: with a signed char, a byte above 0x7F would shift to a negative
// index into the digits.
std::string hex(std::string_view text)
{
    return hex(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

} // namespace

int main()
{
    using namespace kelva::generated;
    const webshell::AppContext& context = app_context();
    // The arrays carry values by position, without keys, so whoever reads the JSON depends on the
    // order in which they are joined here.
    std::string out = "{\"identity\":[" + hex(context.identity.name) + "," + hex(context.identity.version) + "," +
                      hex(context.identity.identifier) + "],\"assets\":[";
    for (std::size_t i = 0; i < context.assets.size(); ++i) {
        const auto& asset = context.assets[i];
        // The comma goes before each entry but the first, so an empty list stays a valid [].
        // Wrapping it in std::string makes the first + a string concatenation.
        out += std::string(i ? "," : "") + "[" + hex(asset.path) + "," + hex(asset.mime_type) + "," +
               hex(asset.bytes) + "]";
    }
    out += "],\"window_icon\":[" + std::to_string(context.window_icon.width) + "," +
           std::to_string(context.window_icon.height) + "," + hex(context.window_icon.pixels) + "]";
    out += ",\"remote_patterns\":[";
    for (std::size_t i = 0; i < context.policy.remote_patterns.size(); ++i) {
        const auto& pattern = context.policy.remote_patterns[i];
        out += std::string(i ? "," : "") + "[" + hex(pattern.scheme) + "," + hex(pattern.host) + "," +
               (pattern.subdomains ? "true" : "false") + "]";
    }
    out += "],\"commands\":[";
    for (std::size_t i = 0; i < context.policy.commands.size(); ++i) {
        const auto& command = context.policy.commands[i];
        out += std::string(i ? "," : "") + "[" + hex(command.command) + ",[";
        for (std::size_t g = 0; g < command.grants.size(); ++g) {
            const auto& grant = command.grants[g];
            // Any context other than local is printed as "remote". The pattern number is written
            // for local grants too, just as the context holds it.
            out += std::string(g ? "," : "") + "[" + hex(grant.window) + "," +
                   (grant.context == webshell::PageContext::local ? "\"local\"" : "\"remote\"") + "," +
                   std::to_string(grant.remote_pattern) + "]";
        }
        out += "]]";
    }
    out += std::string("],\"global_api\":") + (context.global_api ? "true" : "false");
    out += ",\"page_names\":[" + hex(context.page_names.global) + "," + hex(context.page_names.asset_scheme) + "," +
           hex(context.page_names.call_scheme) + "]";
    out += ",\"bridge\":" + hex(bridge_script()) + ",\"panel_url\":" + hex(panel_url()) +
           ",\"platform_domain\":" + hex(platform_domain()) + "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
