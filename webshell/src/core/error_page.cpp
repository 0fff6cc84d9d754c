#include "core/load_failure.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace webshell {
namespace detail {
std::string_view error_page_template();
std::string_view error_page_section_template();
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

const FailureWords& failure_words(const PageWords& words, LoadFailure kind)
{
    switch (kind) {
    case LoadFailure::offline: return words.offline;
    case LoadFailure::no_answer: return words.no_answer;
    case LoadFailure::certificate: return words.certificate;
    case LoadFailure::crashed: return words.crashed;
    case LoadFailure::other: return words.other;
    }
    return words.other;
}

std::string certificate_reasons(const PageWords& words, unsigned problems)
{
    const CertificateWords& said = words.certificate_reasons;
    const std::array<std::pair<unsigned, std::string_view>, 7> named{{
        {CertificateProblem::unknown_authority, said.unknown_authority},
        {CertificateProblem::wrong_host, said.wrong_host},
        {CertificateProblem::not_yet_valid, said.not_yet_valid},
        {CertificateProblem::expired, said.expired},
        {CertificateProblem::revoked, said.revoked},
        {CertificateProblem::insecure, said.insecure},
        {CertificateProblem::unverified, said.unverified},
    }};
    std::string reasons;
    for (const auto& [problem, text] : named) {
        if (!(problems & problem)) continue;
        if (!reasons.empty()) reasons += words.separator;
        reasons += text;
    }
    return reasons.empty() ? std::string(said.unverified) : reasons;
}

// The layer's own reason in this language's words; else the engine's message
// in the section of its language, and the failure's cause in the others.
std::string reason_in(const PageWords& words, const ErrorPage& page)
{
    if (page.kind == LoadFailure::certificate && page.engine_message.empty())
        return certificate_reasons(words, page.certificate_problems);
    if (page.kind == LoadFailure::crashed && page.engine_message.empty())
        return std::string(page.over_memory_limit ? words.over_memory_limit : words.process_crashed);
    if (page.engine_message.empty()) return {};
    if (words.language == page.engine_language) return page.engine_message;
    return std::string(failure_words(words, page.kind).cause);
}

void replace_all(std::string& text, std::string_view marker, std::string_view value)
{
    std::size_t found = text.find(marker);
    if (found == std::string::npos) throw std::logic_error("the error page has no " + std::string(marker));
    for (; found != std::string::npos; found = text.find(marker, found + value.size()))
        text.replace(found, marker.size(), value);
}

} // namespace

std::string message_language(std::string_view locale)
{
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language.empty() || language == "C" || language == "POSIX") return "en";
    return std::string(language);
}

std::string error_page_html(const ErrorPage& page, std::string_view product_name, std::string_view background,
                            std::span<const PageWords> words)
{
    if (words.empty()) words = std::span(&neutral_page_words(), 1);
    const bool engine_speaks_a_section = std::ranges::any_of(
        words, [&](const PageWords& language) { return language.language == page.engine_language; });
    const std::string link = is_web_address(page.address) ? escaped(page.address) : std::string("#");

    std::string sections;
    for (const PageWords& language : words) {
        const FailureWords& failure = failure_words(language, page.kind);
        std::string section(detail::error_page_section_template());
        const std::array<std::pair<std::string_view, std::string>, 9> values{{
            {"{{lang}}", escaped(language.language)},
            {"{{dir}}", language.right_to_left ? "rtl" : "ltr"},
            {"{{heading}}", escaped(failure.heading)},
            {"{{explanation}}", escaped(failure.explanation)},
            {"{{reason}}", escaped(reason_in(language, page))},
            {"{{retrying}}", escaped(language.retrying)},
            {"{{try_again}}", escaped(language.try_again)},
            {"href=\"{{address}}\"", "href=\"" + link + "\""},
            {"{{address}}", escaped(page.address)},
        }};
        for (const auto& [marker, value] : values) replace_all(section, marker, value);
        sections += section;
    }

    std::string html(detail::error_page_template());
    const std::string detail = engine_speaks_a_section ? std::string() : escaped(page.engine_message);
    const std::array<std::pair<std::string_view, std::string>, 5> values{{
        {"{{kind}}", std::string(kind_name(page.kind))},
        {"{{product}}", escaped(product_name)},
        {"{{background}}", css_colour(background)},
        {"{{detail}}", detail},
        {"{{sections}}", sections},
    }};
    for (const auto& [marker, value] : values) replace_all(html, marker, value);
    return html;
}

} // namespace webshell
