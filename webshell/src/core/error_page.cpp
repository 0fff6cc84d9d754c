#include "core/load_failure.hpp"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace webshell {
namespace detail {
std::string_view error_page_template();
}
namespace {

std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        // No substituted value can then hold a marker of the template.
        case '{': out += "&#123;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string_view kind_name(LoadFailure kind)
{
    switch (kind) {
    case LoadFailure::offline: return "offline";
    case LoadFailure::no_answer: return "no-answer";
    case LoadFailure::certificate: return "certificate";
    case LoadFailure::crashed: return "crashed";
    case LoadFailure::other: return "other";
    }
    return "other";
}

// A colour the page's style sheet can take as it is: "#" and hex digits only.
std::string css_colour(std::string_view colour)
{
    const bool plain = (colour.size() == 4 || colour.size() == 7) && colour[0] == '#' &&
                       colour.substr(1).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    return plain ? std::string(colour) : "#ffffff";
}

// Only addresses that a top-level link may follow become the "Try again" link.
bool is_web_address(std::string_view address)
{
    const auto lower_starts = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if ((address[i] | 0x20) != prefix[i]) return false;
        return true;
    };
    return lower_starts("https://") || lower_starts("http://");
}

void replace_all(std::string& text, std::string_view marker, std::string_view value)
{
    std::size_t found = text.find(marker);
    if (found == std::string::npos) throw std::logic_error("the error page has no " + std::string(marker));
    for (; found != std::string::npos; found = text.find(marker, found + value.size()))
        text.replace(found, marker.size(), value);
}

} // namespace

std::string error_page_html(const ErrorPage& page, std::string_view product_name, std::string_view background)
{
    std::string html(detail::error_page_template());
    const std::array<std::pair<std::string_view, std::string>, 7> values{{
        {"{{kind}}", std::string(kind_name(page.kind))},
        {"{{product}}", escaped(product_name)},
        {"{{background}}", css_colour(background)},
        {"{{reason_en}}", escaped(page.reason_en)},
        {"{{reason_fa}}", escaped(page.reason_fa)},
        {"href=\"{{address}}\"", "href=\"" + (is_web_address(page.address) ? escaped(page.address) : std::string("#")) + "\""},
        {"{{address}}", escaped(page.address)},
    }};
    for (const auto& [marker, value] : values) replace_all(html, marker, value);
    return html;
}

} // namespace webshell
