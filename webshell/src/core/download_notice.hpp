#pragma once
// What the user is told when a download they chose to save ends: nothing
// when it took the chosen name, otherwise a notice in the application's words.

#include "webshell/dialog_words.hpp"

#include <optional>
#include <string>

namespace webshell {

struct DownloadNotice {
    bool failed; // shown as an error, otherwise as information
    std::string text;
    std::string detail;
};

// How a download ended; names as the user reads them.
struct DownloadEnd {
    std::string chosen;                 // the name the user chose
    std::optional<std::string> failure; // it did not arrive, and why
    std::optional<std::string> unplaced; // it arrived but could not be moved to its name, and why
    std::string partial;                // then: the name what arrived is kept under
    std::string placed;                 // otherwise: the name it went to
};

std::optional<DownloadNotice> download_notice(const DialogWords& words, const DownloadEnd& end);

} // namespace webshell
