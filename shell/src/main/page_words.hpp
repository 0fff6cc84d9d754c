#pragma once
// The words of the shell's error page: Persian first, right to left, then English.

#include "webshell/page_words.hpp"

#include <span>

namespace kelva {

std::span<const webshell::PageWords> page_words();

} // namespace kelva
