/*
 * Reduces a suggested file name to its last path component without leading dots, repairs its
 * UTF-8, masks control characters and falls back to "download" when nothing remains.
 */
#include "download_name.hpp"

#include <glib.h>

namespace webshell {

std::string proposed_download_name(std::string_view suggested)
{
    const auto cut = suggested.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
    while (name.starts_with('.')) name.remove_prefix(1);

    std::string valid;
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        gchar* repaired = g_utf8_make_valid(name.data(), static_cast<gssize>(name.size()));
        valid = repaired;
        g_free(repaired);
    } else {
        valid = name;
    }

    std::string out;
    for (const char* at = valid.c_str(); *at; at = g_utf8_next_char(at)) {
        const gunichar c = g_utf8_get_char(at);
        const char* next = g_utf8_next_char(at);
        if (g_unichar_iscntrl(c)) {
            if (out.size() + 1 > 255) break;
            out += '_';
        } else {
            // The limit counts bytes, and a character goes in whole or not at all: at 254 bytes a
            // two-byte one ends the loop.
            if (out.size() + static_cast<std::size_t>(next - at) > 255) break;
            out.append(at, next);
        }
    }
    return out.empty() ? "download" : out;
}

} // namespace webshell
