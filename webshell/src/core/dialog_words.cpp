#include "webshell/dialog_words.hpp"

namespace webshell {

const DialogWords& neutral_dialog_words()
{
    static constexpr DialogWords words{
        "Open this address with {name}?",
        "\u201C{name}\u201D could not be downloaded.",
        "What was downloaded is kept as \u201C{name}\u201D.",
        "\u201C{name}\u201D was saved as \u201C{other}\u201D.",
        "Another file of that name is in the folder.",
    };
    return words;
}

std::string dialog_text(std::string_view text, std::string_view name, std::string_view other)
{
    std::string out;
    while (!text.empty()) {
        const auto at = text.find('{');
        out.append(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at);
        // One pass over the text: a name that holds a marker stays as it is.
        if (text.starts_with("{name}")) {
            out.append(name);
            text.remove_prefix(6);
        } else if (text.starts_with("{other}")) {
            out.append(other);
            text.remove_prefix(7);
        } else {
            out += '{';
            text.remove_prefix(1);
        }
    }
    return out;
}

} // namespace webshell
