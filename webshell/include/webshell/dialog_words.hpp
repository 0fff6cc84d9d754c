#pragma once
// The words of the layer's own questions and notices. An application gives
// its own through AppContext::dialog_words; without them they are the
// layer's neutral English. "{name}" and "{other}" stand for the names a text
// is about, wherever they stand (a text may say them in two languages).

#include <string>
#include <string_view>

namespace webshell {

struct DialogWords {
    std::string_view open_outside;   // {name}: the program that would open the address
    std::string_view not_downloaded; // {name}: the file
    std::string_view kept_as;        // {name}: the file what arrived is kept in
    std::string_view saved_as;       // {name}: the name chosen, {other}: the one it was saved under
    std::string_view name_taken;
};

const DialogWords& neutral_dialog_words();

// `text` with each {name} and {other} replaced.
std::string dialog_text(std::string_view text, std::string_view name, std::string_view other = {});

} // namespace webshell
