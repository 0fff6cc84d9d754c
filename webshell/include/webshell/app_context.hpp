#pragma once
// The compiled application description, generated at build time and handed
// to the builder whole.

#include "webshell/dialog_words.hpp"
#include "webshell/page_names.hpp"
#include "webshell/page_words.hpp"
#include "webshell/policy.hpp"

#include <span>
#include <string_view>

namespace webshell {

struct Asset {
    std::string_view path; // "/index.html"
    std::string_view mime_type;
    std::span<const unsigned char> bytes;
};

struct Identity {
    std::string_view name;
    std::string_view version;
    std::string_view identifier;
};

// Uncompressed 8-bit RGBA, row by row.
struct RgbaImage {
    int width;
    int height;
    std::span<const unsigned char> pixels;
};

struct AppContext {
    Identity identity;
    std::span<const Asset> assets;
    RgbaImage window_icon;
    Policy policy;
    bool global_api; // publish the page API as window.<page_names.global> in every frame
    PageNames page_names;
    // PNG files of the other sizes the window offers after window_icon.
    std::span<const std::span<const unsigned char>> larger_icons_png = {};
    // The error page's words, a section per language in this order; none: the layer's neutral English.
    std::span<const PageWords> page_words = {};
    // The words of the layer's questions and notices; null: the layer's neutral English.
    const DialogWords* dialog_words = nullptr;
};

inline const DialogWords& dialog_words_of(const AppContext& context)
{
    return context.dialog_words ? *context.dialog_words : neutral_dialog_words();
}

} // namespace webshell
