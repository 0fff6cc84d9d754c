// Speech text preparation: the cut keeps exactly the first scalar values and
// never splits one; the blank test agrees with the Unicode White_Space property
// taken from GLib's character tables; the engine's command line carries the kept
// text whole after "--" and a rate number from -90 to 100 that never falls as
// the rate rises.

#include "speech/engine_command_lines.hpp"
#include "speech/speech_text.hpp"

#include "property.hpp"
#include "unicode_reference.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t speech_text_limit = 400;

// White_Space is the space, line and paragraph separators plus the controls
// U+0009 to U+000D and U+0085.
bool white_space_property(char32_t c)
{
    switch (g_unichar_type(c)) {
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR: return true;
    default: return (c >= 0x09 && c <= 0x0D) || c == 0x85;
    }
}

// Scalar values from three bytes each, so that astral and rare characters come up as often as ASCII.
std::string text_from_triples(std::string_view bytes)
{
    std::string text;
    for (std::size_t at = 0; at + 3 <= bytes.size(); at += 3) {
        const auto value = static_cast<char32_t>((static_cast<unsigned char>(bytes[at]) << 16 |
                                                  static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                                  static_cast<unsigned char>(bytes[at + 2])) % 0x110000);
        if (!fuzz::is_surrogate(value)) text += fuzz::utf8_of(value);
    }
    return text;
}

int rate_number(const kelva::ChildSpec& spec) { return std::stoi(spec.argv.at(2)); }

void check_cut(const std::string& text, std::size_t count)
{
    const auto scalars = fuzz::decode_utf8(text);
    fuzz::require(scalars.has_value(), "the target builds valid text");
    const std::string_view kept = kelva::first_scalar_values(text, count);
    fuzz::require(kept.data() == text.data(), "the kept text is a prefix");
    const std::size_t end = scalars->size() <= count ? text.size() : (*scalars)[count].offset;
    fuzz::require(kept.size() == end, "exactly the first scalar values are kept");

    const bool blank = std::all_of(scalars->begin(), scalars->end(), [&](const fuzz::Scalar& s) {
        return s.offset >= kept.size() || white_space_property(s.value);
    });
    fuzz::require(kelva::is_white_space_only(kept) == blank, "blank exactly when every kept character is white space");
}

void check_command_line(const std::string& kept, const std::optional<std::string>& lang, float rate)
{
    const kelva::ChildSpec spec = kelva::engine_speak_command(kept, lang, rate);
    const auto& argv = spec.argv;
    const std::size_t expected_size = lang ? 7 : 5;
    fuzz::require(argv.size() == expected_size, "program, rate, language when given, marker and text");
    fuzz::require(argv[0] == "spd-say" && argv[1] == "-r", "the engine with its rate option first");
    const int number = rate_number(spec);
    fuzz::require(number >= -90 && number <= 100, "rate number from -90 to 100");
    fuzz::require(std::to_string(number) == argv[2], "rate number in plain decimal");
    if (lang) {
        const std::string primary = lang->substr(0, std::min(lang->find('-'), lang->find('_')));
        fuzz::require(argv[3] == "-l" && argv[4] == primary, "language option with the primary part");
    }
    fuzz::require(argv[argv.size() - 2] == "--" && argv.back() == kept, "the kept text whole, after the marker");

    const float faster = std::nextafter(rate, INFINITY);
    fuzz::require(rate_number(kelva::engine_speak_command(kept, lang, faster)) >= number, "never slower when faster");
}

} // namespace

// Input: one byte of choices, four bytes of rate, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    const std::uint8_t choices = data[0];
    float rate = 1.0f;
    std::memcpy(&rate, data + 1, sizeof rate);
    // JSON has no NaN, so no page can send one.
    if (std::isnan(rate)) rate = 1.0f;
    const std::string_view rest(reinterpret_cast<const char*>(data + 5), size - 5);

    const std::string text = choices & 1 ? text_from_triples(rest) : std::string(rest);
    if (!fuzz::decode_utf8(text)) return 0; // the JSON reader hands over valid UTF-8 only
    const std::size_t count = choices & 2 ? speech_text_limit : choices >> 2;
    check_cut(text, count);

    const std::string kept(kelva::first_scalar_values(text, speech_text_limit));
    std::optional<std::string> lang;
    if (choices & 0x80) lang = text.substr(0, choices >> 2 & 0x7);
    check_command_line(kept, lang, rate);
    return 0;
}
