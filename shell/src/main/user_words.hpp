#pragma once
// The shell's words for what the layer tells the user: Persian first, right
// to left, then English.

#include "webshell/dialog_words.hpp"
#include "webshell/page_words.hpp"

#include <span>

namespace kelva {

// The error page's sections.
std::span<const webshell::PageWords> page_words();
// Questions and notices: each says it in Persian, then in English.
const webshell::DialogWords& dialog_words();

} // namespace kelva
